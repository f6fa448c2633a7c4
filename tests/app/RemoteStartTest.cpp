// The program started as `main` starts it, in a process of its own, and driven by this one over
// its socket: the window listens from its start and answers every command without waiting for
// a user.

#include "common/unreferenced/HandOver.h"
#include "platform/rtl/CodePage.h"
#include "tests/support/AsUser.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

// The "minimal" platform shows windows to nobody, and a modal box there waits for an answer
// that never comes (the dialog seam answers by itself only on the offscreen platform): a
// command that opened one would not be answered.
TEST(RemoteStart, TheStartedProgramServesOtherProcesses)
{
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "minimal")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();

    // The sample's first tab as a picture, written at the view's full size.
    const QString png = projects.File(QStringLiteral("first tab.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()), 1);
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    // Curves and scales, not an empty page.
    const QImage small = picture.scaled(64, 64).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            colours.insert(small.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    for (const char* name : {"first tab.emf", "first tab.wmf"}) {
        const QString path = projects.File(QString::fromLatin1(name));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(path)), 1) << name;
        EXPECT_GT(QFileInfo(path).size(), 100) << name;
    }

    // A type the export does not write is refused at once, with no box to wait on.
    const QString gif = projects.File(QStringLiteral("first tab.gif"));
    // A box would hold the answer until the sender gives up: no answer (-1), not a refusal.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(gif)), 0);
    EXPECT_FALSE(QFile::exists(gif));
    // Data text with nothing in it reads nothing.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, QByteArray()), 0);

    // Another project opens on command; dropping the changes with no project to follow ends
    // the program, and its socket goes with it.
    EXPECT_EQ(
        kvtest::SendRemoteCommand(program.Socket(), 1, projects.File(QStringLiteral("sensors.kvx")).toUtf8()),
        1);
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1);
    int status = -1;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(QFile::exists(program.Socket()));
}

// As on a full disk, under a program nobody sees: the remote export answers 0 at once, the
// remote save is refused and keeps the old file, and the save's message, which no one can
// answer on this screen, still reaches the error output.
TEST(RemoteStart, FailedWritesAreAnsweredAndSaid)
{
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    QFile original(sample);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    kvtest::TRunningKurvex program;
    {
        // The limit is inherited: every write of the program past 1 KiB fails. The toolkit's
        // warnings stay out of the error output, so the limit leaves room for the messages.
        kvtest::FileSizeLimit limit(1024);
        ASSERT_TRUE(program.Start({sample}, "offscreen", nullptr,
                                  {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
            << program.Failure().toStdString();
    }
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();

    const QString png = projects.File(QStringLiteral("full.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()), 0);
    EXPECT_FALSE(QFile::exists(png));
    // Save, then end: the save fails, so the program stays with its project.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 0);
    EXPECT_TRUE(program.WaitForStderr(QStringLiteral("Project save failed")))
        << program.Failure().toStdString();
    EXPECT_TRUE(program.Running());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
}

// Another user's folder that every user may write, without the sticky bit, holds their link
// graph.png to the user's notes. A remote export there answers 0 and leaves the notes and the
// link as they were; a file of the export's own in the same folder is written.
TEST(RemoteStart, AnExportDoesNotWriteThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a folder and a link to another user";
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    const QByteArray notes = "the user's notes\n";
    const QString victim = projects.Write(QStringLiteral("notes.txt"), notes);
    const QString drop = projects.File(QStringLiteral("drop"));
    ASSERT_TRUE(QDir().mkpath(drop));
    const QString link = drop + QStringLiteral("/graph.png");
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    ASSERT_EQ(::chown(QFile::encodeName(drop).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(drop).constData(), 0777), 0);

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(link)), 0);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notes);
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    const QString own = drop + QStringLiteral("/own.png");
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(own)), 1);
    EXPECT_FALSE(QImage(own).isNull());
}

