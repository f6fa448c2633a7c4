// The comment characters of a fixed-column project, as the user sets them in the format dialog,
// mark the same lines when the project is opened again: a blank among them (notes indented by
// one) is kept by the save.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "dialogs/FormatFileDlg.h"
#include "select/Select.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

using kvtest::ProgramRun;

// The rows of the first block, each as its values.
std::vector<std::vector<double>> Rows(TFormMain& main)
{
    std::vector<std::vector<double>> rows;
    TGraphModel& model = main.Project.Model();
    if (model.BlockRowCount() < 2)
        return rows;
    const TDoubleTbl* table = model.BlockTable(1);
    if (table == nullptr)
        return rows;
    for (int i = 0; i < table->GetRowCount(); ++i)
        rows.push_back({table->GetValue(i, TDoubleTbl::CalcColumns), table->GetValue(i, TDoubleTbl::CalcColumns + 1)});
    return rows;
}

// File > New Project on a fixed-column file holding a note indented by a blank, whose numbers
// would be read as a row; the user adds a blank to the comment characters in the format dialog,
// so the note is passed over. File > Save writes the characters whole, and the project opened
// again through File > Open Project reads the same rows.
TEST_F(ProgramRun, ABlankAmongTheCommentCharactersIsKeptByTheProject)
{
    Run(
        [&](TFormMain& main) {
            const QString data = Dir.Write(QStringLiteral("notes.txt"), "[ t  ][ u  ]\r\n"
                                                                        "  s     V\r\n"
                                                                        "1     2.5\r\n"
                                                                        " 9    99\r\n"
                                                                        "2     2.75\r\n");
            const std::vector<std::vector<double>> expected{{1, 2.5}, {2, 2.75}};
            QAction* newProject = kvtest::MenuItem(
                main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&New Project(KVX)...")});
            ASSERT_NE(newProject, nullptr);
            DialogSeam::Reset();
            FileChooserSeam::PushAnswer({data});
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QString typed;
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                dialog->EditSkipChar->setFocus(Qt::OtherFocusReason);
                dialog->EditSkipChar->end(false);
                QTest::keyClick(dialog->EditSkipChar, Qt::Key_Space);
                typed = dialog->EditSkipChar->text();
                dialog->OKBtn->click();
            });
            newProject->trigger();
            ASSERT_EQ(typed.toStdString(), "\"'%#\\*; ") << "the dialog was not there to type into";
            ASSERT_EQ(main.Project.File.Format.Type, DataFileTypes::FixedColumns);
            EXPECT_EQ(Rows(main), expected);

            const QString project = main.Project.File.Path();
            ASSERT_EQ(project, Dir.File(QStringLiteral("notes.kvx")));
            main.Actions.ActionSaveKVX->trigger();
            ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << "the save went through";
            const QByteArray saved = kvtest::FileBytes(project);
            EXPECT_TRUE(saved.contains("\r\nSkipChar=\"\"\"'%#\\*; \"\r\n"))
                << saved.mid(saved.indexOf("SkipChar="), 30).toStdString();

            // Another project in between, then this one again through the menu.
            ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, project, 2));
            EXPECT_EQ(main.Project.File.Format.SkipChar.toStdString(), "\"'%#\\*; ");
            EXPECT_EQ(Rows(main), expected);
        },
        false);
}

} // namespace
