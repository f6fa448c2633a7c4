// The program's windows as the program entry makes them (start-up sequence, models, main
// window, tool windows), on a copy of the sample project, driven through the main window's
// menus, tool bar and view.
#include "tests/app/ProgramRun.h"

#include "app/AboutBox.h"
#include "app/FitResult.h"
#include "app/Main.h"
#include "controls/KvTabControl.h"
#include "data/ReadState.h"
#include "dialogs/EditDlg.h"
#include "dialogs/FormatFileDlg.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"
#include "dialogs/BlockTree.h"
#include "controls/KvStrGrid.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeView>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// The editor opened by a command: its page and the title of the row it loaded.
struct TEditorSeen
{
    int Page = -1;
    QString Title;
};

TEditorSeen EditorAfter(TFormMain& main, int shownBefore)
{
    TEditorSeen seen;
    if (static_cast<int>(DialogSeam::Shown().size()) != shownBefore + 1)
        return seen;
    TEditDlg& dialog = main.EditServices.Editor();
    seen.Page = dialog.ActivePage();
    seen.Title = seen.Page == epAxis ? dialog.JvComboEditTitle->text() : dialog.EditTitle1->text();
    return seen;
}

// Graph -> Axis Properties -> an axis opens the parameter editor on that axis's row, as the
// menu offers it; Position Properties opens it on the current page layout.
TEST_F(ProgramRun, GraphMenuOpensTheEditorOnTheAxisOrLayout)
{
    Run([this](TFormMain& main) {
        struct TCase
        {
            QStringList Path;
            int Page;
            QString Title;
        };
        const TCase cases[] = {
            {{QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")},
             epAxis,
             QStringLiteral("Time")},
            {{QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("Y&1 Axis")},
             epAxis,
             QStringLiteral("Temperature (deg C)")},
            {{QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("Y&2 Axis")},
             epAxis,
             QStringLiteral("Humidity (%)")},
            {{QStringLiteral("&Graph"), QStringLiteral("Positio&n Properties...")},
             epPosition,
             QStringLiteral("A4-vert2")},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Path.join(QStringLiteral(" > ")).toStdString());
            QAction* item = kvtest::MenuItem(main.menuBar(), c.Path);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isEnabled());
            const int before = static_cast<int>(DialogSeam::Shown().size());
            DialogSeam::PushAnswer(mrCancel);
            item->trigger();
            const TEditorSeen seen = EditorAfter(main, before);
            EXPECT_EQ(seen.Page, c.Page);
            EXPECT_EQ(seen.Title, c.Title);
            EXPECT_EQ(SelectWindow->PageControl1->currentIndex(), c.Page);
        }
        // Axes without a row are not offered.
        for (const char* name : {"Y&3 Axis", "R1 Axis"}) {
            QAction* item = kvtest::MenuItem(
                main.menuBar(),
                {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QString::fromLatin1(name)});
            ASSERT_NE(item, nullptr) << name;
            EXPECT_FALSE(item->isEnabled()) << name;
        }
    });
}

// A Y or R axis without a row of its own edits the next lower one of its kind; there is no
// fallback to another kind, and none at all edits nothing.
TEST_F(ProgramRun, AxisEditorFallsBackToTheLowerAxesOfItsKind)
{
    Run([](TFormMain& main) {
        const std::pair<int, QString> cases[] = {{5, QStringLiteral("Humidity (%)")},
                                                 {3, QStringLiteral("Humidity (%)")},
                                                 {1, QStringLiteral("Temperature (deg C)")},
                                                 {-1, QString()},
                                                 {-5, QString()}};
        for (const auto& [tag, title] : cases) {
            SCOPED_TRACE(tag);
            const int before = static_cast<int>(DialogSeam::Shown().size());
            DialogSeam::PushAnswer(mrCancel);
            main.Graph.KEditAxisClick(tag);
            if (title.isEmpty()) {
                EXPECT_EQ(static_cast<int>(DialogSeam::Shown().size()), before);
                DialogSeam::Reset();
            } else {
                EXPECT_EQ(EditorAfter(main, before).Title, title);
            }
        }
    });
}