// A remote open that fails answers 0 at once and says why on the error output: this platform
// shows a box to nobody, and one would never be answered. ANSI texts are read in the locale's
// character set, UTF-8 here. A tab the project does not have is refused, not replaced by the
// tab shown; the tab one past the last is such a tab.
TEST(RemoteStart, FailedOpensLocaleTextsAndMissingTabs)
{
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    {
        // The sample has a single tab, so tab 1 is the one past the last.
        QFile file(sample);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.readAll().contains("\r\nHistoryCount=1\r\n"));
    }
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "minimal", nullptr, {QStringLiteral("LC_ALL=C.UTF-8")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();

    const QString png = projects.File(QStringLiteral("\u00e4 export.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()), 1);
    EXPECT_TRUE(QFile::exists(png)) << QDir(projects.Path()).entryList().join(u'|').toStdString();

    const QString tab99 = projects.File(QStringLiteral("tab 99.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1199, Utf16(tab99)), 0);
    EXPECT_FALSE(QFile::exists(tab99));
    // The boundary, in both forms of the file name: tab 0 is the last tab there is, tab 1 is not.
    const struct
    {
        quint32 command;
        const char* name;
        int answer;
    } boundary[] = {{1101, "tab 1 wide.png", 0}, {101, "tab 1.png", 0}, {1100, "tab 0 wide.png", 1}};
    for (const auto& c : boundary) {
        const QString path = projects.File(QString::fromLatin1(c.name));
        const QByteArray payload = c.command > 1000 ? Utf16(path) : path.toUtf8();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), c.command, payload), c.answer) << c.command;
        EXPECT_EQ(QFile::exists(path), c.answer == 1) << c.command;
    }

    for (const char* device : {"/dev/zero", "/dev/null"}) {
        // Refused at once: a read of the device, or a box, would leave the sender unanswered.
        EXPECT_EQ(
            kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(QString::fromLatin1(device))), 0)
            << device;
        EXPECT_TRUE(program.WaitForStderr(
            QString::fromLatin1(device) + QStringLiteral(" is a device, not a file.")))
            << program.Failure().toStdString();
    }
    // Nothing was left waiting: the next command is served.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1);
    int status = -1;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
}

// An export of a page that cannot be drawn answers 0 with its reason on the error output, and
// the view's drawing it leaves behind shows no box: on this platform a box waits for an answer
// nobody gives, and every later command would wait behind it.
TEST(RemoteStart, AnExportOfAPageThatCannotBeDrawnLeavesNoBoxBehind)
{
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    // The sensors with no Y axis chosen on their tab: the page cannot be drawn.
    QFile sensors(projects.File(QStringLiteral("sensors.kvx")));
    ASSERT_TRUE(sensors.open(QIODevice::ReadOnly));
    QByteArray text = sensors.readAll();
    sensors.close();
    const QByteArray chosen = "History0=Sensors,6,6,7,-1,8,";
    ASSERT_TRUE(text.contains(chosen));
    text.replace(chosen, "History0=Sensors,6,6,-1,-1,-1,");
    const QString undrawable = projects.Write(QStringLiteral("no y.kvx"), text);
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "minimal")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1, undrawable.toUtf8()), 1)
        << program.Stderr().toStdString();

    // The open's own drawing may have said it already; the export says it once more.
    const QString reason = QStringLiteral("Kurvex: Y1 Axis not selected.\n");
    const qsizetype saidBefore = program.Stderr().count(reason);
    const QString png = projects.File(QStringLiteral("no y.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 0);
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return program.Stderr().count(reason) > saidBefore; }))
        << program.Stderr().toStdString();
    // The next commands are served: another project opens and its page is written.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1, sample.toUtf8()), 1)
        << program.Stderr().toStdString();
    const QString drawn = projects.File(QStringLiteral("drawn.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(drawn)), 1);
    EXPECT_FALSE(QImage(drawn).isNull());
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1);
    int status = -1;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
}

