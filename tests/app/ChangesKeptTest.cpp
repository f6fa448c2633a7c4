// Every change the user makes to a project is kept: after any action of the started program,
// the project is marked modified (so Save is offered and closing asks) exactly when saving
// would now write other bytes than before the action. An action that leaves the saved bytes as
// they were leaves the project unmarked.
#include "tests/app/ProgramRun.h"
#include "tests/support/Samples.h"
#include "tests/support/RemoteClient.h"

#include "app/Main.h"
#include "app/OptionDlg.h"
#include "common/ProjectBounds.h"
#include "controls/KvStrGrid.h"
#include "controls/KvTabControl.h"
#include "draw/RectCells.h"
#include "dialogs/EditDlg.h"
#include "dialogs/EditWidgets.h"
#include "dialogs/FormatFileDlg.h"
#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "select/SettingHis.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "tests/support/ModelFixture.h"

#include <QMouseEvent>
#include <QStatusBar>
#include <QButtonGroup>
#include <QRadioButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDockWidget>
#include <QFontDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::ProgramRun;

using kvtest::FileBytes;

// The first line in which two saved projects differ, for the failure message.
std::string FirstDifference(const QByteArray& before, const QByteArray& after)
{
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = after.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i].trimmed() : QByteArray("(none)");
        const QByteArray y = i < b.size() ? b[i].trimmed() : QByteArray("(none)");
        if (x != y)
            return "line " + std::to_string(i + 1) + ": " + x.toStdString() + " -> " + y.toStdString();
    }
    return "no difference";
}

// The label a time axis with a six-hour pitch writes at the value a cell of its row holds.
std::string TimeLabelAt(const QString& cell)
{
    TDrawAxis axis;
    axis.Kind = akTimeUser;
    axis.Min = -20000;
    axis.Max = 20000;
    axis.Pitch = 0.25;
    bool number = false;
    const double value = cell.toDouble(&number);
    EXPECT_TRUE(number) << cell.toStdString();
    return FormatTickLabel(axis, value, true, QStringLiteral("yyyy-mm-dd hh:nn")).toStdString();
}

// Alt+E to cell editing (where the grid shows whole rows) and the cell chosen.
void ChooseCell(TKvStrGrid& grid, int col, int row)
{
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    if (grid.Options() & goRowSelect)
        QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
    ASSERT_FALSE(grid.Options() & goRowSelect) << "Alt+E gives cell editing";
    grid.FocusCell(col, row, true);
}

// The user edits a cell of a document grid in place: Alt+E to cell editing, the cell chosen,
// the text typed over what it held, Enter, and Alt+E back to whole rows.
void TypeIntoCell(TKvStrGrid& grid, int col, int row, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(ChooseCell(grid, col, row));
    grid.ShowEditor();
    QLineEdit* editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(grid.Options() & goRowSelect) << "Alt+E gives whole rows again";
}

// The user opens a cell's editor as in a spreadsheet (Alt+E to cell editing, the cell chosen,
// F2, End) and types `text` after what the cell held; Enter is not pressed.
void TypeIntoOpenEditor(TKvStrGrid& grid, int col, int row, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(ChooseCell(grid, col, row));
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(grid.EditorMode());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, text);
}

// A click of the user's mouse on a row of a grid showing whole rows.
void ClickRow(TKvStrGrid& grid, int row)
{
    const TRect r = grid.CellRect(1, row);
    ASSERT_GT(r.Right, r.Left) << "row " << row << " is on screen";
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// The saved project without what only says where the user looked: the selection window's page,
// the current rows of the axis and annotation tables, and where the view's last drawing put
// each text and image annotation on the screen (its hit rectangle, in the view's pixels, which
// a zoom or a window of another size moves). Choosing a page or a row, zooming, resizing are no
// change of the document and mark nothing. (The current layout row is the layout drawn: it
// stays.)
QByteArray WithoutViewState(const QByteArray& saved)
{
    QByteArray out;
    QByteArray section;
    for (QByteArray line : saved.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            section = trimmed;
        const bool view = (section == "[Select Form]" && trimmed.startsWith("ActivePage=")) ||
                          (section != "[Draw Format]" && trimmed.startsWith("Current="));
        if (view)
            continue;
        const qsizetype equals = trimmed.indexOf('=');
        // A tab's switch lists name the blocks on and off; a reopened project reads them as sets
        // onto rows that come in the order their files give. Their order, the rows' order at the
        // save, is no change of the document.
        if (section == "[Tabs]" && (trimmed.startsWith("onList") || trimmed.startsWith("offList")) &&
            equals > 0) {
            TStringList keys;
            keys.SetCommaText(QString::fromUtf8(trimmed.mid(equals + 1)));
            QStringList sorted;
            for (int i = 0; i < keys.Count(); ++i)
                sorted.append(keys[i]);
            sorted.sort();
            out += trimmed.left(equals + 1) + sorted.join(u',').toUtf8() + '\n';
            continue;
        }
        bool numbered = false;
        trimmed.left(equals).toInt(&numbered);
        if ((section == "[Legend Text]" || section == "[Legend File]") && numbered && equals > 0) {
            TStringList cells;
            cells.SetCommaText(QString::fromUtf8(trimmed.mid(equals + 1)));
            for (int col = 8; col <= 11 && col < cells.Count(); ++col)
                cells.SetStrings(col, QString());
            line = trimmed.left(equals + 1) + cells.CommaText().toUtf8();
        }
        out += line + '\n';
    }
    return out;
}

// One thing the user does, and whether it changes what the project saves.
struct TUserAction
{
    const char* Name;
    std::function<void()> Do;
    bool ChangesFile;
};

// The axis editor opened from its menu item and shown for real: the limits it shows are kept in
// `shown`, `type` edits it, and OK is pressed (a dialog OK leaves open is cancelled).
void DriveAxisEditor(TFormMain& main, QAction& item, QStringList& shown, const std::function<void(TEditDlg&)>& type)
{
    DialogSeam::Reset();
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    bool driven = false;
    QTimer::singleShot(0, &main, [&] {
        auto* dialog = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        driven = true;
        shown = {dialog->MaskEditMin->text(), dialog->MaskEditMax->text()};
        type(*dialog);
        dialog->OKBtn->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    item.trigger();
    EXPECT_TRUE(driven);
}

class ChangesKept : public ProgramRun
{
protected:
    // What a save writes now: the project saved to its own file, as Ctrl+S does (the save
    // leaves it unmarked).
    QByteArray SaveNow(TFormMain& main)
    {
        DialogSeam::Reset();
        EXPECT_TRUE(main.Project.Save());
        return WithoutViewState(FileBytes(Dir.File(ProjectName)));
    }

    // Each action in turn on a freshly saved project: marked exactly when the next save
    // writes other bytes, and then closing asks whether to save.
    void ExpectEachKeptOrUntouched(TFormMain& main, const std::vector<TUserAction>& actions)
    {
        for (const TUserAction& action : actions) {
            SCOPED_TRACE(action.Name);
            const QByteArray before = SaveNow(main);
            ASSERT_FALSE(main.Project.Modified());
            ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
            action.Do();
            QApplication::processEvents();
            const bool marked = main.Project.Modified();
            EXPECT_EQ(main.Actions.ActionSaveKVX->isEnabled(), marked) << "Save offered as marked";
            if (marked) {
                // The close button asks; Cancel keeps the program and the change.
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrCancel);
                main.close();
                EXPECT_EQ(DialogSeam::Shown().size(), 1u) << "closing asks";
                EXPECT_TRUE(main.isVisible());
                EXPECT_TRUE(main.Project.Modified());
            }
            const QByteArray after = SaveNow(main);
            EXPECT_EQ(after != before, action.ChangesFile) << FirstDifference(before, after);
            EXPECT_EQ(marked, after != before) << FirstDifference(before, after);
        }
    }

    // A command on a freshly saved project, with every window it opens given `answer` (a file
    // chooser cancelled): marked exactly when the next save writes other bytes.
    void ExpectCommandKeptOrUntouched(TFormMain& main, QAction* item, int answer)
    {
        const QByteArray before = SaveNow(main);
        DialogSeam::Reset();
        DialogSeam::PushAnswers({answer, answer, answer, answer});
        FileChooserSeam::Reset();
        for (int i = 0; i < 4; ++i)
            FileChooserSeam::PushAnswer({});
        if (item->isEnabled())
            item->trigger();
        QApplication::processEvents();
        const bool marked = main.Project.Modified();
        const QByteArray after = SaveNow(main);
        EXPECT_EQ(marked, after != before) << FirstDifference(before, after);
    }
};

// Cells typed into the annotation window's tables and the selection window's tables are kept,
// and so is a typed text that only repeats what the cell held (no change, no mark).
TEST_F(ChangesKept, ACellTypedIntoADocumentGrid)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TLegendWindow* legend = AnnotationWindow;
        ASSERT_NE(legend, nullptr);
        TSelectWindow& select = *SelectWindow;
        TAnnotations& notes = main.Project.Annotations();
        TGraphModel& model = main.Project.Model();
        ASSERT_GE(notes.StrGridText->RowCount(), 3);
        ASSERT_GE(model.StrGridBlock->RowCount(), 2);
        const auto legendPage = [legend](TLegendKind kind) -> TKvStrGrid& {
            legend->show();
            legend->SetActivePage(kind);
            return *legend->Grids[static_cast<size_t>(kind)];
        };
        const auto selectPage = [&select](int page) -> TKvStrGrid& {
            select.show();
            select.PageControl1->setCurrentIndex(page);
            select.FormActivate();
            if (page == 1 && select.TreeShown())
                select.ToolButtonBlkStyleClick();
            return page == 0 ? *select.StrGridAxis : page == 1 ? *select.StrGridBlock : *select.StrGridPos;
        };
        // A key of cell editing on the tag of the first block.
        const auto cellKey = [&](Qt::Key key) {
            TKvStrGrid& grid = selectPage(1);
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
            grid.FocusCell(TBlockRow::TagName, 1, true);
            QTest::keyClick(&grid, key, Qt::ControlModifier);
            QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
        };
        ExpectEachKeptOrUntouched(
            main,
            {
                {"annotation text",
                 [&] { TypeIntoCell(legendPage(TLegendKind::Text), TLegendTextRow::Text, 2, "ANNOT EDIT"); }, true},
                {"annotation text typed as it was",
                 [&] { TypeIntoCell(legendPage(TLegendKind::Text), TLegendTextRow::Text, 2, "ANNOT EDIT"); }, false},
                {"Ctrl+Z in an open editor takes the typing back",
                 [&] {
                     TKvStrGrid& grid = legendPage(TLegendKind::Text);
                     TypeIntoOpenEditor(grid, TLegendTextRow::Text, 2, " UNDONE");
                     QLineEdit* editor = grid.InplaceEditor();
                     ASSERT_NE(editor, nullptr);
                     QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                     EXPECT_EQ(editor->text(), QStringLiteral("ANNOT EDIT")) << "the editor shows the cell again";
                     QTest::keyClick(editor, Qt::Key_Return);
                     QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
                 },
                 false},
                {"block name", [&] { TypeIntoCell(selectPage(1), TBlockRow::BlockName, 1, "BLOCK EDIT"); }, true},
                {"axis title", [&] { TypeIntoCell(selectPage(0), TAxisRow::Title, 5, "AXIS EDIT"); }, true},
                {"layout title", [&] { TypeIntoCell(selectPage(2), TDrawFormatRow::Title, 1, "LAYOUT EDIT"); }, true},
                {"a tag typed", [&] { TypeIntoCell(selectPage(1), TBlockRow::TagName, 1, "CUT ME"); }, true},
                {"Ctrl+X in cell editing", [&] { cellKey(Qt::Key_X); }, true},
                {"Ctrl+Z in cell editing takes the cut back", [&] { cellKey(Qt::Key_Z); }, true},
                {"Ctrl+Z again cuts it again", [&] { cellKey(Qt::Key_Z); }, true},
                {"Ctrl+X on an empty cell", [&] { cellKey(Qt::Key_X); }, false},
            });
        const QByteArray saved = FileBytes(Dir.File(ProjectName));
        EXPECT_TRUE(saved.contains("ANNOT EDIT"));
        EXPECT_TRUE(saved.contains("AXIS EDIT"));
        EXPECT_TRUE(saved.contains("LAYOUT EDIT"));
        EXPECT_TRUE(saved.contains("BLOCK EDIT"));
        EXPECT_FALSE(saved.contains("CUT ME"));
        EXPECT_FALSE(saved.contains("UNDONE"));
        EXPECT_EQ(model.StrGridBlock->Cells(TBlockRow::TagName, 1), QString());
    });
}

