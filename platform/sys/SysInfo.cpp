#include "platform/sys/SysInfo.h"

#include "platform/sys/SysEnv.h"

bool IsJapaneseUI()
{
    // The same precedence the C library uses for message texts.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<QString> value = GetEnv(QString::fromLatin1(name));
        if (value && !value->isEmpty())
            return value->startsWith(QLatin1String("ja"));
    }
    return false;
}