// Fifty scripts/remote started at once while the window exports: every one finds room in the
// window's queue and has its picture written.
TEST(RemoteStart, ABurstOfScriptSendersIsServedWhole)
{
    kvtest::EnsureApp();
    kvtest::TempDir projects;
    const QString sample = kvtest::CopySamples(projects);
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({sample}, "minimal")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    constexpr int Senders = 50;
    std::vector<std::unique_ptr<QProcess>> senders;
    for (int i = 0; i < Senders; ++i) {
        auto sender = std::make_unique<QProcess>();
        sender->start(QStringLiteral("python3"),
                      {(kvtest::SourceDir() + QStringLiteral("/scripts/remote")), QStringLiteral("--socket"),
                       program.Socket(), QStringLiteral("export"), QStringLiteral("0"),
                       projects.File(QStringLiteral("burst %1.png").arg(i))});
        senders.push_back(std::move(sender));
    }
    for (int i = 0; i < Senders; ++i) {
        QProcess& sender = *senders[size_t(i)];
        // Waiting on one sender may already have seen another one end.
        if (sender.state() != QProcess::NotRunning) {
            ASSERT_TRUE(sender.waitForFinished(kvtest::CeilingMs)) << i;
        }
        EXPECT_EQ(sender.exitCode(), 0) << i << ": " << sender.readAllStandardError().toStdString();
        EXPECT_EQ(sender.readAllStandardOutput().trimmed(), QByteArray("1")) << i;
        EXPECT_TRUE(QFile::exists(projects.File(QStringLiteral("burst %1.png").arg(i)))) << i;
    }
}

