// The started program, run as an ordinary user, saves where users keep their files: on a FAT
// stick, which keeps no modes, owners or access lists, and on a disk that refuses every change
// of them; and while it saves into a folder whose default access list names a colleague, the
// colleague never opens the file being made.

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::TAccessEntry;

// The user: the suite's other user, in no group but their own.
constexpr uid_t kUser = kvtest::kOtherUser;
constexpr gid_t kUsersGroup = kvtest::kOtherUser;

const QString kSetpriv = QStringLiteral("/usr/bin/setpriv");
const QString kStrace = QStringLiteral("/usr/bin/strace");

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder (and those above it that are missing) and gives it to the user; on a disk
// without owners of its own, every folder is the user's already.
void MakeUsersFolder(const QString& path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    ::chown(QFile::encodeName(path).constData(), kUser, kUsersGroup);
    ::chmod(QFile::encodeName(path).constData(), mode);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    ASSERT_EQ(st.st_uid, kUser) << path.toStdString();
}

// Writes a file of the user's.
QString WriteUsersFile(const QString& path, const QByteArray& bytes, mode_t mode = 0640)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    file.close();
    // A disk without owners of its own refuses these; its files are the user's already.
    ::chown(QFile::encodeName(path).constData(), kUser, kUsersGroup);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// The user's settings folder `config` with settings that ask for no update check at start: the
// settings file's path, empty where it could not be made.
QString MakeUsersSettings(const QString& config)
{
    MakeUsersFolder(config + QStringLiteral("/VESTRA"), 0700);
    MakeUsersFolder(config, 0700);
    return WriteUsersFile(config + QStringLiteral("/VESTRA/Kurvex.ini"),
                          "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n", 0600);
}

// The user's project: the sample with its data in `folder`, an old comment line that a save
// drops marking the old file.
QString WriteProject(const QString& folder)
{
    QByteArray project = BytesOf(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"));
    if (project.isEmpty() ||
        WriteUsersFile(folder + QStringLiteral("/weather.csv"),
                       BytesOf(kvtest::SamplesDir() + QStringLiteral("/weather.csv")))
            .isEmpty())
        return QString();
    return WriteUsersFile(folder + QStringLiteral("/plan.kvx"), "; the old file\r\n" + project);
}

// Starts the program as the user on `project`, through `tracer` (a command put before it), with
// its home and run-time folder in `home` and its settings in `config`.
void StartAsUser(kvtest::TRunningKurvex& program, const QString& project, const QString& home, const QString& config,
                 const QStringList& tracer = {})
{
    MakeUsersFolder(home, 0700);
    MakeUsersFolder(home + QStringLiteral("/run"), 0700);
    program.Launcher = tracer;
    program.Launcher << kSetpriv << QStringLiteral("--reuid=%1").arg(kUser) << QStringLiteral("--regid=%1").arg(kUsersGroup)
                     << QStringLiteral("--clear-groups");
    ASSERT_TRUE(program.Start({project}, "offscreen", nullptr,
                              {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("HOME=") + home,
                               QStringLiteral("XDG_CONFIG_HOME=") + config,
                               QStringLiteral("XDG_RUNTIME_DIR=") + home + QStringLiteral("/run")}))
        << program.Failure().toStdString();
}

// Sends a command as the user once the program listens; its answer.
int Send(kvtest::TRunningKurvex& program, const QString& home, quint32 command, const QByteArray& payload)
{
    const QString socket = home + QStringLiteral("/run/kurvex.sock");
    int answer = 2;
    EXPECT_TRUE(kvtest::PollUntil([&] {
        answer = kvtest::SendAsAnotherUser(socket, command, payload);
        return answer != 2 || !program.Running();
    })) << program.Stderr().toStdString();
    return answer;
}

bool CanBecomeTheUser()
{
    return kvtest::AsAnotherUser([] { return 0; }) == 0 && QFileInfo(kSetpriv).isExecutable();
}

} // namespace

