#include "assoc/Hovrin.h"

#include "platform/sys/FileTypes.h"

#include <cstdio>

int HovrinMain(const QStringList& args)
{
    if (args.size() < 5 || args[0].compare(QLatin1String("Associations"), Qt::CaseInsensitive) != 0)
        return 0;
    TFileTypeRegistration registration;
    registration.ProgramPath = args[1];
    registration.Extension = args[2];
    registration.ProgId = args[3];
    registration.Description = args[4];
    try {
        QString notice;
        const bool registered = RegisterFileType(registration, nullptr, &notice);
        // The desktop's caches left as they were: said, since the type may not show until they
        // are refreshed.
        if (!notice.isEmpty()) {
            std::fprintf(stderr, "Hovrin: %s\n", qPrintable(notice));
            std::fflush(stderr);
        }
        return registered ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
