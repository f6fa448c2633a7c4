#include "assoc/Hovrin.h"

#include "platform/sys/FileTypes.h"

#include <cstdio>

namespace {

// One line on the error output, as every refusal and notice of the helper is said.
void Say(const QString& text)
{
    std::fprintf(stderr, "Hovrin: %s\n", qPrintable(text));
    std::fflush(stderr);
}

int Refuse(const QString& why)
{
    Say(why);
    return HovrinRefused;
}

} // namespace

int HovrinMain(const QStringList& args)
{
    if (args.size() < 5)
        return Refuse(QStringLiteral("nothing is registered: %1 of the five arguments given (Associations, the "
                                     "program, the extension, the type's identifier, its description).")
                          .arg(args.size()));
    if (args[0].compare(QLatin1String("Associations"), Qt::CaseInsensitive) != 0)
        return Refuse(QStringLiteral("nothing is registered: the command \"%1\" is not Associations.").arg(args[0]));
    TFileTypeRegistration registration;
    registration.ProgramPath = args[1];
    registration.Extension = args[2];
    registration.ProgId = args[3];
    registration.Description = args[4];
    try {
        QString notice;
        QString error;
        const bool registered = RegisterFileType(registration, &error, &notice);
        // The desktop's caches left as they were: said, since the type may not show until they
        // are refreshed.
        if (!notice.isEmpty())
            Say(notice);
        if (!registered)
            return Refuse(QStringLiteral("the file type is not registered: ") +
                          (error.isEmpty() ? QStringLiteral("the reason is not known.") : error));
        return HovrinRegistered;
    } catch (...) {
        return Refuse(QStringLiteral("the file type is not registered: the registration failed."));
    }
}