// scripts/remote at a window whose queue is full, and that answers only after a while (a
// question is open there): it waits for room instead of failing at once, says on its error
// output what it waits for, and prints the answer when it comes.
TEST(RemoteScript, WaitsForRoomAndSaysWhatItWaitsFor)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("k.sock"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Room for one waiting sender, and one already takes it.
    ASSERT_EQ(::listen(listener, 0), 0);
    const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    QProcess script;
    script.start(QStringLiteral("python3"),
                 {(kvtest::SourceDir() + QStringLiteral("/scripts/remote")), QStringLiteral("--socket"), path,
                  QStringLiteral("--timeout"), QStringLiteral("600"), QStringLiteral("discard")});
    ASSERT_TRUE(script.waitForStarted(kvtest::CeilingMs));
    QString said;
    EXPECT_FALSE(script.waitForFinished(1500)) << script.readAllStandardError().toStdString();

    // The window takes the first sender, then the script's.
    ::close(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    ::close(filler);
    pollfd incoming{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&incoming, 1, kvtest::CeilingMs), 1) << script.readAllStandardError().toStdString();
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(fd, 0);
    char header[8];
    ASSERT_EQ(::recv(fd, header, sizeof header, MSG_WAITALL), 8);
    EXPECT_EQ(quint8(header[0]) | quint8(header[1]) << 8, 1003);
    // The user takes a while to answer: the script says what it waits for, and goes on waiting.
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        said += QString::fromUtf8(script.readAllStandardError());
        return said.contains(QStringLiteral("waiting for the window")) || script.state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(script.state(), QProcess::Running) << said.toStdString();
    const char yes[4] = {1, 0, 0, 0};
    ASSERT_EQ(::send(fd, yes, sizeof yes, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(script.waitForFinished(kvtest::CeilingMs));
    ::close(fd);
    ::close(listener);
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_EQ(script.readAllStandardOutput().trimmed(), QByteArray("1"));
    said += QString::fromUtf8(script.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("waiting for the window"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("whether to drop the project's changes"))) << said.toStdString();
}

// A listener as another user would run one where a sender looks for the window: it takes every
// connection, keeps what arrives and answers 1.
class TForeignListener
{
public:
    explicit TForeignListener(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               ::chmod(name.constData(), 0777) == 0 && ::listen(m_fd, 16) == 0;
        m_thread = std::thread([this] { Serve(); });
    }
    ~TForeignListener()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool Listening() const { return m_ok; }
    int Connections() const { return m_connections; }
    QByteArray Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd incoming{m_fd, POLLIN, 0};
            if (::poll(&incoming, 1, 50) != 1)
                continue;
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            // The sender either sends its message or closes: both arrive at once.
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(buffer, n);
                const char yes[4] = {1, 0, 0, 0};
                ::send(fd, yes, sizeof yes, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};

// scripts/remote run by a user whose window's socket another user has taken over: a listener
// of another user at the socket named, or the fallback folder /tmp/kurvex-<uid> made by another
// user and open to all (with XDG_RUNTIME_DIR unset or open to others). The script sends
// nothing there, prints no answer and says why; the other user's listener gets no byte.
// The user is one of the test's own making, an id no account of the machine has, whose
// fallback folder the test makes itself: a real account may have left its own folder there.
TEST(RemoteScript, SendsNothingToAnotherUsersListenerOrFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to run the script as another user";
    // The first free id from one of this process's own (a run beside this one takes another;
    // the making of the folder decides between them).
    uid_t user = 0;
    QString folder;
    for (int step = 0; step < 30000 && user == 0; ++step) {
        const uid_t candidate = 30000 + uid_t((::getpid() + step) % 30000);
        const QString tried = QStringLiteral("/tmp/kurvex-%1").arg(candidate);
        if (::getpwuid(candidate) == nullptr && ::mkdir(QFile::encodeName(tried).constData(), 0777) == 0) {
            user = candidate;
            folder = tried;
        }
    }
    ASSERT_NE(user, uid_t(0)) << "no user id of this test's own";
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(QFile::encodeName(folder + QStringLiteral("/kurvex.sock")).constData());
        ::rmdir(QFile::encodeName(folder).constData());
    });
    if (kvtest::AsUser(user, [] { return 0; }) != 0)
        GTEST_SKIP() << "this system lets no process become user " << user;
    kvtest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    const QString secret = dir.Write(QStringLiteral("secret.csv"), "x,y\n1,2\n");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("out"))));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QStringLiteral("out"))).constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("open"))));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QStringLiteral("open"))).constData(), 0777), 0);
    const std::string script = (kvtest::SourceDir() + QStringLiteral("/scripts/remote")).toStdString();
    const std::string output = dir.File(QStringLiteral("out/said")).toStdString();

    // The script as the other user, with its output in a file; its exit status.
    const auto runAsOther = [&](const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> words{"/usr/bin/python3", script};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> envWords{"PATH=/usr/bin:/bin", "HOME=/", "LC_ALL=C.UTF-8"};
        envWords.insert(envWords.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& w : envWords)
            envp.push_back(w.data());
        envp.push_back(nullptr);
        return kvtest::AsUser(user, [&] {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0)
                return 125;
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execve(argv[0], argv.data(), envp.data());
            return 126;
        });
    };
    const auto said = [&] {
        QFile f(QString::fromStdString(output));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };

    {
        SCOPED_TRACE("a listener of another user at the socket named");
        const QString path = dir.File(QStringLiteral("open/kurvex.sock"));
        TForeignListener theirs(path);
        ASSERT_TRUE(theirs.Listening());
        const int status =
            runAsOther({"--socket", path.toStdString(), "--timeout", "600", "text", secret.toStdString()}, {});
        EXPECT_EQ(status, 2) << said().toStdString();
        EXPECT_TRUE(said().contains(QStringLiteral("is served by another user (uid 0), who gets nothing")))
            << said().toStdString();
        EXPECT_FALSE(said().contains(QStringLiteral("\n1\n")));
        EXPECT_EQ(theirs.Received(), QByteArray());
    }
    {
        SCOPED_TRACE("the fallback folder made by another user and open to all");
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        int connections = -1;
        {
            TForeignListener theirs(folder + QStringLiteral("/kurvex.sock"));
            EXPECT_TRUE(theirs.Listening());
            // The run-time folder open to others is passed over as well.
            for (const std::vector<std::string>& env :
                 {std::vector<std::string>{}, {"XDG_RUNTIME_DIR=" + dir.File(QStringLiteral("open")).toStdString()}}) {
                const int status = runAsOther({"--timeout", "600", "text", secret.toStdString()}, env);
                EXPECT_EQ(status, 2) << said().toStdString();
                EXPECT_TRUE(said().contains(QStringLiteral("no private folder for the socket")))
                    << said().toStdString();
            }
            connections = theirs.Connections();
        }
        EXPECT_EQ(connections, 0);
    }
}

