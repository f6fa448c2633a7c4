#include "app/Icons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QStyle>
#include <QStyleOption>
#include <QtEndian>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The sizes the pictures were drawn in at build time (":/icons/<name>/<size>.argb": width and
// height as little-endian 32-bit numbers, then ARGB scan lines).
constexpr std::initializer_list<int> CommandSides = {KURVEX_COMMAND_ICON_SIZES};
constexpr std::initializer_list<int> ProgramSides = {KURVEX_PROGRAM_ICON_SIZES};
// The sizes of the program's icon a window hands the window system, which window lists and
// task switchers pick from. Every one goes over to the display server at each window's
// start, so the large pictures for the desktop and the doubled tool-bar size stay out; any
// size can still be asked of the icon (the splash and the about box show it at 49).
constexpr std::initializer_list<int> WindowListSides = {16, 22, 32, 48, 64, 128};

// A picture stored as plain pixels; null when the resource is missing or short.
QImage ReadPicture(const QString& path)
{
    const QResource resource(path);
    const QByteArray bytes = resource.uncompressedData();
    if (bytes.size() < 8)
        return QImage();
    const qint32 width = qFromLittleEndian<qint32>(bytes.constData());
    const qint32 height = qFromLittleEndian<qint32>(bytes.constData() + 4);
    if (width <= 0 || height <= 0 || (bytes.size() - 8) / 4 / width < height)
        return QImage();
    // Copied into an image of its own: the stored bytes need not be aligned as scan lines are.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + 8 + qsizetype(y) * width * 4, size_t(width) * 4);
    return image;
}

// An icon of square pictures drawn beforehand in a few sizes. A picture is read only when a
// size is first shown (a start shows few of them), the nearest larger one scaled to sizes in
// between; the disabled and selected looks come from the style, as for any icon.
class TPictureIconEngine : public QIconEngine
{
public:
    // `listed`: the sizes the icon names as its own (all of `sides` when empty).
    TPictureIconEngine(QString folder, std::vector<int> sides, std::vector<int> listed = {})
        : m_folder(std::move(folder)), m_sides(std::move(sides)), m_listed(std::move(listed))
    {
        if (m_listed.empty())
            m_listed = m_sides;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize wanted = actualSize(size, mode, state);
        if (wanted.isEmpty())
            return QPixmap();
        const QString key =
            QStringLiteral("kv-icon:%1:%2:%3").arg(m_folder).arg(wanted.width()).arg(int(mode));
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        int side = m_sides.back();
        for (int s : m_sides)
            if (s >= wanted.width()) {
                side = s;
                break;
            }
        QImage image = ReadPicture(m_folder + QString::number(side) + QStringLiteral(".argb"));
        if (image.isNull())
            return QPixmap();
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap = QPixmap::fromImage(std::move(image));
        if (mode != QIcon::Normal && QApplication::style() != nullptr) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : m_listed)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QString key() const override { return QStringLiteral("KurvexPicture"); }
    QIconEngine* clone() const override { return new TPictureIconEngine(m_folder, m_sides, m_listed); }

private:
    QString m_folder;
    std::vector<int> m_sides; // ascending
    std::vector<int> m_listed;
};

QIcon OwnIcon(const char* name, std::initializer_list<int> sides, std::initializer_list<int> listed = {})
{
    return QIcon(new TPictureIconEngine(QStringLiteral(":/icons/") + QString::fromLatin1(name) + u'/',
                                        std::vector<int>(sides), std::vector<int>(listed)));
}

} // namespace

QIcon ProgramIcon()
{
    return OwnIcon("kurvex", ProgramSides, WindowListSides);
}

QByteArray ProgramIconSvg()
{
    QFile file(QStringLiteral(":/icons/kurvex.svg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QIcon CommandIcon(const char* name, const char* themeName)
{
    const QIcon own = OwnIcon(name, CommandSides);
    if (themeName == nullptr || *themeName == '\0')
        return own;
    // Only a desktop's own icon theme gives the commands its look. Without one the toolkit
    // names the fallback theme every desktop shares ("hicolor"), which holds programs' own
    // pictures rather than a look: asking it would only parse its long index at every start,
    // to find nothing as a rule.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor") || theme == QIcon::fallbackThemeName())
        return own;
    return QIcon::fromTheme(QString::fromLatin1(themeName), own);
}