// The user keeps a project with its data, a picture and the program's settings on a disk: a FAT
// stick (through FUSE, which answers every change of mode or owner "not implemented"), and their
// own disk with every change of mode, owner or access list refused ("not permitted", as the
// kernel's FAT answers a mode its mount does not give). The program started on the project
// exports the page over the old picture and as a new one, saves the project and ends, writing
// its settings: every one of these is written, and none gives anyone more than the file it
// replaced (or, new, than a picture gets elsewhere).
TEST(SavesOnUsersDisks, AnExportAProjectSaveAndTheSettingsAreWrittenWhereModesCannotBeChanged)
{
    if (!CanBecomeTheUser())
        GTEST_SKIP() << "running the program as another user needs the superuser's rights and setpriv";
    const struct
    {
        const char* What;
        bool Fat;
        QStringList Tracer;
    } disks[] = {
        {"a FAT stick", true, {}},
        {"a disk refusing every change of mode, owner and list", false,
         {kStrace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
          QStringLiteral("-e"), QStringLiteral("trace=fchmod,fchown,fsetxattr,fremovexattr"), QStringLiteral("-e"),
          QStringLiteral("inject=fchmod,fchown,fsetxattr,fremovexattr:error=EPERM")}},
    };
    for (const auto& d : disks) {
        SCOPED_TRACE(d.What);
        if (!d.Tracer.isEmpty() && !QFileInfo(kStrace).isExecutable())
            GTEST_SKIP() << "no strace (scripts/deps.txt) to refuse the program's changes of mode";
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        std::unique_ptr<kvtest::TFatDisk> fat;
        QString disk = dir.File(QStringLiteral("disk"));
        if (d.Fat) {
            fat = std::make_unique<kvtest::TFatDisk>(kUser, kUsersGroup);
            if (!fat->Mounted())
                GTEST_SKIP() << fat->Reason().toStdString();
            disk = fat->Root();
        } else {
            ASSERT_NO_FATAL_FAILURE(MakeUsersFolder(disk, 0755));
        }
        const QString config = disk + QStringLiteral("/config");
        const QString settings = MakeUsersSettings(config);
        const QString project = WriteProject(disk);
        const QString picture = WriteUsersFile(disk + QStringLiteral("/page.png"), "the old picture");
        const QString fresh = disk + QStringLiteral("/fresh.png");
        ASSERT_FALSE(settings.isEmpty() || project.isEmpty() || picture.isEmpty());
        struct stat before[3] = {};
        const QString replaced[3] = {settings, project, picture};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(::stat(QFile::encodeName(replaced[i]).constData(), &before[i]), 0);

        kvtest::TRunningKurvex program;
        ASSERT_NO_FATAL_FAILURE(
            StartAsUser(program, project, dir.File(QStringLiteral("home")), config, d.Tracer));
        for (const QString& target : {picture, fresh})
            EXPECT_EQ(Send(program, dir.File(QStringLiteral("home")), 1100, kvtest::Utf16(target)), 1)
                << target.toStdString() << "\n"
                << program.Stderr().toStdString();
        EXPECT_EQ(Send(program, dir.File(QStringLiteral("home")), 2, QByteArray()), 1) << program.Stderr().toStdString();
        int status = 0;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();

        EXPECT_TRUE(BytesOf(picture).startsWith("\x89PNG")) << "the picture was not exported over the old one";
        EXPECT_TRUE(BytesOf(fresh).startsWith("\x89PNG")) << "the new picture was not exported";
        const QByteArray saved = BytesOf(project);
        EXPECT_TRUE(saved.contains("[Kurvex]") && !saved.contains("; the old file")) << "the project was not saved";
        EXPECT_TRUE(BytesOf(settings).contains("KVX=" + QFile::encodeName(project)))
            << "the settings were not written: " << BytesOf(settings).toStdString();
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Cannot write"))) << program.Stderr().toStdString();
        for (int i = 0; i < 3; ++i) {
            struct stat now = {};
            ASSERT_EQ(::stat(QFile::encodeName(replaced[i]).constData(), &now), 0);
            EXPECT_EQ(now.st_uid, kUser);
            EXPECT_EQ(now.st_mode & 077 & ~before[i].st_mode, 0u)
                << replaced[i].toStdString() << std::oct << " " << (now.st_mode & 07777);
        }
        struct stat made = {};
        ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &made), 0);
        EXPECT_EQ(made.st_mode & 033, 0u) << std::oct << (made.st_mode & 07777);
    }
}

