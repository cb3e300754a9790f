#include "statuspanel.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QWindow>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// More characters than a clock or a state word needs; the pairs shaped to
// learn them grow with the square.
constexpr qsizetype MaximumCharacters = 32;

// Characters that lay out one after the other, left to right, one glyph each
// as far as the text itself goes (the shaping of their pairs shows the rest).
bool PlainCharacter(QChar c)
{
    if (c.isSurrogate() || !c.isPrint() || c == QLatin1Char('\t'))
        return false;
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        return true;
    default:
        return false;
    }
}

} // namespace

TStatusPanel::TStatusPanel(QWidget *parent) : QLabel(parent) {}

void TStatusPanel::GivePanelLook(QLabel &label)
{
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.setLineWidth(1);
    label.setTextFormat(Qt::PlainText);
    label.setIndent(2);
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Opaque: a new clock text repaints the panel alone, not the bar and
    // the window beneath it.
    label.setAutoFillBackground(true);
    label.setBackgroundRole(QPalette::Button);
}

bool TStatusPanel::DrawsFromMemory() const { return FUsable; }

void TStatusPanel::SetText(const QString &text)
{
    if (text == this->text())
        return;
    if (FUsable && PaintInPlace(text))
        return;
    setText(text);
    // Nothing is learnt before the window is on the screen: the start stays
    // as quick as a plain label's, and the clock's next second learns.
    const QWindow *window = this->window()->windowHandle();
    FUsable = !FGaveUp && window != nullptr && window->isExposed() && Remember(text);
}

bool TStatusPanel::Remember(const QString &text)
{
    if (FMemory.PixelRatio != devicePixelRatioF())
        Forget(); // on a screen of another pixel ratio: learnt afresh
    QString missing;
    for (const QChar c : text) {
        if (!FMemory.Glyphs.contains(c.unicode()) && !missing.contains(c))
            missing += c;
    }
    if (missing.isEmpty() && FMemory.Checked)
        return true;
    // A text with a digit is a clock or a count: the other digits follow.
    if (std::any_of(missing.begin(), missing.end(), [](QChar c) { return c.isDigit(); })) {
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (!FMemory.Glyphs.contains(digit) && !missing.contains(QLatin1Char(digit)))
                missing += QLatin1Char(digit);
        }
    }
    QString characters;
    for (auto i = FMemory.Glyphs.keyBegin(); i != FMemory.Glyphs.keyEnd(); ++i)
        characters += QChar(*i);
    if (!Learn(characters + missing) || !MatchesOwnDrawing()) {
        Forget();
        FGaveUp = true;
        return false;
    }
    FMemory.Checked = true;
    return true;
}

// Shapes every pair of the characters once and keeps each character's glyph
// and each pair's advance, provided shaping gave every character one glyph,
// the same wherever it stood: then any text of them is laid out pair by pair.
bool TStatusPanel::Learn(const QString &characters)
{
    FMemory = {};
    // At a fractional pixel ratio glyphs fall between device pixels, and
    // whether glyphs placed one by one round as the label's line does could
    // not be shown (two plain labels at different places already differ
    // there): the label draws.
    const qreal ratio = devicePixelRatioF();
    if (characters.size() > MaximumCharacters || layoutDirection() != Qt::LeftToRight || !isEnabled()
        || ratio != std::floor(ratio) || !std::all_of(characters.begin(), characters.end(), PlainCharacter))
        return false;
    QString pairs;
    pairs.reserve(2 * characters.size() * characters.size());
    for (const QChar first : characters) {
        for (const QChar second : characters)
            pairs.append(first).append(second);
    }

    QTextLayout layout(pairs, font(), this);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (!line.isValid() || runs.size() != 1)
        return false; // another font stepped in for some character
    const QList<quint32> indexes = runs.front().glyphIndexes();
    const QList<QPointF> positions = runs.front().positions();
    if (indexes.size() != pairs.size() || positions.size() != pairs.size())
        return false;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (positions[i].y() != positions[0].y())
            return false;
        const auto glyph = FMemory.Glyphs.constFind(pairs[i].unicode());
        if (glyph == FMemory.Glyphs.cend())
            FMemory.Glyphs.insert(pairs[i].unicode(), indexes[i]);
        else if (*glyph != indexes[i])
            return false;
        if (i + 1 == pairs.size())
            break;
        const quint32 pair = Pair(pairs[i], pairs[i + 1]);
        const qreal advance = positions[i + 1].x() - positions[i].x();
        const auto known = FMemory.Advances.constFind(pair);
        if (known == FMemory.Advances.cend())
            FMemory.Advances.insert(pair, advance);
        else if (*known != advance)
            return false;
    }
    if (positions.front().x() != 0)
        return false;

    // Where a label puts a line of text: at the left of its text area, the
    // line's height centred in it.
    const QRect area = TextRect();
    const qreal height = line.ascent() + line.descent();
    FMemory.Font = runs.front().rawFont();
    FMemory.Flags = runs.front().flags();
    FMemory.Origin = QPointF(area.x(), area.y() + (area.height() - height) / 2 + positions.front().y());
    FMemory.PixelRatio = ratio;
    return true;
}

