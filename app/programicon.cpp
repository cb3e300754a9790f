#include "app/programicon.h"

#include "generated/tavrel_settings.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QResource>

#include <cstdint>
#include <cstring>

namespace {

// One size of the icon from its compiled-in pixels (written by iconpixels):
// "TVI1", width, height, then premultiplied ARGB32. A null image when the
// data is not what it should be.
QImage IconPixels(int size)
{
    const QResource resource(QStringLiteral(":/icons/%1.argb").arg(size));
    const QByteArray data = resource.uncompressedData();
    constexpr qsizetype Header = 12;
    std::int32_t extent[2] = {0, 0};
    if (data.size() < Header || std::memcmp(data.constData(), "TVI1", 4) != 0)
        return {};
    std::memcpy(extent, data.constData() + 4, sizeof extent);
    if (extent[0] != size || extent[1] != size || data.size() != Header + qsizetype(size) * size * 4)
        return {};
    // Copied, as the image outlives the resource data it is read from.
    return QImage(reinterpret_cast<const uchar *>(data.constData() + Header), size, size, size * 4,
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : WindowIconSizes) {
        const QImage image = IconPixels(size);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void SetProgramIcon()
{
    QApplication::setWindowIcon(ProgramIcon());
    // Lets Wayland compositors and task bars match the window to its
    // desktop entry (and so to the installed icon and name).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
}
