#include "update/ShareUpdate.h"

#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/sys/SysInfo.h"
#include "update/OrgNetwork.h"
#include "update/UpdateScript.h"
#include "common/Process.h"
#include "platform/sys/Spawn.h"
#include "tests/support/MessageSinks.h"
#include "common/FileQuery.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Stamp(const QString& path, const QDateTime& when)
{
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

QDateTime At(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second));
}

} // namespace

TEST(IsPathInFolder, ComparesWholePathComponents)
{
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/opt/kurvex/bin", "/opt/kurvex", true},
        {"/opt/kurvex", "/opt/kurvex/", true},
        {"/opt/kurvex/", "/opt/kurvex", true},
        {"/opt//kurvex/bin", "/opt/kurvex", true},
        {"/opt/kurvex-old/bin", "/opt/kurvex", false},
        {"/opt/kurvex2", "/opt/kurvex", false},
        {"/opt", "/opt/kurvex", false},
        {"/OPT/kurvex", "/opt/kurvex", false},
        {"/home/me/opt/kurvex", "/opt/kurvex", false},
        {"/usr/local/bin", "/usr/local", true},
        {"/anything", "/", true},
        {"opt/kurvex", "/opt/kurvex", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathInFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

TEST(ShareUpdateSettings, TheServerFolderComesFromTheOptionSection)
{
    TMemIniFile ini;
    ini.WriteString(u"option"_qs, u"OrganisationUpdateFolder"_qs, u" /mnt/share/latest "_qs);
    ReadUpdateSettings(ini);
    EXPECT_EQ(UpdateServerFolder(), u"/mnt/share/latest"_qs);
    ReadUpdateSettings(TMemIniFile());
    EXPECT_EQ(UpdateServerFolder(), QString());
}

// A server folder with the product's sub-folder, a program folder, and stand-ins for starting
// the script: each start is recorded with the script's text.
class ShareUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        // The looks at the server are awaited however long they take: the clock their limits
        // are measured with stands still (a slow look under load is no dead server).
        SetTickSource([] { return 0u; });
        for (const QString& dir : {Product(), ProgramDir(), m_dir.File(u"tmp"_qs)})
            ASSERT_TRUE(QDir().mkpath(dir));
        SetUpdateServerFolder(m_dir.File(u"share dir"_qs));
        SetProgramPathOverride(Program());
        SetMountInfoSource([] { return QString(); });
        TShareUpdateServices services;
        services.ElevationNeeded = [this] { return m_elevation; };
        services.ProgramFolders = [this] { return QStringList{m_dir.File(u"opt"_qs)}; };
        services.Parameters = [] { return QStringList{u"my file.kvx"_qs}; };
        services.Start = [this](const QStringList& argv, bool elevated) {
            if (BeforeStart)
                BeforeStart(argv.value(1));
            Starts.append({argv, elevated, ReadText(argv.value(1))});
            return m_startWorks;
        };
        SetShareUpdateServices(services);
        DialogSeam::Reset();
        Put(Program(), At(10, 0, 0));
        // The program's folder holds what an installed program has beside it.
        ASSERT_TRUE(QFile::copy(kvtest::BinDir() + u"/KurvexUpdate"_qs, Helper()));
        ASSERT_TRUE(QFile::setPermissions(Helper(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                        QFile::ExeOther));
    }
    void TearDown() override
    {
        SetShareUpdateReportPath(QString());
        SetFailedShareUpdate(QString());
        SetShareUpdateServices({});
        SetProgramPathOverride(QString());
        SetMountInfoSource({});
        SetUpdateServerFolder(QString());
        DialogSeam::Reset();
        SetTickSource({});
    }
    QString Product() const { return m_dir.File(u"share dir/Kurvex"_qs) + u'/'; }
    virtual QString ProgramDir() const { return m_dir.File(u"opt/kurvex"_qs) + u'/'; }
    QString Program() const { return ProgramDir() + u"Kurvex"_qs; }
    QString Helper() const { return ProgramDir() + u"KurvexUpdate"_qs; }
    void Put(const QString& path, const QDateTime& when)
    {
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        Stamp(path, when);
    }
    static QString ReadText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList ScriptsLeft() const
    {
        return QDir(m_dir.File(u"tmp"_qs)).entryList(QDir::Files | QDir::Hidden);
    }
    bool Update() { return UpdateFromShare(u"Kurvex/"_qs, true, true, &m_sink); }

    struct TStart {
        QStringList Argv;
        bool Elevated;
        QString Script;
    };
    QList<TStart> Starts;
    // What happens to the script between its writing and its start (another user's doing).
    std::function<void(const QString& script)> BeforeStart;
    // Shows what the update tells as the main window does, so the seam answers it.
    kvtest::TSeamSink m_sink;
    bool m_elevation = false;
    bool m_startWorks = true;
    kvtest::TempDir m_dir;
    kvtest::ScopedEnv m_tmp{"TMPDIR", (m_dir.File(u"tmp"_qs)).toLocal8Bit().constData()};
    kvtest::ScopedEnv m_failed{UpdateFailedVariable, nullptr};
    kvtest::ScopedEnv m_lang{"LC_ALL", "C"};
};

TEST_F(ShareUpdate, DecidesByTheFilesDates)
{
    const QString sharedBring = u"bring "_qs + ShellQuote(Product() + u"Kurvex.ex$"_qs);
    const struct Case {
        const char* what;
        QList<std::pair<const char*, QDateTime>> server; // file names under the product folder
        QList<std::pair<const char*, QDateTime>> local;  // beside the program
        bool started;
        QStringList brought; // server files the script brings, relative to the product folder
    } cases[] = {
        {"58 seconds newer within the same minute: no update", {{"Kurvex.ex$", At(10, 0, 58)}}, {}, false, {}},
        {"one whole minute newer: update", {{"Kurvex.ex$", At(10, 1, 0)}}, {}, true, {u"Kurvex.ex$"_qs}},
        {"older on the server: no update", {{"Kurvex.ex$", At(9, 0, 0)}}, {}, false, {}},
        {"found under its own name when there is no staged copy", {{"Kurvex", At(11, 0, 0)}}, {}, true,
         {u"Kurvex"_qs}},
        {"the staged copy wins over the one under its own name",
         {{"Kurvex.ex$", At(11, 0, 0)}, {"Kurvex", At(12, 0, 0)}}, {}, true, {u"Kurvex.ex$"_qs}},
        {"everything from the x86 folder",
         {{"Kurvex.ex$", At(9, 0, 0)}, {"x86/Kurvex.ex$", At(11, 0, 0)}, {"x86/libZantor.so", At(11, 0, 0)},
          {"x86/Hovrin", At(11, 0, 0)}, {"x86/Kurvex.txt", At(11, 0, 0)}, {"libZantor.so", At(12, 0, 0)}},
         {{"libZantor.so", At(10, 0, 0)}}, true,
         {u"x86/Kurvex.ex$"_qs, u"x86/Kurvex.txt"_qs, u"x86/Hovrin"_qs, u"x86/libZantor.so"_qs}},
        {"no library on the server: its test is skipped", {{"Kurvex.ex$", At(10, 0, 0)}}, {}, false, {}},
        {"a library missing here counts as older, even with equal program dates",
         {{"Kurvex.ex$", At(10, 0, 0)}, {"libZantor.so", At(9, 0, 0)}}, {}, true,
         {u"Kurvex.ex$"_qs, u"libZantor.so"_qs}},
        {"a library newer by less than a minute is not brought",
         {{"Kurvex.ex$", At(11, 0, 0)}, {"libZantor.so", At(10, 0, 40)}}, {{"libZantor.so", At(10, 0, 0)}}, true,
         {u"Kurvex.ex$"_qs}},
        {"a newer library without a server program: the program is not touched",
         {{"libZantor.so", At(11, 0, 0)}}, {{"libZantor.so", At(10, 0, 0)}}, true, {u"libZantor.so"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_dir.File(u"share dir"_qs)).removeRecursively();
        QDir(ProgramDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Product()));
        Put(Program(), At(10, 0, 0));
        for (const auto& [name, when] : c.server)
            Put(Product() + QString::fromUtf8(name), when);
        for (const auto& [name, when] : c.local)
            Put(ProgramDir() + QString::fromUtf8(name), when);
        Starts.clear();

        EXPECT_EQ(Update(), c.started);
        ASSERT_EQ(Starts.size(), c.started ? 1 : 0);
        EXPECT_EQ(ScriptsLeft().size(), c.started ? 1 : 0) << "a script only for a start";
        if (!c.started)
            continue;
        EXPECT_FALSE(Starts[0].Elevated);
        EXPECT_EQ(Starts[0].Argv.value(0), u"/bin/sh"_qs);
        QStringList brought;
        for (const QString& line : Starts[0].Script.split(u'\n'))
            if (line.startsWith(u"bring '"_qs))
                brought.append(line.section(u'\'', 1, 1).mid(Product().size()));
        EXPECT_EQ(brought, c.brought);
        EXPECT_TRUE(Starts[0].Script.contains(ShellQuote(Program()) + u" 'my file.kvx' &"_qs));
        QFile::remove(Starts[0].Argv.value(1));
    }
}

TEST_F(ShareUpdate, StartsNothingWithoutServerOrFromANetworkDriveOrAfterAFailedUpdate)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    ASSERT_TRUE(Update()) << "the setting itself works";
    Starts.clear();

    SetUpdateServerFolder(m_dir.File(u"no share"_qs));
    EXPECT_FALSE(Update());
    SetUpdateServerFolder(QString());
    EXPECT_FALSE(Update());
    SetUpdateServerFolder(u"share dir"_qs);
    EXPECT_FALSE(Update()) << "a relative folder is none";
    SetUpdateServerFolder(m_dir.File(u"share dir"_qs));

    const QString mount = u"36 25 0:44 / "_qs + m_dir.Path() + u" rw,relatime - nfs4 server:/export rw\n"_qs;
    SetMountInfoSource([mount] { return mount; });
    EXPECT_FALSE(Update()) << "a program on a network drive";
    SetMountInfoSource([] { return QString(); });

    {
        kvtest::ScopedEnv failed(UpdateFailedVariable, "1");
        EXPECT_FALSE(Update());
        EXPECT_FALSE(qEnvironmentVariableIsSet(UpdateFailedVariable)) << "not handed on to other programs";
    }
    EXPECT_TRUE(Starts.isEmpty());
    EXPECT_EQ(ScriptsLeft().size(), 1) << "only the first start's script";
}

