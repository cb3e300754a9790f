// Build tool: writes a picture's pixels as the program loads them at start,
// premultiplied ARGB32 behind a small header, so that showing the icon costs
// no decoding:
//   "TVI1", width, height (32-bit, host order), width * height pixels.
//
//   iconpixels IN.png OUT
#include <QFile>
#include <QImage>

#include <cstdint>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT\n", argv[0]);
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "iconpixels: cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const std::int32_t size[2] = {image.width(), image.height()};
    bool ok = out.write("TVI1", 4) == 4 &&
              out.write(reinterpret_cast<const char *>(size), sizeof size) == sizeof size;
    for (int y = 0; ok && y < image.height(); ++y) {
        const qint64 bytes = qint64(image.width()) * 4;
        ok = out.write(reinterpret_cast<const char *>(image.constScanLine(y)), bytes) == bytes;
    }
    if (!ok || !out.flush()) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