// The grid's own edits of a document table in cell editing (Ctrl+V, Ctrl+Z, Ctrl+D, Ctrl+X) go
// through the project's command: kept and marked when they change a cell; a paste that reaches
// past the last block is refused whole (the table is not grown by rows that are no block) and
// changes nothing, and an undo after it takes back the last paste that was kept.
TEST_F(ChangesKept, TheGridsPasteFillAndUndo)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        TLegendWindow& legend = *AnnotationWindow;
        TGraphModel& model = main.Project.Model();
        TStringGridModel& blocks = kvtest::Writable(model, TGraphTable::Block);
        const TStringGridModel& texts = *main.Project.Annotations().StrGridText;
        ASSERT_EQ(blocks.RowCount(), 3) << "two blocks";
        ASSERT_GE(texts.RowCount(), 3);
        const auto blockGrid = [&]() -> TKvStrGrid& {
            select.show();
            select.PageControl1->setCurrentIndex(1);
            select.FormActivate();
            if (select.TreeShown())
                select.ToolButtonBlkStyleClick();
            return *select.StrGridBlock;
        };
        const auto textGrid = [&]() -> TKvStrGrid& {
            legend.show();
            legend.SetActivePage(TLegendKind::Text);
            return *legend.Grids[0];
        };
        // In cell editing on (col, row), `down` rows more selected with a Shift+click, a Ctrl key,
        // and whole rows again.
        const auto cellKey = [](const std::function<TKvStrGrid&()>& page, int col, int row, int down, Qt::Key key,
                                const QString& clip = QString()) {
            return [page, col, row, down, key, clip] {
                TKvStrGrid& grid = page();
                if (!clip.isNull())
                    QGuiApplication::clipboard()->setText(clip);
                ASSERT_NO_FATAL_FAILURE(ChooseCell(grid, col, row));
                if (down > 0) {
                    const TRect end = grid.CellRect(col, row + down);
                    ASSERT_GT(end.Right, end.Left) << "the range's end is on screen";
                    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                                      QPoint((end.Left + end.Right) / 2, (end.Top + end.Bottom) / 2));
                    ASSERT_EQ(grid.Selection(), (TGridRect{col, row, col, row + down}));
                }
                QTest::keyClick(&grid, key, Qt::ControlModifier);
                QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
            };
        };
        const auto tags = [&] {
            return (blocks.Cells(TBlockRow::TagName, 1) + u'|' + blocks.Cells(TBlockRow::TagName, 2)).toStdString();
        };
        const std::string tagsBefore = tags();
        const int textCol = TLegendTextRow::Text;
        const std::pair annotations{texts.Cells(textCol, 1), texts.Cells(textCol, 2)};
        ASSERT_NE(annotations.first, annotations.second);
        ExpectEachKeptOrUntouched(
            main,
            {
                {"two tags pasted", cellKey(blockGrid, TBlockRow::TagName, 1, 0, Qt::Key_V, "P1\r\nP2\r\n"), true},
                {"Ctrl+Z takes the paste back", cellKey(blockGrid, TBlockRow::TagName, 1, 0, Qt::Key_Z), true},
                {"Ctrl+Z again pastes them again", cellKey(blockGrid, TBlockRow::TagName, 1, 0, Qt::Key_Z), true},
                {"a paste past the last block",
                 [&] {
                     cellKey(blockGrid, TBlockRow::TagName, 2, 0, Qt::Key_V, "Q1\r\nQ2\r\n")();
                     EXPECT_EQ(blocks.RowCount(), 3) << "no row added";
                 },
                 false},
                {"Ctrl+Z after it takes back the paste kept",
                 [&] {
                     cellKey(blockGrid, TBlockRow::TagName, 1, 0, Qt::Key_Z)();
                     EXPECT_EQ(tags(), tagsBefore);
                 },
                 true},
                {"Ctrl+D fills an annotation's text down", cellKey(textGrid, textCol, 1, 1, Qt::Key_D), true},
                {"Ctrl+Z takes the fill back", cellKey(textGrid, textCol, 1, 0, Qt::Key_Z), true},
                {"Ctrl+Z again fills it again", cellKey(textGrid, textCol, 1, 0, Qt::Key_Z), true},
                {"Ctrl+D on the filled texts", cellKey(textGrid, textCol, 1, 1, Qt::Key_D), false},
                {"an annotation text pasted", cellKey(textGrid, textCol, 2, 0, Qt::Key_V, "PASTED NOTE\r\n"),
                 true},
                {"Ctrl+Z takes it back", cellKey(textGrid, textCol, 2, 0, Qt::Key_Z), true},
            });
        QGuiApplication::clipboard()->clear();
        EXPECT_EQ(tags(), tagsBefore);
        EXPECT_EQ(texts.Cells(textCol, 1), annotations.first);
        EXPECT_EQ(texts.Cells(textCol, 2), annotations.first) << "filled";
        const QByteArray saved = FileBytes(Dir.File(ProjectName));
        EXPECT_FALSE(saved.contains("PASTED NOTE"));
        EXPECT_FALSE(saved.contains("Q1"));
    });
}

// The switches of the Graph menu and the view's pop-up are saved with the project: each toggle
// marks it.
TEST_F(ChangesKept, TheSwitchesOfTheMenus)
{
    Run([&](TFormMain& main) {
        const auto item = [&main](const QStringList& path) {
            QAction* action = kvtest::MenuItem(main.menuBar(), path);
            EXPECT_NE(action, nullptr) << path.join(u'>').toStdString();
            return action;
        };
        QAction* showX = item({QStringLiteral("&Graph"), QStringLiteral("Show &X Axis Scale/Title")});
        QAction* reverse = item({QStringLiteral("&Graph"), QStringLiteral("&Reverse Draw order")});
        QAction* everyTab = item({QStringLiteral("&Graph"), QStringLiteral("Enabled change Scale setting e&very tab")});
        ASSERT_TRUE(showX && reverse && everyTab);
        std::vector<TUserAction> actions;
        for (QAction* a : {showX, reverse, everyTab, main.Actions.ActionSoftGrayScale, main.Actions.BlockShow,
                           main.Actions.TagShow}) {
            actions.push_back({"switched", [a] { a->trigger(); }, true});
            actions.push_back({"switched back", [a] { a->trigger(); }, true});
        }
        ExpectEachKeptOrUntouched(main, actions);
    });
}

// A drawing option's font chosen with a font button of the editor is changed at once, and stays
// when the editor is cancelled: the project is marked and the font saved.
TEST_F(ChangesKept, AnOptionFontChosenInTheEditorThenCancelled)
{
    Run([&](TFormMain& main) {
        QAction* axisItem = kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                                              QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        TFont& title = main.Project.DrawOption.AxisFont;
        const int size = title.Size() == 10 ? 14 : 10;
        bool chooserSeen = false;
        ExpectEachKeptOrUntouched(
            main, {{"title font, then Cancel",
                    [&] {
                        DialogSeam::Reset();
                        DialogSeam::PushAnswers({DialogSeam::ShowForReal, DialogSeam::ShowForReal});
                        QTimer::singleShot(0, &main, [&] {
                            auto* editor = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
                            if (editor == nullptr)
                                return;
                            QTimer::singleShot(0, &main, [&] {
                                auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
                                chooserSeen = chooser != nullptr;
                                if (chooser == nullptr)
                                    return;
                                QFont font = chooser->currentFont();
                                font.setPointSize(size);
                                chooser->setCurrentFont(font);
                                chooser->accept();
                            });
                            editor->SpeedButton5->click();
                            editor->CancelBtn->click();
                        });
                        axisItem->trigger();
                    },
                    true}});
        EXPECT_TRUE(chooserSeen);
        EXPECT_EQ(title.Size(), size) << "the font stays after Cancel";
    });
}

// A file sent by another process that gives no row is not opened: nothing is added to the
// files read before, and a project with nothing to save still has nothing.
TEST_F(ChangesKept, ARemoteOpenThatReadsNoRow)
{
    Run([&](TFormMain& main) {
        const QString words = Dir.Write(QStringLiteral("words.txt"), "Station,Time\nno,numbers\nat,all\n");
        const QString heading = Dir.Write(QStringLiteral("heading.csv"), "Station,Time,Temperature\n");
        ExpectEachKeptOrUntouched(main, {{"words", [&] {
                                              EXPECT_FALSE(main.Remote.HandleCopyData(1001, kvtest::Utf16(words)));
                                          },
                                          false},
                                         {"a heading alone", [&] {
                                              EXPECT_FALSE(main.Remote.HandleCopyData(1001, kvtest::Utf16(heading)));
                                          },
                                          false}});
    });
}

// What the user does on the tab bar (a tab added, renamed by typing, chosen with the mouse,
// moved, closed with its button) is kept; a name typed as it was, a click on the tab shown and
// a close answered No change nothing.
TEST_F(ChangesKept, TheTabBar)
{
    Run([&](TFormMain& main) {
        TKvTabControl& bar = *main.TabControl1;
        const auto rename = [&](const QString& name) {
            return [&bar, &main, name] {
                main.Actions.ActionRenameTab->trigger();
                QLineEdit* editor = bar.EditWindow();
                ASSERT_NE(editor, nullptr);
                ASSERT_TRUE(editor->isVisibleTo(&bar));
                editor->selectAll();
                QTest::keyClicks(editor, name);
                QTest::keyClick(editor, Qt::Key_Return);
            };
        };
        const auto click = [&bar](int index) {
            return [&bar, index] {
                const QRect tab = bar.tabRect(index);
                QTest::mouseClick(&bar, Qt::LeftButton, {}, tab.center() - QPoint(tab.width() / 4, 0));
            };
        };
        const auto closeButton = [&bar](int answer) {
            return [&bar, answer] {
                // The button shows on the tab under the pointer.
                QTest::mouseMove(&bar, bar.tabRect(bar.TabIndex()).center());
                QApplication::processEvents();
                auto* button = bar.findChild<QToolButton*>(QStringLiteral("CloseButton"));
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible());
                DialogSeam::Reset();
                DialogSeam::PushAnswer(answer);
                button->click();
                EXPECT_EQ(DialogSeam::ShownTexts().value(0), QStringLiteral("Delete this Tab?"));
            };
        };
        ExpectEachKeptOrUntouched(
            main, {
                      {"Insert Tab (After)", [&] { main.Actions.ActionInsTabAfter->trigger(); }, true},
                      {"renamed by typing", rename(QStringLiteral("Second")), true},
                      {"the same name typed", rename(QStringLiteral("Second")), false},
                      {"the first tab clicked", click(0), true},
                      {"the tab shown clicked", click(0), false},
                      {"Move to Backward", [&] { main.Actions.ActionBackwardTab->trigger(); }, true},
                      {"close button, No", closeButton(mrNo), false},
                      {"close button, Yes", closeButton(mrYes), true},
                  });
        EXPECT_EQ(bar.TabCount(), 1);
        EXPECT_EQ(main.Project.Tabs.Count(), 1);
        EXPECT_EQ(main.Project.Tabs.Name(0), QStringLiteral("Second"));
    });
}

// A drag on the view of the user's mouse, with a button and keys, from one point to another.
void DragOn(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to,
            Qt::KeyboardModifiers release = Qt::NoModifier)
{
    QTest::mousePress(widget, button, {}, from);
    for (const QPoint at : {from + (to - from) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, button, release, to);
}

// The mouse on the view: an element (the title, an annotation, the block list) dragged to
// another place is kept; one dropped where it was, a zoom frame, a scroll of the view are no
// change.
TEST_F(ChangesKept, DragsOnTheView)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TAnnotations& notes = main.Project.Annotations();
        const auto titleAt = [&main] {
            const TRect title = main.View.HitRects.TitleRect[0];
            EXPECT_FALSE(title.IsEmpty());
            return QPoint(title.Left + 2, title.Top + 2);
        };
        const auto textAt = [&notes] {
            TRect box;
            ReadRectCells(notes.StrGridText->Rows(1), box, 0);
            EXPECT_FALSE(box.IsEmpty());
            return QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
        };
        const auto redraw = [&main] { main.ActionDrawExecute(true); };
        ASSERT_TRUE(main.Actions.BlockShow->isChecked());
        ExpectEachKeptOrUntouched(
            main, {
                      {"the title dragged",
                       [&] {
                           const QPoint at = titleAt();
                           DragOn(main.Image1, Qt::RightButton, at, at + QPoint(0, 40));
                       },
                       true},
                      {"the title dropped where it was",
                       [&] {
                           const QPoint at = titleAt();
                           DragOn(main.Image1, Qt::RightButton, at, at);
                       },
                       false},
                      {"an annotation dragged",
                       [&] {
                           redraw();
                           const QPoint at = textAt();
                           DragOn(main.Image1, Qt::RightButton, at, at + QPoint(30, 20));
                       },
                       true},
                      {"the block list dragged",
                       [&] {
                           ASSERT_TRUE(main.ImageB->isVisible());
                           DragOn(main.ImageB, Qt::RightButton, QPoint(4, 4), QPoint(44, 24));
                       },
                       true},
                      {"a zoom frame",
                       [&] {
                           DragOn(main.Image1, Qt::LeftButton, QPoint(100, 100), QPoint(400, 250));
                           EXPECT_TRUE(main.View.RestoreView) << "the view zoomed";
                       },
                       false},
                      {"the zoomed view scrolled",
                       [&] {
                           QScrollBar* bar = main.ScrollBox1->verticalScrollBar();
                           bar->setValue(bar->maximum() / 2);
                       },
                       false},
                  });
    });
}

// The commands other processes send: a save with the project reopened after it and an export
// of the tab shown leave nothing to save; data text read into the project is kept, and so is the
// tab an export of another tab shows. (The save comes first: the text read is in no file, and a
// project reopened after it draws without it.)
TEST_F(ChangesKept, RemoteCommands)
{
    Run([&](TFormMain& main) {
        const QString png = Dir.File(QStringLiteral("page.png"));
        main.Actions.ActionInsTabAfter->trigger();
        ASSERT_EQ(main.TabControl1->TabCount(), 2);
        ExpectEachKeptOrUntouched(
            main, {
                      {"save, then this project opened again",
                       [&] {
                           EXPECT_TRUE(
                               main.Remote.HandleCopyData(1002, kvtest::Utf16(main.Project.File.Path())));
                       },
                       false},
                      {"data text",
                       [&] {
                           EXPECT_TRUE(main.Remote.HandleCopyData(
                               4, "Time,Level\n2024/05/01 00:00,3\n2024/05/01 06:00,4\n2024/05/01 12:00,5\n"));
                       },
                       true},
                      {"export of the tab shown",
                       [&] {
                           const int shown = main.TabControl1->TabIndex();
                           EXPECT_TRUE(main.Remote.HandleCopyData(1100 + shown, kvtest::Utf16(png)));
                       },
                       false},
                      {"export of the other tab",
                       [&] {
                           const int other = 1 - main.TabControl1->TabIndex();
                           EXPECT_TRUE(main.Remote.HandleCopyData(1100 + other, kvtest::Utf16(png)));
                           EXPECT_EQ(main.TabControl1->TabIndex(), other);
                       },
                       true},
                  });
    });
}

