/*
 * Runs the program's start, RunStartUp, on a TStartUp that each case fills in, and checks the
 * returned code, the boxes shown and what is left in the structure and on disk. Fields of TStartUp
 * choose the folder of the equation library, the settings file and the loader, system check and
 * update check to use; the update tests also set overrides that hold for the whole process and
 * must be put back. Answers to boxes are queued in DialogSeam before the start runs, and its
 * record is read afterwards. ContinueStart leaves settings and library bound until
 * ReleaseEquationLibrary, while 2 and 99 end the program.
 */
#include "app/StartUp.h"

#include "common/MessageDlg.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "data/Equation.h"
#include "platform/sys/SysInfo.h"
#include "update/OrgNetwork.h"
#include "update/ShareUpdate.h"
#include "update/WebUpdate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system loader, watched: what was asked, in which order.
class TSpyLoader : public TLibraryLoader
{
public:
    // One entry per call in the order made, so a test can compare the whole sequence or just the
    // last step.
    std::vector<std::string> Calls;
    QString LoadedPath;
    bool HideExport = false; // the library loads but lacks the function

    // Records first and then really loads, so a load that fails is in Calls and LoadedPath as
    // well.
    void* Load(const QString& path) override
    {
        LoadedPath = path;
        Calls.push_back("load");
        return m_real.Load(path);
    }
    void* Symbol(void* handle, const char* name) override
    {
        Calls.push_back(std::string("symbol ") + name);
        // With HideExport set the real loader is not asked: the handle is valid, yet the function
        // seems to be absent.
        return HideExport ? nullptr : m_real.Symbol(handle, name);
    }
    void Free(void* handle) override
    {
        // The message must come after the library is gone.
        Calls.push_back("free, messages so far " + std::to_string(DialogSeam::Shown().size()));
        // The entry above holds the number of boxes shown up to this call, so "messages so far 0"
        // proves that the library was freed before any box came up.
        m_real.Free(handle);
    }

private:
    TDlLibraryLoader m_real;
};

// A start whose settings file lies in a folder of the test's own.
TStartUp HermeticStart()
{
    // Static, so the folder outlives the TStartUp returned here. It is shared by every test that
    // calls this function; tests that depend on the content of the settings write a file of their
    // own instead.
    static kvtest::TempDir folder;
    TStartUp start;
    start.SettingsPath = folder.File(QStringLiteral("Kurvex.ini"));
    return start;
}

// Puts the seams of an update from the file server back as the program has them when the test
// ends, however it ends.
struct TShareUpdateSeamsReset
{
    TShareUpdateSeamsReset() = default;
    // Not copyable, since the destructor of a copy would reset the seams while the test still
    // needs them.
    TShareUpdateSeamsReset(const TShareUpdateSeamsReset&) = delete;
    TShareUpdateSeamsReset& operator=(const TShareUpdateSeamsReset&) = delete;
    // A failed ASSERT returns from the test body at once; a destructor still runs then, where
    // resetting lines at the end of the body would be skipped.
    ~TShareUpdateSeamsReset()
    {
        SetShareUpdateServices({});
        // The override has three states: true and false force the answer, nullopt takes the
        // override away.
        SetOrganisationNetworkOverride(std::nullopt);
        SetMountInfoSource({});
        SetProgramPathOverride(QString());
        SetUpdateServerFolder(QString());
        SetFailedShareUpdate(QString());
        SetShareUpdateReportPath(QString());
    }
};

// Clears the dialog record and queue on both sides of a test, so that box counts start at 0 and an
// answer left unused cannot reach the next test.
class StartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
    }
    void TearDown() override { DialogSeam::Reset(); }
};

// The folder is empty and the spy passes the load on to the real loader, so the load truly fails;
// no file has to be faked.
TEST_F(StartUp, MissingLibraryShowsItsMessageAndEndsWithTwo)
{
    kvtest::TempDir emptyFolder;
    TSpyLoader loader;
    TStartUp start = HermeticStart();
    start.ProgramDir = emptyFolder.Path();
    start.Loader = &loader;
    DialogSeam::PushAnswer(mrOk);

    EXPECT_EQ(RunStartUp(start), 2);

    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    const TShownDialog& shown = DialogSeam::Shown()[0];
    EXPECT_EQ(shown.Text, QStringLiteral("Kurvex can't start process!!\nCan't find 'libZantor.so'."));
    EXPECT_EQ(shown.Kind, mtError);
    EXPECT_EQ(shown.Buttons, mbOKOnly);
    EXPECT_TRUE(shown.Scripted);
    // The one queued answer was used up, so the box was really asked and not just recorded.
    EXPECT_EQ(DialogSeam::PendingAnswers(), 0);
    // The path is the program folder joined with the library's name, not the bare name.
    EXPECT_EQ(loader.LoadedPath, emptyFolder.File(QStringLiteral("libZantor.so")));
    EXPECT_EQ(start.Evaluate, nullptr);
    EXPECT_EQ(start.EquationLibrary, nullptr);
}

