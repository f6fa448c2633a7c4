#include "assoc/Hovrin.h"

#include "platform/sys/FileTypes.h"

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
        return RegisterFileType(registration) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
