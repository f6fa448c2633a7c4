// Boxes and dialogs as a user without a mouse, or with long file names, meets them in the running
// program: the save question shows both ends of a long project name, the format dialog's column
// flags answer the keyboard and show where it is.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <functional>

namespace {

using kvtest::ProgramRun;

void SendKey(QWidget& to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(&to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&to, &release);
}

// The question before a modified project is left shows both ends of its name: a name of 161
// characters, a path in no box's width, is shortened in its middle inside the box, so its start
// and its end (which tells one file from another) show, and the text holds no invisible marks.
TEST_F(ProgramRun, TheSaveQuestionShowsBothEndsOfALongProjectName)
{
    QString name = QStringLiteral("measurements_of_the_north_station_");
    while (name.size() < 157 - 8)
        name += QStringLiteral("sensor_array_");
    name = name.left(157 - 8) + QStringLiteral("_final_B.kvx");
    ASSERT_EQ(name.size(), 161);
    ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), Dir.File(name)));
    ProjectName = name;
    Run([&](TFormMain& main) {
        main.Actions.ActionInsTabAfter->trigger();
        ASSERT_TRUE(main.Project.Modified());
        QString shown;
        bool wholeInside = false;
        bool seen = false;
        kvtest::WhenBoxShown([&](QMessageBox* box) {
            seen = true;
            QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            shown = label->text();
            // The text as the label lays it out in its own width: every line within it, all of
            // them within its height, and the label within the box, the box on the screen.
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap,
                                                                   label->text());
            const QRect labelInBox(label->mapTo(box, QPoint(0, 0)), label->size());
            const QRect screen = box->screen()->availableGeometry();
            wholeInside = needed.width() <= room.width() && needed.height() <= room.height() &&
                          box->rect().contains(labelInBox) && screen.contains(box->frameGeometry());
            EXPECT_TRUE(wholeInside) << "needs " << needed.width() << " x " << needed.height() << ", has "
                                     << room.width() << " x " << room.height() << "; box at "
                                     << box->frameGeometry().x() << ", " << box->frameGeometry().width()
                                     << " wide";
            box->reject();
        });
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        main.close();
        ASSERT_TRUE(seen);
        // Cancel keeps the window and the project.
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(main.Project.Modified());
        const QString path = Dir.File(name);
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        ASSERT_GT(cut, 0) << shown.toStdString();
        const qsizetype after = shown.indexOf(u' ', cut);
        const QString start = shown.left(cut).section(u' ', -1);
        const QString end = shown.mid(cut + 1, after < 0 ? -1 : after - cut - 1);
        EXPECT_GE(start.size(), 12) << shown.toStdString();
        EXPECT_GE(end.size(), 12) << shown.toStdString();
        EXPECT_TRUE(path.startsWith(start) || name.startsWith(start)) << shown.toStdString();
        EXPECT_TRUE(end.endsWith(QStringLiteral("_final_B.kvx")) && path.endsWith(end)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0x200B))) << shown.toStdString();
        EXPECT_TRUE(wholeInside);
    });
}

// A new project's format dialog, driven by the keyboard alone: the preview grid takes the focus
// with Tab like any control, frames the flag of its current column, and Space toggles that flag
// ("Enable" to "Disable" and back), which OK stores in the project's format.
TEST_F(ProgramRun, TheFormatDialogsColumnFlagTogglesByKeyboard)
{
    const QString csv = Dir.Write(QStringLiteral("t.csv"), "time,proc,load,temp\r\n1,2,7,20\r\n2,3,8,21\r\n3,5,9,19\r\n");
    Run(
        [&](TFormMain& main) {
            QStringList flagsSeen;
            bool framedWithFocus = false;
            bool framedWithout = true;
            kvtest::TModalWatch watch([&](QWidget& window) {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(&window);
                ASSERT_NE(dialog, nullptr);
                TKvStrGrid& grid = *dialog->StrGrid1;
                const auto flagCellPicture = [&](int col) {
                    const TRect r = grid.CellRect(col, 0);
                    QCoreApplication::processEvents();
                    return grid.viewport()->grab(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)).toImage();
                };
                // The dialog has the keyboard once it is the active window.
                QApplication::setActiveWindow(&window);
                ASSERT_TRUE(kvtest::WaitUntil([&] { return QApplication::activeWindow() == &window; }));
                // Tab walks the controls until the grid has the keyboard, as a user reaches it.
                for (int i = 0; i < 40 && !grid.hasFocus(); ++i) {
                    QWidget* focused = QApplication::focusWidget();
                    SendKey(focused != nullptr ? *focused : window, Qt::Key_Tab);
                }
                ASSERT_TRUE(grid.hasFocus()) << "Tab never reaches the preview grid";
                grid.SetRow(grid.FixedRows());
                grid.SetCol(1);
                SendKey(grid, Qt::Key_Right);
                ASSERT_EQ(grid.Col(), 2);
                SendKey(grid, Qt::Key_Space);
                flagsSeen << grid.Cells(2, 0);
                SendKey(grid, Qt::Key_Right);
                SendKey(grid, Qt::Key_Space);
                SendKey(grid, Qt::Key_Space);
                flagsSeen << grid.Cells(3, 0);
                SendKey(grid, Qt::Key_Space);
                flagsSeen << grid.Cells(3, 0);
                // The frame is where the keys go: on the current column's flag, with the focus.
                SendKey(grid, Qt::Key_Left);
                framedWithFocus = flagCellPicture(2) != flagCellPicture(3);
                dialog->OKBtn->setFocus();
                framedWithout = flagCellPicture(2) != flagCellPicture(3) && grid.Cells(2, 0) == grid.Cells(3, 0);
                dialog->OKBtn->click();
            });
            FileChooserSeam::PushAnswer({csv});
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            main.Actions.ActionNewKVX->trigger();
            ASSERT_TRUE(watch.Seen);
            EXPECT_EQ(flagsSeen, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
            EXPECT_TRUE(framedWithFocus) << "the current column's flag shows no focus";
            EXPECT_FALSE(framedWithout) << "a frame stays after the grid lost the keyboard";
            // OK keeps what the keys chose: the second and third data columns not used (a blank
            // flag, as the file gave none, is a used column).
            const TDataFileFormat& format = main.Project.File.Format;
            ASSERT_NE(format.valueType, nullptr);
            ASSERT_EQ(format.valueType->Count(), 4);
            EXPECT_EQ(StrToIntDef(format.valueType->Strings(0), 0), 0);
            EXPECT_EQ(format.valueType->Strings(1), QStringLiteral("1"));
            EXPECT_EQ(format.valueType->Strings(2), QStringLiteral("1"));
            EXPECT_EQ(StrToIntDef(format.valueType->Strings(3), 0), 0);
        },
        false);
}

} // namespace