// A library of that name that lacks the function: freed first, then the other message.
TEST_F(StartUp, LibraryWithoutTheFunctionIsFreedAndNamedNotCorrect)
{
    TSpyLoader loader;
    loader.HideExport = true;
    TStartUp start = HermeticStart();
    // The genuine library is loaded here, so the hidden export is the sole reason for the failure.
    start.ProgramDir = kvtest::BinDir();
    start.Loader = &loader;
    DialogSeam::PushAnswer(mrOk);

    EXPECT_EQ(RunStartUp(start), 2);

    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{QStringLiteral("Kurvex can't start process!!\n'libZantor.so' is not correct.\nGet new version.")});
    // The whole sequence is compared: one load, one lookup, one release, and no box before the
    // release.
    const std::vector<std::string> expected = {"load", "symbol ZantorCalcW", "free, messages so far 0"};
    EXPECT_EQ(loader.Calls, expected);
    EXPECT_EQ(start.Evaluate, nullptr);
}

// A real library file that is something else (it loads, but has no such export).
TEST_F(StartUp, ForeignLibraryUnderTheNameIsNotCorrect)
{
    const QString foreign = QStringLiteral("/usr/lib/x86_64-linux-gnu/libmuparser.so.2");
    // The path is that of one distribution layout on x86-64; elsewhere the test is skipped rather
    // than failed.
    if (!QFile::exists(foreign))
        GTEST_SKIP() << "no foreign library at hand";
    kvtest::TempDir folder;
    // Copied under the expected name, so the load succeeds and the lookup of the function is what
    // fails. No Loader is set, so this goes through the start's default one.
    ASSERT_TRUE(QFile::copy(foreign, folder.File(QStringLiteral("libZantor.so"))));
    TStartUp start = HermeticStart();
    start.ProgramDir = folder.Path();
    DialogSeam::PushAnswer(mrOk);

    EXPECT_EQ(RunStartUp(start), 2);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("is not correct")));
}

// Follows the library through its whole life: loaded by absolute path, called through Evaluate,
// then given back through the same loader. The loader is declared before the start and so outlives
// it.
TEST_F(StartUp, LibraryInTheProgramFolderIsBoundUntilReleased)
{
    TSpyLoader loader;
    TStartUp start = HermeticStart();
    start.ProgramDir = kvtest::BinDir();
    start.Loader = &loader;

    ASSERT_EQ(RunStartUp(start), ContinueStart);
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_TRUE(QDir::isAbsolutePath(loader.LoadedPath));
    ASSERT_NE(start.Evaluate, nullptr);
    // A real calculation, 2 to the power of 10 = 1024, shows that the pointer leads to the working
    // function and is not merely set.
    EXPECT_EQ(start.Evaluate(u"2^10", 0), 1024);
    EXPECT_NE(start.EquationLibrary, nullptr);

    // Clears both pointers, so that nothing can call into the library once it is unloaded, and
    // makes Free the last call the loader sees.
    ReleaseEquationLibrary(start);
    EXPECT_EQ(start.Evaluate, nullptr);
    EXPECT_EQ(start.EquationLibrary, nullptr);
    EXPECT_EQ(loader.Calls.back(), "free, messages so far 0");
}

// Never through a search path: a bare name is refused even where the system would find it.
TEST_F(StartUp, SystemLoaderTakesAbsolutePathsOnly)
{
    TDlLibraryLoader loader;
    EXPECT_EQ(loader.Load(QStringLiteral("libZantor.so")), nullptr);
    // The telling case: the C library is found by the system's own search, so a null here means
    // the bare name was refused, not that the file was missing.
    EXPECT_EQ(loader.Load(QStringLiteral("libc.so.6")), nullptr);
    void* handle = loader.Load(kvtest::BinDir() + QStringLiteral("/libZantor.so"));
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(loader.Symbol(handle, "ZantorCalcW"), nullptr);
    loader.Free(handle);
}

} // namespace