// A double click on an axis of the drawn view opens the editor on that axis's row.
TEST_F(ProgramRun, DoubleClickOnAnAxisOpensItsEditor)
{
    Run([](TFormMain& main) {
        ASSERT_TRUE(main.View.GraphValid);
        const std::pair<TRect, QString> cases[] = {
            {main.View.HitRects.XAxisRect, QStringLiteral("Time")},
            {main.View.HitRects.YAxisRect[0], QStringLiteral("Temperature (deg C)")},
            {main.View.HitRects.YAxisRect[1], QStringLiteral("Humidity (%)")},
        };
        for (const auto& [rect, title] : cases) {
            SCOPED_TRACE(title.toStdString());
            ASSERT_FALSE(rect.IsEmpty());
            const QPoint at((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
            const int before = static_cast<int>(DialogSeam::Shown().size());
            DialogSeam::PushAnswer(mrCancel);
            QTest::mouseClick(main.Image1, Qt::LeftButton, {}, at);
            QTest::mouseDClick(main.Image1, Qt::LeftButton, {}, at);
            QTest::mouseRelease(main.Image1, Qt::LeftButton, {}, at);
            const TEditorSeen seen = EditorAfter(main, before);
            EXPECT_EQ(seen.Page, epAxis);
            EXPECT_EQ(seen.Title, title);
        }
    });
}

// ---- every command of the main window does something --------------------------------------

// The letter a caption's "&" marks, in lower case; none for a caption without one.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// A menu's items as it shows them, with the items of each submenu it shows, handed to `look`.
void LookAtMenu(const QString& where, const QList<QAction*>& actions,
                const std::function<void(const QString&, const QList<QAction*>&)>& look)
{
    look(where, actions);
    for (QAction* a : actions)
        if (a->menu() != nullptr && a->isVisible())
            LookAtMenu(where + QStringLiteral(" > ") + a->text(), a->menu()->actions(), look);
}

// The selection window's menu as a right click on a row of the page's grid opens it, with the
// grid in row selection or in cell editing.
QList<QAction*> SelectionMenuAt(TSelectWindow& select, int page, int row, bool editing)
{
    select.PageControl1->setCurrentIndex(page);
    select.FormActivate();
    QApplication::processEvents();
    TKvStrGrid* grid = page == 0 ? select.StrGridAxis : page == 1 ? select.StrGridBlock : select.StrGridPos;
    grid->SetRow(row);
    if (editing)
        QTest::keyClick(grid, Qt::Key_E, Qt::AltModifier);
    const TRect cell = grid->CellRect(0, row);
    EXPECT_GT(cell.Bottom, cell.Top) << "row " << row << " of page " << page << " is not on screen";
    const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    emit grid->customContextMenuRequested(at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(select.PopupMenu1->isVisible()) << "row " << row << " of page " << page;
    const QList<QAction*> shown = select.PopupMenu1->actions();
    select.PopupMenu1->hide();
    return shown;
}

// Every menu the program shows, as the user opens it: the menu bar, its menus and the main
// window's pop-ups; the selection window's pop-up on each page, over the rows and in the grid
// states that change what it shows, and over the block tree; every other menu a window holds
// and the menu a control offers of its own commands; the menu of every text field.
void ForEachMenuShown(TFormMain& main, TSelectWindow& select,
                      const std::function<void(const QString&, const QList<QAction*>&)>& look)
{
    look(QStringLiteral("menu bar"), main.menuBar()->actions());
    for (const auto& [where, menu] : kvtest::ReachableMenus(main))
        look(where, menu->actions());

    select.show();
    const struct
    {
        int Page;
        int Row;
        bool Editing;
    } states[] = {
        {0, 0, false}, {0, 0, true}, {0, 4, true}, {0, select.Model.RowX, false}, {0, 5, true},
        {0, select.Model.RowY[0], true}, {1, 1, false}, {1, 1, true}, {2, 1, false}, {2, 1, true},
    };
    for (const auto& c : states)
        LookAtMenu(QStringLiteral("selection pop-up, page %1, row %2%3")
                       .arg(c.Page)
                       .arg(c.Row)
                       .arg(c.Editing ? QStringLiteral(", editing a cell") : QString()),
                   SelectionMenuAt(select, c.Page, c.Row, c.Editing), look);
    // Over the block tree: on a file's node and on a block's.
    select.PageControl1->setCurrentIndex(1);
    if (!select.TreeShown())
        select.ToolButtonBlkStyleClick();
    QApplication::processEvents();
    TBlockTreeNode* file = select.TreeModel->Root(0);
    EXPECT_NE(file, nullptr);
    for (TBlockTreeNode* node : {file, file != nullptr && file->ChildCount() > 0 ? file->Child(0) : nullptr}) {
        if (node == nullptr)
            continue;
        select.SetCurrentNode(node);
        emit select.TreeView1->customContextMenuRequested(QPoint(5, 5));
        LookAtMenu(QStringLiteral("block tree pop-up"), select.PopupMenu1->actions(), look);
        select.PopupMenu1->hide();
    }
    select.ToolButtonBlkStyleClick();

    // The parameter editor is made when it is first needed.
    main.EditServices.Editor();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                            : w->objectName();
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                emit menu->aboutToShow();
                look(QStringLiteral("menu of ") + (menu->parentWidget() ? menu->parentWidget()->objectName() : name),
                     menu->actions());
            }
            if (w->contextMenuPolicy() == Qt::ActionsContextMenu)
                look(QStringLiteral("commands of ") + name, w->actions());
            std::unique_ptr<QMenu> standard;
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                standard.reset(edit->createStandardContextMenu());
            else if (auto* text = qobject_cast<QTextEdit*>(w))
                standard.reset(text->createStandardContextMenu());
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
                standard.reset(plain->createStandardContextMenu());
            if (standard != nullptr)
                look(QStringLiteral("text menu of ") + name, standard->actions());
        }
    }
}