// The process behind a program's socket, as the system tells it to a connected peer.
pid_t ProcessOfSocket(const QString& socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool known = fd >= 0 &&
                       ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? peer.pid : 0;
}

// The shared libraries a process has loaded whose file names hold one of the names.
QStringList LoadedLibraries(pid_t pid, const QStringList& names)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString file =
            QFileInfo(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1))).fileName();
        for (const QString& name : names)
            if (file.contains(name) && !found.contains(file))
                found.append(file);
    }
    return found;
}

// Data text another process sends in any encoding a data file may have is read as the file of
// the same bytes is: the graph of the sent text, its curves and the stations' names in its
// legend, is the very picture of the graph of that file.
TEST(RemoteStart, SentTextInEveryEncodingDrawsAsTheSameBytesReadAsAFile)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    // The sample's project without its data file, naming each block by its station alone.
    QFile file(sample);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray project = file.readAll();
    file.close();
    project.replace("[LastOpen]\r\nbool=1\r\nCount=1\r\n0=weather.csv", "[LastOpen]\r\nbool=1\r\nCount=0");
    project.replace("iniBlockName=%FILE%", "iniBlockName=");
    ASSERT_TRUE(project.contains("Count=0") && project.contains("iniBlockName=\r\n"));
    const QString stations = dir.Write(QStringLiteral("stations.kvx"), project);

    QString text = QStringLiteral("局,時刻,気温,湿度,気圧\r\n");
    for (int i = 0; i < 24; ++i)
        text += QStringLiteral("%1,2024-05-0%2 %3:00,%4,%5,1010\r\n")
                    .arg(i % 2 ? QStringLiteral("那覇") : QStringLiteral("札幌"))
                    .arg(1 + i / 12)
                    .arg(i % 12 * 2, 2, 10, QLatin1Char('0'))
                    .arg(i % 2 ? 18 + i % 5 : 7 + i % 7)
                    .arg(50 + i);
    const auto marked = [&text](int codePage) {
        return TEncoding(codePage).GetPreamble() + TEncoding(codePage).GetBytes(text);
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        {"Shift_JIS", EncodeText(text, CodePages::ShiftJis)},
        {"EUC-JP", EncodeText(text, CodePages::EucJp)},
        {"ISO-2022-JP", EncodeText(text, CodePages::Iso2022Jp)},
        {"UTF-16LE with its mark", marked(CodePages::Utf16Le)},
        {"UTF-16LE without a mark", TEncoding(CodePages::Utf16Le).GetBytes(text)},
        {"UTF-16BE with its mark", marked(CodePages::Utf16Be)},
        {"UTF-32LE with its mark", marked(CodePages::Utf32Le)},
    };

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({stations}, "offscreen")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sent = dir.File(QStringLiteral("sent%1.png").arg(n));
        const QString read = dir.File(QStringLiteral("read%1.png").arg(n));
        const QString data = dir.Write(QStringLiteral("stations%1.csv").arg(n++), c.bytes);
        // The project opened again holds no data; the text is sent, the graph written.
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(stations)), 1);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, c.bytes), 1) << program.Stderr().toStdString();
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(sent)), 1);
        // The same bytes as a file, into the project opened again.
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(stations)), 1);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(data)), 1) << program.Stderr().toStdString();
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(read)), 1);

        const QImage fromFile(read);
        ASSERT_FALSE(fromFile.isNull());
        EXPECT_EQ(QImage(sent), fromFile);
    }
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1);
}

