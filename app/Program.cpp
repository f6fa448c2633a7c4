#include "app/Program.h"

#include "app/Main.h"

#include <QApplication>

int RunKurvex(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    QApplication::setOrganizationName(QStringLiteral("VESTRA"));

    // Start-up order: the checks and services that must be ready before any window
    // (system version, settings file, update check, equation library) come first, then the
    // program-wide windows in their fixed order. Each step joins here as it is built.
    TFormMain formMain;
    formMain.show();

    return app.exec();
}
