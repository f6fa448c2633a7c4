// Draws one of the program's SVG pictures in the given sizes, at build time:
//   kv_render_icons <picture.svg> <folder> <size> [<size> ...]
// writes <folder>/<size>.argb for each size: the width and the height (little-endian 32-bit
// numbers), then the pixels as 32-bit ARGB scan lines (not premultiplied). The program then
// shows plain pictures and needs no SVG support, nor any picture decoding, to start; a size the
// desktop asks for between two of them is scaled from the nearest.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kv_render_icons <picture.svg> <folder> <size> [<size> ...]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "kv_render_icons: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "kv_render_icons: cannot make %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int side = QString::fromLatin1(argv[i]).toInt();
        if (side <= 0) {
            std::fprintf(stderr, "kv_render_icons: %s is no size\n", argv[i]);
            return 2;
        }
        // The picture keeps its proportions within the square, as an icon drawn from the SVG
        // file at that size has them.
        const QSize size = renderer.defaultSize().scaled(side, side, Qt::KeepAspectRatio);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            renderer.render(&painter);
        }
        // The pixels as a lossless picture file gives them back: the premultiplied drawing
        // turned to plain ARGB the way the toolkit does it when it writes and reads one.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage plain;
        if (!image.save(&buffer, "PNG") || !plain.loadFromData(png, "PNG")) {
            std::fprintf(stderr, "kv_render_icons: cannot convert the %d picture\n", side);
            return 1;
        }
        plain = plain.convertToFormat(QImage::Format_ARGB32);
        QByteArray bytes(8, '\0');
        qToLittleEndian<qint32>(plain.width(), bytes.data());
        qToLittleEndian<qint32>(plain.height(), bytes.data() + 4);
        for (int y = 0; y < plain.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(plain.constScanLine(y)), qsizetype(plain.width()) * 4);
        const QString path = folder.filePath(QString::number(side) + QStringLiteral(".argb"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "kv_render_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
