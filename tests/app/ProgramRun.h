#pragma once

#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/Program.h"
#include "app/StartUp.h"
#include "app/ToolWindows.h"
#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "platform/rtl/CodePage.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace kvtest {

// The item reached by following captions from a menu bar or menu ("&Graph", "Axis P&roperties",
// "&X Axis"); null when a step is missing. Sub-menus are prepared as opening them does.
inline QAction* MenuItem(const QList<QAction*>& actions, const QStringList& path)
{
    if (path.isEmpty())
        return nullptr;
    for (QAction* a : actions) {
        if (a->isSeparator() || a->text() != path.front())
            continue;
        if (path.size() == 1)
            return a;
        if (QMenu* menu = a->menu()) {
            emit menu->aboutToShow();
            return MenuItem(menu->actions(), path.mid(1));
        }
    }
    return nullptr;
}
inline QAction* MenuItem(QMenuBar* bar, const QStringList& path)
{
    return MenuItem(bar->actions(), path);
}

// The menus a user reaches in the main window: the menu bar's, the view's and the tabs' pop-ups
// and the open buttons' lists, each with its sub-menus.
inline std::vector<std::pair<QString, QMenu*>> ReachableMenus(TFormMain& main)
{
    std::vector<std::pair<QString, QMenu*>> menus;
    std::function<void(const QString&, QMenu*)> add = [&](const QString& where, QMenu* menu) {
        emit menu->aboutToShow();
        menus.emplace_back(where, menu);
        for (QAction* a : menu->actions())
            if (a->menu() != nullptr && a->isVisible())
                add(where + QStringLiteral(" > ") + a->text(), a->menu());
    };
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() != nullptr)
            add(a->text(), a->menu());
    add(QStringLiteral("view pop-up"), main.Actions.PopupMenu1);
    add(QStringLiteral("tab pop-up"), main.Actions.PopupMenu2);
    add(QStringLiteral("project button list"), main.Actions.PopupActionBarKVX);
    add(QStringLiteral("data button list"), main.Actions.PopupActionBarData);
    return menus;
}

// A file's bytes; none when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `look` on the next modal window the program opens for real, from its own event loop,
// once the window is up; `look` closes it.
class TModalWatch : public QObject
{
public:
    explicit TModalWatch(std::function<void(QWidget&)> look) : m_look(std::move(look))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible())
                return;
            m_timer.stop();
            Seen = true;
            m_look(*modal);
        });
        m_timer.start();
    }
    bool Seen = false;

private:
    std::function<void(QWidget&)> m_look;
    QTimer m_timer;
};