// In every menu the underlined letters pick one item each: a letter two items share takes the
// first only (on the selection pop-up's axis page C copied nothing, and in cell editing neither
// C nor V reached the grid's own copy and paste).
TEST_F(ProgramRun, MnemonicsAreUniqueInEachMenu)
{
    Run([this](TFormMain& main) {
        int menus = 0;
        ForEachMenuShown(main, *SelectWindow, [&menus](const QString& where, const QList<QAction*>& actions) {
            ++menus;
            std::map<QChar, QStringList> items;
            for (const QAction* a : actions)
                if (!a->isSeparator() && a->isVisible() && !Mnemonic(a->text()).isNull())
                    items[Mnemonic(a->text())].append(a->text());
            for (const auto& [letter, texts] : items)
                EXPECT_EQ(texts.size(), 1) << where.toStdString() << ": \"" << QString(letter).toStdString()
                                           << "\" in " << texts.join(QStringLiteral(" | ")).toStdString();
        });
        EXPECT_GT(menus, 30);
        // Help -> "C" is Contents.
        EXPECT_EQ(kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Help"), QStringLiteral("&Contents")})
                      ->objectName(),
                  QStringLiteral("Contents2"));
    });
}

// A tab change of the started program reads Alt (keep the blocks as they are) as it is held:
// held with the key press the window took, let go with its release.
TEST_F(ProgramRun, TabChangesReadTheKeysAsTheyAreHeld)
{
    Run([](TFormMain& main) {
        QWindow* window = main.windowHandle();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(main.Tabs.KeyModifiers);
        EXPECT_FALSE(main.Tabs.KeyModifiers().testFlag(Qt::AltModifier));
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        EXPECT_TRUE(main.Tabs.KeyModifiers().testFlag(Qt::AltModifier));
        QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_FALSE(main.Tabs.KeyModifiers().testFlag(Qt::AltModifier));
    });
}

