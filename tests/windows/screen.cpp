/*
 * Drives and reads an X display through command-line tools: xdotool finds windows and sends input,
 * import takes the picture, tesseract reads the text in it. Each operation runs one tool to its
 * end through RunTool and interprets what it printed. Input and grabs go to the display given to
 * the constructor, while reading works on a picture already taken. Positions found by the word
 * search are in that picture's coordinates, so for a grab of the whole screen they can go straight
 * to Click.
 */
#include "tests/windows/screen.h"

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Blocks until the tool ends, for at most 60 s before killing it. The status is -1 for a tool that
// crashed or was killed, otherwise its exit code.
QString RunTool(const QString &program, const QStringList &args, const QString &display, int *status,
                QByteArray *binary = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    // Picture data has to be taken as raw bytes, because decoding it as UTF-8 would damage it.
    if (binary)
        *binary = out;
    return QString::fromUtf8(out);
}

// Grey, enlarged with smooth edges: tesseract reads screen text at 3 to 4
// times its size far better than at 1.
QString Enlarged(const QImage &image, const QRect &area, int zoom, const QTemporaryDir &dir)
{
    const QImage part = image.copy(area).convertToFormat(QImage::Format_Grayscale8);
    QImage big = part.scaled(part.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    big.setColorSpace(QColorSpace()); // the grab's colour profile does not fit grey
    // The file lives in the caller's temporary directory, so the caller must keep that directory
    // until the tool has read it.
    const QString path = dir.filePath(QStringLiteral("read.png"));
    big.save(path);
    return path;
}

} // namespace

TScreen::TScreen(QString display) : FDisplay(std::move(display)) {}

QString TScreen::Xdotool(const QStringList &args, int *status) const
{
    return RunTool(QStringLiteral("xdotool"), args, FDisplay, status);
}

QList<unsigned long> TScreen::Windows(const QString &titlePattern) const
{
    QList<unsigned long> found;
    const QStringList ids = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     titlePattern})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids)
        found.append(id.toULong());
    return found;
}

unsigned long TScreen::FindWindow(const QString &titlePattern, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a timeout of 0. When several windows match, the first one
    // listed is taken; 0 means none appeared.
    do {
        const QList<unsigned long> found = Windows(titlePattern);
        if (!found.isEmpty())
            return found.first();
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return 0;
}

QString TScreen::Title(unsigned long window) const
{
    return Xdotool({QStringLiteral("getwindowname"), QString::number(window)}).trimmed();
}

QRect TScreen::Geometry(unsigned long window) const
{
    // --shell: X=, Y=, WIDTH=, HEIGHT= lines.
    int x = 0, y = 0, w = 0, h = 0;
    const QStringList lines = Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                       QString::number(window)})
                                  .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Takes what follows the equals sign: "WIDTH=640" gives 640. A line that is missing leaves
        // its value at 0, so a failed query gives an empty rectangle.
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QStringLiteral("X=")))
            x = value.toInt();
        else if (line.startsWith(QStringLiteral("Y=")))
            y = value.toInt();
        else if (line.startsWith(QStringLiteral("WIDTH=")))
            w = value.toInt();
        else if (line.startsWith(QStringLiteral("HEIGHT=")))
            h = value.toInt();
    }
    return QRect(x, y, w, h);
}

void TScreen::MoveTo(QPoint at) const
{
    // With --sync the tool returns once the pointer has moved, so that the press sent by Click
    // lands on the new place.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())});
}

void TScreen::Click(QPoint at) const
{
    MoveTo(at);
    Xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void TScreen::Type(const QString &text) const
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

void TScreen::Key(const QString &keys) const
{
    Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
}

QImage TScreen::Grab() const
{
    QByteArray png;
    RunTool(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"),
                                       QStringLiteral("png:-")},
            FDisplay, nullptr, &png);
    // If the tool delivered no picture, the result is a null image.
    return QImage::fromData(png, "PNG");
}

QString TScreen::Read(const QImage &image, const QRect &area, bool singleLine, int zoom, const QString &only)
{
    const QTemporaryDir dir;
    const QString path = Enlarged(image, area, zoom, dir);
    // Mode 7 treats the picture as one line of text, mode 6 as one even block.
    QStringList args = {path, QStringLiteral("stdout"), QStringLiteral("--psm"),
                        singleLine ? QStringLiteral("7") : QStringLiteral("6")};
    if (!only.isEmpty())
        args << QStringLiteral("-c") << QStringLiteral("tessedit_char_whitelist=") + only;
    const QString text = RunTool(QStringLiteral("tesseract"), args, {}, nullptr);
    return text.trimmed();
}

QRect TScreen::Find(const QImage &image, const QRect &area, const QString &word, int zoom)
{
    return FindWord(image, area, zoom, [&](const QString &read) { return read == word; });
}

QRect TScreen::FindEnding(const QImage &image, const QRect &area, const QString &ending, int zoom)
{
    return FindWord(image, area, zoom, [&](const QString &read) {
        // Allows one stray character before the ending, such as an icon read as a letter: for
        // "Save", "xSave" passes but "AutoSave" is too long, at 8 characters against 5.
        return read.endsWith(ending) && read.size() <= ending.size() + 1;
    });
}

QRect TScreen::FindWord(const QImage &image, const QRect &area, int zoom,
                        const std::function<bool(const QString &)> &matches)
{
    const QTemporaryDir dir;
    const QString path = Enlarged(image, area, zoom, dir);
    // Sparse text: captions scattered over a window.
    const QString tsv = RunTool(QStringLiteral("tesseract"),
                                {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("11"),
                                 QStringLiteral("tsv")},
                                {}, nullptr);
    for (const QString &line : tsv.split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // The table has twelve columns with the text in the last, so shorter lines, such as the
        // empty one at the end, hold no word.
        if (f.size() < 12 || !matches(f[11].trimmed()))
            continue;
        // Columns 6 to 9 are left, top, width and height in the enlarged picture. They are divided
        // by the zoom and then moved by the area's corner: left 200 at zoom 4, in an area starting
        // at 100, gives 150. The first match is returned.
        return QRect(area.x() + f[6].toInt() / zoom, area.y() + f[7].toInt() / zoom, f[8].toInt() / zoom,
                     f[9].toInt() / zoom);
    }
    // A null rectangle tells the caller that no word matched.
    return {};
}
