#include "app/Unit2.h"

#include "app/fonts.h"

#include "app/linklabel.h"
#include "app/messages.h"
#include "generated/tavrel_settings.h"
#include "platform/htmlhandler.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

TForm2 *Form2 = nullptr;

namespace {

// The first of the families that is installed; the last one otherwise
// (fontconfig would put its general default in place of a missing family).
QFont LabelFont(const QStringList &families, int pixelSize, bool bold)
{
    QString family = families.back();
    for (const QString &candidate : families) {
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    }
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Plain text on the picture: white letters, no background of its own. Its
// font and size come when the box is furnished.
QLabel *NewLabel(QLabel *label, const char *name, int left, int top)
{
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->move(left, top);
    return label;
}

void SetLabelFont(QLabel *label, const QFont &font)
{
    label->setFont(font);
    label->adjustSize();
}

} // namespace

TForm2::TForm2(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Info"));
    // Dialog frame: system menu and close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::WindowText));
    setPalette(pal);

    // The picture at its natural size from the top-left corner, cut off at
    // the client area's edges.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);
    Image1->setGeometry(0, 0, ClientWidth, ClientHeight);

    Label1 = NewLabel(new QLabel(QStringLiteral("Tavrel "), this), "Label1", 111, 112);
    Label2 = NewLabel(new QLabel(QStringLiteral("Freeware"), this), "Label2", 120, 144);
    Label3 = new TLinkLabel(QString::fromUtf8(HomePageAddress), this);
    NewLabel(Label3, "Label3", 8, 207);
    Label3->setCursor(Qt::PointingHandCursor);

    connect(Label3, &TLinkLabel::clicked, this,
            [this] { CallHandler([this] { Label3Click(Label3); }); });
}

void TForm2::showEvent(QShowEvent *event)
{
    // Only now are the picture and the label fonts needed.
    if (!FFurnished)
        Furnish();
    QDialog::showEvent(event);
}

void TForm2::Furnish()
{
    FFurnished = true;
    LoadDialogFonts();
    Image1->setPixmap(QPixmap(QStringLiteral(":/tavrel/about.png")));
    // "WP IconicSymbolsA" where installed, else the main window's Arial.
    SetLabelFont(Label1, LabelFont({QStringLiteral("WP IconicSymbolsA"), QStringLiteral("Arial")}, 27, true));
    // Verdana where installed, else DejaVu Sans, drawn after it.
    const QStringList verdana = {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")};
    SetLabelFont(Label2, LabelFont(verdana, 11, false));
    QFont linkFont = LabelFont(verdana, 11, true);
    linkFont.setUnderline(true);
    SetLabelFont(Label3, linkFont);
}

void TForm2::ShowModal()
{
    if (!FShownBefore) {
        PlaceOverMainWindow();
        FShownBefore = true;
    }
    // Later showings keep the position the box had when it was closed.
    exec();
}

void TForm2::PlaceOverMainWindow()
{
    const QWidget *mainWindow = parentWidget();
    if (mainWindow == nullptr)
        return;
    const QRect main = mainWindow->frameGeometry();
    // Never shown, the box has no frame yet: the main window's frame is the
    // best guess for it.
    const QSize outer = size() + (main.size() - mainWindow->size());
    const int left = main.left() + (main.width() - outer.width()) / 2;
    const int top = main.top() + (main.height() - outer.height()) / 2;
    move(qMax(left, 0), qMax(top, 0));
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Esc and Enter do nothing: the box has no buttons to close it.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TForm2::Label3Click(QObject *) { OpenWebPage(QString::fromUtf8(HomePageAddress)); }

void OpenWebPage(const QString &address)
{
    // Whether a browser was found and started is not examined: nothing is
    // ever reported.
    platform::OpenWithHtmlHandler(address);
}