// The tool bar holds a button for each of its commands, each with a picture, and the program
// has its own icon: on its windows and in the desktop entry of its project files.
TEST_F(ProgramRun, ToolBarButtonsAndTheProgramIcon)
{
    Run([this](TFormMain& main) {
        const std::pair<const char*, QAction*> buttons[] = {
            {"ToolButtonNewKVX", main.Actions.ActionNewKVX},
            {"ToolButtonPaste", main.Actions.ActionPasteFromClip},
            {"ToolButtonPrint", main.Actions.ActionPrint},
            {"ToolButtonCopy", main.Actions.ActionCopy2ClipMeta},
            {"ToolButtonDraw", main.Actions.ActionDraw},
            {"ToolButtonSelect", main.Actions.ActionSelectWindow},
            {"ToolButtonOption", main.Actions.ActionOptionDlg},
            {"ToolButtonArrow", main.Actions.ActionAddArrow},
            {"ToolButtonText", main.Actions.ActionAddText},
            {"ToolButtonFile", main.Actions.ActionAddFile},
            {"ToolButtonLegend", main.Actions.ActionLegendWindow},
        };
        for (const auto& [name, action] : buttons) {
            auto* button = main.ToolBar1->findChild<QToolButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->defaultAction(), action) << name;
            EXPECT_FALSE(button->icon().pixmap(22, 22).isNull()) << name;
        }
        for (QToolButton* button : {main.ToolButtonOpenKVX, main.ToolButtonOpen})
            EXPECT_FALSE(button->icon().pixmap(22, 22).isNull()) << button->objectName().toStdString();
        // A button's hint reads as its command does, without the menu's mnemonic marks (the two
        // open buttons showed "&Open Project(*.KVX)...").
        EXPECT_EQ(main.ToolButtonOpenKVX->toolTip(), main.Actions.ActionOpenKVX->toolTip());
        EXPECT_EQ(main.ToolButtonOpen->toolTip(), main.Actions.ActionOpenData->toolTip());
        for (QToolButton* button : main.ToolBar1->findChildren<QToolButton*>()) {
            QString hint = button->toolTip();
            EXPECT_FALSE(hint.remove(QStringLiteral("&&")).contains(u'&')) << hint.toStdString();
        }
        // Nor with a bracketed key letter ("Select Form(L)").
        EXPECT_EQ(main.ToolBar1->findChild<QToolButton*>(QStringLiteral("ToolButtonLegend"))->toolTip(),
                  QStringLiteral("Text/Arrow/ImageFile Select Form"));
        // Every tool button lies within the bar at the window's width.
        for (QToolButton* button : main.ToolBar1->findChildren<QToolButton*>()) {
            if (button->defaultAction() != nullptr && button->defaultAction()->isVisible()) {
                EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
            }
        }

        EXPECT_FALSE(main.windowIcon().pixmap(48, 48).isNull());
        EXPECT_FALSE(QApplication::windowIcon().pixmap(48, 48).isNull());
        // The window hands the window system the sizes window lists pick from, each a picture
        // of its size; the desktop's 256-pixel picture is not sent at every window's start.
        QList<int> listed;
        for (const QSize& size : main.windowIcon().availableSizes()) {
            listed.append(size.width());
            EXPECT_EQ(main.windowIcon().pixmap(size).size(), size);
        }
        EXPECT_EQ(listed, (QList<int>{16, 22, 32, 48, 64, 128}));
        // Other sizes are still drawn as asked (the splash's 49).
        EXPECT_EQ(QApplication::windowIcon().pixmap(49, 49).size(), QSize(49, 49));
        const TAboutBox about(&main);
        EXPECT_FALSE(about.ProgramIcon->pixmap().isNull());

        kvtest::MenuItem(main.menuBar(),
                         {QStringLiteral("&Option"), QStringLiteral("Associate File&Ext(.kvx) to Kurvex")})
            ->trigger();
        QFile entry(Dir.File(QStringLiteral("data/applications/kurvexprojectfile.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_TRUE(entry.readAll().contains("\nIcon=kurvex\n"));
        QFile icon(Dir.File(QStringLiteral("data/icons/hicolor/scalable/apps/kurvex.svg")));
        ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
        EXPECT_TRUE(icon.readAll().contains("<svg"));
    });
}

// Without a home page the help pages are not offered and the version check says why it
// cannot ask; the editors show no help button that opens nothing.
TEST_F(ProgramRun, HelpOffersOnlyWhatItCanOpen)
{
    Run([](TFormMain& main) {
        for (const char* caption : {"&Contents", "Kurvex Page(&WEB Japanese Only)..."}) {
            QAction* item =
                kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Help"), QString::fromLatin1(caption)});
            ASSERT_NE(item, nullptr) << caption;
            EXPECT_FALSE(item->isEnabled()) << caption;
        }
        DialogSeam::PushAnswer(mrOk);
        kvtest::MenuItem(main.menuBar(),
                         {QStringLiteral("&Help"), QStringLiteral("&Update check from Internet Web")})
            ->trigger();
        ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
        EXPECT_TRUE(DialogSeam::ShownTexts()[0].startsWith(QStringLiteral("No home page address is set")));

        DialogSeam::PushAnswer(mrCancel);
        main.Graph.KEditAxisClick(0);
        EXPECT_TRUE(main.EditServices.Editor().HelpBtn->isHidden());
        EXPECT_TRUE(main.FormatFileDlg->HelpBtn->isHidden());
    });
}

// The update check at start runs as the program serves its window, after the project named
// on the command line is open and drawn (it may wait on the network or ask the user). When it
// ends the program, the exit code is 2 and the settings file stays as it was on disk; when
// the settings turn it off, it does not run.
TEST_F(ProgramRun, UpdateCheckComesAfterTheCommandLine)
{
    const struct
    {
        const char* Settings;
        bool Ends;
        int Calls;
        int Code;
    } cases[] = {
        {"", false, 1, 0},
        {"", true, 1, 2},
        {"[option]\r\nUpdateCheck=0\r\n", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Settings << c.Ends);
        const QString settingsPath = Dir.Write(
            QStringLiteral("Kurvex.ini"),
            QStringLiteral("[Kurvex]\r\nVersion=%1\r\n").arg(GetVersionInfoText()).toUtf8() + c.Settings);
        QFile settingsFile(settingsPath);
        ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
        const QByteArray before = settingsFile.readAll();
        settingsFile.close();
        TStartUp start;
        start.ProgramDir = kvtest::BinDir();
        start.SettingsPath = settingsPath;
        start.SystemSupported = [] { return true; };
        TFormMain* window = nullptr;
        int calls = 0;
        bool projectShown = false;
        start.LateUpdateCheck = [&](TMessageSink*) {
            ++calls;
            projectShown = window->Project.File.IsBound() && window->View.GraphValid;
            return c.Ends;
        };
        ASSERT_EQ(RunStartUp(start), ContinueStart);
        EXPECT_EQ(calls, 0);
        const int code = RunProgramWindows(start, [&](TFormMain& main, TToolWindows&) {
            window = &main;
            main.CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
            main.resize(1100, 720);
            // Ends the run where the check does not: once the start is over and idle. A check
            // that ends the program is left to end it (a slow build would otherwise race it),
            // unless it has not done so long after.
            QTimer ender;
            ender.setInterval(50);
            QElapsedTimer waited;
            waited.start();
            QObject::connect(&ender, &QTimer::timeout, [&] {
                if (!main.View.GraphValid || (c.Calls > 0 && calls == 0))
                    return;
                if (c.Ends && c.Calls > 0 && waited.elapsed() < kvtest::CeilingMs)
                    return;
                DialogSeam::PushAnswer(mrNo);
                main.close();
                QCoreApplication::exit(0);
            });
            ender.start();
            return ServeProgram(start, main);
        });
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(projectShown, c.Calls > 0);
        if (c.Code == 2) {
            ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(settingsFile.readAll(), before);
            settingsFile.close();
        }
        DialogSeam::Reset();
    }
}

// The equation library the start binds is what the program's document computes with: the
// project's model, a data file read into it, and the Y1 limit typed into the parameter editor
// opened from the menu, which the drawing then maps.
TEST_F(ProgramRun, TheStartsEquationLibraryComputesTheDocumentsExpressions)
{
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const TEvaluateEquation evaluate = model.Evaluator();
        ASSERT_NE(evaluate, nullptr);
        EXPECT_EQ(evaluate(u"2^10", 0), 1024);
        EXPECT_EQ(main.EditServices.Evaluator(), evaluate);

        // Y1's maximum typed as an expression, OK pressed in the editor as shown.
        QAction* item =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                              QStringLiteral("Y&1 Axis")});
        ASSERT_NE(item, nullptr);
        const int row = model.RowY[0];
        ASSERT_GE(row, TAxisRow::EquationRows);
        DialogSeam::Reset();
        DialogSeam::PushAnswers({DialogSeam::ShowForReal});
        QTimer::singleShot(0, &main, [&] {
            TEditDlg& dialog = main.EditServices.Editor();
            QApplication::setActiveWindow(&dialog);
            dialog.MaskEditMax->setFocus();
            dialog.MaskEditMax->selectAll();
            QTest::keyClicks(dialog.MaskEditMax, QStringLiteral("2^10"));
            dialog.OKBtn->click();
        });
        item->trigger();
        EXPECT_TRUE(DialogSeam::ShownTexts().filter(QStringLiteral("not a number")).isEmpty());
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Max, row), QStringLiteral("2^10"));
        main.Actions.ActionDraw->trigger();
        EXPECT_EQ(AxisMax(main.View.Axes.AxisY[0]), 1024);

        // A data file whose cells hold expressions.
        DialogSeam::Reset();
        DialogSeam::PushAnswers({mrNo, mrOk});
        ASSERT_TRUE(
            main.Project.OpenData(Dir.Write(QStringLiteral("calc.csv"), "t,v\r\n1,2^10\r\n2,sqrt(9)\r\n")));
        const TDoubleTbl* table = model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRowCount(), 2);
        EXPECT_EQ(table->GetValue(0, TDoubleTbl::CalcColumns + 1), 1024);
        EXPECT_EQ(table->GetValue(1, TDoubleTbl::CalcColumns + 1), 3);
    });
}

