/*
 * Screens paths for characters a line-based text file cannot keep and words the refusal.
 */
#include "common/PathReferences.h"

#include "platform/rtl/StrUtils.h"

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

QString ShownPath(const QString& path)
{
    // For display only: a real LF and a typed backslash plus n look alike afterwards.
    QString shown = path;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return shown;
}

QString LineBreakRefusal(const QString& path)
{
    if (HoldsLineBreak(path))
        return QStringLiteral(" cannot be used: its name holds a line break, which no line of a project or "
                              "settings file can keep.");
    // A name read from an archive's own list may hold what no file of this system does.
    for (qsizetype i = 0; i < path.size();) {
        // The loop has no step of its own, so this call must move i on; a whole surrogate pair is
        // one character here and passes.
        const char32_t c = NextCharacter(path, i);
        if (c == 0 || QChar::isSurrogate(c))
            return QStringLiteral(" cannot be used: its name holds a character of code 0 or half a surrogate "
                                  "pair, which no line of a project or settings file can keep.");
    }
    // An empty path also ends here, unrefused.
    return QString();
}