// Data pasted from the clipboard with the tool bar's Paste are the project's blocks, saved with
// it, as the same text sent by another process is: either marks the project and closing asks.
// A paste that reads no row changes nothing.
TEST_F(ChangesKept, DataPastedFromTheClipboard)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        const QString text = QStringLiteral("Sensor,Temperature,NTC,Pt100\nNEW,5,25.0,\nNEW,15,15.0,\n");
        auto* button = main.findChild<QToolButton*>(QStringLiteral("ToolButtonPaste"));
        ASSERT_NE(button, nullptr);
        const auto paste = [&](const QString& clip, bool reads) {
            return [&main, button, clip, reads] {
                QGuiApplication::clipboard()->setText(clip);
                // The timer offers Paste once it sees the text.
                ASSERT_TRUE(kvtest::WaitUntil([&] { return button->isEnabled(); })) << "Paste offered";
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrOk);
                QTest::mouseClick(button, Qt::LeftButton);
                EXPECT_EQ(DialogSeam::Shown().empty(), reads) << DialogSeam::ShownTexts().join(u'|').toStdString();
            };
        };
        ExpectEachKeptOrUntouched(
            main, {
                      {"pasted", paste(text, true), true},
                      {"words pasted", paste(QStringLiteral("no,numbers\nat,all\n"), false), false},
                      {"the same text sent as data text",
                       [&] { EXPECT_TRUE(main.Remote.HandleCopyData(4, text.toUtf8())); }, true},
                  });
        QGuiApplication::clipboard()->clear();
        const QByteArray saved = FileBytes(Dir.File(ProjectName));
        EXPECT_TRUE(saved.contains("Clipboard(NEW)")) << "the pasted block is saved";
        EXPECT_TRUE(saved.contains("COPYDATAmessage(NEW)")) << "the sent block is saved";
    });
}

// Another project's name given in the project properties: the save would replace that file, so
// the user is asked first, as Save As asks. No keeps the project's own name and the other file;
// Yes takes the name, and the save replaces the file.
TEST_F(ChangesKept, ARenameOntoAnotherProjectAsksFirst)
{
    ProjectName = QStringLiteral("sensors.kvx");
    const struct
    {
        const char* Name;
        int Answer;
        const char* Bound;
    } cases[] = {{"No", mrNo, "sensors.kvx"}, {"Yes", mrYes, "sample.kvx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(QFile::remove(Dir.File(QStringLiteral("sample.kvx"))));
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"),
                                Dir.File(QStringLiteral("sample.kvx"))));
        const QByteArray other = FileBytes(Dir.File(QStringLiteral("sample.kvx")));
        Run([&](TFormMain& main) {
            QAction* item = kvtest::MenuItem(
                main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Edit Project Properties...")});
            ASSERT_NE(item, nullptr);
            DialogSeam::Reset();
            DialogSeam::PushAnswers({DialogSeam::ShowForReal, c.Answer});
            bool driven = false;
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                driven = true;
                dialog->EditName->setText(QStringLiteral("sample"));
                dialog->OKBtn->click();
            });
            item->trigger();
            ASSERT_TRUE(driven);
            EXPECT_TRUE(DialogSeam::ShownTexts().join(u'|').contains(QStringLiteral("already exists")))
                << DialogSeam::ShownTexts().join(u'|').toStdString();
            EXPECT_EQ(main.Project.File.Path(), Dir.File(QString::fromLatin1(c.Bound)));
            DialogSeam::Reset();
            main.Actions.ActionSaveKVX->trigger();
            EXPECT_FALSE(main.Project.Modified());
            const QByteArray now = FileBytes(Dir.File(QStringLiteral("sample.kvx")));
            if (c.Answer == mrNo)
                EXPECT_EQ(now, other) << "the other project is as it was";
            else
                EXPECT_TRUE(now.contains("sensors.csv")) << "the project was saved under the name taken";
        });
    }
}

// Another user's file under the name given in the project properties is one the next save would
// refuse to replace: the user is told so at once, without being asked whether to replace it,
// and the project keeps its own name; the next save goes there, and their file stays theirs.
TEST_F(ChangesKept, ARenameOntoAnotherUsersFileIsRefusedWithoutAQuestion)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a file to another user";
    ProjectName = QStringLiteral("sensors.kvx");
    const QString theirs = Dir.File(QStringLiteral("sample.kvx"));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    const QByteArray other = FileBytes(theirs);
    Run([&](TFormMain& main) {
        QAction* item = kvtest::MenuItem(main.menuBar(),
                                         {QStringLiteral("&File"), QStringLiteral("&Edit Project Properties...")});
        ASSERT_NE(item, nullptr);
        DialogSeam::Reset();
        // A yes to whatever is asked, OK to what is told.
        DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrYes, mrOk});
        bool driven = false;
        QTimer::singleShot(0, &main, [&] {
            auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            driven = true;
            dialog->EditName->setText(QStringLiteral("sample"));
            dialog->OKBtn->click();
        });
        item->trigger();
        ASSERT_TRUE(driven);
        const QStringList shown = DialogSeam::ShownTexts();
        ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown[1], QStringLiteral("Cannot write file \"%1\". %1 belongs to another user.").arg(theirs));
        EXPECT_EQ(main.Project.File.Path(), Dir.File(QStringLiteral("sensors.kvx")));
        DialogSeam::Reset();
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_FALSE(main.Project.Modified()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    });
    EXPECT_EQ(FileBytes(theirs), other);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kvtest::kOtherUser);
    EXPECT_TRUE(FileBytes(Dir.File(QStringLiteral("sensors.kvx"))).contains("[Kurvex]"));
}

// A number typed with a decimal comma where the program reads a point is refused by OK with
// its reason, and the dialog stays open: the axis scale's factor and offset, the option
// dialog's validity limit. So is a limit beyond the largest double, which the project could not
// read back (it was taken as an infinite limit, saved as no number and reopened as 1E20).
// Nothing is stored or marked.
TEST_F(ChangesKept, ACommaDecimalIsRefusedWithItsReason)
{
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const int xRow = model.RowX;
        ASSERT_GE(xRow, 0);
        const QStringList axisRow = model.CopyRowTexts(TGraphTable::Axis, xRow);
        const double limit = main.Project.DrawOption.InvalidValueCheck;
        QAction* axisItem = kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                                              QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        const struct
        {
            const char* Name;
            QAction* Item;
            std::function<QPushButton*(QWidget*)> Fill;
            QString Reason;
        } cases[] = {
            {"axis scale", axisItem,
             [](QWidget* dialog) -> QPushButton* {
                 auto* editor = dynamic_cast<TEditDlg*>(dialog);
                 if (editor == nullptr)
                     return nullptr;
                 editor->EditScaleA->setText(QStringLiteral("1,8"));
                 editor->EditScaleB->setText(QStringLiteral("32"));
                 return editor->OKBtn;
             },
             QStringLiteral("\"1,8\" is not a number.")},
            {"validity limit", main.Actions.ActionOptionDlg,
             [](QWidget* dialog) -> QPushButton* {
                 auto* option = dynamic_cast<TOptionDlg*>(dialog);
                 if (option == nullptr)
                     return nullptr;
                 option->Control<QLineEdit>("EditInvaliCheck")->setText(QStringLiteral("1000,5"));
                 return option->OKBtn;
             },
             QStringLiteral("\"1000,5\" is not a number (1E20 is no limit).")},
            {"validity limit beyond the largest double", main.Actions.ActionOptionDlg,
             [](QWidget* dialog) -> QPushButton* {
                 auto* option = dynamic_cast<TOptionDlg*>(dialog);
                 if (option == nullptr)
                     return nullptr;
                 option->Control<QLineEdit>("EditInvaliCheck")->setText(QStringLiteral("1.8E308"));
                 return option->OKBtn;
             },
             QStringLiteral("\"1.8E308\" is beyond the largest number, 1.7976931348623157E308.")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            main.Project.DiscardChanges();
            DialogSeam::Reset();
            DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
            bool refusedOpen = false;
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QPushButton* ok = dialog != nullptr ? c.Fill(dialog) : nullptr;
                if (ok == nullptr)
                    return;
                ok->click();
                refusedOpen = dialog->isVisible();
                dialog->reject();
            });
            c.Item->trigger();
            EXPECT_TRUE(refusedOpen) << "OK leaves the dialog open";
            // The dialog itself, then the reason.
            EXPECT_EQ(DialogSeam::ShownTexts().value(1).toStdString(), c.Reason.toStdString());
            EXPECT_FALSE(main.Project.Modified());
            EXPECT_EQ(model.CopyRowTexts(TGraphTable::Axis, xRow), axisRow);
            EXPECT_EQ(main.Project.DrawOption.InvalidValueCheck, limit);
        }
    });
}

// Every item of every menu the user reaches, each run on a freshly saved project, once with
// every window it opens answered Cancel (a file chooser cancelled) and once answered OK: kept or
// untouched, never drawn and then lost.
TEST_F(ChangesKept, EveryMenuItem)
{
    const QByteArray settings = FileBytes(Dir.File(QStringLiteral("Kurvex.ini")));
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        SCOPED_TRACE(answer == mrOk ? "answered OK" : "answered Cancel");
        RestoreSample(settings);
        Run([&](TFormMain& main) {
            // Items that end the program or put another project in this one's place.
            const QStringList elsewhere = {QStringLiteral("ActionExit"), QStringLiteral("ActionCloseKVX"),
                                           QStringLiteral("ActionNewKVX")};
            std::vector<std::pair<std::string, QAction*>> items;
            for (const auto& [where, menu] : kvtest::ReachableMenus(main)) {
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator() || a->menu() != nullptr || !a->isVisible() ||
                        a->objectName().startsWith(QStringLiteral("ActionReOpen")) ||
                        elsewhere.contains(a->objectName()))
                        continue;
                    items.emplace_back((where + QStringLiteral(" > ") + a->text() + QStringLiteral(" (") +
                                        a->objectName() + u')')
                                           .toStdString(),
                                       a);
                }
            }
            for (const auto& [name, item] : items) {
                SCOPED_TRACE(name);
                ExpectCommandKeptOrUntouched(main, item, answer);
                if (!main.isVisible() || !main.Project.File.IsBound())
                    break;
            }
        });
    }
}

// Every command of the selection and annotation windows (their pop-up menus, tool bars and
// keys' items), on each page with the first row current, once with every window it opens
// answered Cancel and once OK; and the keys and switches that act on rows.
TEST_F(ChangesKept, EveryCommandOfTheToolWindows)
{
    ProjectName = QStringLiteral("sensors.kvx");
    const QByteArray settings = FileBytes(Dir.File(QStringLiteral("Kurvex.ini")));
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        SCOPED_TRACE(answer == mrOk ? "answered OK" : "answered Cancel");
        RestoreSample(settings);
        Run([&](TFormMain& main) {
            TSelectWindow& select = *SelectWindow;
            TLegendWindow& legend = *AnnotationWindow;
            select.show();
            legend.show();
            struct TPage
            {
                QWidget* Window;
                std::function<void()> Show;
            };
            std::vector<TPage> pages;
            for (int page = 0; page < 3; ++page) {
                pages.push_back({&select, [&select, &main, page] {
                                     select.PageControl1->setCurrentIndex(page);
                                     select.FormActivate();
                                     const TGraphTable table = page == 0   ? TGraphTable::Axis
                                                               : page == 1 ? TGraphTable::Block
                                                                           : TGraphTable::Pos;
                                     main.Project.Model().SetCurrentRow(table, page == 0 ? 5 : 1);
                                 }});
                pages.push_back({&legend, [&legend, &main, page] {
                                     legend.SetActivePage(static_cast<TLegendKind>(page));
                                     main.Project.Annotations().SetCurrentRow(static_cast<TLegendKind>(page), 1);
                                 }});
            }
            for (const TPage& page : pages) {
                page.Show();
                std::vector<std::pair<std::string, QAction*>> items;
                for (QAction* a : page.Window->findChildren<QAction*>()) {
                    if (a->isSeparator() || a->menu() != nullptr || a->text().isEmpty())
                        continue;
                    items.emplace_back((page.Window->objectName() + QStringLiteral(" > ") + a->text() +
                                        QStringLiteral(" (") + a->objectName() + u')')
                                           .toStdString(),
                                       a);
                }
                for (const auto& [name, item] : items) {
                    SCOPED_TRACE(name);
                    page.Show();
                    ExpectCommandKeptOrUntouched(main, item, answer);
                }
            }

            const auto key = [](QWidget* grid, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
                return [grid, k, m] {
                    grid->setFocus();
                    QTest::keyClick(grid, k, m);
                };
            };
            const auto blocks = [&] {
                pages[2].Show();
                return select.StrGridBlock;
            };
            const auto texts = [&] {
                pages[1].Show();
                return legend.Grids[0];
            };
            ExpectEachKeptOrUntouched(
                main, {
                          {"Space on a block row", [&] { key(blocks(), Qt::Key_Space)(); }, true},
                          {"Space on it again", [&] { key(blocks(), Qt::Key_Space)(); }, true},
                          {"Space on an annotation row", [&] { key(texts(), Qt::Key_Space)(); }, true},
                          {"Space on it again", [&] { key(texts(), Qt::Key_Space)(); }, true},
                          {"NoShow All", [&] { legend.CheckBoxNoShowLg->click(); }, true},
                          {"NoShow All again", [&] { legend.CheckBoxNoShowLg->click(); }, true},
                          {"Ctrl+Down on a block row", [&] { key(blocks(), Qt::Key_Down, Qt::ControlModifier)(); },
                           false},
                      });
        });
    }
}

// An equation that reads another is computed again when that one changes, down a chain: the
// page, the export and the saved project reopened show the same values.
TEST_F(ProgramRun, AChainedEquationFollowsTheOneItReads)
{
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const TDoubleTbl* table = model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->GetRowCount(), 0);
        const auto value = [&](int equation) { return model.BlockTable(1)->GetValue(0, equation); };
        model.CommitUserEquation(1, QStringLiteral("%3/10"));
        model.CommitUserEquation(0, QStringLiteral("%B*10"));
        model.CommitUserEquation(2, QStringLiteral("%A+%B"));
        const double column = value(1) * 10;
        EXPECT_DOUBLE_EQ(value(0), column);
        model.CommitUserEquation(1, QStringLiteral("%3/100"));
        EXPECT_DOUBLE_EQ(value(1), column / 100);
        EXPECT_DOUBLE_EQ(value(0), column / 10) << "A reads B";
        EXPECT_DOUBLE_EQ(value(2), column / 10 + column / 100) << "C reads A and B";
        // A circle ends.
        model.CommitUserEquation(3, QStringLiteral("%E+1"));
        model.CommitUserEquation(4, QStringLiteral("%D+1"));
        EXPECT_TRUE(main.Project.Modified());
    });
}