// The refusal goes through the ShowError callback instead of a message box. Settings and Evaluate
// are still null afterwards, so the start ended with neither settings nor library in hand.
TEST_F(StartUp, TooOldSystemEndsWithNinetyNineBeforeTheSettingsFile)
{
    TStartUp start = HermeticStart();
    start.ProgramDir = kvtest::BinDir();
    start.SystemSupported = [] { return false; };
    QStringList errors;
    start.ShowError = [&errors](const QString& text) { errors.append(text); };

    EXPECT_EQ(RunStartUp(start), 99);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Kurvex not supported on ")));
    EXPECT_TRUE(errors[0].endsWith(u'.'));
    EXPECT_EQ(start.Settings, nullptr);
    EXPECT_EQ(start.Evaluate, nullptr);
}

// The update check runs only when the settings ask for it; when it started an update the
// program ends with 2 and the settings file on disk stays as it was.
TEST_F(StartUp, UpdateCheckFollowsTheSettingAndEndsWithTwo)
{
    struct TCase
    {
        const char* Settings;
        bool Answer;
        int Calls;
        int Code;
    };
    // With 0 the check is not called, so its answer of true has no effect. With 1 it is called
    // once and answers false, and the start goes on. The empty file shows the default: the check
    // is called, and its true ends the start with 2.
    const TCase cases[] = {
        {"[option]\r\nUpdateCheck=0\r\n", true, 0, ContinueStart},
        {"[option]\r\nUpdateCheck=1\r\n", false, 1, ContinueStart},
        {"", true, 1, 2},
    };
    for (const TCase& c : cases) {
        kvtest::TempDir folder;
        const QString path = folder.Write(QStringLiteral("Kurvex.ini"), c.Settings);
        TStartUp start;
        start.SettingsPath = path;
        start.ProgramDir = kvtest::BinDir();
        int calls = 0;
        start.UpdateCheck = [&calls, &c](TMessageSink*) {
            ++calls;
            return c.Answer;
        };
        EXPECT_EQ(RunStartUp(start), c.Code) << c.Settings;
        EXPECT_EQ(calls, c.Calls) << c.Settings;
        // Only the last case gets here. Its file was empty and must still be empty, so the ended
        // start wrote no defaults into it.
        if (c.Code == 2) {
            EXPECT_EQ(start.Settings, nullptr);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray(c.Settings));
        }
        ReleaseEquationLibrary(start);
    }
}

// The leftover lies beside the path given by the override, while ProgramDir points to another
// folder, so the clearing goes by the program's path and not by the library's folder.
TEST_F(StartUp, LeftoverFileBesideTheProgramIsDeleted)
{
    kvtest::TempDir folder;
    const QString leftover = folder.Write(QStringLiteral("Kurvex.en"), "old");
    SetProgramPathOverride(folder.File(QStringLiteral("Kurvex")));
    TStartUp start = HermeticStart();
    start.ProgramDir = kvtest::BinDir();
    EXPECT_EQ(RunStartUp(start), ContinueStart);
    SetProgramPathOverride(QString());
    EXPECT_FALSE(QFile::exists(leftover));
    ReleaseEquationLibrary(start);
}

// An update script killed while it copied the new program left its copy beside the program and
// itself in the temporary folder: the next start clears both, and what is not theirs stays.
TEST_F(StartUp, WhatAKilledUpdateLeftIsClearedAtTheNextStart)
{
    kvtest::TempDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("tmp"))));
    // Sends the start's search for old scripts to a folder of the test's own instead of the
    // machine's temporary folder.
    kvtest::ScopedEnv tmp("TMPDIR", folder.File(QStringLiteral("tmp")).toLocal8Bit().constData());
    const QString copy = folder.Write(QStringLiteral("Kurvex.kvupdate"), QByteArray(1 << 20, 'k'));
    const QString script = folder.Write(QStringLiteral("tmp/$$update0012ABCD3F.sh"), "#!/bin/sh\n");
    // Shares the beginning "$$update" and the ending ".sh" with the script above and must still
    // survive, so matching those two is not enough to be deleted.
    const QString other = folder.Write(QStringLiteral("tmp/$$update-notes.sh"), "mine");
    // Written a while ago, by the start that was killed afterwards.
    const timespec before[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    // All three files get the same age, ten minutes, so age cannot be what spares the third one.
    for (const QString& path : {copy, script, other})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), before, 0), 0);
    SetProgramPathOverride(folder.File(QStringLiteral("Kurvex")));
    TStartUp start = HermeticStart();
    start.ProgramDir = kvtest::BinDir();
    EXPECT_EQ(RunStartUp(start), ContinueStart);
    SetProgramPathOverride(QString());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(script));
    EXPECT_TRUE(QFile::exists(other));
    ReleaseEquationLibrary(start);
}