// A runtime folder that other users may enter, or that lies in a folder others may change (who
// could put another folder in its place), holds no socket of the program: its commands are
// served from its own folder under /tmp instead (or are off, when another window serves there),
// and the program says so, naming the folder and what is wrong with it. A sender that looks for
// the socket by the same rule reaches that window.
TEST(RemoteStart, ARuntimeFolderOpenToOthersIsSaid)
{
    struct Case
    {
        const char* what;
        // Where the runtime folder lies in the test's folder ("" the program's own), and the mode
        // of the folder it lies in.
        const char* runtime;
        mode_t parentMode;
        mode_t mode;
        bool accessEntry;
        // What the program says: "<run>" stands for the runtime folder, "<parent>" for the one
        // above it.
        QString told;
    };
    const std::vector<Case> cases = {
        {"others may enter it", "", 0, 0755, false, QStringLiteral("<run> is open to other users (mode 0755)")},
        {"it lies in a folder open to all", "open/run", 0777, 0700, false,
         QStringLiteral("<parent> is a folder that other users can change")},
        {"an access list lets another user in", "run", 0700, 0700, true,
         QStringLiteral("<run> is open to other users (an access list entry for user ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        kvtest::TRunningKurvex program;
        QStringList env;
        QString runtime;
        if (*c.runtime == 0) {
            program.RuntimeMode = c.mode;
        } else {
            runtime = dir.File(QString::fromLatin1(c.runtime));
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(runtime).path()).constData(), c.parentMode), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), c.mode), 0);
            if (c.accessEntry && !kvtest::SetAccessList(runtime, {{kvtest::TAccessEntry::UserObj, 7},
                                                                  {kvtest::TAccessEntry::User, 5, kvtest::kOtherUser},
                                                                  {kvtest::TAccessEntry::GroupObj, 0},
                                                                  {kvtest::TAccessEntry::Mask, 5},
                                                                  {kvtest::TAccessEntry::Other, 0}})) {
                std::cout << "[  SKIPPED ] " << c.what << ": the file system keeps no access lists\n";
                continue;
            }
            env << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;
        }
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr, env)) << program.Failure().toStdString();
        if (runtime.isEmpty())
            runtime = QFileInfo(program.Socket()).path();
        QString told = c.told;
        told.replace(QStringLiteral("<run>"), runtime).replace(QStringLiteral("<parent>"), QFileInfo(runtime).path());
        // Said once the commands are served, or why they are not (the toolkit's runtime folder,
        // said earlier, names the same folder).
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral("emote commands are "))) << program.Failure().toStdString();
        EXPECT_TRUE(program.Stderr().contains(told)) << program.Stderr().toStdString();
        EXPECT_FALSE(QFileInfo::exists(runtime + QStringLiteral("/kurvex.sock")));
        const QString fallback = QStringLiteral("/tmp/kurvex-%1/kurvex.sock").arg(::getuid());
        if (ProcessOfSocket(fallback) == program.Pid()) {
            EXPECT_TRUE(program.Stderr().contains(QStringLiteral("Remote commands are served on ") + fallback));
            EXPECT_EQ(kvtest::SendRemoteCommand(fallback, 3, QByteArray()), 1);
            int status = -1;
            EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        } else {
            EXPECT_TRUE(program.Stderr().contains(QStringLiteral("remote commands are off: ")))
                << program.Stderr().toStdString();
        }
    }
}