// A limit typed into the axis table in the locale's own form (a day-first date, a decimal
// comma) is kept as a plain number, as the axis editor keeps it; an expression stays as typed.
TEST_F(ChangesKept, AScaleValueTypedIntoTheAxisTableReadsTheSameInEveryLocale)
{
    const struct
    {
        const char* Locale;
        int Col;
        const char* Typed;
        QString Stored;
    } cases[] = {
        {"en_GB", TAxisRow::Max, "02/05/2024 12:00:00",
         QString::number(StrToValue(QStringLiteral("2024-05-02 12:00:00"), -1, nullptr), 'g', 15)},
        {"de_DE", TAxisRow::Factor, "1,8", QStringLiteral("1.8")},
        {"C", TAxisRow::Offset, "2*3", QStringLiteral("2*3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        TScopedFormatSettings settings(FormatSettingsForLocale(
            std::string(c.Locale) == "C" ? QLocale::c() : QLocale(QString::fromLatin1(c.Locale))));
        Run([&](TFormMain& main) {
            TSelectWindow& select = *SelectWindow;
            select.show();
            select.PageControl1->setCurrentIndex(0);
            select.FormActivate();
            const int row = main.Project.Model().RowX;
            ASSERT_GE(row, 0);
            TypeIntoCell(*select.StrGridAxis, c.Col, row, QString::fromLatin1(c.Typed));
            EXPECT_EQ(main.Project.Model().StrGridAxis->Cells(c.Col, row).toStdString(), c.Stored.toStdString());
            EXPECT_TRUE(main.Project.Modified());
        });
    }
}

// A moment typed into the axis table for an end of a time axis is kept as the value the axis
// uses for it, so it lands where the axis' label names it, before 1900 too, where the axis counts
// days on while a date-time holds its time of day apart from its day. A number stays the axis'
// own value; on a numeric axis a moment stays its date-time.
TEST_F(ChangesKept, AMomentTypedIntoTheAxisTableLandsWhereTheTimeAxisNamesIt)
{
    TScopedFormatSettings settings(FormatSettingsForLocale(QLocale(QStringLiteral("en_US"))));
    const struct
    {
        const char* Name;
        int Kind;
        int Col;
        const char* Typed;
        const char* Stored;
        const char* Label; // on a time axis
    } cases[] = {
        {"a day of 1850 at noon, year first", akTimeAuto, TAxisRow::Min, "1850-03-03 12:00", "-18198.5",
         "1850-03-03 12:00"},
        {"28 December 1899, 06:00 in the locale's form", akTimeUser, TAxisRow::Max, "12/28/1899 06:00:00", "-1.75",
         "1899-12-28 06:00"},
        {"29 December 1899, 18:00", akTimeAuto, TAxisRow::Max, "1899-12-29 18:00", "-0.25", "1899-12-29 18:00"},
        {"a day of 1930", akTimeAuto, TAxisRow::Max, "1930-01-02 06:00", "10960.25", "1930-01-02 06:00"},
        {"a number on a time axis", akTimeAuto, TAxisRow::Min, "-18198.5", "-18198.5", "1850-03-03 12:00"},
        {"a time typed as the pitch", akTimeAuto, TAxisRow::Pitch, "06:00", "0.25", nullptr},
        {"a day of 1850 on a numeric axis", akNormalAuto, TAxisRow::Min, "1850-03-03 12:00", "-18199.5", nullptr},
    };
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        select.show();
        select.PageControl1->setCurrentIndex(0);
        select.FormActivate();
        const int row = main.Project.Model().RowX;
        ASSERT_GE(row, 0);
        TStringGridModel& axes = kvtest::Writable(main.Project.Model(), TGraphTable::Axis);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            axes.SetCells(TAxisRow::Kind, row, QString::number(c.Kind));
            TypeIntoCell(*select.StrGridAxis, c.Col, row, QString::fromLatin1(c.Typed));
            const QString stored = main.Project.Model().StrGridAxis->Cells(c.Col, row);
            EXPECT_EQ(stored.toStdString(), c.Stored);
            if (c.Label) {
                EXPECT_EQ(TimeLabelAt(stored), c.Label);
            }
            EXPECT_TRUE(main.Project.Modified());
        }
    });
}

// The parameter editor driven as the user drives it: what a row step saved is kept whatever
// button closes the editor afterwards; Cancel keeps nothing else; OK keeps what was typed.
TEST_F(ChangesKept, TheEditorsRowStepsOkAndCancel)
{
    Run([&](TFormMain& main) {
        QAction* axisItem = kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                                              QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        // The editor on the X axis: `typed` into the title (none: nothing typed), then a step to
        // the next row when asked, then OK or Cancel.
        const auto editor = [&](const QString& typed, bool step, bool ok) {
            return [&main, axisItem, typed, step, ok] {
                DialogSeam::Reset();
                DialogSeam::PushAnswer(DialogSeam::ShowForReal);
                bool driven = false;
                QTimer::singleShot(0, &main, [&] {
                    auto* dialog = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
                    if (dialog == nullptr)
                        return;
                    driven = true;
                    if (!typed.isEmpty())
                        dialog->JvComboEditTitle->setText(typed);
                    if (step)
                        dialog->ActionNextItem->trigger();
                    (ok ? dialog->OKBtn : dialog->CancelBtn)->click();
                    if (dialog->isVisible())
                        dialog->reject();
                });
                axisItem->trigger();
                EXPECT_TRUE(driven);
            };
        };
        ExpectEachKeptOrUntouched(main, {
                                            {"typed, stepped, Cancel", editor("STEP KEPT", true, false), true},
                                            {"stepped, Cancel", editor(QString(), true, false), false},
                                            {"typed, Cancel", editor("NOT KEPT", false, false), false},
                                            {"OK alone", editor(QString(), false, true), false},
                                            {"typed, OK", editor("OK KEPT", false, true), true},
                                        });
        const QByteArray saved = FileBytes(Dir.File(ProjectName));
        EXPECT_FALSE(saved.contains("NOT KEPT"));
        EXPECT_TRUE(saved.contains("OK KEPT"));
    });
}

// The current row of the Position table is the layout drawn, saved with the project: another
// layout chosen with the mouse or a key marks the project, the one drawn clicked again does not,
// and the project reopens with the layout chosen and its panels.
TEST_F(ChangesKept, TheLayoutChosenOnThePositionPage)
{
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        select.show();
        select.PageControl1->setCurrentIndex(2);
        select.FormActivate();
        QApplication::processEvents();
        TKvStrGrid& layouts = *select.StrGridPos;
        ASSERT_EQ(main.Project.Model().CurrentRow(TGraphTable::Pos), 2);
        ASSERT_EQ(layouts.Cells(TDrawFormatRow::Title, 3), QStringLiteral("A4-vert3"));
        const auto click = [&](int row) {
            return [&, row] {
                ClickRow(layouts, row);
                main.ActionDrawExecute(true);
            };
        };
        const auto key = [&](Qt::Key k) {
            return [&, k] {
                layouts.setFocus();
                QTest::keyClick(&layouts, k);
            };
        };
        ExpectEachKeptOrUntouched(main, {
                                            {"A4-vert3 clicked, then drawn", click(3), true},
                                            {"the layout drawn clicked", click(3), false},
                                            {"Down to A4-vert4", key(Qt::Key_Down), true},
                                            {"Up back to A4-vert3, then drawn",
                                             [&] {
                                                 key(Qt::Key_Up)();
                                                 main.ActionDrawExecute(true);
                                             },
                                             true},
                                        });
        EXPECT_EQ(main.View.Axes.DrawPanelCount, 3);
    });
    Run([&](TFormMain& main) {
        EXPECT_EQ(main.Project.Model().CurrentRow(TGraphTable::Pos), 3);
        EXPECT_EQ(main.View.Axes.DrawPanelCount, 3) << "reopened with three panels";
    });
}

// A block moved among the blocks of its file (Block page, Move Forward) changes only the order
// in which the rows stand until the file is read again: a reopened project has its blocks in
// the order the file gives, whatever order the last save's switch list held. The move is no
// change of the project, so it is not marked and closing does not ask.
TEST_F(ChangesKept, ABlockMovedAmongItsFileIsNoChange)
{
    const auto rowOf = [](const TGraphModel& model, const QString& key) {
        for (int r = 1; r < model.StrGridBlock->RowCount(); ++r)
            if (model.StrGridBlock->Cells(TBlockRow::defaultName, r) == key)
                return r;
        return -1;
    };
    const QString north = QStringLiteral("weather(North)");
    const QString south = QStringLiteral("weather(South)");
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        TSelectWindow& select = *SelectWindow;
        ShowBlocksAsTable();
        ASSERT_EQ(rowOf(model, north), 1);
        ASSERT_EQ(rowOf(model, south), 2);
        ExpectEachKeptOrUntouched(main, {{"weather(South), Move Forward, drawn",
                                          [&] {
                                              select.StrGridBlock->SetRow(2);
                                              select.StrGridBlockClick();
                                              ASSERT_TRUE(select.ToolButtonBlkUp->isEnabled());
                                              select.ToolButtonBlkUp->trigger();
                                              main.ActionDrawExecute(true);
                                          },
                                          false}});
        EXPECT_EQ(rowOf(model, south), 1) << "the block moved";
        EXPECT_TRUE(FileBytes(Dir.File(ProjectName)).contains("onList0=weather(South),weather(North)"))
            << "the save wrote the switch list in the rows' order";
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrCancel);
        main.close();
        EXPECT_TRUE(DialogSeam::Shown().empty()) << "closing asks nothing";
    });
    Run([&](TFormMain& main) {
        EXPECT_EQ(rowOf(main.Project.Model(), north), 1) << "the file's order";
        EXPECT_EQ(rowOf(main.Project.Model(), south), 2);
        EXPECT_EQ(main.Project.Model().StrGridBlock->Cells(TBlockRow::sw, 1), QStringLiteral("on"));
        EXPECT_EQ(main.Project.Model().StrGridBlock->Cells(TBlockRow::sw, 2), QStringLiteral("on"));
    });
}

// Two data files whose names differ only in letter case, opened into the sample: the block of
// one is given a tag of its own in the block table and the project saved. Opened again, the
// other block is drawn as the template draws it, not with the first one's record; given a tag
// of its own too, each comes back with its own, and the first one's line stays as it was.
TEST_F(ChangesKept, BlocksOfFilesNamedApartOnlyByLetterCaseKeepAStyleEach)
{
    const QByteArray rows = "Station,Time,Temperature,Humidity,Pressure\r\n"
                            "East,2024-05-01 00:00,9.5,60,1012.0\r\nEast,2024-05-01 02:00,9.0,61,1012.5\r\n";
    Dir.Write(QStringLiteral("Pt100.csv"), rows);
    Dir.Write(QStringLiteral("PT100.csv"), rows);
    const QString low = QStringLiteral("Pt100(East)");
    const QString high = QStringLiteral("PT100(East)");
    const auto rowOf = [](const TGraphModel& model, const QString& key) {
        for (int r = 1; r < model.StrGridBlock->RowCount(); ++r)
            if (model.StrGridBlock->Cells(TBlockRow::defaultName, r) == key)
                return r;
        return -1;
    };
    const auto tagOf = [&](const TGraphModel& model, const QString& key) {
        const int r = rowOf(model, key);
        return r < 0 ? QStringLiteral("<no block>") : model.StrGridBlock->Cells(TBlockRow::TagName, r);
    };
    const auto recordLines = [&] {
        QStringList lines;
        bool inside = false;
        for (const QByteArray& raw : FileBytes(Dir.File(ProjectName)).split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('[') && line.endsWith(']'))
                inside = line == "[Block History]";
            else if (inside && !line.isEmpty() && !line.startsWith("default=") && !line.startsWith("weather("))
                lines.append(QString::fromUtf8(line.left(line.indexOf(',') + 1)) + u'…' +
                             QString::fromUtf8(line.mid(line.indexOf(',') + 1).split(',').value(1)));
        }
        return lines.join(u'|');
    };
    Run([&](TFormMain& main) {
        FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("Pt100.csv")), Dir.File(QStringLiteral("PT100.csv"))});
        main.Actions.ActionOpenData->trigger();
        const TGraphModel& model = main.Project.Model();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return rowOf(model, low) > 0 && rowOf(model, high) > 0; }));
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(ShowBlocksAsTable(), TBlockRow::TagName, rowOf(model, low), "lower"));
        EXPECT_EQ(tagOf(model, high), high) << "the other block keeps the template's tag";
        DialogSeam::Reset();
        ASSERT_TRUE(main.Project.Save());
    });
    EXPECT_EQ(recordLines(), QStringLiteral("Pt100(East)=on,…lower"));
    Run([&](TFormMain& main) {
        const TGraphModel& model = main.Project.Model();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return rowOf(model, low) > 0 && rowOf(model, high) > 0; }));
        EXPECT_EQ(tagOf(model, low), QStringLiteral("lower"));
        EXPECT_EQ(tagOf(model, high), high) << "drawn as the template draws it, not with Pt100's record";
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(ShowBlocksAsTable(), TBlockRow::TagName, rowOf(model, high), "UPPER"));
        DialogSeam::Reset();
        ASSERT_TRUE(main.Project.Save());
    });
    EXPECT_EQ(recordLines(), QStringLiteral("Pt100(East)=on,…lower|\\~\\p\\t100(\\east)=on,…UPPER"));
    Run([&](TFormMain& main) {
        const TGraphModel& model = main.Project.Model();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return rowOf(model, low) > 0 && rowOf(model, high) > 0; }));
        EXPECT_EQ(tagOf(model, low), QStringLiteral("lower"));
        EXPECT_EQ(tagOf(model, high), QStringLiteral("UPPER"));
    });
}