// The program as its entry runs it, from the start-up sequence on, with its settings, the
// desktop folders and the per-user run-time folder in a folder of the test's own; the sample
// projects and their data are copied there and one (ProjectName) is opened from the command
// line. The dialog and
// file-chooser seams answer for the user. Afterwards the current folder is what it was: the
// program moves it to the folder of the project it opens, which goes with the test.
class ProgramRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_startFolder = QDir::currentPath();
        EnsureApp();
        SetAnsiCodePageOverride(CodePages::Western);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        for (const char* name : {"sample.kvx", "weather.csv", "sensors.kvx", "sensors.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                    Dir.File(QString::fromLatin1(name))));
        // A program that has offered the file-type registration already: the start asks nothing.
        Dir.Write(QStringLiteral("Kurvex.ini"),
                  QStringLiteral("[Kurvex]\r\nVersion=%1\r\n").arg(GetVersionInfoText()).toUtf8());
    }
    void TearDown() override
    {
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        SetAnsiCodePageOverride(0);
        QDir::setCurrent(m_startFolder);
    }

    // Runs the program's windows on the sample project, shown at a fixed size, then the body.
    void Run(const std::function<void(TFormMain&)>& body, bool openSample = true)
    {
        TStartUp start;
        start.ProgramDir = BinDir();
        start.SettingsPath = Dir.File(QStringLiteral("Kurvex.ini"));
        start.SystemSupported = [] { return true; };
        start.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        ASSERT_EQ(RunStartUp(start), ContinueStart);
        RunProgramWindows(start, [&](TFormMain& main, TToolWindows& tools) {
            SelectWindow = &tools.Select;
            AnnotationWindow = &tools.Legend;
            main.CommandLine =
                openSample ? QStringList{Dir.File(ProjectName)} : QStringList{};
            main.resize(1100, 720);
            main.show();
            kvtest::WaitUntil([&] { return openSample ? main.View.GraphValid : main.isVisible(); });
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            if (openSample && !main.View.GraphValid)
                ADD_FAILURE() << "the sample was not drawn";
            else
                body(main);
            // Whatever the body left modified is not saved at the end.
            DialogSeam::Reset();
            DialogSeam::PushAnswer(mrNo);
            main.close();
            SelectWindow = nullptr;
            AnnotationWindow = nullptr;
            return 0;
        });
    }

    // Starts the program as `start` is set up, on `commandLine`, serves it (the event loop the
    // program runs) until its window is shown and `ready` holds, or a ceiling of minutes has
    // passed, has `body` look at the window and closes it as a user does, saving nothing; the
    // path of the settings document the start chose ("<none>" without one).
    static QString ServeThenClose(TStartUp& start, const QStringList& commandLine,
                                  const std::function<bool(TFormMain&)>& ready,
                                  const std::function<void(TFormMain&)>& body)
    {
        start.ProgramDir = BinDir();
        start.SystemSupported = [] { return true; };
        start.ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        EXPECT_EQ(RunStartUp(start), ContinueStart);
        const QString chosen = start.Settings ? start.Settings->FileName() : QStringLiteral("<none>");
        RunProgramWindows(start, [&](TFormMain& main, TToolWindows&) {
            main.resize(900, 600);
            main.CommandLine = commandLine;
            QTimer ender;
            QElapsedTimer waited;
            waited.start();
            QObject::connect(&ender, &QTimer::timeout, [&] {
                if (!(main.isVisible() && ready(main)) && waited.elapsed() < CeilingMs)
                    return;
                ender.stop();
                body(main);
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrNo);
                main.close();
                QCoreApplication::exit(0);
            });
            ender.start(100);
            return ServeProgram(start, main);
        });
        return chosen;
    }

    // The selection and annotation windows of the program Run runs, while the body runs.
    TSelectWindow* SelectWindow = nullptr;
    TLegendWindow* AnnotationWindow = nullptr;

    // File > Open Project for another project (the sample), then for `project`, as a user opens
    // a project again from its file; waits until `blockRows` rows of blocks are read.
    void ReopenThroughTheMenu(TFormMain& main, const QString& project, int blockRows)
    {
        QAction* open =
            MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Open Project(*.KVX)...")});
        ASSERT_NE(open, nullptr);
        FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("sample.kvx"))});
        open->trigger();
        ASSERT_EQ(main.Project.File.Path(), Dir.File(QStringLiteral("sample.kvx")));
        FileChooserSeam::PushAnswer({project});
        open->trigger();
        ASSERT_EQ(main.Project.File.Path(), project);
        kvtest::WaitUntil([&] { return main.Project.Model().BlockRowCount() >= blockRows; });
    }

    // The selection window shown on its block page, the blocks as a table (not the tree).
    TKvStrGrid& ShowBlocksAsTable()
    {
        TSelectWindow& select = *SelectWindow;
        select.show();
        select.PageControl1->setCurrentIndex(1);
        select.FormActivate();
        if (select.TreeShown())
            select.ToolButtonBlkStyleClick();
        QApplication::processEvents();
        return *select.StrGridBlock;
    }

    // The sample project Run opens and the settings file put back as they came: each pass of a
    // test that runs the program several times starts from the same files.
    void RestoreSample(const QByteArray& settings)
    {
        Dir.Write(QStringLiteral("Kurvex.ini"), settings);
        ASSERT_TRUE(QFile::remove(Dir.File(ProjectName)));
        ASSERT_TRUE(
            QFile::copy(kvtest::SamplesDir() + u'/' + ProjectName, Dir.File(ProjectName)));
    }

    // The sample project Run opens.
    QString ProjectName = QStringLiteral("sample.kvx");
    TempDir Dir;
    ScopedEnv RuntimeDir{"XDG_RUNTIME_DIR", Dir.Path()};
    ScopedEnv ConfigHome{"XDG_CONFIG_HOME", Dir.File(QStringLiteral("config"))};
    ScopedEnv DataHome{"XDG_DATA_HOME", Dir.File(QStringLiteral("data"))};

private:
    QString m_startFolder;
};

} // namespace kvtest