// Draws the panel both ways; the memory is used only if the pixels agree.
bool TStatusPanel::MatchesOwnDrawing()
{
    const QImage own = OwnDrawing(QImage::Format_ARGB32_Premultiplied);
    QImage remembered(own.size(), own.format());
    remembered.setDevicePixelRatio(own.devicePixelRatio());
    remembered.fill(Qt::transparent);
    FUsable = true;
    render(&remembered);
    FUsable = false;
    return own == remembered;
}

// The panel as the plain label draws it.
QImage TStatusPanel::OwnDrawing(QImage::Format format)
{
    const qreal ratio = devicePixelRatioF();
    QImage own(size() * ratio, format);
    own.setDevicePixelRatio(ratio);
    own.fill(Qt::transparent);
    FOwnDrawing = true;
    render(&own);
    FOwnDrawing = false;
    return own;
}

QRect TStatusPanel::TextRect() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    area.setLeft(area.left() + qMax(indent(), 0));
    return area;
}

void TStatusPanel::Forget()
{
    FMemory = {};
    FUsable = false;
    FInPlace = TInPlace::Unchecked;
    if (FPicturePainter.isActive())
        FPicturePainter.end();
    FPicture = {};
}

// Shows a text of remembered characters by painting its text area straight
// into the window's backing store; false where that cannot be done (the
// text is then set as usual, and repainted by Qt).
bool TStatusPanel::PaintInPlace(const QString &text)
{
    if (FInPlace == TInPlace::Differs || !isVisible() || !updatesEnabled() || devicePixelRatioF() != 1
        || nativeParentWidget() != window()
        || !std::all_of(text.begin(), text.end(), [this](QChar c) { return FMemory.Glyphs.contains(c.unicode()); }))
        return false;
    QBackingStore *store = backingStore();
    QWindow *handle = window()->windowHandle();
    const QRect area = contentsRect();
    if (store == nullptr || handle == nullptr || !handle->isExposed()
        || !QRegion(area).subtracted(visibleRegion()).isEmpty()
        || palette().brush(backgroundRole()).style() != Qt::SolidPattern)
        return false;
    const QRect target(mapTo(window(), area.topLeft()), area.size());

    // The label keeps its text (for text() and assistive technology) but
    // asks for no repaint: the pixels are put in below.
    setAttribute(Qt::WA_UpdatesDisabled);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);

    store->beginPaint(target);
    QPaintDevice *device = store->paintDevice();
    auto *image = device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    const bool fits = image != nullptr && image->devicePixelRatio() == 1 && image->rect().contains(target)
                      && image->depth() % 8 == 0;
    if (fits)
        DrawPicture(text, image->format());
    if (fits && FInPlace == TInPlace::Unchecked)
        FInPlace = OwnDrawing(image->format()).copy(area) == FPicture ? TInPlace::Matches : TInPlace::Differs;
    if (!fits || FInPlace == TInPlace::Differs) {
        store->endPaint();
        FInPlace = TInPlace::Differs;
        update(area);
        return true; // the text is set; Qt repaints it
    }
    const QRect changed = CopyChanged(*image, target.topLeft());
    store->endPaint();
    // Only what changed goes to the window, mostly the last digit of the
    // seconds: the whole text area took a third of the update to send.
    if (!changed.isEmpty())
        store->flush(QRegion(changed), handle);
    return true;
}

