#pragma once

#include <QString>

// A title as a line of a message or the status bar says it: the line breaks its cell marks
// ("\n", two characters) become blanks, so a title of two lines reads as one, not with the
// mark of its break.
inline QString OneLineTitle(const QString& title)
{
    QString text = title;
    text.replace(QLatin1String("\\n"), QLatin1String(" "));
    return text.simplified();
}