// The fit-result window shows its "Clear at every drawing" switch at its first width.
// The sample project started on a data file whose station column names a new block on almost
// every line, names coming back after others and in another letter case: the block tree the
// start builds holds one node a name (the first spelling met), in the order the names first
// came, each block row keeps the node of its name, and a block is found by its key.
TEST_F(ProgramRun, ABlockOnEveryLineGetsItsNodeInTheTree)
{
    QByteArray csv = "Station,Time,Temperature,Humidity,Pressure\n";
    QStringList firstSeen;
    QStringList keys;
    for (int i = 0; i < 600; ++i) {
        // Every fifth line goes back to an earlier name, every seventh writes it in capitals.
        QString name = QStringLiteral("s%1").arg(i % 5 == 4 ? i / 2 : i);
        if (i % 7 == 6)
            name = name.toUpper();
        csv += name.toUtf8() + ",2024-05-01 00:00," + QByteArray::number(i) + ",50,1000\n";
        if (!firstSeen.contains(name, Qt::CaseInsensitive))
            firstSeen << name;
        if (!keys.contains(QStringLiteral("weather(%1)").arg(name)))
            keys << QStringLiteral("weather(%1)").arg(name);
    }
    Dir.Write(QStringLiteral("weather.csv"), csv);
    Run([&](TFormMain&) {
        TSelectWindow* const W = SelectWindow;
        ASSERT_EQ(W->TreeModel->RootCount(), 1);
        TBlockTreeNode* file = W->TreeModel->Root(0);
        EXPECT_EQ(W->NodeText(file), QStringLiteral("weather"));
        QStringList shown;
        for (int i = 0; i < file->ChildCount(); ++i)
            shown << W->NodeText(file->Child(i));
        EXPECT_EQ(shown, firstSeen);
        EXPECT_TRUE(W->NodeExpanded(file));
        const TStringGridModel& grid = *SelectWindow->Model.StrGridBlock;
        ASSERT_EQ(grid.RowCount(), keys.size() + 1);
        for (int row = 1; row < grid.RowCount(); ++row) {
            SCOPED_TRACE(grid.Cells(TBlockRow::defaultName, row).toStdString());
            EXPECT_EQ(grid.Cells(TBlockRow::defaultName, row), keys[row - 1]);
            const auto* node = SelectWindow->BlockNode(row);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(W->NodeText(node).compare(grid.Cells(TBlockRow::SourceName, row), Qt::CaseInsensitive), 0);
            EXPECT_EQ(SelectWindow->Model.FindBlock(keys[row - 1]), row);
        }
    });
}

