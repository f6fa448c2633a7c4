#pragma once

// An X display of a test's own with a window manager on it, and what the X server says of the
// windows on it: the program's windows as a desktop frames and places them, not as the toolkit
// believes they are.
#include "tests/app/DesktopReader.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <list>
#include <optional>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kvtest {

// A tool's standard output, run on the display the environment names; empty with `ok` false
// when it fails.
inline QByteArray RunTool(const QString& tool, const QStringList& args, bool* ok = nullptr)
{
    QProcess process;
    process.start(tool, args);
    const bool done = process.waitForStarted(CeilingMs) && process.waitForFinished(CeilingMs) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok != nullptr)
        *ok = done;
    return done ? process.readAllStandardOutput() : QByteArray();
}

// Where the X server has the window's inside, with its size in the display's pixels.
inline std::optional<QRect> ServerRect(const QWidget& window)
{
    const QString text = QString::fromLatin1(
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())}));
    const auto number = [&](const char* field) -> std::optional<int> {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(field) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    const auto x = number("Absolute upper-left X");
    const auto y = number("Absolute upper-left Y");
    const auto w = number("Width");
    const auto h = number("Height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

// Where the X server has the window's inside on the screen, whatever the toolkit believes:
// the window manager puts a window into a frame of its own and moves the frame.
inline std::optional<QPoint> ServerPlace(const QWidget& window)
{
    const std::optional<QRect> rect = ServerRect(window);
    return rect ? std::optional<QPoint>(rect->topLeft()) : std::nullopt;
}

// An X display with a window manager on it, of the test's own.
class TManagedDisplay
{
public:
    ~TManagedDisplay()
    {
        EndGroup(m_manager);
        EndGroup(m_display);
    }

    // False with Missing() naming the program the machine lacks, or Failure() saying what went
    // wrong.
    bool Start()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_missing = QString::fromLatin1(tool);
                return false;
            }
        }
        // The server names the display it took once it listens.
        OwnGroup(m_display);
        m_display.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        QByteArray number;
        kvtest::PollUntil([&] {
            m_display.waitForReadyRead(100);
            number += m_display.readAllStandardOutput();
            return number.contains('\n') || m_display.state() == QProcess::NotRunning;
        });
        if (!number.contains('\n')) {
            m_failure = QStringLiteral("the display did not start: ") +
                        QString::fromLocal8Bit(m_display.readAllStandardError());
            return false;
        }
        m_name = u':' + QString::fromLatin1(number.trimmed());
        // The window manager runs its start-up command once it manages the screen.
        const QString ready = m_dir.File(QStringLiteral("managed"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("HOME"), m_dir.Path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.File(QStringLiteral("config")));
        m_manager.setProcessEnvironment(env);
        OwnGroup(m_manager);
        m_manager.start(QStringLiteral("openbox"),
                        {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        if (!kvtest::PollUntil(
                [&] { return QFile::exists(ready) || m_manager.state() == QProcess::NotRunning; }) ||
            !QFile::exists(ready)) {
            m_failure = QStringLiteral("the window manager did not start: ") +
                        QString::fromLocal8Bit(m_manager.readAllStandardError());
            return false;
        }
        return true;
    }

    const QString& Name() const { return m_name; }
    const QString& Missing() const { return m_missing; }
    const QString& Failure() const { return m_failure; }

private:
    static void OwnGroup(QProcess& process)
    {
        // A group of its own, ended with it; and gone with the test should the test be killed.
        process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
    }

    kvtest::TempDir m_dir;
    QProcess m_display;
    QProcess m_manager;
    QString m_name;
    QString m_missing;
    QString m_failure;
};

// The program as ProgramRun runs it, its windows on a display of the test's own. The toolkit
// takes its display when the application is made, so the test needs a process of its own (as
// CTest gives each test).
class ProgramOnDisplay : public ProgramRun
{
protected:
    void SetUp() override
    {
        // The display goes with the test; the tests after it would find the application on a
        // display that is gone.
        if (QCoreApplication::instance() != nullptr ||
            ::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
            GTEST_SKIP()
                << "needs a process of its own, made for its display: run it alone (--gtest_filter), as "
                   "CTest does";
        // The tools come with the packages the build needs (scripts/deps.txt).
        if (!m_display.Start()) {
            if (!m_display.Missing().isEmpty())
                FAIL() << "no " << m_display.Missing().toStdString()
                       << " on this machine (scripts/deps.txt names it)";
            FAIL() << m_display.Failure().toStdString();
        }
        m_env.emplace_back("DISPLAY", m_display.Name().toLocal8Bit().constData());
        m_env.emplace_back("QT_QPA_PLATFORM", "xcb");
        for (const auto& [name, value] : Environment())
            m_env.emplace_back(name, value);
        ProgramRun::SetUp();
    }

    // Further variables the toolkit is to read when the application is made (none: cleared).
    virtual std::vector<std::pair<const char*, std::optional<QString>>> Environment() const { return {}; }

    TManagedDisplay m_display;
    std::list<ScopedEnv> m_env;
};

} // namespace kvtest