// The update script runs as the user from its path in the temporary folder. Another user who
// may rename entries there renames a file of theirs over the script once it is written: where
// the folder allows that (open to all without the sticky bit, or theirs) the update does not
// start and the user is told why; in a sticky folder (as /tmp) or a private one the rename
// fails and the program's own script is the one started.
TEST_F(ShareUpdate, TheScriptIsKeptOnlyWhereNoOtherUserCanPutAFileInItsPlace)
{
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    const QString tmp = m_dir.File(u"tmp"_qs);
    const QByteArray planted = QFile::encodeName(tmp + u"/planted.sh"_qs);
    const QByteArray ran = QFile::encodeName(m_dir.File(u"planted-ran"_qs));
    // Renamed over the script by the other user where the test can be another user.
    int renamed = -1;
    BeforeStart = [&](const QString& script) {
        const QByteArray target = QFile::encodeName(script);
        renamed = kvtest::AsAnotherUser([&] {
            const int fd = ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
            if (fd < 0)
                return 3;
            const QByteArray body = "#!/bin/sh\ntouch " + ran + "\n";
            const bool written = ::write(fd, body.constData(), size_t(body.size())) == body.size();
            ::close(fd);
            if (!written)
                return 3;
            if (::rename(planted.constData(), target.constData()) == 0)
                return 0;
            ::unlink(planted.constData());
            return 1;
        });
    };
    struct Case
    {
        const char* what;
        mode_t mode;
        bool theirs;
        const char* told; // "": the update starts
    };
    const Case cases[] = {
        {"open to all without the sticky bit", 0777, false, " is a folder that other users can change."},
        {"a folder of another user", 0755, true, " belongs to another user."},
        {"open to all but sticky, as /tmp", 01777, false, ""},
        {"the user's own", 0700, false, ""},
    };
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.theirs && !root)
            continue;
        ASSERT_EQ(::chown(QFile::encodeName(tmp).constData(), c.theirs ? kvtest::kOtherUser : ::geteuid(),
                          c.theirs ? kvtest::kOtherUser : ::getegid()),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), c.mode), 0);
        Starts.clear();
        DialogSeam::Reset();
        SetFailedShareUpdate(QString());
        renamed = -1;
        const bool started = Update();
        const QString told = QString::fromLatin1(c.told);
        if (!told.isEmpty()) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(Starts.isEmpty());
            EXPECT_TRUE(ScriptsLeft().isEmpty());
            EXPECT_EQ(DialogSeam::ShownTexts(),
                      QStringList{u"The update from the file server failed: the temporary folder cannot keep the "
                                  "update script safe: "_qs +
                                  tmp + told +
                                  u"\n\nKurvex goes on with the version it has and does not try this update again."_qs});
        } else {
            EXPECT_TRUE(started);
            ASSERT_EQ(Starts.size(), 1);
            if (root) {
                EXPECT_TRUE(renamed == 1 || renamed == 3) << "the other user put no file in the script's place";
            }
            EXPECT_TRUE(Starts[0].Script.startsWith(u"#!/bin/sh\n# Brings Kurvex up to date"_qs));
            QFile::remove(Starts[0].Argv.value(1));
        }
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(ran)));
        ::unlink(planted.constData());
    }
    ASSERT_EQ(::chown(QFile::encodeName(tmp).constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 0755), 0);
}