// Copies the picture into `image` at `at`; returns the rectangle of `image`
// whose pixels it changed.
QRect TStatusPanel::CopyChanged(QImage &image, QPoint at) const
{
    const int pixelBytes = image.depth() / 8;
    const qsizetype rowBytes = qsizetype(FPicture.width()) * pixelBytes;
    int left = FPicture.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < FPicture.height(); ++y) {
        const uchar *from = FPicture.constScanLine(y);
        uchar *to = image.scanLine(at.y() + y) + qsizetype(at.x()) * pixelBytes;
        const uchar *first = std::mismatch(from, from + rowBytes, to).first;
        if (first == from + rowBytes)
            continue;
        const uchar *last = std::mismatch(std::make_reverse_iterator(from + rowBytes),
                                          std::make_reverse_iterator(first), std::make_reverse_iterator(to + rowBytes))
                                .first.base();
        left = std::min(left, int((first - from) / pixelBytes));
        right = std::max(right, int((last - from - 1) / pixelBytes));
        top = top < 0 ? y : top;
        bottom = y;
        std::copy(first, last, to + (first - from));
    }
    if (right < 0)
        return {};
    return QRect(QPoint(at.x() + left, at.y() + top), QPoint(at.x() + right, at.y() + bottom));
}

// The text area as the label paints it: the background, then the text.
void TStatusPanel::DrawPicture(const QString &text, QImage::Format format)
{
    const QRect area = contentsRect();
    if (FPicture.size() != area.size() || FPicture.format() != format) {
        if (FPicturePainter.isActive())
            FPicturePainter.end();
        FPicture = QImage(area.size(), format);
    }
    if (!FPicturePainter.isActive())
        FPicturePainter.begin(&FPicture);
    const QPalette &colours = palette();
    FPicturePainter.fillRect(FPicture.rect(), colours.color(backgroundRole()));
    FPicturePainter.setPen(QPen(colours.brush(foregroundRole()), 0));
    FPicturePainter.drawGlyphRun(FMemory.Origin - area.topLeft(), GlyphRun(text));
}

void TStatusPanel::paintEvent(QPaintEvent *event)
{
    if (FOwnDrawing || !FUsable || devicePixelRatioF() != FMemory.PixelRatio) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // A new text repaints the text area alone: the frame around it stands.
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    const QString shown = text();
    if (shown.isEmpty())
        return;
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    painter.drawGlyphRun(FMemory.Origin, GlyphRun(shown));
}

// The text laid out from memory: glyph by glyph, each pair at its distance.
QGlyphRun TStatusPanel::GlyphRun(const QString &shown) const
{
    QVarLengthArray<quint32, 16> indexes;
    QVarLengthArray<QPointF, 16> positions;
    qreal x = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        indexes.append(FMemory.Glyphs.value(shown[i].unicode()));
        positions.append(QPointF(x, 0));
        if (i + 1 < shown.size())
            x += FMemory.Advances.value(Pair(shown[i], shown[i + 1]));
    }
    QGlyphRun run;
    run.setRawFont(FMemory.Font);
    run.setFlags(FMemory.Flags);
    run.setRawData(indexes.constData(), positions.constData(), static_cast<int>(indexes.size()));
    return run;
}

void TStatusPanel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        // Learnt again at the next text.
        Forget();
        FGaveUp = false;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

void TStatusPanel::resizeEvent(QResizeEvent *event)
{
    Forget();
    FGaveUp = false;
    QLabel::resizeEvent(event);
}