// The program's own update check, as the program sets it up at start, outside the
// organisation: OK on a newer version ends the program only when the home page really opened.
TEST_F(StartUp, NewVersionEndsTheProgramOnlyWhenABrowserReallyStarted)
{
    kvtest::TempDir tools;
    // PATH holds nothing but this folder, so the xdg-open written below is the one found. That is
    // why the first opener names /bin/sleep in full.
    kvtest::ScopedEnv path("PATH", tools.Path().toLocal8Bit().constData());
    kvtest::ScopedEnv lang("LC_ALL", "C");
    SetOrganisationNetworkOverride(false);
    SetProgramPathOverride(tools.File(QStringLiteral("Kurvex")));
    // No desktop command is ever found, which leaves the outcome to the xdg-open script.
    SetDesktopCommandLookup([](const QString&) { return QString(); });
    TWebUpdateServices services;
    // Answers a single address, the home page of the settings below with the version file's name
    // added, and offers a version far above the program's. Any other address gets an empty body
    // and counts as a failed fetch.
    services.Fetch = [](const QString& address, QByteArray* body) {
        body->append(address == QStringLiteral("http://example.invalid/kv/VersionInfo.txt") ? "Kurvex=99.0.0.0\n" : "");
        return !body->isEmpty();
    };
    SetWebUpdateServices(services);
    // The first opener starts, runs for a second and then fails with 3, so a process that merely
    // started does not end the program. The second succeeds at once, and the start returns 2.
    const struct Case {
        const char* opener;
        int code;
    } cases[] = {{"/bin/sleep 1\nexit 3\n", ContinueStart}, {"exit 0\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        const QString opener = tools.Write(QStringLiteral("xdg-open"), QByteArray("#!/bin/sh\n") + c.opener);
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        kvtest::TempDir folder;
        TStartUp start;
        start.SettingsPath = folder.Write(QStringLiteral("Kurvex.ini"), "[option]\r\nHomePageUrl=http://example.invalid/kv/\r\n");
        start.ProgramDir = kvtest::BinDir();
        // Settings is dereferenced when the check is called, not when it is set up, so RunStartUp
        // must have loaded the settings before it asks.
        start.UpdateCheck = [&start](TMessageSink* messages) {
            return ProgramUpdateCheck(*start.Settings, messages);
        };
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        EXPECT_EQ(RunStartUp(start), c.code);
        // One box in both cases: the offer of the new version. A browser that failed to open
        // brings no second one.
        EXPECT_EQ(DialogSeam::Shown().size(), 1u);
        ReleaseEquationLibrary(start);
    }
    SetWebUpdateServices({});
    SetDesktopCommandLookup({});
    SetOrganisationNetworkOverride(std::nullopt);
    SetProgramPathOverride(QString());
    SetHomePageUrl(QString());
}

// Inside the organisation, the update folder is a share every user may write, and another user
// put a program of his own in its product folder: the start goes on with the program as it is,
// starts nothing, and tells which path it was.
TEST_F(StartUp, AProgramPlantedInASharedUpdateFolderIsNotRun)
{
    const TShareUpdateSeamsReset reset;
    kvtest::TempDir dir;
    const QString share = dir.File(QStringLiteral("share"));
    const QString product = dir.File(QStringLiteral("share/Kurvex/"));
    ASSERT_TRUE(QDir().mkpath(product));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("opt"))));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("config"))));
    // Everyone may write in the share; the sticky bit (the leading 1) lets users remove or rename
    // only entries of their own.
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), 01777), 0);
    const QString program = dir.Write(QStringLiteral("opt/Kurvex"), "old");
    const QString planted =
        dir.Write(QStringLiteral("share/Kurvex/Kurvex"), "#!/bin/sh\nid -u > /tmp/planted\n");
    ::chmod(QFile::encodeName(planted).constData(), 0755);
    // Only root can give files to another user. Run by an ordinary user, the files keep the user
    // as owner, and the message checked at the end differs accordingly.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(product).constData(), 65534, 65534), 0);
    }
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The program is made a day older than the file in the share, so that file looks like an
        // update.
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    kvtest::ScopedEnv tmp("TMPDIR", dir.Path().toLocal8Bit().constData());
    SetProgramPathOverride(program);
    SetMountInfoSource([] { return QString(); });
    SetOrganisationNetworkOverride(true);
    int starts = 0;
    TShareUpdateServices services;
    // Would report a successful start, so a call would show both in the counter and in the
    // returned code.
    services.Start = [&starts](const QStringList&, bool) { return ++starts > 0; };
    SetShareUpdateServices(services);
    const QString settingsPath = dir.Write(QStringLiteral("config/Kurvex.ini"),
                                           "[option]\r\nOrganisationUpdateFolder=" + share.toUtf8() + "\r\n");

    TStartUp start;
    start.SettingsPath = settingsPath;
    start.ProgramDir = kvtest::BinDir();
    start.UpdateCheck = [&start](TMessageSink* messages) {
        return ProgramUpdateCheck(*start.Settings, messages);
    };
    DialogSeam::Reset();
    EXPECT_EQ(RunStartUp(start), ContinueStart);
    EXPECT_EQ(starts, 0);
    const QString told = DialogSeam::ShownTexts().join(u'|');
    // As root, the foreign owner of the planted file is told; otherwise it is the share that
    // everyone may write. The share's path is compared in canonical form, since the temporary
    // folder may be reached through a symbolic link.
    EXPECT_TRUE(told.contains(::geteuid() == 0
                                  ? planted + QStringLiteral(" belongs to ")
                                  : QFileInfo(share).canonicalFilePath() + QStringLiteral(" (owner ")))
        << told.toStdString();
    // TMPDIR points to this folder, so an update script written before the refusal would be found
    // here.
    EXPECT_EQ(QDir(dir.Path()).entryList({QStringLiteral("$$update*")}, QDir::Files).size(), 0);
    ReleaseEquationLibrary(start);
}