// An update script killed while it copied leaves its copies beside the program (one of the
// program's size) and itself in the temporary folder. They go at the next start, but only
// they: files under other names, links, another user's files and a script too young to have
// been started stay, and nothing goes while a script of the temporary folder still runs.
TEST_F(ShareUpdate, WhatAKilledUpdateLeftGoesButNothingElse)
{
    const QString tmp = m_dir.File(u"tmp/"_qs);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-300);
    const auto leave = [&](const QString& path) {
        Put(path, old);
        return path;
    };
    const QStringList left = {
        leave(ProgramDir() + u"Kurvex.kvupdate"_qs),
        leave(ProgramDir() + u"libZantor.so.kvupdate"_qs),
        leave(ProgramDir() + u"Hovrin.kvupdate"_qs),
        leave(ProgramDir() + u"Kurvex.txt.kvupdate"_qs),
        leave(tmp + u"$$update0012ABCD3F.sh"_qs),
    };
    const QString victim = leave(m_dir.File(u"victim.txt"_qs));
    QStringList kept = {
        leave(ProgramDir() + u"notes.kvupdate"_qs),
        leave(ProgramDir() + u"Kurvex.kvupdate.bak"_qs),
        leave(tmp + u"$$update0012abcd3f.sh"_qs),
        leave(tmp + u"$$update0012ABCD3F.bat"_qs),
        leave(tmp + u"$$update0012ABCD3.sh"_qs),
        victim,
    };
    const QString link = ProgramDir() + u"Kurvex.chm.kvupdate"_qs;
    ASSERT_TRUE(QFile::link(victim, link));
    kept << link;
    // Just written by a program that is about to start it.
    Put(tmp + u"$$update0012ABCD40.sh"_qs, QDateTime::currentDateTime());
    kept << tmp + u"$$update0012ABCD40.sh"_qs;
    if (::geteuid() == 0) {
        kept << leave(ProgramDir() + u"Kurvex.cnt.kvupdate"_qs);
        ASSERT_EQ(::chown(QFile::encodeName(kept.back()).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    }
    const auto there = [](const QStringList& paths) {
        QStringList found;
        for (const QString& path : paths)
            if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
                found << path;
        return found;
    };

    // An update that still runs: its script is the one in the temporary folder.
    const QString running = tmp + u"$$update00000000AA.sh"_qs;
    {
        QFile f(running);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Waits on its input without starting another process: a child forked for a command
        // carries the script's name until it has started that command, and could outlive the
        // kill below.
        f.write("read line\n");
    }
    Stamp(running, old);
    QProcess script;
    script.start(u"/bin/sh"_qs, {running});
    ASSERT_TRUE(script.waitForStarted(kvtest::CeilingMs));
    // Until the shell has taken its arguments over, the system shows those of the test.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(script.processId()));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("update00000000AA");
    }));
    RemoveUpdateLeftovers();
    EXPECT_EQ(there(left), left) << "nothing goes while an update runs";
    script.kill();
    ASSERT_TRUE(script.waitForFinished(kvtest::CeilingMs));

    RemoveUpdateLeftovers();
    EXPECT_EQ(there(left + QStringList{running}), QStringList());
    EXPECT_EQ(there(kept), kept);
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("x"));
    EXPECT_TRUE(QFileInfo::exists(Program()));
}

