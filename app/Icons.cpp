#include "app/Icons.h"

#include <QDir>
#include <QFile>

namespace {

// The picture drawn at build time in every size it was drawn in (":/icons/<name>/<size>.png");
// the icon takes the nearest to each size asked of it.
QIcon OwnIcon(const char* name)
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons/") + QString::fromLatin1(name));
    // The size is in the name, so no file is read before a size is shown.
    for (const QString& file : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const int side = QStringView(file).chopped(4).toInt();
        icon.addFile(folder.filePath(file), QSize(side, side));
    }
    return icon;
}

} // namespace

QIcon ProgramIcon()
{
    return OwnIcon("kurvex");
}

QByteArray ProgramIconSvg()
{
    QFile file(QStringLiteral(":/icons/kurvex.svg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QIcon CommandIcon(const char* name, const char* themeName)
{
    const QIcon own = OwnIcon(name);
    if (themeName == nullptr || *themeName == '\0')
        return own;
    return QIcon::fromTheme(QString::fromLatin1(themeName), own);
}
