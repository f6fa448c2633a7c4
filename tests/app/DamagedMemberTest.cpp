// A project that holds a member of an archive, the program started as `main` starts it: another
// process replaces the archive by a damaged copy and opens the member again (remote command 1).
// The command answers 0 and the reason is said, and the project keeps the good read: the page
// exported afterwards and the project saved at the end are those of a run that never met the
// damaged copy.

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>
#include <map>

namespace {

using kvtest::StartOn;
using kvtest::Utf16;

// A logger's text of about `bytes` bytes.
QByteArray LogText(qint64 bytes)
{
    QByteArray text = "x,y1,y2\r\n";
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += QByteArray::number(-50000 + i) + ',' + QByteArray::number((i % 551) * 0.1) + ',' +
                QByteArray::number(-(i % 97)) + "\r\n";
    return text;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetModified(const QString& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

constexpr std::time_t Base = 1700000000;

// The page of graph tab 0, as another process exports it.
QByteArray ExportedPage(kvtest::TRunningKurvex& program, const kvtest::TempDir& dir, const QString& name)
{
    const QString png = dir.File(name);
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1) << program.Stderr().toStdString();
    return ReadAll(png);
}

// Saves the project and ends the program; the project files in the folder, by name.
std::map<QString, QByteArray> SavedProjects(kvtest::TRunningKurvex& program, const kvtest::TempDir& dir)
{
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = -1;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    std::map<QString, QByteArray> saved;
    for (const QString& name : QDir(dir.Path()).entryList({QStringLiteral("*.kvx")}, QDir::Files))
        saved[name] = ReadAll(dir.File(name));
    return saved;
}

} // namespace

TEST(DamagedMember, OpenedAgainByAnotherProcessKeepsTheGoodRead)
{
    const struct
    {
        const char* What;
        qint64 Bytes;
    } cases[] = {
        {"a member inflated while it is read", qint64(10) << 20},
        {"a member inflated whole", 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray text = LogText(c.Bytes);
        kvtest::TZipWriter zip;
        zip.Add(QStringLiteral("log.csv"), text);
        const QByteArray good = zip.Bytes();
        QByteArray damaged = good;
        for (int i = 0; i < 64; ++i)
            damaged[damaged.size() / 2 + i] = char(damaged[damaged.size() / 2 + i] ^ 0x5A);

        // A run that never meets the damaged copy.
        kvtest::TempDir control;
        std::map<QString, QByteArray> expected;
        {
            const QString archive = control.Write(QStringLiteral("arch.zip"), good);
            SetModified(archive, Base);
            kvtest::TRunningKurvex program;
            StartOn(program, {archive + QStringLiteral("|log.csv")});
            ExportedPage(program, control, QStringLiteral("page.png"));
            expected = SavedProjects(program, control);
        }
        ASSERT_EQ(expected.size(), 1u);

        kvtest::TempDir dir;
        const QString archive = dir.Write(QStringLiteral("arch.zip"), good);
        SetModified(archive, Base);
        kvtest::TRunningKurvex program;
        StartOn(program, {archive + QStringLiteral("|log.csv")});
        const QByteArray page = ExportedPage(program, dir, QStringLiteral("page.png"));
        ASSERT_FALSE(page.isEmpty());

        ASSERT_FALSE(dir.Write(QStringLiteral("arch.zip"), damaged).isEmpty());
        SetModified(archive, Base + 600);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(archive + QStringLiteral("|log.csv"))), 0)
            << program.Stderr().toStdString();
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral("log.csv fail expand."))) << program.Stderr().toStdString();

        EXPECT_TRUE(ExportedPage(program, dir, QStringLiteral("again.png")) == page);
        const std::map<QString, QByteArray> saved = SavedProjects(program, dir);
        EXPECT_TRUE(saved == expected) << (saved.empty() ? std::string("nothing saved")
                                                         : saved.begin()->second.toStdString());
    }
}
