#include "platform/ui/MenuText.h"

QString StripHotkey(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c != u'&') {
            text.append(c);
            continue;
        }
        if (i + 1 >= caption.size())
            break; // a mark with nothing after it
        if (caption[i + 1] == u'&') {
            text.append(u'&');
            ++i;
            continue;
        }
        // "(&V)": the bracketed letter is the key alone, not part of the words.
        if (text.endsWith(u'(') && i + 2 < caption.size() && caption[i + 2] == u')') {
            text.chop(1);
            i += 2;
            continue;
        }
    }
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    else if (text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}
