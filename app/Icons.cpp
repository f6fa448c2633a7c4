#include "app/Icons.h"

#include <QFile>

namespace {

QString OwnIconPath(const char* name)
{
    return QStringLiteral(":/icons/") + QString::fromLatin1(name) + QStringLiteral(".svg");
}

} // namespace

QIcon ProgramIcon()
{
    return QIcon(OwnIconPath("kurvex"));
}

QByteArray ProgramIconSvg()
{
    QFile file(OwnIconPath("kurvex"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QIcon CommandIcon(const char* name, const char* themeName)
{
    const QIcon own(OwnIconPath(name));
    if (themeName == nullptr || *themeName == '\0')
        return own;
    return QIcon::fromTheme(QString::fromLatin1(themeName), own);
}