TEST_F(ShareUpdate, AScriptThatDoesNotStartIsRemoved)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    m_startWorks = false;
    EXPECT_FALSE(Update());
    EXPECT_EQ(Starts.size(), 1);
    EXPECT_TRUE(ScriptsLeft().isEmpty());
}

TEST_F(ShareUpdate, UnderTheProgramFoldersTheUserIsAskedAndSilenceIsCancel)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    m_elevation = true;

    // Unanswered: nothing starts and the script goes.
    EXPECT_FALSE(Update());
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    const TShownDialog& asked = DialogSeam::Shown()[0];
    EXPECT_TRUE(asked.Text.startsWith(u"Kurvex の最新バージョンがリリースされています。"_qs));
    EXPECT_EQ(asked.Buttons, mbOKCancel);
    EXPECT_EQ(asked.DefaultButton, mbCancel) << "the countdown ends as Cancel";
    EXPECT_EQ(asked.Seconds, 10u);
    EXPECT_TRUE(Starts.isEmpty());
    EXPECT_TRUE(ScriptsLeft().isEmpty());

    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(Update());
    EXPECT_TRUE(Starts.isEmpty());

    DialogSeam::PushAnswer(mrOk);
    EXPECT_TRUE(Update());
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_TRUE(Starts[0].Elevated);
    EXPECT_FALSE(Starts[0].Script.contains(u"my file.kvx"_qs)) << "no restart with elevated rights";
    EXPECT_EQ(DialogSeam::PendingAnswers(), 0);
}

// The question goes to the sink the update is given, not to a box of its own: answered Cancel,
// nothing is installed and no script is left; the same sink's OK starts the elevated update.
TEST_F(ShareUpdate, TheSinksCancelInstallsNothing)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    m_elevation = true;
    kvtest::TRecordingSink sink;
    sink.Answers = {mrCancel, mrOk};

    EXPECT_FALSE(UpdateFromShare(u"Kurvex/"_qs, true, true, &sink));
    EXPECT_TRUE(Starts.isEmpty());
    EXPECT_TRUE(ScriptsLeft().isEmpty());
    ASSERT_EQ(sink.Messages.size(), 1u);
    const TUserMessage& asked = sink.Messages[0];
    EXPECT_TRUE(asked.Text.startsWith(u"Kurvex の最新バージョンがリリースされています。"_qs));
    EXPECT_EQ(asked.Buttons, mbOKCancel);
    EXPECT_EQ(asked.DefaultButton, mbCancel);
    EXPECT_EQ(asked.Seconds, 10u);
    EXPECT_EQ(asked.Owner, TMessageOwner::Cursor);

    EXPECT_TRUE(UpdateFromShare(u"Kurvex/"_qs, true, true, &sink));
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_TRUE(Starts[0].Elevated);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << "no box of its own";
}

// The program lies in a folder whose name only begins with the program folder's name.
class ShareUpdateBesideProgramFolders : public ShareUpdate
{
protected:
    QString ProgramDir() const override { return m_dir.File(u"opt-old/kurvex"_qs) + u'/'; }
};

TEST_F(ShareUpdateBesideProgramFolders, ANameThatMerelyBeginsLikeAProgramFolderIsNotInIt)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    m_elevation = true;
    EXPECT_TRUE(Update());
    EXPECT_TRUE(DialogSeam::Shown().empty());
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_FALSE(Starts[0].Elevated);
}

// The program lies in a folder the user cannot write, as an installed program does.
TEST_F(ShareUpdate, AFolderThatCannotBeWrittenIsToldOnceAndThatUpdateIsNotTriedAgain)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    bool writable = false;
    TShareUpdateServices services;
    services.ElevationNeeded = [] { return false; };
    services.Start = [this](const QStringList& argv, bool elevated) {
        Starts.append({argv, elevated, QString()});
        return true;
    };
    services.WriteProblem = [&writable](const QString& folder) {
        return writable ? QString() : u"the folder "_qs + folder + u" cannot be written (Permission denied)."_qs;
    };
    SetShareUpdateServices(services);

    EXPECT_FALSE(Update());
    EXPECT_TRUE(Starts.isEmpty()) << "the program does not end for an update that cannot work";
    EXPECT_TRUE(ScriptsLeft().isEmpty());
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Text,
              u"The update from the file server failed: the folder "_qs +
                  ExtractFileDir(Program()) +
                  u" cannot be written (Permission denied).\n\nKurvex goes on with the version it has and does not "
                  "try this update again."_qs);
    EXPECT_FALSE(FailedShareUpdate().isEmpty());

    // The settings keep it, and the next start neither tries nor tells again.
    TMemIniFile settings;
    WriteUpdateSettings(settings);
    SetFailedShareUpdate(QString());
    ReadUpdateSettings(settings);
    SetUpdateServerFolder(m_dir.File(u"share dir"_qs));
    EXPECT_FALSE(Update());
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);

    // A newer copy on the server is another update: tried, and told again.
    Put(Product() + u"Kurvex.ex$"_qs, At(13, 0, 0));
    EXPECT_FALSE(Update());
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
    writable = true;
    EXPECT_FALSE(Update()) << "still that failed update";
    Put(Product() + u"Kurvex.ex$"_qs, At(14, 0, 0));
    EXPECT_TRUE(Update());
    EXPECT_EQ(Starts.size(), 1);
}

