// A platform theme for tests: hands the application a dark palette, a
// different font and style, and its own palette for every kind of widget,
// the way the desktops' themes (GTK's, KDE's) do when the user picks a dark
// colour scheme. Loaded with QT_QPA_PLATFORMTHEME=tavreldark and
// QT_PLUGIN_PATH pointing at the folder above platformthemes/.
#include <QFont>
#include <QPalette>
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformthemeplugin.h>

#include <memory>

namespace {

QPalette DarkPalette()
{
    QPalette palette(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20)); // button, window
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, color);
    };
    set(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    set(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    set(QPalette::Text, QColor(0xDD, 0xDD, 0xFF));
    set(QPalette::Base, QColor(0x10, 0x10, 0x18));
    set(QPalette::AlternateBase, QColor(0x18, 0x18, 0x20));
    set(QPalette::Light, QColor(0x50, 0x50, 0x50));
    set(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    set(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    set(QPalette::Dark, QColor(0x08, 0x08, 0x08));
    set(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    set(QPalette::Highlight, QColor(0xC0, 0x40, 0x00));
    set(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0x00));
    set(QPalette::ToolTipBase, QColor(0x40, 0x00, 0x40));
    set(QPalette::ToolTipText, QColor(0xFF, 0xC0, 0xFF));
    set(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    set(QPalette::Link, QColor(0x80, 0xC0, 0xFF));
    return palette;
}

class DarkTheme final : public QPlatformTheme
{
public:
    const QPalette *palette(Palette) const override { return &FPalette; } // every kind alike
    const QFont *font(Font) const override { return &FFont; }
    QVariant themeHint(ThemeHint hint) const override
    {
        switch (hint) {
        case StyleNames: return QStringList{QStringLiteral("Fusion")};
        case DialogButtonBoxButtonsHaveIcons: return true;
        case DialogButtonBoxLayout: return 3; // QDialogButtonBox::GnomeLayout
        default: return QPlatformTheme::themeHint(hint);
        }
    }

private:
    QPalette FPalette = DarkPalette();
    QFont FFont = QFont(QStringLiteral("DejaVu Serif"), 13);
};

} // namespace

class DarkThemePlugin final : public QPlatformThemePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformThemeFactoryInterface_iid FILE "darktheme.json")
public:
    QPlatformTheme *create(const QString &key, const QStringList &) override
    {
        return key.compare(QLatin1String("tavreldark"), Qt::CaseInsensitive) == 0 ? new DarkTheme : nullptr;
    }
};

#include "darktheme.moc"