// Inside the organisation, with the program in a folder the user cannot write: the start goes
// on, the user is told once, and the settings keep that update as failed.
TEST_F(StartUp, AnUpdateThatCannotWriteTheProgramFolderIsToldOnceAndNotTriedAgain)
{
    const TShareUpdateSeamsReset reset;
    kvtest::TempDir dir;
    const QString product = dir.File(QStringLiteral("share/Kurvex/"));
    ASSERT_TRUE(QDir().mkpath(product));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("opt"))));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("config"))));
    const QString program = dir.Write(QStringLiteral("opt/Kurvex"), "old");
    // Written just now, while the program is set back by a day below, so the server's file is the
    // newer one.
    const QString server = dir.Write(QStringLiteral("share/Kurvex/Kurvex.ex$"), "new");
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    kvtest::ScopedEnv tmp("TMPDIR", dir.Path().toLocal8Bit().constData());
    SetProgramPathOverride(program);
    SetMountInfoSource([] { return QString(); });
    SetOrganisationNetworkOverride(true);
    int starts = 0;
    TShareUpdateServices services;
    services.Start = [&starts](const QStringList&, bool) { return ++starts > 0; };
    // The write problem is supplied here instead of taken from real folder rights, which would not
    // stop a test run as root.
    services.WriteProblem = [](const QString& folder) {
        return QStringLiteral("the folder ") + folder + QStringLiteral(" cannot be written (Permission denied).");
    };
    SetShareUpdateServices(services);
    const QString settingsPath = dir.Write(QStringLiteral("config/Kurvex.ini"),
                                           "[option]\r\nOrganisationUpdateFolder=" + dir.File(QStringLiteral("share")).toUtf8() +
                                               "\r\n");

    // Both runs use the same settings file. The first shows one box and records the failure; the
    // second finds the record and stays silent.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TStartUp start;
        start.SettingsPath = settingsPath;
        start.ProgramDir = kvtest::BinDir();
        start.UpdateCheck = [&start](TMessageSink* messages) {
            return ProgramUpdateCheck(*start.Settings, messages);
        };
        DialogSeam::Reset();
        ASSERT_EQ(RunStartUp(start), ContinueStart);
        EXPECT_EQ(starts, 0);
        EXPECT_EQ(DialogSeam::Shown().size(), run == 0 ? 1u : 0u);
        if (run == 0) {
            EXPECT_TRUE(DialogSeam::ShownTexts().join(u'|').contains(QStringLiteral("cannot be written (Permission denied)")));
        }
        // Holds in both runs: the second start must keep the record, or a third would tell the
        // user again.
        EXPECT_FALSE(start.Settings->ReadString(QStringLiteral("option"), QStringLiteral("FailedShareUpdate"), QString()).isEmpty());
        // As the main window does at the program's end.
        start.Settings->UpdateFile();
        ReleaseEquationLibrary(start);
    }
}