TEST(FolderWriteProblem, NamesTheFolderAndTheSystemsReason)
{
    kvtest::TempDir dir;
    EXPECT_EQ(FolderWriteProblem(dir.Path()), QString());
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe goes again";
    const QString gone = dir.File(u"gone"_qs);
    EXPECT_EQ(FolderWriteProblem(gone), u"the folder "_qs + gone + u" cannot be written (No such file or directory)."_qs);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0555), 0);
        EXPECT_TRUE(FolderWriteProblem(dir.Path()).endsWith(u"(Permission denied)."_qs));
        ::chmod(QFile::encodeName(dir.Path()).constData(), 0700);
    }
}

// The update script failed after the program ended: the restarted program, or the next start,
// tells the user why, once, and does not try the same update again.
TEST_F(ShareUpdate, AFailureTheUpdateReportedIsToldOnceAndThatUpdateIsNotTriedAgain)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    const QString report = m_dir.File(u"config/Kurvex.update"_qs);
    ASSERT_TRUE(QDir().mkpath(m_dir.File(u"config"_qs)));
    SetShareUpdateReportPath(report);
    ASSERT_TRUE(Update());
    ASSERT_EQ(Starts.size(), 1);
    const QString script = Starts[0].Script;
    EXPECT_TRUE(script.contains(u"\nreport="_qs + ShellQuote(report) + u'\n')) << "the script knows where to report";
    const qsizetype at = script.indexOf(u"\nupdate_id='"_qs);
    ASSERT_GE(at, 0);
    const QString update = script.mid(at).section(u'\'', 1, 1);
    QFile::remove(Starts[0].Argv.value(1));

    // What the script leaves when a copy fails (see the script's own test).
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((update + u"\n/share/libZantor.so did not arrive whole\n"_qs).toUtf8());
    file.close();

    {
        kvtest::ScopedEnv restarted(UpdateFailedVariable, "1");
        EXPECT_FALSE(Update());
    }
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{u"The update from the file server failed: /share/libZantor.so did not arrive whole\n\n"
                          "Kurvex goes on with the version it has and does not try this update again."_qs});
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_EQ(FailedShareUpdate(), update);

    EXPECT_FALSE(Update()) << "the next start";
    EXPECT_EQ(Starts.size(), 1);
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
}

// With elevated rights, the helper installed with the program does the work, with the copies
// and their SHA-256 as arguments: nothing lies in the temporary folder for the user's other
// processes to change.
TEST_F(ShareUpdate, ElevatedRightsGoOnlyToTheInstalledHelperWithTheCopiesAsArguments)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    Put(Product() + u"libZantor.so"_qs, At(12, 0, 0));
    Put(ProgramDir() + u"KurvexSelvane"_qs, At(9, 0, 0));
    SetShareUpdateReportPath(m_dir.File(u"Kurvex.update"_qs));
    m_elevation = true;
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Update());
    ASSERT_EQ(Starts.size(), 1);
    EXPECT_TRUE(Starts[0].Elevated);
    EXPECT_TRUE(ScriptsLeft().isEmpty()) << "no script in the temporary folder";
    const QString sumOfX = u"2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881"_qs;
    const QStringList head{Helper(), u"--wait"_qs, QString::number(QCoreApplication::applicationPid()),
                           u"--report"_qs, m_dir.File(u"Kurvex.update"_qs), u"--id"_qs};
    EXPECT_EQ(Starts[0].Argv.mid(0, head.size()), head);
    EXPECT_EQ(Starts[0].Argv.mid(head.size() + 1),
              QStringList({u"--copy"_qs, u"Kurvex"_qs, sumOfX, Product() + u"Kurvex.ex$"_qs, u"--remove"_qs,
                           u"KurvexSelvane"_qs, u"--copy"_qs, u"libZantor.so"_qs, sumOfX,
                           Product() + u"libZantor.so"_qs, u"--then"_qs, Program(), u"my file.kvx"_qs}));

    // The helper takes those arguments as they are: run for real once this process counts as
    // ended, with a pkexec that runs the command unelevated.
    const QString tools = m_dir.File(u"tools"_qs);
    ASSERT_TRUE(QDir().mkpath(tools));
    {
        QFile pkexec(tools + u"/pkexec"_qs);
        ASSERT_TRUE(pkexec.open(QIODevice::WriteOnly));
        pkexec.write("#!/bin/sh\nexec \"$@\"\n");
    }
    ::chmod(QFile::encodeName(tools + u"/pkexec"_qs).constData(), 0755);
    {
        QFile server(Product() + u"Kurvex.ex$"_qs);
        ASSERT_TRUE(server.open(QIODevice::WriteOnly | QIODevice::Append));
        server.write("\necho new program\n");
    }
    QStringList argv = Starts[0].Argv;
    argv[2] = QString::number(SpawnProcess({u"true"_qs}, QString()).Pid);
    ::waitpid(argv[2].toInt(), nullptr, 0);
    const qsizetype then = argv.indexOf(u"--then"_qs);
    argv = argv.mid(0, then);
    kvtest::ScopedEnv path("PATH", (tools + u":/usr/bin:/bin"_qs).toLocal8Bit().constData());
    EXPECT_EQ(ExecProcessArgs(argv, 0, true, QString(), nullptr).ExitCode, 1)
        << "the server's program changed after the look";
    EXPECT_EQ(ReadText(Program()), u"x"_qs);
    EXPECT_TRUE(ReadText(m_dir.File(u"Kurvex.update"_qs)).endsWith(u"Kurvex.ex$ changed after it was looked at.\n"_qs));
    {
        QFile server(Product() + u"Kurvex.ex$"_qs);
        ASSERT_TRUE(server.open(QIODevice::WriteOnly));
        server.write("x");
    }
    Stamp(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    EXPECT_EQ(ExecProcessArgs(argv, 0, true, QString(), nullptr).ExitCode, 0);
    EXPECT_FALSE(QFile::exists(ProgramDir() + u"KurvexSelvane"_qs));
    EXPECT_EQ(QFileInfo(Program()).lastModified(), At(12, 0, 0));
}

