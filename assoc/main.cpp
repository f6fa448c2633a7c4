/*
 * Runs HovrinMain on the command-line arguments and exits with its code.
 */
#include "assoc/Hovrin.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    const QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return HovrinMain(args);
}