// An older project (no note of exact block keys) keeps its blocks' records under the keys its
// version found them by: in another letter case, or without the "=" of the name. Opened without
// its data (the re-open switch off, or its data file not there) and saved through the menu, then
// its data file read after a restart: every block comes back with its own record. Before, the
// save noted exact keys and three of the four records were found by no block any more.
TEST_F(ChangesKept, AnOlderProjectSavedWithoutItsDataKeepsEveryBlocksRecord)
{
    const QString data = Dir.Write(QStringLiteral("st.csv"),
                                   QByteArray("Station,Time,Temperature\r\n"
                                              "North,2024-05-01 00:00,9.5\r\nNorth,2024-05-01 02:00,9.0\r\n"
                                              "South,2024-05-01 00:00,19.5\r\nSouth,2024-05-01 02:00,19.0\r\n"
                                              "x=y,2024-05-01 00:00,29.5\r\nx=y,2024-05-01 02:00,29.0\r\n"
                                              "Up=Down,2024-05-01 00:00,39.5\r\nUp=Down,2024-05-01 02:00,39.0\r\n"));
    // Each block and the key an older version kept its record under.
    const struct
    {
        QString Block;
        QString OlderKey;
    } blocks[] = {
        {QStringLiteral("st(North)"), QStringLiteral("ST(NORTH)")},    // another letter case
        {QStringLiteral("st(South)"), QStringLiteral("st(South)")},    // the name itself
        {QStringLiteral("st(x=y)"), QStringLiteral("st(xy)")},         // without "="
        {QStringLiteral("st(Up=Down)"), QStringLiteral("ST(UPDOWN)")}, // both
    };
    const auto rowOf = [](const TGraphModel& model, const QString& key) {
        for (int r = 1; r < model.StrGridBlock->RowCount(); ++r)
            if (model.StrGridBlock->Cells(TBlockRow::defaultName, r) == key)
                return r;
        return -1;
    };
    const auto allRead = [&](const TGraphModel& model) {
        return std::all_of(std::begin(blocks), std::end(blocks), [&](const auto& b) { return rowOf(model, b.Block) > 0; });
    };
    const auto tagOf = [](int i) { return QStringLiteral("tag%1").arg(i); };
    const auto menu = [](TFormMain& main, const QString& item) {
        return kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), item});
    };
    // The project with a tag of its own typed for each block, saved by this version.
    Run([&](TFormMain& main) {
        FileChooserSeam::PushAnswer({data});
        main.Actions.ActionOpenData->trigger();
        const TGraphModel& model = main.Project.Model();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return allRead(model); }));
        for (int i = 0; i < 4; ++i)
            ASSERT_NO_FATAL_FAILURE(TypeIntoCell(ShowBlocksAsTable(), TBlockRow::TagName, rowOf(model, blocks[i].Block), tagOf(i)));
        DialogSeam::Reset();
        menu(main, QStringLiteral("Project &Save"))->trigger();
        ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    });
    const QString project = Dir.File(ProjectName);
    // The same project as an older version kept it.
    TMemIniFile older(project);
    ASSERT_TRUE(older.ValueExists(QStringLiteral("Select Form"), QStringLiteral("BlockKeys")));
    older.DeleteKey(QStringLiteral("Select Form"), QStringLiteral("BlockKeys"));
    for (const auto& b : blocks) {
        const QString key = StoredBlockRecordKey(older, b.Block);
        ASSERT_FALSE(key.isNull()) << b.Block.toStdString();
        const QString record = older.ReadString(QStringLiteral("Block History"), key, QString());
        older.DeleteKey(QStringLiteral("Block History"), key);
        older.WriteString(QStringLiteral("Block History"), b.OlderKey, record);
    }
    const struct
    {
        const char* Name;
        bool LastOpen;
        bool DataThere;
    } cases[] = {
        {"Last DataFiles Open off", false, true},
        {"its data file not there", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        older.WriteBool(QStringLiteral("LastOpen"), QStringLiteral("bool"), c.LastOpen);
        ASSERT_TRUE(older.UpdateFile());
        const QString away = Dir.File(QStringLiteral("away.csv"));
        if (!c.DataThere) {
            ASSERT_TRUE(QFile::rename(data, away));
        }
        Run(
            [&](TFormMain& main) {
                FileChooserSeam::PushAnswer({project});
                menu(main, QStringLiteral("&Open Project(*.KVX)..."))->trigger();
                ASSERT_EQ(main.Project.File.Path(), project);
                for (int i = 0; i < 4; ++i)
                    QApplication::processEvents();
                ASSERT_FALSE(allRead(main.Project.Model()));
                // A change of the user's, as the save is offered for one.
                main.Actions.ActionInsTabAfter->trigger();
                DialogSeam::Reset();
                menu(main, QStringLiteral("Project &Save"))->trigger();
                ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            },
            false);
        if (!c.DataThere) {
            ASSERT_TRUE(QFile::rename(away, data));
        }
        Run(
            [&](TFormMain& main) {
                FileChooserSeam::PushAnswer({project});
                menu(main, QStringLiteral("&Open Project(*.KVX)..."))->trigger();
                const TGraphModel& model = main.Project.Model();
                if (!allRead(model)) {
                    FileChooserSeam::PushAnswer({data});
                    main.Actions.ActionOpenData->trigger();
                }
                ASSERT_TRUE(kvtest::WaitUntil([&] { return allRead(model); }));
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(model.StrGridBlock->Cells(TBlockRow::TagName, rowOf(model, blocks[i].Block)).toStdString(),
                              tagOf(i).toStdString())
                        << blocks[i].Block.toStdString();
            },
            false);
    }
}

// A time axis fixed at 1 to 12 January 1930, under locales whose short date writes the year
// with two digits: the axis editor shows the whole year, OK with nothing typed keeps both
// numbers and marks nothing, and an hour typed into the maximum moves it by that hour alone.
TEST_F(ChangesKept, DateLimitsKeepTheirCenturyInTheAxisEditor)
{
    for (const char* locale : {"de_DE", "en_US"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(FormatSettingsForLocale(QLocale(QString::fromLatin1(locale))));
        ASSERT_TRUE(FormatSettings.ShortDateFormat.contains(QStringLiteral("yy")));
        ASSERT_FALSE(FormatSettings.ShortDateFormat.contains(QStringLiteral("yyyy")))
            << "the locale writes two-digit years";
        Run([&](TFormMain& main) {
            TGraphModel& model = main.Project.Model();
            const int x = model.RowX;
            ASSERT_GE(x, 0);
            TStringGridModel& axes = kvtest::Writable(model, TGraphTable::Axis);
            axes.SetCells(TAxisRow::AutoFlags, x, QStringLiteral("0"));
            axes.SetCells(TAxisRow::Max, x, QStringLiteral("10970"));
            axes.SetCells(TAxisRow::Min, x, QStringLiteral("10959"));
            axes.SetCells(TAxisRow::Pitch, x, QStringLiteral("1"));
            axes.SetCells(TAxisRow::Kind, x, QString::number(akTimeAuto));
            QAction* axisItem = kvtest::MenuItem(
                main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")});
            ASSERT_NE(axisItem, nullptr);
            QStringList shown;
            const auto editor = [&](const std::function<void(TEditDlg&)>& type) {
                return [&, type] { DriveAxisEditor(main, *axisItem, shown, type); };
            };
            ExpectEachKeptOrUntouched(
                main, {
                          {"OK with nothing typed", editor([](TEditDlg&) {}), false},
                          {"an hour typed into the maximum",
                           editor([](TEditDlg& dialog) {
                               QString text = dialog.MaskEditMax->text();
                               ASSERT_TRUE(text.endsWith(QStringLiteral("00:00:00"))) << text.toStdString();
                               text.replace(text.size() - 8, 2, QStringLiteral("12"));
                               dialog.MaskEditMax->setText(text);
                           }),
                           true},
                      });
            ASSERT_EQ(shown.size(), 2);
            EXPECT_TRUE(shown[0].contains(QStringLiteral("1930"))) << shown[0].toStdString();
            EXPECT_TRUE(shown[1].contains(QStringLiteral("1930"))) << shown[1].toStdString();
            EXPECT_EQ(axes.Cells(TAxisRow::Min, x).toStdString(), "10959");
            EXPECT_EQ(axes.Cells(TAxisRow::Max, x).toStdString(), "10970.5");
        });
    }
}

// The ends of a time axis in the years before 1900, where the axis counts days on while a
// date-time holds its time of day apart from its day. The axis editor shows each end as the
// moment the axis' label at that place names; OK with nothing typed leaves the project as it
// was; a moment typed (in the locale's form or year first) lands where the label names it.
// Days of 1930 are the control.
TEST_F(ChangesKept, TimeAxisEndsBefore1900ReadAsTheirLabelsInTheAxisEditor)
{
    TScopedFormatSettings settings(FormatSettingsForLocale(QLocale(QStringLiteral("en_US"))));
    struct TEnd
    {
        const char* Cell;
        const char* Label;
        const char* Shown;
    };
    struct TTyped
    {
        const char* Text;
        const char* Cell;
        const char* Label;
    };
    const struct
    {
        const char* Name;
        TEnd Min, Max;
        TTyped TypedMin, TypedMax;
    } cases[] = {
        {"March 1850",
         {"-18198.5", "1850-03-03 12:00", "3/3/1850 12:00:00"},
         {"-18191.75", "1850-03-10 06:00", "3/10/1850 06:00:00"},
         {"1850-03-03 06:00", "-18198.75", "1850-03-03 06:00"},
         {"3/10/1850 18:00:00", "-18191.25", "1850-03-10 18:00"}},
        {"across 30 December 1899",
         {"-1.75", "1899-12-28 06:00", "12/28/1899 06:00:00"},
         {"2.75", "1900-01-01 18:00", "1/1/1900 18:00:00"},
         {"12/29/1899 18:00:00", "-0.25", "1899-12-29 18:00"},
         {"1900-01-01 06:00", "2.25", "1900-01-01 06:00"}},
        {"January 1930",
         {"10960.25", "1930-01-02 06:00", "1/2/1930 06:00:00"},
         {"10963.75", "1930-01-05 18:00", "1/5/1930 18:00:00"},
         {"1/2/1930 18:00:00", "10960.75", "1930-01-02 18:00"},
         {"1930-01-06 06:00", "10964.25", "1930-01-06 06:00"}},
    };
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        ASSERT_GE(x, 0);
        TStringGridModel& axes = kvtest::Writable(model, TGraphTable::Axis);
        QAction* axisItem = kvtest::MenuItem(
            main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            axes.SetCells(TAxisRow::AutoFlags, x, QStringLiteral("0"));
            axes.SetCells(TAxisRow::Min, x, QString::fromLatin1(c.Min.Cell));
            axes.SetCells(TAxisRow::Max, x, QString::fromLatin1(c.Max.Cell));
            axes.SetCells(TAxisRow::Pitch, x, QStringLiteral("0.25"));
            axes.SetCells(TAxisRow::Kind, x, QString::number(akTimeAuto));
            EXPECT_EQ(TimeLabelAt(axes.Cells(TAxisRow::Min, x)), c.Min.Label);
            EXPECT_EQ(TimeLabelAt(axes.Cells(TAxisRow::Max, x)), c.Max.Label);
            QStringList shown;
            const auto editor = [&](const std::function<void(TEditDlg&)>& type) {
                return [&, type] { DriveAxisEditor(main, *axisItem, shown, type); };
            };
            ExpectEachKeptOrUntouched(main, {{"OK with nothing typed", editor([](TEditDlg&) {}), false}});
            ASSERT_EQ(shown.size(), 2);
            EXPECT_EQ(shown[0].toStdString(), c.Min.Shown);
            EXPECT_EQ(shown[1].toStdString(), c.Max.Shown);
            EXPECT_EQ(axes.Cells(TAxisRow::Min, x).toStdString(), c.Min.Cell);
            EXPECT_EQ(axes.Cells(TAxisRow::Max, x).toStdString(), c.Max.Cell);
            ExpectEachKeptOrUntouched(main, {{"moments typed", editor([&](TEditDlg& dialog) {
                                                  dialog.MaskEditMin->setText(QString::fromLatin1(c.TypedMin.Text));
                                                  dialog.MaskEditMax->setText(QString::fromLatin1(c.TypedMax.Text));
                                              }),
                                              true}});
            EXPECT_EQ(axes.Cells(TAxisRow::Min, x).toStdString(), c.TypedMin.Cell);
            EXPECT_EQ(axes.Cells(TAxisRow::Max, x).toStdString(), c.TypedMax.Cell);
            EXPECT_EQ(TimeLabelAt(axes.Cells(TAxisRow::Min, x)), c.TypedMin.Label);
            EXPECT_EQ(TimeLabelAt(axes.Cells(TAxisRow::Max, x)), c.TypedMax.Label);
        }
    });
}