TEST_F(ShareUpdate, AHelperThatOthersCouldChangeGetsNoElevatedRights)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    m_elevation = true;
    const struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* told;
    } cases[] = {
        {"missing", [this] { QFile::remove(Helper()); }, "is not installed beside the program."},
        {"a link", [this] { QFile::remove(Helper()); QFile::link(kvtest::BinDir() + u"/KurvexUpdate"_qs, Helper()); },
         "is not installed beside the program."},
        {"writable by everyone", [this] { ::chmod(QFile::encodeName(Helper()).constData(), 0777); },
         "or its folder can be changed by others than their owner."},
        {"in a folder everyone can write", [this] { ::chmod(QFile::encodeName(ProgramDir()).constData(), 0777); },
         "or its folder can be changed by others than their owner."},
    };
    const QByteArray helper = [this] {
        QFile f(Helper());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogSeam::Reset();
        SetFailedShareUpdate(QString());
        c.spoil();
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Starts.isEmpty());
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << "told instead of asked";
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QString::fromUtf8(c.told)))
            << DialogSeam::Shown()[0].Text.toStdString();
        ::chmod(QFile::encodeName(ProgramDir()).constData(), 0755);
        QFile::remove(Helper());
        QFile f(Helper());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(helper);
        f.close();
        ::chmod(QFile::encodeName(Helper()).constData(), 0755);
    }
}

namespace {

constexpr uid_t kNobody = 65534;

QString OwnerName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : u"user "_qs + QString::number(uid);
}

