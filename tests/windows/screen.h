#pragma once

#include <functional>

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// The X display as a person sees and works it: windows found by title,
// the pointer and the keyboard driven with xdotool, the screen grabbed with
// ImageMagick's import and read with tesseract.
class TScreen
{
public:
    explicit TScreen(QString display);

    // The first window whose title matches the regular expression, waiting
    // up to `timeoutMs` for it; 0 when none came.
    unsigned long FindWindow(const QString &titlePattern, int timeoutMs = 60000) const;
    QList<unsigned long> Windows(const QString &titlePattern) const;
    QString Title(unsigned long window) const;
    // Position on the screen and size.
    QRect Geometry(unsigned long window) const;

    void Click(QPoint at) const;
    void MoveTo(QPoint at) const;
    // Types into whatever has the keyboard focus.
    void Type(const QString &text) const;
    // xdotool key names: "ctrl+a", "Return", "alt+F4".
    void Key(const QString &keys) const;

    // The whole screen as it is now.
    QImage Grab() const;
    // The text in `area` of `image`, enlarged `zoom` times in grey;
    // `singleLine` for a field or a caption. Where the text can hold only
    // some characters (an address), naming them in `only` keeps the reader
    // from taking a 1 for an l.
    static QString Read(const QImage &image, const QRect &area, bool singleLine, int zoom = 4,
                        const QString &only = {});
    // Where a word stands in `area` of `image` (screen coordinates), or an
    // empty rectangle.
    static QRect Find(const QImage &image, const QRect &area, const QString &word, int zoom = 4);
    // The same for a word read as `ending`, with at most one more letter
    // before it.
    static QRect FindEnding(const QImage &image, const QRect &area, const QString &ending, int zoom = 4);

private:
    QString Xdotool(const QStringList &args, int *status = nullptr) const;

    QString FDisplay;

private:
    static QRect FindWord(const QImage &image, const QRect &area, int zoom,
                          const std::function<bool(const QString &)> &matches);
};
