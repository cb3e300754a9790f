#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointF>
#include <QRawFont>

// One field of the status bar: a sunken label with one line of plain text.
//
// The clock gives its panel a new text every second for as long as the
// program runs. A new text therefore repaints only the text area (not the
// frame), without a layout request, and is drawn from glyphs remembered per
// character instead of being shaped afresh (shaping was the largest part of
// the clock's repaint). The characters seen so far are shaped once in every
// pairing, which gives each its glyph and each pair its distance (kerning
// included). Remembered glyphs are used only where they give the very pixels
// the label would draw: shaping must have kept one glyph per character
// throughout (no ligature or substitution), and the first text drawn from
// memory is compared pixel for pixel with the label's own drawing. Anything
// else (a right-to-left text, a disabled panel, a font with fallbacks, a
// fractional pixel ratio) is drawn by the label as usual.
//
// Once a second is rare enough for the repaint's code and data to have left
// the processor's caches in between: through Qt's widget repaint the clock
// touched some 400 pages of memory a second and cost about a seventh of the
// idle window's CPU time. A text drawn from memory is therefore painted in
// place: into a picture of the text area kept here, copied into the
// window's backing store, and the pixels that changed flushed, without the
// widget repaint machinery. This too is used only after its first picture
// was found equal, pixel for pixel, to the label's own drawing in the
// backing store's format, and only where the text area is plainly visible
// in a window of its own pixels (no scale factor, no native child window).
class TStatusPanel : public QLabel
{
public:
    explicit TStatusPanel(QWidget *parent);

    // A sunken field with one line of plain text, indented a little and
    // centred upright, opaque in the bar's colour; for the panels and for
    // any label that must look like one.
    static void GivePanelLook(QLabel &label);

    // Sets the text; a text equal to the shown one changes nothing.
    void SetText(const QString &text);

    // Whether the shown text is drawn from remembered glyphs.
    bool DrawsFromMemory() const;
    // Whether texts of remembered glyphs are painted in place.
    bool PaintsInPlace() const { return FInPlace == TInPlace::Matches; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The glyphs of the characters seen, valid for one font, style and size.
    struct TGlyphMemory {
        QRawFont Font;
        QGlyphRun::GlyphRunFlags Flags;
        QHash<char16_t, quint32> Glyphs;
        // From one character's place to the next one's, by the pair.
        QHash<quint32, qreal> Advances;
        QPointF Origin; // where the first glyph's baseline starts
        qreal PixelRatio = 0;
        bool Checked = false; // compared with the label's own drawing
    };

    static quint32 Pair(QChar first, QChar second) { return quint32(first.unicode()) << 16 | second.unicode(); }
    bool Remember(const QString &text);
    bool PaintInPlace(const QString &text);
    void DrawPicture(const QString &text, QImage::Format format);
    QRect CopyChanged(QImage &image, QPoint at) const;
    bool Learn(const QString &characters);
    bool MatchesOwnDrawing();
    QImage OwnDrawing(QImage::Format format);
    QGlyphRun GlyphRun(const QString &text) const;
    QRect TextRect() const;
    void Forget();

    TGlyphMemory FMemory;
    bool FUsable = false;  // the shown text can be drawn from memory
    bool FGaveUp = false;  // memory failed for this font and style
    bool FOwnDrawing = false; // paint as a plain label (for the comparison)
    enum class TInPlace { Unchecked, Matches, Differs };
    TInPlace FInPlace = TInPlace::Unchecked;
    QImage FPicture; // the text area, as painted in place last
    // Stays active on the picture: beginning a painter once a second cost
    // more than the drawing. Declared after the picture, so it ends first.
    QPainter FPicturePainter;
};