QString Real(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// A share holding the product's folder and a program copy, all the program owner's and
// writable by nobody else. Another owner is made by chown when the test runs as root; otherwise
// the program is said to belong to another user, so that the test's own files are someone
// else's.
TEST(ShareCopyProblem, TrustsOnlyAChainThatNoOtherUserCanChange)
{
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* what;
        std::function<void(const kvtest::TempDir&)> spoil;
        const char* culprit; // the path the reason names, relative to the test folder; "" none
        const char* told;    // the rest of the reason
        enum
        {
            Anyone,
            AsRoot,
            AsUser
        } runs = Anyone;
    };
    const auto chmodAt = [](const char* name, mode_t mode) {
        return [name, mode](const kvtest::TempDir& dir) {
            ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QString::fromUtf8(name))).constData(), mode), 0);
        };
    };
    const auto chownAt = [](const char* name) {
        return [name](const kvtest::TempDir& dir) {
            ASSERT_EQ(
                ::lchown(QFile::encodeName(dir.File(QString::fromUtf8(name))).constData(), kNobody, kNobody),
                0);
        };
    };
    const QString others = u" can be changed by other users too."_qs;
    const Case cases[] = {
        {"all the owner's", {}, "", ""},
        {"a copy everyone may write", chmodAt("share/Kurvex/Kurvex", 0757), "share/Kurvex/Kurvex", "others"},
        {"a copy its group may write", chmodAt("share/Kurvex/Kurvex", 0775), "share/Kurvex/Kurvex", "others"},
        {"a product folder everyone may write", chmodAt("share/Kurvex", 0777), "share/Kurvex", "others"},
        {"a sticky product folder everyone may write", chmodAt("share/Kurvex", 01777), "share/Kurvex",
         "others"},
        {"a sticky share everyone may write", chmodAt("share", 01777), "share", "others"},
        {"a copy of another user's", chownAt("share/Kurvex/Kurvex"), "share/Kurvex/Kurvex", "nobody",
         Case::AsRoot},
        {"a product folder of another user's", chownAt("share/Kurvex"), "share/Kurvex", "nobody",
         Case::AsRoot},
        {"a share of another user's", chownAt("share"), "share", "nobody", Case::AsRoot},
        {"the test's own files, when the program is another user's",
         {},
         "share/Kurvex/Kurvex",
         "me",
         Case::AsUser},
        {"a pipe in the copy's place",
         [](const kvtest::TempDir& dir) {
             const QByteArray path = QFile::encodeName(dir.File(u"share/Kurvex/Kurvex"_qs));
             ASSERT_EQ(::unlink(path.constData()), 0);
             ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
         },
         "", "is no regular file."},
        {"a folder in the copy's place",
         [](const kvtest::TempDir& dir) {
             QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs));
             ASSERT_TRUE(QDir().mkpath(dir.File(u"share/Kurvex/Kurvex"_qs)));
             ::chmod(QFile::encodeName(dir.File(u"share/Kurvex/Kurvex"_qs)).constData(), 0755);
         },
         "", "is no regular file."},
        {"a link to a file outside the share",
         [](const kvtest::TempDir& dir) {
             QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs));
             ASSERT_TRUE(QFile::link(dir.File(u"outside"_qs), dir.File(u"share/Kurvex/Kurvex"_qs)));
         },
         "", "lies outside the update folder"},
        {"a link to a sound file inside the share",
         [](const kvtest::TempDir& dir) {
             QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs));
             ASSERT_TRUE(
                 QFile::link(dir.File(u"share/Kurvex/x86/Kurvex"_qs), dir.File(u"share/Kurvex/Kurvex"_qs)));
         },
         "", ""},
        {"a product folder that is a link to a sound folder",
         [](const kvtest::TempDir& dir) {
             ASSERT_TRUE(QDir(dir.File(u"share/Kurvex"_qs)).removeRecursively());
             ASSERT_TRUE(QFile::link(dir.File(u"share/real"_qs), dir.File(u"share/Kurvex"_qs)));
         },
         "", ""},
        {"the copy's link leads into a folder everyone may write",
         [](const kvtest::TempDir& dir) {
             QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs));
             ::chmod(QFile::encodeName(dir.File(u"share/real"_qs)).constData(), 0777);
             ASSERT_TRUE(QFile::link(dir.File(u"share/real/Kurvex"_qs), dir.File(u"share/Kurvex/Kurvex"_qs)));
         },
         "share/real", "others"},
        {"a product folder everyone may write, holding a link to a sound copy",
         [](const kvtest::TempDir& dir) {
             QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs));
             ::chmod(QFile::encodeName(dir.File(u"share/Kurvex"_qs)).constData(), 0777);
             ASSERT_TRUE(QFile::link(dir.File(u"share/real/Kurvex"_qs), dir.File(u"share/Kurvex/Kurvex"_qs)));
         },
         "share/Kurvex", "others"},
        {"a copy that is not there",
         [](const kvtest::TempDir& dir) { QFile::remove(dir.File(u"share/Kurvex/Kurvex"_qs)); }, "",
         "cannot be read (No such file or directory)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.runs == Case::AsRoot && !root) || (c.runs == Case::AsUser && root))
            continue;
        kvtest::TempDir dir;
        for (const char* folder : {"share", "share/Kurvex", "share/Kurvex/x86", "share/real"}) {
            ASSERT_TRUE(QDir().mkpath(dir.File(QString::fromUtf8(folder))));
            ::chmod(QFile::encodeName(dir.File(QString::fromUtf8(folder))).constData(), 0755);
        }
        for (const char* file :
             {"share/Kurvex/Kurvex", "share/Kurvex/x86/Kurvex", "share/real/Kurvex", "outside"}) {
            dir.Write(QString::fromUtf8(file), "#!/bin/sh\n");
            ::chmod(QFile::encodeName(dir.File(QString::fromUtf8(file))).constData(), 0755);
        }
        if (c.spoil)
            c.spoil(dir);
        const uid_t programOwner = c.runs == Case::AsUser ? ::geteuid() + 1 : ::geteuid();
        const QString copy = dir.File(u"share/Kurvex/Kurvex"_qs);
        QString resolved;
        const QString problem = ShareCopyProblem(copy, dir.File(u"share"_qs), programOwner, &resolved);
        const QString told = QString::fromUtf8(c.told);
        if (told.isEmpty()) {
            EXPECT_EQ(problem, QString());
            EXPECT_EQ(resolved, Real(copy)) << "the copy is read where the links lead now";
            continue;
        }
        EXPECT_EQ(resolved, QString());
        const QString culprit = *c.culprit ? Real(dir.File(QString::fromUtf8(c.culprit))) : copy;
        if (told == u"others"_qs)
            EXPECT_EQ(problem, culprit + u" (owner "_qs + OwnerName(::geteuid()) + u')' + others);
        else if (told == u"nobody"_qs || told == u"me"_qs)
            EXPECT_EQ(problem, culprit + u" belongs to "_qs +
                                   OwnerName(told == u"me"_qs ? ::geteuid() : kNobody) +
                                   u", who is neither root nor the owner of the program."_qs);
        else
            EXPECT_TRUE(problem.startsWith(copy + u' ') && problem.contains(told)) << problem.toStdString();
    }
}

// Another local user planted a program in the product folder of a share that every user may
// write. Neither branch brings it, and the user is told which path and whose it is.
TEST_F(ShareUpdate, AProgramPlantedByAnotherUserInASharedFolderIsNeitherInstalledNorRun)
{
    const QString share = m_dir.File(u"share dir"_qs);
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 01777), 0);
    const QString planted = Product() + u"Kurvex"_qs;
    {
        QFile f(planted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nid -u > /tmp/planted-ran\n");
    }
    ::chmod(QFile::encodeName(planted).constData(), 0755);
    Stamp(planted, At(12, 0, 0));
    // Made by another user where the test may change owners; the world-writable share alone
    // must be enough otherwise.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(Product()).constData(), kNobody, kNobody), 0);
    }
    const QString told =
        root ? Real(planted) + u" belongs to "_qs + OwnerName(kNobody) +
                   u", who is neither root nor the owner of the program."_qs
             : Real(share) + u" (owner "_qs + OwnerName(::geteuid()) +
                   u") can be changed by other users too."_qs;
    for (const bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "plain");
        DialogSeam::Reset();
        SetFailedShareUpdate(QString());
        m_elevation = elevated;
        DialogSeam::PushAnswer(mrOk);
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Starts.isEmpty());
        EXPECT_TRUE(ScriptsLeft().isEmpty());
        EXPECT_EQ(DialogSeam::ShownTexts(),
                  QStringList{
                      u"The update from the file server failed: "_qs + told +
                      u"\n\nKurvex goes on with the version it has and does not try this update again."_qs});
        EXPECT_FALSE(FailedShareUpdate().isEmpty()) << "and it is not tried again";
    }
    // The same share kept as its owner should: the update goes ahead.
    ::chmod(QFile::encodeName(share).constData(), 0755);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 0, 0), 0);
        ASSERT_EQ(::chown(QFile::encodeName(Product()).constData(), 0, 0), 0);
    }
    DialogSeam::Reset();
    SetFailedShareUpdate(QString());
    m_elevation = false;
    EXPECT_TRUE(Update());
    EXPECT_EQ(Starts.size(), 1);
}