// In the user's folder whose default access list gives a colleague everything, the program
// exports over a picture and saves the project over itself again and again, each step that
// sets or removes a file's access list slowed. Meanwhile the colleague, who could read neither
// file before, keeps opening every file being made there: none ever opens, so nothing of the
// new content reaches the colleague through a descriptor kept open.
TEST(SavesOnUsersDisks, AColleagueOfTheFoldersDefaultListNeverOpensTheFileBeingMade)
{
    if (!CanBecomeTheUser())
        GTEST_SKIP() << "running the program as another user needs the superuser's rights and setpriv";
    if (!QFileInfo(kStrace).isExecutable())
        GTEST_SKIP() << "no strace (scripts/deps.txt) to slow the program's changes of access lists";
    const std::vector<unsigned int> ids = kvtest::UnusedIds(2);
    ASSERT_EQ(ids.size(), 2u) << "no free ids for the colleague";
    const kvtest::TAccount colleague{ids[0], ids[1], {}};

    kvtest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    const QString work = dir.File(QStringLiteral("work"));
    ASSERT_NO_FATAL_FAILURE(MakeUsersFolder(work, 0755));
    const QString config = dir.File(QStringLiteral("home/.config"));
    ASSERT_FALSE(MakeUsersSettings(config).isEmpty());
    const QString project = WriteProject(work);
    const QString picture = WriteUsersFile(work + QStringLiteral("/page.png"), "the old picture");
    ASSERT_FALSE(project.isEmpty() || picture.isEmpty());
    if (!kvtest::SetDefaultAccessList(work, {{TAccessEntry::UserObj, 7},
                                             {TAccessEntry::User, 7, colleague.Uid},
                                             {TAccessEntry::GroupObj, 5},
                                             {TAccessEntry::Mask, 7},
                                             {TAccessEntry::Other, 5}}))
        GTEST_SKIP() << "the file system of " << work.toStdString() << " keeps no access lists";
    for (const QString& path : {project, picture})
        ASSERT_FALSE(kvtest::MayRead(path, colleague)) << path.toStdString();

    // The colleague's watch, in a process of its own: every entry of the folder that a save is
    // making, opened for reading as soon as it is seen, until the stop file is there.
    const QByteArray folderName = QFile::encodeName(work);
    const QByteArray stopName = QFile::encodeName(dir.File(QStringLiteral("stop")));
    const char* folder = folderName.constData();
    const char* stop = stopName.constData();
    std::atomic<int> opened{-1};
    std::thread watch([&] {
        opened = kvtest::AsAccount(colleague, [folder, stop] {
            int count = 0;
            while (::access(stop, F_OK) != 0) {
                DIR* entries = ::opendir(folder);
                if (entries == nullptr)
                    return 100;
                while (const dirent* entry = ::readdir(entries)) {
                    if (entry->d_name[0] != '.' || std::strstr(entry->d_name, ".save-") == nullptr)
                        continue;
                    const int fd = ::openat(::dirfd(entries), entry->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        ++count;
                        ::close(fd);
                    }
                }
                ::closedir(entries);
            }
            return count > 99 ? 99 : count;
        });
    });

    kvtest::TRunningKurvex program;
    const QString home = dir.File(QStringLiteral("home"));
    StartAsUser(program, project, home, config,
                {kStrace, QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                 QStringLiteral("-e"), QStringLiteral("trace=fsetxattr,fremovexattr"), QStringLiteral("-e"),
                 QStringLiteral("inject=fsetxattr,fremovexattr:delay_enter=100ms")});
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
        EXPECT_EQ(Send(program, home, 1100, kvtest::Utf16(picture)), 1) << program.Stderr().toStdString();
        // Saved, and opened again.
        EXPECT_EQ(Send(program, home, 2, QFile::encodeName(project)), 1) << program.Stderr().toStdString();
    }
    EXPECT_EQ(Send(program, home, 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
    QFile(dir.File(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
    watch.join();

    EXPECT_EQ(opened.load(), 0) << "the colleague opened the file being made";
    EXPECT_FALSE(BytesOf(project).contains("; the old file")) << "the project was not saved";
    EXPECT_TRUE(BytesOf(picture).startsWith("\x89PNG")) << "the picture was not exported";
    for (const QString& path : {project, picture})
        EXPECT_FALSE(kvtest::MayRead(path, colleague)) << path.toStdString();
}

namespace {

// Whether the bytes begin as a picture of the type the name's extension names.
bool IsPictureOfItsType(const QString& name, const QByteArray& bytes)
{
    if (name.endsWith(QLatin1String(".png")))
        return bytes.startsWith("\x89PNG");
    if (name.endsWith(QLatin1String(".jpg")))
        return bytes.startsWith("\xFF\xD8\xFF");
    if (name.endsWith(QLatin1String(".bmp")))
        return bytes.startsWith("BM");
    if (name.endsWith(QLatin1String(".wmf")))
        return bytes.startsWith("\xD7\xCD\xC6\x9A");
    return bytes.startsWith(QByteArray("\x01\x00\x00\x00", 4)) && bytes.mid(40, 4) == " EMF";
}

// How often the error output tells that files saved in `folder` get the disk's mode.
qsizetype ToldOf(const QString& said, const QString& folder)
{
    return said.count(QStringLiteral("Files saved in %1 get the mode ").arg(folder));
}

} // namespace

// The user's stick as a desktop or an fstab line mounts it for its owner: every file shows one
// mode the mount gives, 0755 (its owner alone named), or 0777 (a mask of 000). The program, run as
// the user on the stick's data file, makes a new project of it, exports the page as a new picture
// of every type and saves the project; the settings, gone from their folder meanwhile, are
// written anew as it ends. Every file lands with the disk's mode, as every other program's file
// there does. Where that mode lets others read or change more than the program gives such a file
// (0644 a picture or a project, 0600 the settings), the error output says so once for the folder,
// naming it; elsewhere it says nothing. On the disk open to all, the settings stay in the user's
// home: the program keeps its own files only in folders that others cannot change.
TEST(SavesOnUsersDisks, NewFilesLandOnAStickOfOneModeAndTheUserHearsWhereOthersCanDoMore)
{
    if (!CanBecomeTheUser())
        GTEST_SKIP() << "running the program as another user needs the superuser's rights and setpriv";
    const mode_t umaskBefore = ::umask(022);
    const auto umaskBack = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const struct
    {
        const char* What;
        int Umask;
        bool SettingsOnStick;
        bool ToldOfStick;    // others can change what is saved on it
        bool ToldOfSettings; // others can read the settings
    } disks[] = {
        {"a stick of mode 0755", 022, true, false, true},
        {"a stick of mode 0777", 0, false, true, false},
    };
    const QStringList pictures = {QStringLiteral("page.png"), QStringLiteral("page.jpg"),
                                  QStringLiteral("page.bmp"), QStringLiteral("page.emf"),
                                  QStringLiteral("page.wmf")};
    for (const auto& d : disks) {
        SCOPED_TRACE(d.What);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        kvtest::TFatDisk fat(kUser, kUsersGroup, d.Umask);
        if (!fat.Mounted())
            GTEST_SKIP() << fat.Reason().toStdString();
        const QString stick = fat.Root();
        const QString home = dir.File(QStringLiteral("home"));
        const QString config =
            d.SettingsOnStick ? stick + QStringLiteral("/config") : home + QStringLiteral("/.config");
        const QString settingsFolder = config + QStringLiteral("/VESTRA");
        const QString settings = MakeUsersSettings(config);
        const QString data =
            WriteUsersFile(stick + QStringLiteral("/run.csv"), "time,load\r\n1,2\r\n2,3\r\n3,5\r\n4,4\r\n");
        ASSERT_FALSE(settings.isEmpty() || data.isEmpty());
        const QString project = stick + QStringLiteral("/run.kvx");

        kvtest::TRunningKurvex program;
        ASSERT_NO_FATAL_FAILURE(StartAsUser(program, data, home, config));
        ASSERT_TRUE(program.WaitForStderr(QStringLiteral("Project File Edit - ")))
            << program.Stderr().toStdString();
        for (const QString& name : pictures)
            EXPECT_EQ(Send(program, home, 1100, kvtest::Utf16(stick + u'/' + name)), 1)
                << name.toStdString() << "\n"
                << program.Stderr().toStdString();
        ASSERT_TRUE(QFile::remove(settings));
        EXPECT_EQ(Send(program, home, 2, QByteArray()), 1) << program.Stderr().toStdString();
        int status = 0;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();

        const QString said = program.Stderr();
        EXPECT_FALSE(said.contains(QStringLiteral("Cannot write"))) << said.toStdString();
        for (const QString& name : pictures)
            EXPECT_TRUE(IsPictureOfItsType(name, BytesOf(stick + u'/' + name)))
                << name.toStdString() << " was not exported";
        EXPECT_TRUE(BytesOf(project).contains("[Kurvex]")) << "the new project was not saved";
        EXPECT_TRUE(BytesOf(settings).contains("KVX=" + QFile::encodeName(project)))
            << "the settings were not written: " << BytesOf(settings).toStdString();
        EXPECT_EQ(ToldOf(said, stick), d.ToldOfStick ? 1 : 0) << said.toStdString();
        EXPECT_EQ(ToldOf(said, settingsFolder), d.ToldOfSettings ? 1 : 0) << said.toStdString();
        if (d.ToldOfStick) {
            EXPECT_TRUE(said.contains(
                QStringLiteral("Files saved in %1 get the mode 0777 that its disk gives every file, "
                               "not 0644: other users can change them.")
                    .arg(stick)))
                << said.toStdString();
        }
        if (d.ToldOfSettings) {
            EXPECT_TRUE(said.contains(
                QStringLiteral("Files saved in %1 get the mode 0755 that its disk gives every file, "
                               "not 0600: other users can read them.")
                    .arg(settingsFolder)))
                << said.toStdString();
        }
    }
}

// The user's own picture in a folder of someone else's that the user may not add files to: an
// export over it, and a new one beside it, are refused, each naming the folder that cannot take a
// new file, and the picture keeps its bytes.
TEST(SavesOnUsersDisks, AnExportIntoAFolderThatTakesNoNewFileNamesTheFolder)
{
    if (!CanBecomeTheUser())
        GTEST_SKIP() << "running the program as another user needs the superuser's rights and setpriv";
    kvtest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    const QString work = dir.File(QStringLiteral("work"));
    ASSERT_NO_FATAL_FAILURE(MakeUsersFolder(work, 0755));
    const QString config = dir.File(QStringLiteral("home/.config"));
    ASSERT_FALSE(MakeUsersSettings(config).isEmpty());
    const QString project = WriteProject(work);
    ASSERT_FALSE(project.isEmpty());
    // The team's folder, root's, which the user may read but not add to.
    const QString team = dir.File(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0755), 0);
    const QString picture = WriteUsersFile(team + QStringLiteral("/pic.png"), "the user's picture", 0644);
    ASSERT_FALSE(picture.isEmpty());

    kvtest::TRunningKurvex program;
    const QString home = dir.File(QStringLiteral("home"));
    ASSERT_NO_FATAL_FAILURE(StartAsUser(program, project, home, config));
    const struct
    {
        const char* What;
        QString Path;
        QString Said;
    } exports[] = {
        {"over the user's picture", picture,
         QStringLiteral(
             "Cannot write file \"%1\". The folder %2 does not let you make a new file in it (%3); the file "
             "there was left as it was.")
             .arg(picture, team, QString::fromLocal8Bit(std::strerror(EACCES)))},
        {"a new picture", team + QStringLiteral("/new.png"),
         QStringLiteral(
             "Cannot write file \"%1\". The folder %2 does not let you make a new file in it (%3).")
             .arg(team + QStringLiteral("/new.png"), team, QString::fromLocal8Bit(std::strerror(EACCES)))},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.What);
        EXPECT_EQ(Send(program, home, 1100, kvtest::Utf16(e.Path)), 0) << program.Stderr().toStdString();
        EXPECT_TRUE(program.WaitForStderr(e.Said)) << program.Stderr().toStdString();
    }
    EXPECT_EQ(BytesOf(picture), QByteArray("the user's picture"));
    EXPECT_EQ(kvtest::Entries(team), QStringList{QStringLiteral("pic.png")});
    EXPECT_EQ(Send(program, home, 3, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
}