// A file whose names would make more blocks than a read may hold is refused as the program
// opens it, with the bound named, and leaves no block behind. (The bound is shown small.)
TEST_F(ProgramRun, AFileOfMoreNamesThanTheBoundAllowsIsRefusedAtTheStart)
{
    QByteArray csv = "Station,Time,Temperature,Humidity,Pressure\n";
    for (int i = 0; i < 600; ++i)
        csv += "s" + QByteArray::number(i) + ",2024-05-01 00:00," + QByteArray::number(i) + ",50,1000\n";
    Dir.Write(QStringLiteral("weather.csv"), csv);
    // The sample's tables have ten columns: room for 100 blocks.
    SetReadMemoryBound(100 * BlockHeldBytes(10));
    // Opened as the command line opens it; with nothing to draw there is no page to wait for.
    Run(
        [&](TFormMain& main) {
            main.Project.Open(Dir.File(QStringLiteral("sample.kvx")), true, false);
            EXPECT_EQ(DialogSeam::ShownTexts(),
                      QStringList(
                          {QStringLiteral("Read error!!  weather.csv\n\nThe data names more than 100 blocks, "
                                          "which need more than 56000 bytes of memory, more than data of "
                                          "%1 bytes may fill memory with: it is not read.")
                               .arg(csv.size())}));
            EXPECT_EQ(SelectWindow->Model.StrGridBlock->RowCount(), 1) << "only the template row";
            EXPECT_EQ(SelectWindow->TreeModel->RootCount(), 0);
        },
        false);
    SetReadMemoryBound(0);
}