// Every server copy the update brings is looked at, not the program alone: the library is
// loaded and the helper program run as well.
TEST_F(ShareUpdate, EveryCopyTheUpdateBringsIsLookedAt)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    Put(Product() + u"libZantor.so"_qs, At(12, 0, 0));
    Put(Product() + u"Hovrin"_qs, At(12, 0, 0));
    Put(Product() + u"Kurvex.txt"_qs, At(12, 0, 0));
    for (const char* name : {"libZantor.so", "Hovrin", "Kurvex.txt"}) {
        SCOPED_TRACE(name);
        const QString path = Product() + QString::fromUtf8(name);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        for (const bool elevated : {false, true}) {
            DialogSeam::Reset();
            SetFailedShareUpdate(QString());
            m_elevation = elevated;
            DialogSeam::PushAnswer(mrOk);
            EXPECT_FALSE(Update());
            EXPECT_TRUE(Starts.isEmpty());
            EXPECT_TRUE(DialogSeam::ShownTexts().join(u'|').contains(path + u" (owner "_qs))
                << DialogSeam::ShownTexts().join(u'|').toStdString();
        }
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }
    DialogSeam::Reset();
    SetFailedShareUpdate(QString());
    DialogSeam::PushAnswer(mrOk);
    EXPECT_TRUE(Update());
}

// A copy reached through a link is brought from where the link led when it was looked at, so a
// link changed afterwards cannot hand the update another file.
TEST_F(ShareUpdate, ACopyBehindALinkIsBroughtFromWhereTheLinkLed)
{
    const QString real = m_dir.File(u"share dir/builds/Kurvex-5"_qs);
    Put(real, At(12, 0, 0));
    ASSERT_TRUE(QFile::link(real, Product() + u"Kurvex.ex$"_qs));
    for (const bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "plain");
        Starts.clear();
        m_elevation = elevated;
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(Update());
        ASSERT_EQ(Starts.size(), 1);
        if (elevated)
            EXPECT_EQ(Starts[0].Argv.mid(Starts[0].Argv.indexOf(u"--copy"_qs) + 3, 1),
                      QStringList{Real(real)});
        else
            EXPECT_TRUE(Starts[0].Script.contains(u"\nbring "_qs + ShellQuote(Real(real)) + u' ' +
                                                  ShellQuote(Program())))
                << Starts[0].Script.toStdString();
    }
}

// The share and everything in it are kept as they should be, but the folder above the share
// lets other users rename its entries: one of them could put a folder of his own in the
// share's place after the look. Neither branch goes on, and the user is told which folder it
// is. A sticky folder above is sound, and then each copy goes out with the sum it had when it
// was looked at.
TEST_F(ShareUpdate, AShareWhosePathAnotherUserCouldReplaceIsRefused)
{
    Put(Product() + u"Kurvex.ex$"_qs, At(12, 0, 0));
    Put(Product() + u"libZantor.so"_qs, At(12, 0, 0));
    const QString above = m_dir.Path();
    ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0777), 0);
    const QString told = u"The update from the file server failed: "_qs + Real(above) + u" (owner "_qs +
                         OwnerName(::geteuid()) +
                         u") can be changed by other users too, who could put another folder in place of "
                         u"the update folder "_qs +
                         m_dir.File(u"share dir"_qs) +
                         u"/.\n\nKurvex goes on with the version it has and does not try this update again."_qs;
    for (const bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "plain");
        DialogSeam::Reset();
        SetFailedShareUpdate(QString());
        m_elevation = elevated;
        DialogSeam::PushAnswer(mrOk);
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Starts.isEmpty());
        EXPECT_TRUE(ScriptsLeft().isEmpty());
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{told});
    }

    ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 01777), 0);
    const QString sum = FileSha256(Product() + u"Kurvex.ex$"_qs);
    ASSERT_EQ(sum.size(), 64);
    for (const bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "plain");
        Starts.clear();
        DialogSeam::Reset();
        SetFailedShareUpdate(QString());
        m_elevation = elevated;
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(Update());
        ASSERT_EQ(Starts.size(), 1);
        const QString copy = Real(Product() + u"Kurvex.ex$"_qs);
        if (elevated)
            EXPECT_EQ(Starts[0].Argv.mid(Starts[0].Argv.indexOf(u"--copy"_qs) + 1, 3),
                      QStringList({u"Kurvex"_qs, sum, copy}));
        else
            EXPECT_TRUE(Starts[0].Script.contains(u"\nbring "_qs + ShellQuote(copy) + u' ' +
                                                  ShellQuote(Program()) + u' ' + ShellQuote(sum) + u'\n'))
                << Starts[0].Script.toStdString();
    }
}
