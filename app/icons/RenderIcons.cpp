// Draws one of the program's SVG pictures as PNG files of the given sizes, at build time:
//   kv_render_icons <picture.svg> <folder> <size> [<size> ...]
// writes <folder>/<size>.png for each size. The program then shows plain pictures and needs no
// SVG support to start; a size the desktop asks for between two of them is scaled from the
// nearest.
#include <QDir>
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
        const QString path = folder.filePath(QString::number(side) + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "kv_render_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