// The ends of a time axis as the axis editor shows them and as OK stores them: each end is
// shown as the moment whole, its date with the year and its time, whatever the span (the days
// around 30 December 1899 are numbers near 0); OK with nothing typed changes no byte, and an
// end the user changed is the only cell written: the other end, fixed or automatic, keeps the
// number it held to the last digit.
TEST_F(ChangesKept, TimeAxisEndsShownWholeAndOnlyTheChangedEndStored)
{
    TScopedFormatSettings settings(FormatSettingsForLocale(QLocale(QStringLiteral("en_US"))));
    const int year = QDate::currentDate().year();
    // The year a text without its year is read in.
    const double newYear = double(QDate(1899, 12, 30).daysTo(QDate(year, 1, 1)));
    const QString thisYear = QString::number(year);
    struct TCase
    {
        std::string Name;
        QString Min, Max;
        // The editor's texts of the two ends.
        QString MinShown, MaxShown;
        // The maximum's label after its time of day is typed as 18:30:00.
        QString MaxAt1830;
    };
    const std::vector<TCase> cases = {
        {"before 1900", "-18198.5", "-18191.75", "3/3/1850 12:00:00", "3/10/1850 06:00:00", "1850-03-10 18:30"},
        {"zoomed onto 28 December 1899 to 1 January 1900", "-1.99079861111111", "2.00856481481481",
         "12/28/1899 00:13:15", "1/1/1900 00:12:20", "1900-01-01 18:30"},
        {"within two days of 30 December 1899", "1.25", "1.75", "12/31/1899 06:00:00", "12/31/1899 18:00:00",
         "1899-12-31 18:30"},
        {"a span within one year", "44257.25", "44260.75", "3/2/2021 06:00:00", "3/5/2021 18:00:00",
         "2021-03-05 18:30"},
        {"a span across years", "44195.5", "44198.5", "12/30/2020 12:00:00", "1/2/2021 12:00:00",
         "2021-01-02 18:30"},
        {"the current year", QString::number(newYear + 9.25, 'g', 15), QString::number(newYear + 11.5, 'g', 15),
         QStringLiteral("1/10/%1 06:00:00").arg(thisYear), QStringLiteral("1/12/%1 12:00:00").arg(thisYear),
         QStringLiteral("%1-01-12 18:30").arg(thisYear)},
    };
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        ASSERT_GE(x, 0);
        TStringGridModel& axes = kvtest::Writable(model, TGraphTable::Axis);
        QAction* axisItem = kvtest::MenuItem(
            main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        const auto typeMaxTime = [](TEditDlg& dialog) {
            QString text = dialog.MaskEditMax->text();
            ASSERT_GE(text.size(), 8);
            text.replace(text.size() - 8, 8, QStringLiteral("18:30:00"));
            dialog.MaskEditMax->setText(text);
        };
        for (const TCase& c : cases) {
            for (const bool minAutomatic : {false, true}) {
                SCOPED_TRACE(c.Name + (minAutomatic ? ", the minimum automatic" : ", both ends fixed"));
                axes.SetCells(TAxisRow::AutoFlags, x, QString::number(minAutomatic ? TAxisAuto::Min : 0));
                axes.SetCells(TAxisRow::Min, x, c.Min);
                axes.SetCells(TAxisRow::Max, x, c.Max);
                axes.SetCells(TAxisRow::Pitch, x, QStringLiteral("0.25"));
                axes.SetCells(TAxisRow::Kind, x, QString::number(akTimeAuto));
                QStringList shown;
                const auto editor = [&](const std::function<void(TEditDlg&)>& type) {
                    return [&, type] { DriveAxisEditor(main, *axisItem, shown, type); };
                };
                ExpectEachKeptOrUntouched(main, {{"OK with nothing typed", editor([](TEditDlg&) {}), false}});
                ASSERT_EQ(shown.size(), 2);
                EXPECT_EQ(shown[0].toStdString(), c.MinShown.toStdString());
                EXPECT_EQ(shown[1].toStdString(), c.MaxShown.toStdString());
                EXPECT_EQ(axes.Cells(TAxisRow::Min, x).toStdString(), c.Min.toStdString());
                EXPECT_EQ(axes.Cells(TAxisRow::Max, x).toStdString(), c.Max.toStdString());

                ExpectEachKeptOrUntouched(main, {{"the maximum's time typed", editor(typeMaxTime), true}});
                EXPECT_EQ(axes.Cells(TAxisRow::Min, x).toStdString(), c.Min.toStdString()) << "the end not changed keeps its number";
                EXPECT_EQ(TimeLabelAt(axes.Cells(TAxisRow::Max, x)), c.MaxAt1830.toStdString());
                EXPECT_EQ(axes.Cells(TAxisRow::AutoFlags, x).toStdString(), std::to_string(minAutomatic ? TAxisAuto::Min : 0));
            }
        }
    });
}

// A new project on the comma file `text` (first line the titles), drawn, its window the active
// one as the user's is.
void NewProjectOn(kvtest::TempDir& dir, TFormMain& main, const QString& name, const QByteArray& text)
{
    FileChooserSeam::PushAnswer({dir.Write(name + QStringLiteral(".csv"), text)});
    DialogSeam::Reset();
    DialogSeam::PushAnswers({mrNo, mrOk}); // the sample is not saved; the format as found
    main.Actions.ActionNewKVX->trigger();
    main.ActionDrawExecute(true);
    ASSERT_TRUE(main.View.GraphValid);
    ASSERT_EQ(main.Project.File.Path(), dir.File(name + QStringLiteral(".kvx")));
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
}

// X from -2000 to 2000, Y between 6 and 14, or between -14 and -6 where `ySign` is -1.
QByteArray SpreadText(int ySign = 1)
{
    QByteArray text = "x,y\r\n";
    for (int i = -20; i <= 20; ++i)
        text += QByteArray::number(i * 100) + "," + QByteArray::number(ySign * (i % 5 + 10)) + "\r\n";
    return text;
}

// A band dragged over panel 1 of the view, Shift held or not: along X from a tenth to two
// fifths of its length, or along Y (alongY) down its middle.
void DragBand(TFormMain& main, bool alongY, bool shift)
{
    const auto at = [&](double xShare, double yShare) {
        const TViewAxes& a = main.View.Axes;
        const double scale = a.DrawScale;
        const TDrawAxis& y = a.AxisY[0];
        return QPoint(int(std::lround(scale * (a.AxisX.PixelOrigin + xShare * a.AxisX.PixelLength) - a.DrawOrigin.x())),
                      int(std::lround(scale * (y.PixelOrigin + yShare * y.PixelLength) - a.DrawOrigin.y())));
    };
    const QPoint from = alongY ? at(0.5, 0.3) : at(0.1, 0.5);
    const QPoint to = alongY ? at(0.5, 0.6) : at(0.4, 0.5);
    const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mousePress(main.Image1, Qt::LeftButton, keys, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, p, main.Image1->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(main.Image1, &move);
    }
    QTest::mouseRelease(main.Image1, Qt::LeftButton, keys, to);
    QApplication::processEvents();
    ASSERT_TRUE(main.View.GraphValid);
}

// A new project on a file whose X runs from -2000 to 2000, drawn, its window the active one as
// the user's is; then a band dragged along X over its negative values, Shift held or not.
void NewSpreadProjectZoomedBelowZero(kvtest::TempDir& dir, TFormMain& main, const QString& name, bool shift)
{
    ASSERT_NO_FATAL_FAILURE(NewProjectOn(dir, main, name, SpreadText()));
    ASSERT_NO_FATAL_FAILURE(DragBand(main, false, shift));
    ASSERT_LT(main.View.Axes.AxisX.Max, 0) << "the page shows values below 0 only";
}

// A key of the main window's menus pressed as the user presses it, the window active.
void PressInMainWindow(TFormMain& main, Qt::Key key)
{
    QApplication::setActiveWindow(&main);
    main.ScrollBox1->setFocus();
    QTest::keyClick(main.ScrollBox1, key, Qt::ControlModifier);
    QApplication::processEvents();
}

// The editor of the axis `caption` ("&X Axis", "Y&1 Axis") opened from the menu, `type` done in
// it, OK pressed; every box the editor shows is answered OK. Whether the editor closed.
bool EditAxisThroughTheMenu(TFormMain& main, const QString& caption, const std::function<void(TEditDlg&)>& type)
{
    QAction* axisItem =
        kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), caption});
    EXPECT_NE(axisItem, nullptr);
    if (axisItem == nullptr)
        return false;
    DialogSeam::Reset();
    DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk, mrOk});
    bool driven = false;
    bool closed = false;
    QTimer::singleShot(0, &main, [&] {
        auto* dialog = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        driven = true;
        type(*dialog);
        dialog->OKBtn->click();
        closed = !dialog->isVisible();
        if (!closed)
            dialog->reject();
    });
    axisItem->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(driven);
    return closed;
}

// The X axis editor opened from the menu, Log chosen (and with allAuto "Check All"), OK
// pressed. Whether the editor closed.
bool SetXAxisToLog(TFormMain& main, bool allAuto)
{
    return EditAxisThroughTheMenu(main, QStringLiteral("&X Axis"), [&](TEditDlg& dialog) {
        dialog.RadioTypeItems->button(akLog)->click();
        if (allAuto)
            dialog.ButtonAllAuto->click();
    });
}

// The X axis made logarithmic in the axis editor while the page shows a zoom onto values below
// 0. A band zoom lives in the view: the change drops it, the status bar says why in the zoom's
// own words, and the page is drawn, copied and saved whole. A Shift band stored its ends in the
// axis: Log over them is refused in the editor with its reason and nothing changes; with the
// ends made automatic it is kept. Every page drawn afterwards is drawn without a box, and Ctrl+S
// saves the project as it stands.
TEST_F(ChangesKept, AnAxisChangeTheZoomCannotShowDropsTheZoomOrIsRefused)
{
    const struct
    {
        const char* Name;
        bool Shift;
        // The kind typed into the axis table instead of chosen in the editor.
        bool Typed;
    } cases[] = {{"a band zoom", false, false},
                 {"a band zoom, the kind typed into the axis table", false, true},
                 {"a Shift band zoom, stored", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Run([&](TFormMain& main) {
            ASSERT_NO_FATAL_FAILURE(NewSpreadProjectZoomedBelowZero(
                Dir, main, QStringLiteral("spread%1%2").arg(int(c.Shift)).arg(int(c.Typed)), c.Shift));
            const TGraphModel& model = main.Project.Model();
            const int x = model.RowX;
            const QString path = main.Project.File.Path();
            PressInMainWindow(main, Qt::Key_S);
            ASSERT_FALSE(main.Project.Modified());
            const QByteArray before = FileBytes(path);

            bool closed = true;
            if (c.Typed) {
                DialogSeam::Reset();
                TSelectWindow& select = *SelectWindow;
                select.show();
                select.PageControl1->setCurrentIndex(0);
                select.FormActivate();
                QApplication::processEvents();
                ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*select.StrGridAxis, TAxisRow::Kind, x, QString::number(akLog)));
            } else {
                closed = SetXAxisToLog(main, false);
            }
            const QStringList said = DialogSeam::ShownTexts();
            if (c.Shift) {
                EXPECT_FALSE(closed) << "the editor stays open to mend the change";
                ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
                EXPECT_TRUE(said[1].startsWith(QStringLiteral("The axis is not changed: the page could not be drawn so.")))
                    << said[1].toStdString();
                EXPECT_TRUE(said[1].contains(QStringLiteral("a logarithmic axis needs a maximum above 0")))
                    << said[1].toStdString();
                EXPECT_FALSE(main.Project.Modified()) << "nothing was changed";
                EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Kind, x), QString::number(akNormalAuto));
                // Log with the ends automatic is a page that can be drawn.
                EXPECT_TRUE(SetXAxisToLog(main, true));
                EXPECT_EQ(DialogSeam::ShownTexts().size(), 1) << DialogSeam::ShownTexts().join(u'|').toStdString();
            } else {
                EXPECT_TRUE(closed);
                // The editor alone, or no window where the kind was typed.
                EXPECT_EQ(said.size(), c.Typed ? 0 : 1) << said.join(u'|').toStdString();
                const QString status = main.statusBar()->currentMessage();
                EXPECT_TRUE(status.startsWith(QStringLiteral("The zoom is not drawn: X axis \"x\" (column 1): the range from")))
                    << status.toStdString();
                // The page copied is the page whole, without a box.
                DialogSeam::Reset();
                main.Actions.ActionCopy2ClipMeta->trigger();
                QApplication::processEvents();
                EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            }
            EXPECT_TRUE(main.Project.Modified());
            EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Kind, x), QString::number(akLog));

            DialogSeam::Reset();
            PressInMainWindow(main, Qt::Key_D);
            EXPECT_TRUE(main.View.GraphValid) << main.statusBar()->currentMessage().toStdString();
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            EXPECT_GT(main.View.Axes.AxisX.Max, 0) << "the page is drawn whole, on decades above 0";
            PressInMainWindow(main, Qt::Key_S);
            EXPECT_FALSE(main.Project.Modified());
            EXPECT_NE(FileBytes(path), before);
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        });
    }
}

// A page that cannot be drawn is saved as it stands: the X axis made logarithmic over fixed ends
// below 0 by typing its kind into the axis table, Ctrl+D says why (a box, asked for, and the
// status bar); Ctrl+S then writes the project without a drawing or a box, the mark goes, and the
// status bar still says why the page is not drawn.
TEST_F(ChangesKept, ASaveWritesAPageThatCannotBeDrawnWithoutDrawingIt)
{
    Run([&](TFormMain& main) {
        ASSERT_NO_FATAL_FAILURE(NewSpreadProjectZoomedBelowZero(Dir, main, QStringLiteral("fixed"), true));
        const TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        const QString path = main.Project.File.Path();
        PressInMainWindow(main, Qt::Key_S);
        ASSERT_FALSE(main.Project.Modified());
        const QByteArray before = FileBytes(path);

        TSelectWindow& select = *SelectWindow;
        select.show();
        select.PageControl1->setCurrentIndex(0);
        select.FormActivate();
        QApplication::processEvents();
        // The axis table refuses the change, as the axis editor does.
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*select.StrGridAxis, TAxisRow::Kind, x, QString::number(akLog)));
        const QString why = QStringLiteral("X axis \"x\" (column 1): a logarithmic axis needs a maximum above 0.");
        EXPECT_EQ(DialogSeam::ShownTexts(),
                  QStringList{QStringLiteral("The axis is not changed: the page could not be drawn so.\n") + why});
        ASSERT_EQ(model.StrGridAxis->Cells(TAxisRow::Kind, x), QString::number(akNormalAuto));
        ASSERT_FALSE(main.Project.Modified());

        // Such a page comes from a project file written so.
        QList<QByteArray> lines = FileBytes(path).split('\n');
        const QByteArray key = QByteArray::number(x) + "=1,";
        for (QByteArray& line : lines) {
            if (!line.startsWith(key))
                continue;
            QList<QByteArray> cells = line.split(',');
            cells[TAxisRow::Kind] = QByteArray::number(akLog);
            line = cells.join(',');
        }
        Dir.Write(QStringLiteral("fixed.kvx"), lines.join('\n'));
        ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, path, 2));
        ASSERT_EQ(model.StrGridAxis->Cells(TAxisRow::Kind, x), QString::number(akLog));
        // A change to a page that cannot be drawn is taken: it may be its mending.
        DialogSeam::Reset();
        ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*select.StrGridAxis, TAxisRow::MeanCount, x, QStringLiteral("1")));
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        ASSERT_TRUE(main.Project.Modified());

        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        PressInMainWindow(main, Qt::Key_D);
        EXPECT_FALSE(main.View.GraphValid);
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{why});
        EXPECT_EQ(main.statusBar()->currentMessage(), why);

        // No answer waits: a box the save showed would go unanswered.
        DialogSeam::Reset();
        PressInMainWindow(main, Qt::Key_S);
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_FALSE(main.Project.Modified());
        const QByteArray after = FileBytes(path);
        EXPECT_NE(after, before);
        EXPECT_EQ(main.statusBar()->currentMessage(), why);
        // What the save wrote is the document as it stands: saved again, the same bytes.
        DialogSeam::Reset();
        EXPECT_TRUE(main.Project.Save());
        EXPECT_EQ(WithoutViewState(FileBytes(path)), WithoutViewState(after));
    });
}

