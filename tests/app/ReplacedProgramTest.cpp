// The program file replaced while the program runs, as an upgrade or a rebuild does it (a new
// file renamed over the old one), or one its user may run but not read: the running program keeps
// saying its own version, in the project it saves and in its settings at the end, never "???".
#include "KvVersion.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReplacedProgram, KeepsItsVersionInTheFilesItWrites)
{
    kvtest::TempDir folder;
    for (const char* name : {"Kurvex", "libZantor.so", "libunlha32.so", "libKurvexPrint.so"})
        ASSERT_TRUE(QFile::copy(kvtest::BinDir() + u'/' + QLatin1String(name), folder.File(QLatin1String(name))))
            << name;
    const QString project = kvtest::CopySamples(folder);
    ASSERT_FALSE(project.isEmpty());

    kvtest::TRunningKurvex program;
    program.ProgramFile = folder.File(QStringLiteral("Kurvex"));
    ASSERT_TRUE(program.Start({project}, "offscreen") && program.WaitForSocket()) << program.Failure().toStdString();

    // The new program file: written beside the old one, then renamed over it. It carries no
    // version of its own, so only the running program can say which version it is.
    const QString next = folder.Write(QStringLiteral("Kurvex.new"), "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(program.ProgramFile).constData()),
              0);

    // Save the project, then end: the settings are written on the way out.
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Stderr().toStdString();

    const QByteArray version = QByteArray("Version=") + KURVEX_FILE_VERSION + "\r\n";
    const QByteArray saved = ReadFile(project);
    EXPECT_TRUE(saved.startsWith("[Kurvex]\r\n" + version)) << saved.left(200).constData();
    const QByteArray settings = ReadFile(program.SettingsFile());
    EXPECT_TRUE(settings.contains(version)) << settings.constData();
    EXPECT_FALSE(settings.contains("???")) << settings.constData();
}

// The lines of one section of a project, from its header to the next.
QByteArray Section(const QByteArray& project, const QByteArray& name)
{
    const QByteArray header = "\r\n[" + name + "]\r\n";
    const qsizetype start = project.indexOf(header);
    if (start < 0)
        return QByteArray("<no section>");
    const qsizetype end = project.indexOf("\r\n[", start + header.size());
    return project.mid(start, end < 0 ? -1 : end - start);
}

bool Listening(const QString& socket)
{
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool listening =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return listening;
}

// Saves `project` with the program and ends it, the program started as this user on the
// program file of the build.
void SaveWithTheBuiltProgram(const QString& project)
{
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({project}, "offscreen") && program.WaitForSocket())
        << program.Failure().toStdString();
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1)
        << program.Stderr().toStdString();
    int status = 0;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Stderr().toStdString();
}

// A program file its user may run but not read (an installation that keeps its files from its
// users): the program still knows its version, writes it into the project it saves, and that
// project opens again as saved. Its time axis keeps its range in days and the equation rows stay
// where they are, which a project taken for one of an old version would lose.
TEST(ReplacedProgram, AProgramItsUserCannotReadSavesProjectsThatReopenAsSaved)
{
    // The superuser reads every file: the program then runs as another user.
    const bool superuser = ::geteuid() == 0;
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (superuser && (kvtest::AsAnotherUser([] { return 0; }) < 0 || !QFileInfo(setpriv).isExecutable()))
        GTEST_SKIP() << "no way to start the program as a user who cannot read its file";

    kvtest::TempDir folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 0755), 0);
    const QString bin = folder.File(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* name : {"Kurvex", "libZantor.so", "libunlha32.so", "libKurvexPrint.so"})
        ASSERT_TRUE(
            QFile::copy(kvtest::BinDir() + u'/' + QLatin1String(name), bin + u'/' + QLatin1String(name)))
            << name;
    const QString programFile = bin + QStringLiteral("/Kurvex");
    ASSERT_EQ(::chmod(QFile::encodeName(programFile).constData(), 0111), 0);

    const QString home = folder.File(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/.config");
    const QString runtime = home + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/VESTRA")));
    ASSERT_TRUE(QDir().mkpath(runtime));
    folder.Write(QStringLiteral("home/.config/VESTRA/Kurvex.ini"),
                 "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n");
    const QString project = home + QStringLiteral("/plan.kvx");
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QLatin1String(name),
                                home + u'/' + QLatin1String(name)));
    ASSERT_TRUE(QFile::rename(home + QStringLiteral("/sample.kvx"), project));
    const QByteArray original = ReadFile(project);
    // The sample's X axis is a time axis ranged in days.
    ASSERT_TRUE(Section(original, "Axis").contains(",X,Time,1,0,15,45415.25,45412.75,0.25,6,2,"));
    if (superuser) {
        for (const QString& path :
             {home, config, config + QStringLiteral("/VESTRA"), config + QStringLiteral("/VESTRA/Kurvex.ini"),
              runtime, project, home + QStringLiteral("/weather.csv")})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kvtest::kOtherUser, kvtest::kOtherUser),
                      0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);

    {
        kvtest::TRunningKurvex program;
        program.ProgramFile = programFile;
        if (superuser)
            program.Launcher = {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")};
        ASSERT_TRUE(
            program.Start({project}, "offscreen", nullptr,
                          {QStringLiteral("HOME=") + home, QStringLiteral("XDG_CONFIG_HOME=") + config,
                           QStringLiteral("XDG_RUNTIME_DIR=") + runtime}))
            << program.Failure().toStdString();
        const QString socket = runtime + QStringLiteral("/kurvex.sock");
        int answer = 2;
        if (superuser) {
            ASSERT_TRUE(kvtest::PollUntil([&] {
                answer = kvtest::SendAsAnotherUser(socket, 2, QByteArray());
                return answer != 2 || !program.Running();
            })) << program.Stderr().toStdString();
        } else {
            ASSERT_TRUE(kvtest::PollUntil([&] { return Listening(socket) || !program.Running(); }));
            answer = kvtest::SendRemoteCommand(socket, 2, QByteArray());
        }
        ASSERT_EQ(answer, 1) << program.Stderr().toStdString();
        int status = 0;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Stderr().toStdString();
    }
    const QByteArray version = QByteArray("Version=") + KURVEX_FILE_VERSION + "\r\n";
    const QByteArray saved = ReadFile(project);
    EXPECT_TRUE(saved.startsWith("[Kurvex]\r\n" + version)) << saved.left(200).constData();
    const QByteArray settings = ReadFile(config + QStringLiteral("/VESTRA/Kurvex.ini"));
    EXPECT_TRUE(settings.contains(version)) << settings.constData();

    // Opened again and saved, the project keeps the axis table its author saw.
    kvtest::TempDir other;
    const QString reopened = other.File(QStringLiteral("plan.kvx"));
    ASSERT_TRUE(QFile::copy(project, reopened));
    ASSERT_TRUE(
        QFile::copy(home + QStringLiteral("/weather.csv"), other.File(QStringLiteral("weather.csv"))));
    SaveWithTheBuiltProgram(reopened);
    const QByteArray again = ReadFile(reopened);
    EXPECT_EQ(Section(again, "Axis").toStdString(), Section(original, "Axis").toStdString());
    EXPECT_EQ(Section(again, "Axis Setting").toStdString(), Section(original, "Axis Setting").toStdString());
}

} // namespace
