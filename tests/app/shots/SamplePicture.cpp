// Opens a project in the main window, as the program does from its command line, and writes
// the page as the picture export writes it; the least-squares results of the drawing go to
// standard output:
//   sample_picture <project.kvx> <picture.png> [zoom percent, default 50]
// Runs on the offscreen platform unless another one is asked for, with settings of its own,
// so neither the user's settings nor a display are needed.

#include "app/FitResult.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/StartUp.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sample_picture <project.kvx> <picture.png> [zoom percent]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kurvex"));
    const QString project = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int zoom = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 50;

    QTemporaryDir settings;
    TStartUp start;
    start.ProgramDir = QStringLiteral(KURVEX_PROGRAM_DIR);
    start.SettingsPath = settings.filePath(QStringLiteral("Kurvex.ini"));
    start.SystemSupported = [] { return true; };
    start.ShowError = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    if (RunStartUp(start) != ContinueStart)
        return 1;
    return RunProgramModels(start, [&](TFormMain& formMain) {
        formMain.CommandLine = QStringList{project};
        formMain.FormShow();
        formMain.resize(1200, 1000);
        // A size typed into the size box, as the export command does it.
        formMain.ComboBoxSize->setCurrentIndex(-1);
        formMain.ComboBoxSize->setEditText(QString::number(zoom));
        formMain.ComboBoxSizeChange();
        if (!formMain.View.GraphValid) {
            std::fprintf(stderr, "the page of %s was not drawn\n", qPrintable(project));
            return 1;
        }
        if (!formMain.Output.ExportImage(picture, true)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
            return 1;
        }
        std::printf("%s\n", qPrintable(formMain.FormLSQ->Memo1->toPlainText()));
        return 0;
    });
}