// What a start does not need is loaded when first used: up to its first answer the program
// holds no SVG icon engine (its pictures are drawn beforehand), no printing support (the
// printing library brings it when the program first prints) and no archive library; reading
// a member of a .zip archive then loads the archive library and reads the member. (The
// toolkit's own image plugins, which it probes for its standard pictures, are not ours.)
TEST(RemoteStart, SvgIconsPrintingAndTheArchiveLibraryWaitForTheirFirstUse)
{
    kvtest::TempDir dir;
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    // The first answer: the start is done by then.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, QByteArray()), 0);
    const pid_t pid = ProcessOfSocket(program.Socket());
    ASSERT_GT(pid, 0);
    const QStringList lazy = {QStringLiteral("libzip"), QStringLiteral("svgicon"),
                              QStringLiteral("PrintSupport"), QStringLiteral("KurvexPrint")};
    const QStringList early = LoadedLibraries(pid, lazy);
    EXPECT_TRUE(early.isEmpty()) << early.join(u' ').toStdString();

    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("waves.csv"), "x,sin\r\n0,0\r\n0.5,0.479\r\n1,0.841\r\n");
    const QString archive = dir.Write(QStringLiteral("waves.zip"), zip.Bytes());
    EXPECT_EQ(
        kvtest::SendRemoteCommand(program.Socket(), 1, (archive + QStringLiteral("|waves.csv")).toUtf8()), 1)
        << program.Stderr().toStdString();
    const QStringList loaded = LoadedLibraries(pid, {QStringLiteral("libzip")});
    EXPECT_EQ(loaded.size(), 1) << loaded.join(u' ').toStdString();
}

// Asked to end, the program ends the process itself once its windows are gone: what the end
// must keep is kept all the same. Saving first (2) rewrites the project; dropping the changes
// (3) leaves it alone. Either way the settings file takes the window's layout and the project
// that was open, the socket goes, and the exit code is 0.
TEST(RemoteStart, AnEndOnCommandKeepsTheProjectAndTheSettings)
{
    struct TCase
    {
        quint32 Command;
        bool Saves;
    };
    for (const TCase c : {TCase{2, true}, TCase{3, false}}) {
        SCOPED_TRACE(c.Command);
        kvtest::TempDir projects;
        const QString sample = kvtest::CopySamples(projects);
        QFile project(sample);
        ASSERT_TRUE(project.open(QIODevice::ReadWrite));
        const QDateTime old = QDateTime::currentDateTime().addDays(-2);
        ASSERT_TRUE(project.setFileTime(old, QFileDevice::FileModificationTime));
        project.close();
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({sample}, "offscreen")) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        // Served once the project is open.
        EXPECT_EQ(
            kvtest::SendRemoteCommand(program.Socket(), 100, projects.File(QStringLiteral("a.png")).toUtf8()),
            1);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), c.Command, QByteArray()), 1);
        int status = -1;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(QFile::exists(program.Socket()));
        EXPECT_EQ(QFileInfo(sample).lastModified() > old.addSecs(60), c.Saves);
        QFile settings(program.SettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray written = settings.readAll();
        EXPECT_TRUE(written.contains("KVX=" + sample.toUtf8())) << written.toStdString();
        EXPECT_TRUE(written.contains("CanvasSize=")) << written.toStdString();
    }
}

// A second copy of the program finds the socket taken: it runs without one, and the first
// window keeps serving.
TEST(RemoteStart, ASecondProgramLeavesTheFirstItsSocket)
{
    kvtest::TRunningKurvex first;
    ASSERT_TRUE(first.Start({}, "offscreen")) << first.Failure().toStdString();
    ASSERT_TRUE(first.WaitForSocket()) << first.Failure().toStdString();
    kvtest::TRunningKurvex second;
    ASSERT_TRUE(second.Start({}, "offscreen", &first)) << second.Failure().toStdString();
    EXPECT_TRUE(second.WaitForStderr("remote commands are off")) << second.Failure().toStdString();
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(kvtest::SendRemoteCommand(first.Socket(), 3, QByteArray()), 1);
    int status = -1;
    EXPECT_TRUE(first.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_TRUE(second.Running());
}

} // namespace