// The page exported as another process asks for it: whether it was written (the answer), and
// the file is there exactly then.
bool ExportAnswers(TFormMain& main, const QString& path)
{
    QFile::remove(path);
    DialogSeam::Reset();
    const bool written = main.Remote.ExportViewPicture(path);
    EXPECT_EQ(QFileInfo::exists(path), written);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    return written;
}

// Ends typed into the X axis editor that the page could not be drawn with, or that the range
// would replace at the next drawing (moved a unit apart, a pitch of 1, an end drawn from 1),
// are refused at OK with the reason: the editor stays open, nothing is written or marked, and
// the page exported then is the page as it was.
TEST_F(ChangesKept, TypedAxisEndsAreRefusedAtOkWithTheReason)
{
    const struct
    {
        const char* Name;
        int Kind;
        const char* Min;
        const char* Max;
        const char* Pitch;
        const char* Reason;
    } cases[] = {
        {"Min = Max, linear", akNormalAuto, "300", "300", nullptr,
         "Axis \"x\" (column 1): Min and Max are both 300; an axis needs two ends apart."},
        {"Min = Max, time", akTimeAuto, "45000", "45000", nullptr,
         "Axis \"x\" (column 1): Min and Max are both 45000; an axis needs two ends apart."},
        {"ends a double's least step apart", akNormalAuto, "0", "5e-324", nullptr,
         "Axis \"x\" (column 1): Min 0 and Max 4.94065645841247E-324 lie too close together for the axis to tell "
         "them apart; an axis needs two ends apart."},
        {"a pitch on a log axis", akLog, nullptr, nullptr, "2",
         "Axis \"x\" (column 1): a logarithmic axis steps by whole decades, so its Pitch is 1 (or Auto), not 2."},
        {"Log over a Min below 0", akLog, "-20", "100", nullptr,
         "Axis \"x\" (column 1): a logarithmic axis shows only values above 0, so its Min cannot be -20."},
        {"Log over ends below 0, no zoom", akLog, "-20", "-1", nullptr,
         "The axis is not changed: the page could not be drawn so.\n"
         "X axis \"x\" (column 1): a logarithmic axis needs a maximum above 0."},
    };
    Run([&](TFormMain& main) {
        ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("typed"), SpreadText()));
        const TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        PressInMainWindow(main, Qt::Key_S);
        ASSERT_FALSE(main.Project.Modified());
        const QString row = model.StrGridAxis->Rows(x).CommaText();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            const bool closed = EditAxisThroughTheMenu(main, QStringLiteral("&X Axis"), [&](TEditDlg& dialog) {
                dialog.RadioTypeItems->button(c.Kind)->click();
                if (c.Min)
                    dialog.MaskEditMin->setText(QString::fromLatin1(c.Min));
                if (c.Max)
                    dialog.MaskEditMax->setText(QString::fromLatin1(c.Max));
                if (c.Pitch)
                    dialog.MaskEditPitch->setText(QString::fromLatin1(c.Pitch));
            });
            EXPECT_FALSE(closed) << "the editor stays open to mend the ends";
            const QStringList said = DialogSeam::ShownTexts();
            ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
            EXPECT_EQ(said[1].toStdString(), c.Reason);
            EXPECT_FALSE(main.Project.Modified()) << "nothing was changed";
            EXPECT_EQ(model.StrGridAxis->Rows(x).CommaText(), row);
            EXPECT_TRUE(ExportAnswers(main, Dir.File(QStringLiteral("typed.png"))));
            EXPECT_EQ(model.StrGridAxis->Rows(x).CommaText(), row);
        }
    });
}

// As many characters as an edit field takes: a blank, which stores a value in quotes, then
// double quotes, each doubled in its line.
const QString FieldOfQuotes = u' ' + QString(32766, u'"');

// The tab bar's own name editor (Rename Tab) given `name`, pasted from the clipboard as the
// user pastes (Ctrl+V) or put there as typed, and taken with Enter.
void NameTabInTheBar(TFormMain& main, const QString& name, bool paste)
{
    main.Actions.ActionRenameTab->trigger();
    auto* editor = main.TabControl1->findChild<QLineEdit*>(QStringLiteral("EditWindow"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    if (paste) {
        editor->selectAll();
        QGuiApplication::clipboard()->setText(name);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        editor->setText(name);
    }
    ASSERT_EQ(editor->text(), name) << "the editor takes what was given";
    QTest::keyClick(editor, Qt::Key_Return);
}

// A tab name pasted with a line break (the end of a line copied from another program) is
// taken without it, said on the status bar, and the project saves and opens again with it.
TEST_F(ChangesKept, ALineBreakPastedIntoATabNameIsTakenOutAndTheProjectSaves)
{
    const struct
    {
        const char* Name;
        QString Pasted;
        QString Kept;
    } cases[] = {
        {"LF at the end", QStringLiteral("Run 5\n"), QStringLiteral("Run 5")},
        {"CR at the end", QStringLiteral("Run 6\r"), QStringLiteral("Run 6")},
        {"CR LF between words", QStringLiteral("Run\r\n7"), QStringLiteral("Run 7")},
    };
    Run([&](TFormMain& main) {
        ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("pasted"), SpreadText()));
        const QString path = main.Project.File.Path();
        const int blockRows = main.Project.Model().BlockRowCount();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            ASSERT_NO_FATAL_FAILURE(NameTabInTheBar(main, c.Pasted, true));
            EXPECT_EQ(main.Project.Tabs.Name(0), c.Kept);
            EXPECT_EQ(main.TabControl1->tabText(0), c.Kept);
            EXPECT_TRUE(main.StatusText().startsWith(QStringLiteral("The tab name held a line break")))
                << main.StatusText().toStdString();
            ASSERT_TRUE(main.Project.Modified());
            DialogSeam::Reset();
            PressInMainWindow(main, Qt::Key_S);
            EXPECT_FALSE(main.Project.Modified()) << main.StatusText().toStdString();
            EXPECT_TRUE(FileBytes(path).contains(c.Kept.toUtf8()));
            ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, path, blockRows));
            EXPECT_EQ(main.Project.Tabs.Name(0), c.Kept);
            EXPECT_EQ(main.TabControl1->tabText(0), c.Kept);
        }
    });
}

// Annotations added through the view beside a tab whose name fills its record's line: every
// tab's record keeps a switch per annotation, so one that would make the record longer than a
// line may be is refused with the reason, and the project still saves and opens again with its
// name and the annotation that fitted.
TEST_F(ChangesKept, AnnotationsAddedBesideALongTabNameKeepTheProjectSavable)
{
    Run([&](TFormMain& main) {
        ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("long"), SpreadText()));
        const QString path = main.Project.File.Path();
        const int blockRows = main.Project.Model().BlockRowCount();
        ASSERT_NO_FATAL_FAILURE(NameTabInTheBar(main, FieldOfQuotes, false));
        const QString name = main.Project.Tabs.Name(0);
        ASSERT_TRUE(FieldOfQuotes.startsWith(name));
        ASSERT_LT(name.size(), FieldOfQuotes.size()) << "the name is cut to its record's line";

        // Two texts placed with the mouse, the first typed in the annotation editor and taken
        // with OK; the second is refused before an editor opens, and its box answered OK.
        const TStringGridModel& texts = *main.Project.Annotations().StrGridText;
        QStringList said;
        for (const QString& typed : {QStringLiteral("first"), QStringLiteral("second")}) {
            SCOPED_TRACE(typed.toStdString());
            DialogSeam::Reset();
            DialogSeam::PushAnswer(typed == QStringLiteral("first") ? DialogSeam::ShowForReal : mrOk);
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                dialog->JvComboEdit1->Edit->setText(typed);
                dialog->OKBtn->click();
                if (dialog->isVisible())
                    dialog->reject();
            });
            main.Actions.ActionAddText->trigger();
            QTest::mouseClick(main.Image1, Qt::LeftButton, {}, QPoint(120, 90));
            QApplication::processEvents();
            said += DialogSeam::ShownTexts().filter(QStringLiteral("not added"));
        }
        // The first takes the table's one empty row, which the record held already; the second
        // would have made it longer than a line may be.
        ASSERT_EQ(texts.RowCount(), 2);
        EXPECT_EQ(texts.Cells(TLegendTextRow::Text, 1), QStringLiteral("first"));
        ASSERT_EQ(said.size(), 1) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("The annotation is not added: the record of the tab \"")))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("more than the %L1 a line may hold").arg(MaxProjectLineChars)))
            << said[0].toStdString();

        DialogSeam::Reset();
        PressInMainWindow(main, Qt::Key_S);
        EXPECT_FALSE(main.Project.Modified()) << main.StatusText().toStdString();
        ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, path, blockRows));
        EXPECT_EQ(main.Project.Tabs.Name(0), name);
        EXPECT_EQ(main.Project.Annotations().StrGridText->Cells(TLegendTextRow::Text, 1), QStringLiteral("first"));
    });
}

// An X axis title typed to fill its row's line is cut where it is typed, leaving room for the
// ends, pitch and sub-divisions the drawings write beside it: a redraw and a band zoom write
// them whole, the project saves, and opened again its axis holds the ends its page is drawn to,
// as the axis editor shows them.
TEST_F(ChangesKept, ACutAxisTitleLeavesTheDrawnEndsWholeThroughAZoomAndAReopen)
{
    Run([&](TFormMain& main) {
        ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("titled"), SpreadText()));
        const QString path = main.Project.File.Path();
        const int blockRows = main.Project.Model().BlockRowCount();
        const TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        ASSERT_TRUE(EditAxisThroughTheMenu(main, QStringLiteral("&X Axis"), [](TEditDlg& dialog) {
            dialog.JvComboEditTitle->Edit->setText(FieldOfQuotes);
        }));
        const QString title = model.StrGridAxis->Cells(TAxisRow::Title, x);
        ASSERT_TRUE(FieldOfQuotes.startsWith(title));
        ASSERT_LT(title.size(), FieldOfQuotes.size()) << "the title is cut to its row's line";
        EXPECT_TRUE(main.StatusText().contains(QStringLiteral("\"Title\" in row %1 of the axis table was cut").arg(x)))
            << main.StatusText().toStdString();

        // The cells hold the very ends the page is drawn to.
        const auto expectEndsDrawn = [&](const char* when) {
            SCOPED_TRACE(when);
            const TDrawAxis& drawn = main.View.Axes.AxisX;
            for (const auto& [col, end] : {std::pair{int(TAxisRow::Max), drawn.Max}, std::pair{int(TAxisRow::Min), drawn.Min}}) {
                bool number = false;
                const double held = model.StrGridAxis->Cells(col, x).toDouble(&number);
                EXPECT_TRUE(number) << model.StrGridAxis->Cells(col, x).toStdString();
                EXPECT_EQ(held, end);
            }
        };
        PressInMainWindow(main, Qt::Key_D);
        ASSERT_TRUE(main.View.GraphValid);
        expectEndsDrawn("redrawn");
        const double max = main.View.Axes.AxisX.Max;
        const double min = main.View.Axes.AxisX.Min;
        ASSERT_NO_FATAL_FAILURE(DragBand(main, false, false));
        ASSERT_LT(main.View.Axes.AxisX.Max, max) << "the page shows the band";
        // What the zoomed drawing wrote beside the title is whole: numbers, none cut away.
        for (const int col : {TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch, TAxisRow::SubCount}) {
            bool number = false;
            model.StrGridAxis->Cells(col, x).toDouble(&number);
            EXPECT_TRUE(number) << "column " << col << ": " << model.StrGridAxis->Cells(col, x).toStdString();
        }

        DialogSeam::Reset();
        PressInMainWindow(main, Qt::Key_S);
        EXPECT_FALSE(main.Project.Modified()) << main.StatusText().toStdString();
        ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, path, blockRows));
        main.ActionDrawExecute(true);
        ASSERT_TRUE(main.View.GraphValid);
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Title, x), title);
        EXPECT_EQ(main.View.Axes.AxisX.Max, max);
        EXPECT_EQ(main.View.Axes.AxisX.Min, min);
        expectEndsDrawn("reopened");
        const TSettingHis* tab = main.Project.Tabs.Setting(main.Project.Tabs.Current());
        ASSERT_NE(tab, nullptr);
        EXPECT_NE(tab->ScaleX.Max, MissingValue) << "the tab's record holds the end";
        QString shownMax;
        QString shownMin;
        EditAxisThroughTheMenu(main, QStringLiteral("&X Axis"), [&](TEditDlg& dialog) {
            shownMax = dialog.MaskEditMax->text();
            shownMin = dialog.MaskEditMin->text();
        });
        EXPECT_EQ(shownMax.toDouble(), max) << shownMax.toStdString();
        EXPECT_EQ(shownMin.toDouble(), min) << shownMin.toStdString();
    });
}