// The floating tool windows that start hidden (the fit result, the annotation window) are
// made windows of the screen only when first shown: the start does not show each one and hide
// it again. Asked for, each comes up floating.
TEST_F(ProgramRun, HiddenFloatingToolWindowsWaitUntilShown)
{
    Run([](TFormMain& main) {
        const std::pair<const char*, QAction*> windows[] = {
            {"FormLSQ", main.Actions.ActionLSQresult},
            {"FormLegend", main.Actions.ActionLegendWindow},
        };
        for (const auto& [name, action] : windows) {
            auto* window =
                main.findChild<QDockWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
            ASSERT_NE(window, nullptr) << name;
            EXPECT_FALSE(window->isVisible()) << name;
            EXPECT_EQ(window->windowHandle(), nullptr) << name;
            action->trigger();
            QApplication::processEvents();
            EXPECT_TRUE(window->isVisible()) << name;
            EXPECT_TRUE(window->isFloating()) << name;
            EXPECT_NE(window->windowHandle(), nullptr) << name;
        }
    });
}

TEST_F(ProgramRun, FitResultShowsItsClearSwitch)
{
    Run([](TFormMain& main) {
        kvtest::MenuItem(main.menuBar(), {QStringLiteral("&View"), QStringLiteral("Result of LSQ Fit(&2)")})
            ->trigger();
        QApplication::processEvents();
        TFormLSQ& fit = *main.FormLSQ;
        ASSERT_TRUE(fit.isVisible());
        EXPECT_TRUE(fit.CheckBoxClear->isVisible());
        const QRect box(fit.CheckBoxClear->mapTo(&fit, QPoint(0, 0)), fit.CheckBoxClear->size());
        EXPECT_TRUE(fit.rect().contains(box)) << fit.width();
    });
}

} // namespace
