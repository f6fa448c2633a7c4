#include "common/PathReferences.h"

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString ShownPath(const QString& path)
{
    QString shown = path;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return shown;
}

QString LineBreakRefusal(const QString& path)
{
    if (!HoldsLineBreak(path))
        return QString();
    return QStringLiteral(" cannot be used: its name holds a line break, which no line of a project or "
                          "settings file can keep.");
}
