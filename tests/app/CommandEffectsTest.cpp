// Every command a user reaches in the main window (menu bar, pop-ups, recent lists, tool bar),
// run on the real program, each checked by its own effect: the one thing that command, and no
// other, does. A command wired to nothing or to another command's handler fails here.
#include "tests/app/ProgramRun.h"

#include "app/AboutBox.h"
#include "app/DeadLink.h"
#include "app/FitResult.h"
#include "app/OptionDlg.h"
#include "controls/KvTabControl.h"
#include "dialogs/EditDlg.h"
#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"
#include "platform/rtl/IniFile.h"
#include "select/SettingHis.h"

#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>
#include <map>
#include <set>

namespace {

using kvtest::ProgramRun;

// The project open in the window, as its file name.
QString OpenProjectName(TFormMain& main)
{
    // The folder is dropped, so the result can be compared with a bare name such as "other.kvx".
    // The full path is checked separately, after a project has been opened.
    return QFileInfo(main.Project.File.Path()).fileName();
}

// The dialog the command opened: exactly one went through the seam, with a caption that begins
// with `caption`.
void ExpectOneDialog(const QString& caption)
{
    // The seam's record runs from the last Reset, which the walk does just before each command is
    // prepared. The count check is fatal because shown[0] is read below, but it leaves this helper
    // only and the caller goes on. A null caption matches any window, so then only the count is
    // checked.
    const auto& shown = DialogSeam::Shown();
    ASSERT_EQ(shown.size(), 1u) << "expected the window \"" << caption.toStdString() << "\"";
    EXPECT_TRUE(shown[0].Caption.startsWith(caption)) << shown[0].Caption.toStdString();
}

// The file chooser the command asked for: exactly one, with this title.
const TFileChoice& ExpectOneChooser(const QString& title)
{
    // A function that returns a value cannot use the fatal ASSERT macros. When the count is wrong,
    // the caller gets this empty record instead. It is static so that the returned reference stays
    // valid and the caller's own checks can still read its fields.
    static const TFileChoice none;
    const auto& asked = FileChooserSeam::Asked();
    EXPECT_EQ(asked.size(), 1u) << "expected the chooser \"" << title.toStdString() << "\"";
    if (asked.size() != 1)
        return none;
    EXPECT_EQ(asked[0].Title, title);
    return asked[0];
}

// Finds the line edit in which a tab is being renamed, or returns null when no rename is under
// way. The rename command is checked by it, and the walk uses it to close an editor left open.
QLineEdit* VisibleTabEditor(TFormMain& main)
{
    for (QLineEdit* edit : main.TabControl1->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

// Reads the names off the tab bar, not from the project. Callers check the project's own count and
// current tab beside it, so a bar that no longer follows the project shows up.
QStringList TabNames(TFormMain& main)
{
    QStringList names;
    for (int i = 0; i < main.TabControl1->TabCount(); ++i)
        names << main.TabControl1->TabText(i);
    return names;
}

// Three named tabs, the middle one current: an insert, delete or move shows where it acted.
void ThreeTabs(TFormMain& main)
{
    // The commands share one window, so the count found here depends on what ran before: an insert
    // leaves four tabs and a delete leaves two. Both cases are brought back to three at the end of
    // the row. At least one tab must exist, because a new one takes the setting of tab 0.
    TProjectTabs& tabs = main.Project.Tabs;
    while (tabs.Count() < 3)
        tabs.Insert(tabs.Count(), QString(), *tabs.Setting(0));
    while (tabs.Count() > 3)
        tabs.Remove(tabs.Count() - 1);
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // All three are renamed, not just the added ones, since an earlier move or insert leaves the
    // old names in another order.
    for (int i = 0; i < 3; ++i)
        tabs.Rename(i, names[i]);
    // The project chooses the tab; its bar shows it.
    tabs.SetCurrent(1);
    // Clean, as a save leaves the project and its tab bar.
    main.Project.DiscardChanges();
    // The bar has to show the prepared state before a command is judged by it. A failure here is
    // fatal, and the walk stops before it triggers the command.
    ASSERT_EQ(TabNames(main), names);
    ASSERT_EQ(main.TabControl1->TabIndex(), 1);
}

// Searches the window's docks by type and returns null when the legend window has not been made,
// so a caller must test the result before using it.
TLegendWindow* LegendWindow(TFormMain& main)
{
    for (QDockWidget* dock : main.findChildren<QDockWidget*>())
        if (auto* window = dynamic_cast<TLegendWindow*>(dock))
            return window;
    return nullptr;
}

// The view's width at a size of the list: the page's paper width at that share of its real
// size on the screen.
int PageWidthAt(TFormMain& main, int percent)
{
    // Dividing by 25.4 turns dots per inch into dots per millimetre. At 96 dpi, a paper width of
    // 210 at 50 percent gives 0.5 * 96 / 25.4 * 210 = 396.85, cut to 396. The result is compared
    // for equality, so the cast has to drop the fraction just as the view does.
    return static_cast<int>(percent / 100.0 * main.logicalDpiX() / 25.4 * main.Project.PaperWidth);
}

// One command's own effect. Before prepares a state in which the effect shows (a value other
// than the one the command sets); Expect checks it after the command ran. `Seen` holds what
// Before noted for Expect.
struct TCommandEffect
{
    // Makes the entry "{}" possible, with neither function set. Such a command is checked only by
    // the walk's general rule: its own mark flips and no other mark moves.
    TCommandEffect() = default;
    // Either function may be given as nullptr, which leaves it empty. The walk tests each one
    // before calling it.
    TCommandEffect(std::function<void(TFormMain&)> before, std::function<void(TFormMain&)> expect,
                   QStringList alsoChecks = {})
        : Before(std::move(before)), Expect(std::move(expect)), AlsoChecks(std::move(alsoChecks))
    {
    }
    // Runs after the dialog and chooser records are reset, so answers pushed here are still queued
    // when the command asks. A fatal failure in it ends the walk.
    std::function<void(TFormMain&)> Before;
    // Runs once pending events are processed and the check marks have been compared, so it may
    // itself trigger actions that move marks.
    std::function<void(TFormMain&)> Expect;
    // The command may change these checkable actions' marks besides its own.
    QStringList AlsoChecks;
};

// The test builds a table of effects by action name, gathers the actions from the menus and the
// tool bar, and runs them one by one in the same window. State carries over from one command to
// the next, so each Before must set up whatever its Expect relies on. Coverage is checked both
// ways: a command without an entry fails, and so does an entry that no menu or tool bar reaches.
TEST_F(ProgramRun, EveryCommandDoesSomething)
{
    // A second project, for the commands that open one, and the last project of the previous
    // run, for "Re-Open(Last Finished)".
    ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), Dir.File(QStringLiteral("other.kvx"))));
    Dir.Write(QStringLiteral("Kurvex.ini"),
              QStringLiteral("[Kurvex]\r\nVersion=%1\r\n[History]\r\nKVX=%2\r\n")
                  .arg(GetVersionInfoText(), Dir.File(QStringLiteral("other.kvx")))
                  .toUtf8());
    // The same file is written here before the program runs and read again later, to see which
    // sections a save command put on disk.
    const QString settingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
    Run([&](TFormMain& main) {
        // Whichever of the two projects is not open.
        const auto otherProject = [&] {
            // With other.kvx open this gives sample.kvx. With anything else open, including the
            // saved-as.kvx that "Save As" leaves, it gives other.kvx. An open command therefore
            // always has a different project to go to.
            return Dir.File(OpenProjectName(main) == QLatin1String("other.kvx")
                                ? QStringLiteral("sample.kvx")
                                : QStringLiteral("other.kvx"));
        };
        // These four variables carry a value from a command's Before to its Expect; the lambdas
        // hold them by reference. Several commands can share one of them because each pair
        // finishes before the next begins.
        QString expectedProject;
        QDateTime savedBefore;
        int seenNumber = 0;
        std::vector<std::int32_t> agesBefore;

        // The settings file on disk as the program left it.
        const auto settingsOnDisk = [&] { return TMemIniFile(settingsPath); };
        // The three "Save ... to INI" items store one section each: none of them is there before.
        const QStringList iniSections = {QStringLiteral("Draw Format"), QStringLiteral("Option(Title1)"),
                                         QStringLiteral("Block History")};
        // Erases the sections in memory and writes the file, so that both agree. Without it, the
        // second of the three save commands would still find the section written by the first.
        const auto clearIniSections = [&](TFormMain& m) {
            for (const QString& section : iniSections)
                m.Settings()->EraseSection(section);
            ASSERT_TRUE(m.WriteSettingsFile());
        };
        // One comparison covers both directions: the wanted section must exist and the other two
        // must not. The parsed file is returned so that the caller can go on to check a value in
        // it.
        const auto onlyIniSection = [&](const QString& wanted) {
            // Read afresh from disk at each call, so a section that the command changed only in
            // memory does not count as saved.
            const TMemIniFile disk = settingsOnDisk();
            for (const QString& section : iniSections)
                EXPECT_EQ(disk.SectionExists(section), section == wanted) << section.toStdString();
            return disk;
        };

        // Opening a project shows that project's switches.
        const QStringList projectSwitches = {QStringLiteral("ActionLastDatafilesOpen"),
                                             QStringLiteral("BlockShow"),
                                             QStringLiteral("TagShow"),
                                             QStringLiteral("ActionBlockRevDraw"),
                                             QStringLiteral("ActionScaleTab"),
                                             QStringLiteral("ActionShowXaxis"),
                                             QStringLiteral("ActionSoftGrayScale")};
        // Changes are discarded first because a question the command did not expect is answered
        // with Cancel. The target is fixed now, before the command runs; asked for afterwards,
        // otherProject would name the project just left.
        const auto openThis = [&](TFormMain& m) {
            m.Project.DiscardChanges();
            expectedProject = otherProject();
        };
        // The path is compared in full, while the title carries the file name alone, for example
        // "Kurvex - other.kvx".
        const auto expectOpened = [&](TFormMain& m) {
            EXPECT_EQ(m.Project.File.Path().toStdString(), expectedProject.toStdString());
            EXPECT_EQ(m.windowTitle(), QStringLiteral("Kurvex - ") + QFileInfo(expectedProject).fileName());
        };
        // The index is the place both in the size box and among the NSize actions; a percent of 0
        // stands for Fit Width. All eight size actions are listed as allowed to change, because
        // choosing one size takes the mark from the size that was set before.
        const auto sizeEffect = [&](int index, int percent) {
            return TCommandEffect{
                [index](TFormMain& m) {
                    // Another size first, set as the size box sets it.
                    m.ComboBoxSize->setCurrentIndex((index + 3) % 8);
                    // Index 6 was just moved to (6 + 3) % 8 = 1; a shift of 3 among eight sizes
                    // never lands on the index itself. The change handler is called so that the
                    // view has taken on that other size before the command runs.
                    m.ComboBoxSizeChange();
                },
                [&main, index, percent](TFormMain& m) {
                    EXPECT_EQ(m.ComboBoxSize->currentIndex(), index);
                    EXPECT_TRUE(m.Actions.NSize[static_cast<size_t>(index)]->isChecked());
                    if (percent > 0) {
                        // The width must match exactly, so a command wired to a neighbouring size
                        // fails here even if it marks the right menu item.
                        EXPECT_EQ(m.Image1->width(), PageWidthAt(main, percent));
                    } else {
                        // Fit Width: the page as wide as the view's client area, without a bar
                        // below it.
                        const int client = m.ScrollBox1->viewport()->width();
                        // The page may not be wider than the client area, or it would need a bar
                        // below it. It may be narrower by the width of the vertical bar plus 2
                        // pixels: with a client width of 800 and a bar of 16, widths from 782 to
                        // 800 pass.
                        EXPECT_LE(m.Image1->width(), client);
                        EXPECT_GE(m.Image1->width(), client - m.ScrollBox1->verticalScrollBar()->width() - 2);
                    }
                    // A new size leaves the old picture out of date, so the graph must have been
                    // drawn again by the time the command is done.
                    EXPECT_TRUE(m.View.GraphValid);
                },
                {QStringLiteral("NSize0"), QStringLiteral("NSize1"), QStringLiteral("NSize2"),
                 QStringLiteral("NSize3"), QStringLiteral("NSize4"), QStringLiteral("NSize5"),
                 QStringLiteral("NSize6"), QStringLiteral("NSize7")}};
        };
        // Tag 0 is the plain open, which shows the remembered page: 4 is stored and 4 is expected.
        // Tags 1 to 5 ask for page tag - 1, and tag % 5 stores a different one: tag 3 stores 3 and
        // expects 2, tag 5 stores 0 and expects 4.
        const auto optionPage = [](int tag, int page) {
            return TCommandEffect{[tag](TFormMain&) {
                                      // The page last shown is another one.
                                      RememberOptionPage(tag == 0 ? 4 : (tag % 5));
                                  },
                                  [page](TFormMain&) {
                                      ExpectOneDialog(QStringLiteral("Option Setting Dialog"));
                                      // The page the dialog showed, kept for the next plain open.
                                      EXPECT_EQ(OptionPageForTag(0), page);
                                  }};
        };
        // A negative page stands for the command that shows the window without choosing a page, so
        // the page set beforehand must still be the current one afterwards.
        const auto selectPage = [this](int page) {
            return TCommandEffect{
                [this, page](TFormMain&) {
                    SelectWindow->hide();
                    // For a command that names its page, the next page is set first: page 0 starts
                    // from 1 and page 2 from 0. Without this, a command that only showed the
                    // window could pass.
                    SelectWindow->PageControl1->setCurrentIndex(page < 0 ? 2 : (page + 1) % 3);
                },
                [this, page](TFormMain&) {
                    EXPECT_TRUE(SelectWindow->isVisible());
                    EXPECT_EQ(SelectWindow->PageControl1->currentIndex(), page < 0 ? 2 : page);
                }};
        };
        // No caption is asked for, since the commands using this are told apart by the dialog's
        // page and by the title it has loaded. The dialog was answered with Cancel, and its fields
        // are read afterwards from the services' own editor.
        const auto editor = [](int page, const QString& title) {
            return TCommandEffect{nullptr, [page, title](TFormMain& m) {
                                      ExpectOneDialog(QString());
                                      TEditDlg& dialog = m.EditServices.Editor();
                                      EXPECT_EQ(dialog.ActivePage(), page);
                                      // The axis page keeps its title in a combo box and the
                                      // position page in a plain edit. The three axis commands
                                      // open the same page, so only the title, such as "Time" for
                                      // X, shows that the right axis was loaded.
                                      EXPECT_EQ(page == epAxis ? dialog.JvComboEditTitle->text()
                                                               : dialog.EditTitle1->text(),
                                                title);
                                  }};
        };
        // The switch is turned on beforehand, so the command has to turn it off. The action is
        // passed as a pointer to member and looked up in the window when the functions run.
        const auto projectCheck = [](QAction* TMainActions::*action, TMainCheck item, bool marksModified) {
            return TCommandEffect{[action, item](TFormMain& m) {
                                      m.Project.SetChecked(item, true);
                                      // Setting the switch may itself mark the project as changed.
                                      // Discarding that leaves the modified mark to be set by the
                                      // command alone.
                                      m.Project.DiscardChanges();
                                      // The trigger flips the action from its present mark, so the
                                      // mark must already agree with the project's switch, or the
                                      // command would run in the wrong direction.
                                      ASSERT_TRUE((m.Actions.*action)->isChecked());
                                  },
                                  [item, marksModified](TFormMain& m) {
                                      EXPECT_FALSE(m.Project.Checked(item));
                                      EXPECT_EQ(m.Project.Modified(), marksModified);
                                  }};
        };
        // Triggering one of these commands only starts a placement and adds nothing yet. The
        // pending action is compared by identity, which tells the arrow, text and file commands
        // apart.
        const auto placement = [](QAction* TMainActions::*action) {
            return TCommandEffect{nullptr, [action](TFormMain& m) {
                                      EXPECT_EQ(m.Placement.PendingAddAction, m.Actions.*action);
                                      EXPECT_TRUE((m.Actions.*action)->isChecked());
                                      // The menu bar offers only "Cancel" meanwhile, and it
                                      // ends this placement.
                                      EXPECT_FALSE(m.Actions.FileMenu->menuAction()->isVisible());
                                      ASSERT_TRUE(m.Actions.CancelAddLegend->isVisible());
                                      // The walk has already compared the check marks when this
                                      // runs, so ending the placement here does not upset that
                                      // comparison. It also leaves the menu bar usable for the
                                      // next command.
                                      m.Actions.CancelAddLegend->trigger();
                                      EXPECT_EQ(m.Placement.PendingAddAction, nullptr);
                                      EXPECT_FALSE((m.Actions.*action)->isChecked());
                                      EXPECT_TRUE(m.Actions.FileMenu->menuAction()->isVisible());
                                      EXPECT_FALSE(m.Actions.CancelAddLegend->isVisible());
                                  }};
        };
        // Every case starts from A, B, C with B current. Moving forward gives B, A, C with index
        // 0, so the moved tab stays current; deleting gives A, C with index 1, so the next tab
        // takes its place. Bar and project are both compared, because a command could change one
        // without the other.
        const auto tabs = [](QStringList names, int current, bool editor = false) {
            return TCommandEffect{ThreeTabs, [names, current, editor](TFormMain& m) {
                                      EXPECT_EQ(TabNames(m), names);
                                      EXPECT_EQ(m.TabControl1->TabIndex(), current);
                                      EXPECT_EQ(m.Project.Tabs.Count(), names.size());
                                      EXPECT_EQ(m.Project.Tabs.Current(), current);
                                      EXPECT_EQ(VisibleTabEditor(m) != nullptr, editor);
                                      // A rename has only opened its editor at this point and
                                      // nothing has been typed, so the modified mark is checked
                                      // for the other commands alone.
                                      if (!editor) {
                                          EXPECT_TRUE(m.Project.Modified());
                                      }
                                  }};
        };
        // A dead entry in a recent list, found by the check that opening the menu starts.
        const QString deadEntry = Dir.File(QStringLiteral("gone/missing.kvx"));
        // One recipe serves both recent lists; the flag picks the list and the menu number that
        // goes with it, 1 for projects and 2 for data files.
        const auto deadLinks = [&](bool projects) {
            // The reference return type matters: with plain auto deduction the lambda would hand
            // back a copy, and the dead entry would be added to that copy.
            const auto list = [projects](TFormMain& m) -> TStringList& {
                return projects ? m.Project.ProjectHistory : m.Project.File.DataFileHistory;
            };
            return TCommandEffect{[&, list, projects](TFormMain& m) {
                                      // The checks started before end first: a result of an
                                      // older list applied last would hide the dead entry.
                                      m.DeadLinks->WaitForAll();
                                      list(m).Add(deadEntry);
                                      m.Files.FileMenuExecute(projects ? 1 : 2);
                                      // Opening the menu has just started a check of the new list.
                                      // It is waited for, and the events run after it let the
                                      // window take in the result before the command needs it.
                                      m.DeadLinks->WaitForAll();
                                      QApplication::processEvents();
                                      // Counted with the dead entry included, so exactly one fewer
                                      // is expected afterwards. That holds only while the list has
                                      // no other dead entry.
                                      seenNumber = list(m).Count();
                                  },
                                  [&, list](TFormMain& m) {
                                      m.DeadLinks->WaitForAll();
                                      QApplication::processEvents();
                                      EXPECT_EQ(list(m).Count(), seenNumber - 1);
                                      EXPECT_EQ(list(m).IndexOf(deadEntry), -1);
                                  }};
        };

        // The key is the action's object name, or its text when it has no name, as the walk
        // computes it. The map's order plays no part: commands run in the order of the menus.
        const std::map<QString, TCommandEffect> effects = {
            // ---- File
            {QStringLiteral("ActionHistoryOpen"),
             {[&](TFormMain& m) {
                  openThis(m);
                  // Written after openThis, which has just chosen the project. The command is to
                  // take this entry as the last finished project, so it must not name the one
                  // already open.
                  m.Settings()->WriteString(QStringLiteral("History"), QStringLiteral("KVX"),
                                            expectedProject);
              },
              expectOpened, projectSwitches}},
            {QStringLiteral("ActionNewKVX"),
             {nullptr,
              [](TFormMain&) {
                  // The chooser is answered with Cancel, so the command stops here and no project
                  // is made. The title, the filter and the open mode are what identify it.
                  const TFileChoice& c = ExpectOneChooser(QStringLiteral("Open Reference Data File"));
                  EXPECT_TRUE(c.Filter.contains(QStringLiteral("CSV Files(*.csv)")))
                      << c.Filter.toStdString();
                  EXPECT_FALSE(c.Save);
              }}},
            {QStringLiteral("ActionOpenKVX"),
             {[&](TFormMain& m) {
                  openThis(m);
                  // Queued before the walk adds its own empty answer, so the chooser gets this
                  // path first.
                  FileChooserSeam::PushAnswer({expectedProject});
              },
              [&](TFormMain& m) {
                  const TFileChoice& c = ExpectOneChooser(QStringLiteral("Open Project file(*.KVX)"));
                  EXPECT_EQ(c.Filter, QStringLiteral("Kurvex Project Files(*.KVX)|*.kvx"));
                  expectOpened(m);
              },
              projectSwitches}},
            {QStringLiteral("ActionReOpenKvx0"),
             {[&](TFormMain& m) {
                  openThis(m);
                  // The open project is not in the list: leaving it puts it at the top, above
                  // the entry chosen (which then opened the project it left).
                  m.Project.ProjectHistory.Clear();
                  m.Project.ProjectHistory.Add(expectedProject);
                  // Brings the menu's slots in line with the changed list, so that the first slot
                  // stands for the project expected.
                  m.Files.FileMenuExecute(1);
              },
              expectOpened, projectSwitches}},
            {QStringLiteral("ActionDelDeadlinkKVX"), deadLinks(true)},
            {QStringLiteral("ActionDelAllKVX"),
             {[](TFormMain& m) {
                  // The file need not exist; the entry only makes sure there is something to
                  // clear.
                  m.Project.ProjectHistory.Add(QStringLiteral("/tmp/a.kvx"));
                  m.Files.FileMenuExecute(1);
              },
              [](TFormMain& m) {
                  EXPECT_EQ(m.Project.ProjectHistory.Count(), 0);
                  EXPECT_FALSE(m.Actions.ActionReOpenKvx[0]->isVisible());
                  // The data file list must survive, which tells this command from its counterpart
                  // for data files. It has to hold an entry already, since Before adds none.
                  EXPECT_GT(m.Project.File.DataFileHistory.Count(), 0);
              }}},
            {QStringLiteral("ActionLastDatafilesOpen"),
             {[](TFormMain& m) {
                  m.Project.SetLastOpen(true);
                  m.Project.DiscardChanges();
              },
              [](TFormMain& m) {
                  EXPECT_FALSE(m.Project.File.LastOpen);
                  EXPECT_TRUE(m.Project.Modified());
              }}},
            {QStringLiteral("ActionSaveKVX"),
             {[&](TFormMain& m) {
                  // Gives the project an unsaved change, so that the cleared modified mark
                  // afterwards is the work of the save.
                  m.Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
                  QFile file(m.Project.File.Path());
                  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                  // The file is dated an hour back, so a save shows up whatever the resolution of
                  // file times. If it is 12:00 now, the file gets 11:00, and a save brings it to
                  // about 12:00, well past the 11:01 that Expect asks for.
                  savedBefore = QDateTime::currentDateTime().addSecs(-3600);
                  file.setFileTime(savedBefore, QFileDevice::FileModificationTime);
              },
              [&](TFormMain& m) {
                  EXPECT_FALSE(m.Project.Modified());
                  EXPECT_GT(QFileInfo(m.Project.File.Path()).lastModified(), savedBefore.addSecs(60));
              }}},
            {QStringLiteral("ActionSaveAsKVX"),
             {[&](TFormMain&) {
                  // A name not used before in this run, so the file's existence afterwards shows
                  // that the command wrote it. It stays the open project until a later command
                  // opens another.
                  expectedProject = Dir.File(QStringLiteral("saved-as.kvx"));
                  FileChooserSeam::PushAnswer({expectedProject});
              },
              [&](TFormMain& m) {
                  const TFileChoice& c = ExpectOneChooser(QStringLiteral("Project Save As"));
                  EXPECT_TRUE(c.Save);
                  EXPECT_TRUE(QFileInfo::exists(expectedProject));
                  expectOpened(m);
                  EXPECT_FALSE(m.Project.Modified());
              }}},
            {QStringLiteral("ActionEditKVX"),
             {nullptr, [](TFormMain&) { ExpectOneDialog(QStringLiteral("Project File Edit - ")); }}},
            {QStringLiteral("ActionOpenData"),
             {nullptr,
              [](TFormMain&) {
                  const TFileChoice& c = ExpectOneChooser(QStringLiteral("Open Data Files(Read Only)"));
                  EXPECT_TRUE(c.MultiSelect);
              }}},
            {QStringLiteral("ActionReOpenData0"),
             {[&](TFormMain& m) {
                  // The data file grows a row and is newer than the one read.
                  QFile data(Dir.File(QStringLiteral("weather.csv")));
                  ASSERT_TRUE(data.open(QIODevice::Append));
                  data.write("North,2024-05-04 00:00,9.5,60,1012.0\n");
                  // Closed before the time is set, so that the buffered row is on disk and its
                  // writing cannot move the time again. The file is then opened once more because
                  // setFileTime needs an open file.
                  data.close();
                  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
                  // Two minutes ahead, so the new time differs from the one read earlier even if
                  // both fall within the same second.
                  data.setFileTime(QDateTime::currentDateTime().addSecs(120),
                                   QFileDevice::FileModificationTime);
                  m.Project.File.DataFileHistory.Clear();
                  m.Project.File.DataFileHistory.Add(Dir.File(QStringLiteral("weather.csv")));
                  m.Files.FileMenuExecute(2);
                  agesBefore = m.Project.File.DataFileAges;
              },
              [&](TFormMain& m) {
                  // Still a single age: the file was read again in place of the old data and not
                  // added as a second one.
                  ASSERT_EQ(m.Project.File.DataFileAges.size(), 1u);
                  EXPECT_NE(m.Project.File.DataFileAges, agesBefore);
              }}},
            {QStringLiteral("ActionDelDeadlinkDATA"), deadLinks(false)},
            {QStringLiteral("ActionDelAllDATA"),
             {[](TFormMain& m) {
                  // Entries go into both lists, so that Expect can see the data list emptied and
                  // the project list kept.
                  m.Project.ProjectHistory.Add(QStringLiteral("/tmp/a.kvx"));
                  m.Project.File.DataFileHistory.Add(QStringLiteral("/tmp/a.csv"));
                  m.Files.FileMenuExecute(0);
              },
              [](TFormMain& m) {
                  EXPECT_EQ(m.Project.File.DataFileHistory.Count(), 0);
                  EXPECT_GT(m.Project.ProjectHistory.Count(), 0);
              }}},
            {QStringLiteral("ActionPrint"),
             {nullptr, [](TFormMain&) { ExpectOneDialog(QStringLiteral("Printer Setting Dialog")); }}},
            {QStringLiteral("ActionCopy2ClipMeta"),
             {nullptr,
              [](TFormMain&) {
                  // The clipboard is cleared before each command, so whatever it holds now was put
                  // there by this one.
                  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
                  ASSERT_NE(clip, nullptr);
                  EXPECT_TRUE(clip->hasFormat(QStringLiteral("image/x-emf")))
                      << clip->formats().join(u' ').toStdString();
              }}},
            {QStringLiteral("ActionCopy2ClipBMP"),
             {nullptr,
              [](TFormMain& m) {
                  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
                  ASSERT_NE(clip, nullptr);
                  EXPECT_TRUE(clip->hasImage());
                  // The metafile command offers this format, so its absence shows that the bitmap
                  // command ran its own handler.
                  EXPECT_FALSE(clip->hasFormat(QStringLiteral("image/x-emf")));
                  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), m.Image1->size());
              }}},
            {QStringLiteral("ActionFileOutput"),
             {[&](TFormMain&) { FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("output.png"))}); },
              [&](TFormMain& m) {
                  // The command's name without its key marker and dots.
                  const TFileChoice& c = ExpectOneChooser(QStringLiteral("File Output"));
                  EXPECT_TRUE(c.Save);
                  // A file that is missing or cannot be read gives a null image of size 0 by 0, so
                  // the comparison of sizes also shows that a picture was written.
                  const QImage written(Dir.File(QStringLiteral("output.png")));
                  EXPECT_EQ(written.size(), m.Image1->size());
              }}},
            // ---- View
            {QStringLiteral("ActionShowToolbar"),
             {[](TFormMain& m) { ASSERT_FALSE(m.ToolBar1->isHidden()); },
              [](TFormMain& m) { EXPECT_TRUE(m.ToolBar1->isHidden()); }}},
            {QStringLiteral("ActionShowStatusbar"),
             {[](TFormMain& m) { ASSERT_FALSE(m.statusBar()->isHidden()); },
              [](TFormMain& m) {
                  EXPECT_TRUE(m.statusBar()->isHidden());
                  // The tool bar must still be shown, so a status bar command wired to the tool
                  // bar's handler fails. This relies on the walk switching both bars on again
                  // after every command.
                  EXPECT_FALSE(m.ToolBar1->isHidden());
              }}},
            {QStringLiteral("NSize0"), sizeEffect(0, 0)},
            {QStringLiteral("NSize1"), sizeEffect(1, 200)},
            {QStringLiteral("NSize2"), sizeEffect(2, 150)},
            {QStringLiteral("NSize3"), sizeEffect(3, 100)},
            {QStringLiteral("NSize4"), sizeEffect(4, 75)},
            {QStringLiteral("NSize5"), sizeEffect(5, 50)},
            {QStringLiteral("NSize6"), sizeEffect(6, 25)},
            {QStringLiteral("NSize7"), sizeEffect(7, 10)},
            {QStringLiteral("ActionLSQresult"),
             {nullptr, [](TFormMain& m) { EXPECT_TRUE(m.FormLSQ->isVisible()); }}},
            {QStringLiteral("BlockShow"),
             {[](TFormMain& m) {
                  m.Project.SetChecked(TMainCheck::BlockShow, true);
                  // Drawn so that the block image has a width to lose; the width of 0 checked
                  // afterwards would otherwise prove nothing.
                  m.DrawBlockImage();
                  m.Project.DiscardChanges();
                  ASSERT_GT(m.ImageB->width(), 0);
              },
              [](TFormMain& m) {
                  EXPECT_FALSE(m.Project.Checked(TMainCheck::BlockShow));
                  EXPECT_EQ(m.ImageB->width(), 0);
                  EXPECT_TRUE(m.Project.Modified());
              }}},
            {QStringLiteral("TagShow"), projectCheck(&TMainActions::TagShow, TMainCheck::TagShow, true)},
            // ---- Graph
            {QStringLiteral("ActionInsertTab"),
             tabs({QStringLiteral("A"), QString(), QStringLiteral("B"), QStringLiteral("C")}, 1)},
            {QStringLiteral("ActionInsTabAfter"),
             tabs({QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("C")}, 2)},
            {QStringLiteral("ActionDeleteTab"), tabs({QStringLiteral("A"), QStringLiteral("C")}, 1)},
            {QStringLiteral("ActionForwardTab"),
             tabs({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, 0)},
            {QStringLiteral("ActionBackwardTab"),
             tabs({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}, 2)},
            {QStringLiteral("ActionRenameTab"),
             tabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 1, true)},
            {QStringLiteral("ActionScaleTab"),
             projectCheck(&TMainActions::ActionScaleTab, TMainCheck::ScaleEveryTab, true)},
            {QStringLiteral("ActionAddArrow"), placement(&TMainActions::ActionAddArrow)},
            {QStringLiteral("ActionAddText"), placement(&TMainActions::ActionAddText)},
            {QStringLiteral("ActionAddFile"), placement(&TMainActions::ActionAddFile)},
            {QStringLiteral("ActionBlockRevDraw"),
             projectCheck(&TMainActions::ActionBlockRevDraw, TMainCheck::ReverseDraw, true)},
            {QStringLiteral("ActionShowXaxis"),
             projectCheck(&TMainActions::ActionShowXaxis, TMainCheck::ShowXAxis, true)},
            {QStringLiteral("ActionDraw"),
             {[](TFormMain& m) { m.Image1->Picture.setPixel(1, 1, qRgb(255, 0, 255)); },
              [](TFormMain& m) {
                  // Before painted this pixel magenta, so another colour here means that the
                  // picture was really drawn again.
                  EXPECT_NE(m.Image1->Picture.pixel(1, 1), qRgb(255, 0, 255));
                  EXPECT_TRUE(m.View.GraphValid);
              }}},
            {QStringLiteral("ActionSelectWindow"), selectPage(-1)},
            {QStringLiteral("ActionAxisSelect"), selectPage(0)},
            {QStringLiteral("ActionBlockSelect"), selectPage(1)},
            {QStringLiteral("ActionPosSelect"), selectPage(2)},
            {QStringLiteral("ActionPosEdit"), editor(epPosition, QStringLiteral("A4-vert2"))},
            {QStringLiteral("ActionLegendWindow"),
             {nullptr,
              [](TFormMain& m) {
                  ASSERT_NE(LegendWindow(m), nullptr);
                  EXPECT_TRUE(LegendWindow(m)->isVisible());
              }}},
            {QStringLiteral("KX1"), editor(epAxis, QStringLiteral("Time"))},
            {QStringLiteral("KY1"), editor(epAxis, QStringLiteral("Temperature (deg C)"))},
            {QStringLiteral("KY2"), editor(epAxis, QStringLiteral("Humidity (%)"))},
            // ---- Option
            {QStringLiteral("ActionOptionDlg"), optionPage(0, 4)},
            {QStringLiteral("OptionPage1"), optionPage(1, 0)},
            {QStringLiteral("OptionPage2"), optionPage(2, 1)},
            {QStringLiteral("OptionPage3"), optionPage(3, 2)},
            {QStringLiteral("OptionPage4"), optionPage(4, 3)},
            {QStringLiteral("OptionPage5"), optionPage(5, 4)},
            {QStringLiteral("KINI1"),
             {clearIniSections,
              [&](TFormMain&) {
                  const TMemIniFile disk = onlyIniSection(QStringLiteral("Draw Format"));
                  // The comma ends the first field, so the stored name has to be exactly
                  // "A4-vert2" and not merely begin with it.
                  EXPECT_TRUE(disk.ReadString(QStringLiteral("Draw Format"), QStringLiteral("2"), QString())
                                  .startsWith(QStringLiteral("A4-vert2,")));
              }}},
            {QStringLiteral("KINI2"),
             {clearIniSections,
              [&](TFormMain&) {
                  const TMemIniFile disk = onlyIniSection(QStringLiteral("Option(Title1)"));
                  EXPECT_EQ(
                      disk.ReadString(QStringLiteral("Option(Title1)"), QStringLiteral("Title1"), QString()),
                      QStringLiteral("Weather stations North and South, 1 - 3 May 2024"));
              }}},
            {QStringLiteral("KdefaultINI1"),
             {clearIniSections,
              [&](TFormMain&) {
                  const TMemIniFile disk = onlyIniSection(QStringLiteral("Block History"));
                  EXPECT_TRUE(
                      disk.ReadString(QStringLiteral("Block History"), QStringLiteral("default"), QString())
                          .startsWith(QStringLiteral("on,")));
              }}},
            {QStringLiteral("ActionEnabledDocking"), {}},
            {QStringLiteral("associateEXT1"),
             {nullptr,
              [&](TFormMain&) {
                  EXPECT_TRUE(QFileInfo::exists(
                      Dir.File(QStringLiteral("data/applications/kurvexprojectfile.desktop"))));
              }}},
            // ---- Help
            {QStringLiteral("UpdateCheck"),
             {nullptr,
              [](TFormMain&) {
                  ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
                  EXPECT_TRUE(
                      DialogSeam::ShownTexts()[0].startsWith(QStringLiteral("No home page address is set")));
              }}},
            {QStringLiteral("AutoUpdateCheck"), {}},
            {QStringLiteral("About2"),
             {nullptr,
              [](TFormMain& m) {
                  ASSERT_EQ(DialogSeam::Shown().size(), 1u);
                  // A second about box is made just to read its title, so the expected caption
                  // follows the class and no copy of the text is kept here.
                  EXPECT_EQ(DialogSeam::Shown()[0].Caption, TAboutBox(&m).windowTitle());
              }}},
        };

        // Offered disabled in this state: no home page is set, and the sample assigns X, Y1 and
        // Y2 only.
        const QStringList disabledHere = {QStringLiteral("Contents2"), QStringLiteral("GoWeb"),
                                          QStringLiteral("KY3"),       QStringLiteral("KY4"),
                                          QStringLiteral("KY5"),       QStringLiteral("KR1"),
                                          QStringLiteral("KR2"),       QStringLiteral("KR3"),
                                          QStringLiteral("KR4"),       QStringLiteral("KR5")};
        // Not run in the walk: paste is enabled by the timer while the clipboard holds text; the
        // INI switch moves the settings file into the program's own (shared) folder; Exit ends
        // the walk.
        const QStringList notRun = {QStringLiteral("ActionPasteFromClip"), QStringLiteral("MIniSameDir"),
                                    QStringLiteral("ActionExit")};

        // Both recent lists hold an entry, so their first slots are offered.
        main.Project.ProjectHistory.Add(Dir.File(QStringLiteral("sample.kvx")));
        // The slots must be up to date before the commands are gathered, because a recent slot
        // that is hidden at that moment is left out of the walk.
        main.Files.FileMenuExecute(0);
        // Where is the path shown in failure messages. Menu is opened again before the command
        // runs, and is null for a command found only on the tool bar.
        struct TCommand
        {
            QString Where;
            QMenu* Menu;
            QAction* Action;
        };
        std::vector<TCommand> commands;
        // An action can stand in several menus and on the tool bar; the set lets it run once,
        // under the first place found. The same set later supplies the marks that are watched
        // around each command.
        std::set<QAction*> taken;
        const auto take = [&](const QString& where, QMenu* menu, QAction* a) {
            // Separators, submenu entries and embedded widgets are no commands of their own. The
            // insertion is the last test, so actions of these kinds never enter the set.
            if (a->isSeparator() || a->menu() != nullptr || qobject_cast<QWidgetAction*>(a) != nullptr ||
                !taken.insert(a).second)
                return;
            // The recent lists show as many slots as they have entries.
            if (a->objectName().startsWith(QStringLiteral("ActionReOpen")) && !a->isVisible())
                return;
            commands.push_back({where + QStringLiteral(" > ") + a->text(), menu, a});
        };
        for (const auto& [where, menu] : kvtest::ReachableMenus(main))
            for (QAction* a : menu->actions())
                take(where, menu, a);
        // Taken after the menus, so the tool bar adds just the actions that no menu has.
        for (QAction* a : main.ToolBar1->actions())
            take(QStringLiteral("tool bar"), nullptr, a);

        std::set<QString> reached;
        for (const auto& [where, menu, action] : commands) {
            const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
            SCOPED_TRACE(where.toStdString() + " (" + name.toStdString() + ")");
            // Recorded before the checks that skip a command, so the set holds everything the user
            // can reach, whether it was run or not.
            reached.insert(name);
            if (notRun.contains(name))
                continue;
            if (disabledHere.contains(name)) {
                // Lets the menu bring its items up to date first, so the enabled state read below
                // is the one the user would see.
                if (menu != nullptr)
                    emit menu->aboutToShow();
                EXPECT_FALSE(action->isEnabled());
                continue;
            }
            const auto effect = effects.find(name);
            if (effect == effects.end()) {
                // Not fatal: the walk goes on, so one run names all commands that lack an entry.
                ADD_FAILURE() << "a command without its own expected effect";
                continue;
            }
            // A calm state: no tool window open, nothing on the clipboard, nothing asked.
            for (QDockWidget* dock : main.findChildren<QDockWidget*>())
                dock->hide();
            QGuiApplication::clipboard()->clear();
            // Reset before Before runs, not after it, since Before may push the answers its
            // command needs.
            DialogSeam::Reset();
            FileChooserSeam::Reset();
            if (effect->second.Before)
                effect->second.Before(main);
            // A fatal check inside Before leaves only that function, so the walk has to ask for
            // the failure itself. The question covers the whole test, so a fatal failure in the
            // previous command's Expect also ends the walk here.
            if (::testing::Test::HasFatalFailure())
                return;
            // The menu opens again for each item, as it does for the user.
            if (menu != nullptr)
                emit menu->aboutToShow();
            EXPECT_TRUE(action->isVisible() && action->isEnabled()) << "disabled or hidden";
            // Triggering a disabled action does nothing, and the checks after it would only repeat
            // the same failure.
            if (!action->isEnabled())
                continue;
            // Every question and chooser the command did not expect answers Cancel.
            DialogSeam::PushAnswers({mrCancel, mrCancel, mrCancel});
            // An empty list stands for Cancel. It is queued behind any answer pushed by Before, so
            // a chooser the command does expect is served first.
            FileChooserSeam::PushAnswer({});
            // Noted after Before and the opening of the menu, both of which may move marks, so
            // that differences found later come from the command.
            std::map<const QAction*, bool> checks;
            for (const QAction* a : taken)
                if (a->isCheckable())
                    checks[a] = a->isChecked();
            const bool wasChecked = action->isChecked();

            action->trigger();
            // Lets work the command has posted to the event loop finish before its effect is
            // judged.
            QApplication::processEvents();

            if (action->isCheckable()) {
                // A checkable command has to flip its own mark. One that belongs to an exclusive
                // choice, like the sizes, must therefore start unmarked, and its Before sees to
                // that.
                EXPECT_NE(action->isChecked(), wasChecked) << "its check mark";
            }
            // No other check mark moves, unless the command sets it.
            for (const auto& [a, checked] : checks)
                if (a != action && !effect->second.AlsoChecks.contains(a->objectName())) {
                    EXPECT_EQ(a->isChecked(), checked)
                        << "the check of " << a->objectName().toStdString() << " " << a->text().toStdString();
                }
            if (effect->second.Expect)
                effect->second.Expect(main);

            // Back to normal for the next command.
            if (main.Placement.PendingAddAction != nullptr)
                main.Placement.CancelAddLegendClick();
            // Escape ends a rename without taking it over. An editor left open would be found by
            // the next tab command, which expects none.
            if (QLineEdit* edit = VisibleTabEditor(main))
                QTest::keyClick(edit, Qt::Key_Escape);
            // Puts back what the two show commands switched off. For the other commands the marks
            // are already set and nothing changes.
            main.Actions.ActionShowToolbar->setChecked(true);
            main.Actions.ActionShowStatusbar->setChecked(true);
        }
        // The reverse of the check for a missing entry: an effect whose command has been renamed
        // or taken off the menus would otherwise never run, and nobody would notice.
        for (const auto& [name, effect] : effects)
            EXPECT_TRUE(reached.count(name) == 1) << name.toStdString() << " is on no menu";

        // The two open buttons stand for their commands.
        const std::pair<QToolButton*, QString> buttons[] = {
            {main.ToolButtonOpenKVX, QStringLiteral("Open Project file(*.KVX)")},
            {main.ToolButtonOpen, QStringLiteral("Open Data Files(Read Only)")}};
        // Each button must ask for the same chooser title as its menu command. Cancel is the
        // answer, so no file is opened.
        for (const auto& [button, title] : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            FileChooserSeam::Reset();
            FileChooserSeam::PushAnswer({});
            button->click();
            ExpectOneChooser(title);
        }
        // Clears the Cancel answers the last command left unused. They would be served before the
        // No pushed next and could keep the window open.
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrNo);
        // Run last because it closes the window on which everything above depends. No is queued
        // for the question about unsaved changes, which the walk may well have left behind.
        main.Actions.ActionExit->trigger();
        EXPECT_FALSE(main.isVisible());
    });
}

} // namespace