// Y1 made logarithmic over values that all lie below 0 leaves panel 1 nothing to show: refused
// at OK with the panel's reason, with no zoom on the view and after a band zoom along Y, and
// typed into the axis table likewise (a box, and the status bar). The project stays as it was,
// and the page exported then is drawn whole (answered 1, Y1 still linear).
TEST_F(ChangesKept, AnAxisChangeThatLeavesAPanelUndrawableIsRefused)
{
    const struct
    {
        const char* Name;
        bool Zoom;
        bool Typed;
    } cases[] = {{"no zoom, the editor", false, false},
                 {"a band zoom along Y, the editor", true, false},
                 {"no zoom, the kind typed into the axis table", false, true}};
    const QString reason = QStringLiteral("The axis is not changed: panel 1 could not be drawn so.\n"
                                          "Y1 axis \"y\" (column 2): no switched-on block has a number above 0 in "
                                          "this column (a logarithmic axis shows only those).");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Run([&](TFormMain& main) {
            ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("below%1%2").arg(int(c.Zoom)).arg(int(c.Typed)),
                                                 SpreadText(-1)));
            const TGraphModel& model = main.Project.Model();
            const int y = model.RowY[0];
            PressInMainWindow(main, Qt::Key_S);
            ASSERT_FALSE(main.Project.Modified());
            if (c.Zoom) {
                ASSERT_NO_FATAL_FAILURE(DragBand(main, true, false));
                ASSERT_EQ(main.View.AxisRowForZoom, y);
                ASSERT_LT(main.View.Axes.AxisY[0].Max, 0);
            }
            const QString row = model.StrGridAxis->Rows(y).CommaText();
            QStringList said;
            if (c.Typed) {
                TSelectWindow& select = *SelectWindow;
                select.show();
                select.PageControl1->setCurrentIndex(0);
                select.FormActivate();
                QApplication::processEvents();
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrOk);
                ASSERT_NO_FATAL_FAILURE(TypeIntoCell(*select.StrGridAxis, TAxisRow::Kind, y, QString::number(akLog)));
                said = DialogSeam::ShownTexts();
                ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
                EXPECT_EQ(said[0], reason);
                EXPECT_TRUE(main.StatusText().endsWith(QString(reason).replace(u'\n', u' ')))
                    << main.StatusText().toStdString();
                EXPECT_EQ(select.StrGridAxis->Cells(TAxisRow::Kind, y), QString::number(akNormalAuto));
            } else {
                EXPECT_FALSE(EditAxisThroughTheMenu(main, QStringLiteral("Y&1 Axis"), [](TEditDlg& dialog) {
                    dialog.RadioTypeItems->button(akLog)->click();
                }));
                said = DialogSeam::ShownTexts();
                ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
                EXPECT_EQ(said[1], reason);
            }
            EXPECT_FALSE(main.Project.Modified()) << "nothing was changed";
            EXPECT_EQ(model.StrGridAxis->Rows(y).CommaText(), row);
            EXPECT_EQ(main.View.AxisRowForZoom, c.Zoom ? y : -1) << "a zoom the change would not show stays";
            EXPECT_TRUE(ExportAnswers(main, Dir.File(QStringLiteral("below.png"))));
            DialogSeam::Reset();
            PressInMainWindow(main, Qt::Key_D);
            EXPECT_TRUE(main.View.GraphValid);
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Kind, y), QString::number(akNormalAuto));
        });
    }
}

// Data that reach past the decades a double holds (1.5e308 and 5e-324, read under the validity
// limit at the largest double, which the status bar names as the project keeps it) on X and Y1
// made logarithmic: the ends stored are the last decades, 1E308 and 1E-307, never INF or 0; the
// points between are drawn where their values lie, the status bar says which values lie beyond,
// and the export answers 1.
TEST_F(ChangesKept, LogarithmicAxesOverDataBeyondTheLastDecades)
{
    Run([&](TFormMain& main) {
        const QByteArray text = "x,y\r\n5e-324,1\r\n1e-100,1e-100\r\n1,1\r\n1e100,1e100\r\n1.5e308,1.5e308\r\n"
                                "1e10,1.7976931348623157e308\r\n";
        ASSERT_NO_FATAL_FAILURE(NewProjectOn(Dir, main, QStringLiteral("huge"), text));
        PressInMainWindow(main, Qt::Key_S);
        const QString path = main.Project.File.Path();
        QByteArray saved = FileBytes(path);
        ASSERT_TRUE(saved.contains("InvalidValueCheck=1E20\r\n"));
        Dir.Write(QStringLiteral("huge.kvx"),
                  saved.replace("InvalidValueCheck=1E20\r\n", "InvalidValueCheck=1.7976931348623157E308\r\n"));
        ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, path, 2));
        main.ActionDrawExecute(true);
        const TGraphModel& model = main.Project.Model();
        const int x = model.RowX;
        const int y = model.RowY[0];
        EXPECT_TRUE(main.statusBar()->currentMessage().contains(
            QStringLiteral("beyond the validity limit \u00b11.7976931348623157E308 (Option \u203a Else)")))
            << main.statusBar()->currentMessage().toStdString();

        ASSERT_TRUE(SetXAxisToLog(main, true));
        ASSERT_TRUE(EditAxisThroughTheMenu(main, QStringLiteral("Y&1 Axis"), [](TEditDlg& dialog) {
            dialog.RadioTypeItems->button(akLog)->click();
            dialog.ButtonAllAuto->click();
        }));
        DialogSeam::Reset();
        PressInMainWindow(main, Qt::Key_D);
        ASSERT_TRUE(main.View.GraphValid) << main.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Max, x), QStringLiteral("1E308"));
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Min, x), QStringLiteral("1E-307"));
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Max, y), QStringLiteral("1E308"));
        const TViewAxes& axes = main.View.Axes;
        EXPECT_EQ(axes.AxisX.Max, 308);
        EXPECT_EQ(axes.AxisX.Min, -307);
        EXPECT_EQ(axes.AxisY[0].Max, 308);
        const QString status = main.statusBar()->currentMessage();
        EXPECT_TRUE(status.contains(QStringLiteral("X axis \"x\" (column 1): values above 1E308 and below 1E-307 lie "
                                                   "beyond the last decade a logarithmic axis can end on and are not "
                                                   "drawn.")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QStringLiteral("Y1 axis \"y\" (column 2): values above 1E308 lie beyond")))
            << status.toStdString();
        EXPECT_TRUE(ExportAnswers(main, Dir.File(QStringLiteral("huge.png"))));
    });
}

// Text typed into a cell editor of the annotation window, Enter not pressed, then a save by
// each of its roads: the saved file holds the text. Where the project is opened again after
// the save, no editor is left over whose text would land in the rows read.
TEST_F(ChangesKept, EverySaveTakesWhatAnOpenCellEditorHolds)
{
    ProjectName = QStringLiteral("sensors.kvx");
    const QByteArray settings = FileBytes(Dir.File(QStringLiteral("Kurvex.ini")));
    const struct
    {
        const char* Name;
        std::function<void(TFormMain&, const QString& path)> Save;
        bool GoesOn;
    } cases[] = {
        {"Project Save, the project marked before",
         [](TFormMain& main, const QString&) {
             main.Actions.BlockShow->trigger();
             ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
             main.Actions.ActionSaveKVX->trigger();
         },
         true},
        {"the close button, Yes",
         [](TFormMain& main, const QString&) {
             DialogSeam::Reset();
             DialogSeam::PushAnswer(mrYes);
             main.close();
             EXPECT_EQ(DialogSeam::Shown().size(), 1u) << "closing asks";
         },
         false},
        {"command 2 with the project's path",
         [](TFormMain& main, const QString& path) { EXPECT_TRUE(main.Remote.HandleCopyData(2, path.toUtf8())); },
         true},
        {"command 5 with the project's path",
         [](TFormMain& main, const QString& path) {
             EXPECT_TRUE(main.Remote.HandleCopyData(1005, kvtest::Utf16(path)));
         },
         true},
        {"command 1002 with the project's path",
         [](TFormMain& main, const QString& path) {
             EXPECT_TRUE(main.Remote.HandleCopyData(1002, kvtest::Utf16(path)));
         },
         true},
        {"command 2 with no path",
         [](TFormMain& main, const QString&) { EXPECT_TRUE(main.Remote.HandleCopyData(2, QByteArray())); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RestoreSample(settings);
        Run([&](TFormMain& main) {
            TLegendWindow& legend = *AnnotationWindow;
            legend.show();
            legend.SetActivePage(TLegendKind::Text);
            TKvStrGrid& grid = *legend.Grids[0];
            const TStringGridModel& rows = *main.Project.Annotations().StrGridText;
            ASSERT_GE(rows.RowCount(), 3);
            const QString typed = rows.Cells(TLegendTextRow::Text, 2) + QStringLiteral(" PENDING");
            TypeIntoOpenEditor(grid, TLegendTextRow::Text, 2, QStringLiteral(" PENDING"));
            c.Save(main, main.Project.File.Path());
            EXPECT_TRUE(FileBytes(Dir.File(ProjectName)).contains(typed.toUtf8())) << "the file holds the text typed";
            if (!c.GoesOn) {
                EXPECT_FALSE(main.isVisible()) << "the program ended";
                return;
            }
            ASSERT_TRUE(main.isVisible());
            // In cell editing an editor is always shown: over its cell as the project holds it.
            if (grid.EditorMode()) {
                EXPECT_EQ(grid.InplaceEditor()->text(), rows.Cells(grid.Col(), grid.Row()));
            }
            EXPECT_FALSE(main.Project.Modified());
            // The user goes on: another row chosen, whole rows again.
            grid.setFocus();
            grid.FocusCell(TLegendTextRow::Text, 1, true);
            QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
            QApplication::processEvents();
            EXPECT_FALSE(main.Project.Modified()) << "nothing typed before lands in the rows";
            EXPECT_EQ(rows.Cells(TLegendTextRow::Text, 2), typed);
        });
    }
}

// Text typed into a cell of the selection window's axis, block or layout table, its editor left
// open: Save is offered, as text waiting there would be lost otherwise, and Ctrl+S saves it; the
// project is then as saved. Typing taken back with Escape offers nothing. Text waiting in a cell
// of the annotation window is offered and saved from the File menu alike.
TEST_F(ChangesKept, CtrlSTakesTheTextWaitingInATableCellsEditor)
{
    ProjectName = QStringLiteral("sensors.kvx"); // it has annotations
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        const TGraphModel& model = main.Project.Model();
        const struct
        {
            const char* Name;
            int Page;
            TKvStrGrid* Grid;
            TGraphTable Table;
            int Col;
            int Row;
        } cases[] = {
            {"an axis title", 0, select.StrGridAxis, TGraphTable::Axis, TAxisRow::Title, model.RowX},
            {"a block name", 1, select.StrGridBlock, TGraphTable::Block, TBlockRow::BlockName, 1},
            // The layout drawn: another one chosen would be a change of its own.
            {"a layout title", 2, select.StrGridPos, TGraphTable::Pos, TDrawFormatRow::Title,
             model.CurrentRow(TGraphTable::Pos)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            select.show();
            select.PageControl1->setCurrentIndex(c.Page);
            select.FormActivate();
            if (c.Page == 1 && select.TreeShown())
                select.ToolButtonBlkStyleClick();
            QApplication::processEvents();
            ASSERT_GE(c.Row, 1);
            ASSERT_FALSE(main.Project.Modified());
            ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled());

            // Typing taken back with Escape leaves nothing waiting: nothing to save.
            ASSERT_NO_FATAL_FAILURE(TypeIntoOpenEditor(*c.Grid, c.Col, c.Row, QStringLiteral(" GONE")));
            EXPECT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
            QTest::keyClick(c.Grid->InplaceEditor(), Qt::Key_Escape);
            EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << "Escape took the typing back";

            const QString added = QStringLiteral(" WAITING%1").arg(c.Page);
            const QString typed = model.Table(c.Table).Cells(c.Col, c.Row) + added;
            ASSERT_NO_FATAL_FAILURE(TypeIntoOpenEditor(*c.Grid, c.Col, c.Row, added));
            ASSERT_TRUE(c.Grid->EditorMode()) << "the text waits in the editor";
            EXPECT_TRUE(main.Actions.ActionSaveKVX->isEnabled()) << "Save is offered";

            QTest::keyClick(c.Grid->InplaceEditor(), Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
            EXPECT_TRUE(FileBytes(Dir.File(ProjectName)).contains(typed.toUtf8()))
                << "the file holds the text typed";
            EXPECT_EQ(model.Table(c.Table).Cells(c.Col, c.Row), typed);
            EXPECT_FALSE(main.Project.Modified()) << "the project is as saved";
            EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
        }

        // The annotation window is a window of its own: there the user saves from the menu.
        TLegendWindow& legend = *AnnotationWindow;
        legend.show();
        legend.SetActivePage(TLegendKind::Text);
        QApplication::processEvents();
        TKvStrGrid& texts = *legend.Grids[0];
        const TStringGridModel& rows = *main.Project.Annotations().StrGridText;
        ASSERT_GE(rows.RowCount(), 2);
        const QString added = QStringLiteral(" NOTE WAITING");
        const QString typed = rows.Cells(TLegendTextRow::Text, 1) + added;
        ASSERT_NO_FATAL_FAILURE(TypeIntoOpenEditor(texts, TLegendTextRow::Text, 1, added));
        QAction* save =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Project &Save")});
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled()) << "File > Save is offered";
        save->trigger();
        EXPECT_TRUE(FileBytes(Dir.File(ProjectName)).contains(typed.toUtf8()))
            << "the file holds the text typed";
        EXPECT_FALSE(main.Project.Modified());
        EXPECT_FALSE(save->isEnabled());
    });
}

} // namespace
