// Where the program keeps its settings when it starts without a home in its environment (a
// service, a cron job), and what it does with a settings file that another user could have put
// in its way: the program as its entry starts and serves it.

#include "common/unreferenced/HandOver.h"
#include "platform/sys/SysEnv.h"
#include "tests/app/ProgramRun.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SharedSettings : public kvtest::ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_TRUE(QDir().mkpath(Home()));
        ASSERT_EQ(::chmod(QFile::encodeName(Home()).constData(), 0700), 0);
        SetAccountHomeLookup([this] { return Home(); });
    }
    void TearDown() override
    {
        SetAccountHomeLookup({});
        SetRemoteCommandSocketPathOverride(QString());
        ProgramRun::TearDown();
    }
    // A temporary folder every user may add to (sticky, 01777) and a runtime folder only the
    // user may enter, under a test folder others may read; the temporary folder's path, empty
    // when they could not be made so.
    QString SharedTempAndPrivateRun()
    {
        const QString shared = Dir.File(QStringLiteral("tmp"));
        const QString run = Dir.File(QStringLiteral("run"));
        const bool made = QDir().mkpath(shared) && QDir().mkpath(run) &&
                          ::chmod(QFile::encodeName(Dir.Path()).constData(), 0755) == 0 &&
                          ::chmod(QFile::encodeName(shared).constData(), 01777) == 0 &&
                          ::chmod(QFile::encodeName(run).constData(), 0700) == 0;
        return made ? shared : QString();
    }
    QString Home() const { return Dir.File(QStringLiteral("home")); }
    QString Victim() const { return Home() + QStringLiteral("/.bashrc"); }
    // The settings file is named after the program that runs.
    static QString IniName() { return QFileInfo(GetProgramPath()).completeBaseName() + QStringLiteral(".ini"); }

    // Starts the program on the command line, serves it until it has drawn what it read (or for
    // a moment without one), has `body` look at the window and closes it as a user does; the
    // settings path the start chose.
    QString Serve(const std::function<void(TFormMain&)>& body, const QStringList& commandLine = {})
    {
        TStartUp start;
        return ServeThenClose(
            start, commandLine, [&](TFormMain& main) { return commandLine.isEmpty() || main.View.GraphValid; },
            body);
    }

    const QByteArray m_bashrc = "alias ll='ls -l'\n";
    kvtest::ScopedEnv m_home{"HOME", nullptr};
    kvtest::ScopedEnv m_runtime{"XDG_RUNTIME_DIR", Dir.File(QStringLiteral("run"))};
};

// With HOME and XDG_CONFIG_HOME unset, another user made the maker's folder in the shared
// temporary folder, open to all, with the settings file as a link to the user's .bashrc. The
// settings are read from and written to the folder of the user's own account instead; the
// .bashrc stays as it was.
TEST_F(SharedSettings, WithoutAHomeTheSettingsLiveInTheAccountsHomeNotInAFolderOfAnotherUser)
{
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const QString shared = SharedTempAndPrivateRun();
    ASSERT_FALSE(shared.isEmpty());
    kvtest::ScopedEnv tmp("TMPDIR", shared.toLocal8Bit().constData());
    Dir.Write(QStringLiteral("home/.bashrc"), m_bashrc);
    const QByteArray folder = QFile::encodeName(shared + QStringLiteral("/VESTRA"));
    const QByteArray link = folder + '/' + QFile::encodeName(IniName());
    const QByteArray victim = QFile::encodeName(Victim());
    const int planted = kvtest::AsAnotherUser([&] {
        if (::mkdir(folder.constData(), 0777) != 0 || ::chmod(folder.constData(), 0777) != 0)
            return 1;
        return ::symlink(victim.constData(), link.constData()) == 0 ? 0 : 2;
    });
    if (planted < 0)
        GTEST_SKIP() << "another user's part needs the superuser's rights";
    ASSERT_EQ(planted, 0);
    // The user's own settings, in the account's home folder.
    const QString own = Home() + QStringLiteral("/.config/VESTRA/") + IniName();
    ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/.config/VESTRA")));
    Dir.Write(QStringLiteral("home/.config/VESTRA/") + IniName(),
              QStringLiteral("[Kurvex]\r\nVersion=%1\r\n[main]\r\nCanvasSize=2\r\n").arg(GetVersionInfoText()).toUtf8());

    int canvasSize = -1;
    const QString chosen = Serve([&](TFormMain& main) { canvasSize = main.ComboBoxSize->currentIndex(); });
    EXPECT_EQ(chosen.toStdString(), own.toStdString());
    EXPECT_EQ(canvasSize, 2) << "the user's own settings were read";
    EXPECT_EQ(ReadAll(Victim()), m_bashrc);
    EXPECT_TRUE(QFileInfo(QString::fromLocal8Bit(link)).isSymLink());
    EXPECT_TRUE(ReadAll(own).contains("[main]")) << "and written back there";
}

// The configuration folder is one that other users may change, and in it the settings file is
// a link to another of the user's files. The settings are neither read nor written, the file
// the link names keeps its bytes, and the window says why on its status bar.
TEST_F(SharedSettings, ASettingsFileBehindALinkInAFolderOthersCanChangeIsNeitherReadNorWritten)
{
    const QString shared = Dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/VESTRA")));
    ASSERT_TRUE(QDir().mkpath(Dir.File(QStringLiteral("run"))));
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.File(QStringLiteral("run"))).constData(), 0700), 0);
    for (const QString& folder : {shared, shared + QStringLiteral("/VESTRA")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", shared.toLocal8Bit().constData());
    const QByteArray victimBytes = "[main]\r\nCanvasSize=3\r\n";
    const QString victim = Dir.Write(QStringLiteral("home/notes.ini"), victimBytes);
    const QString link = shared + QStringLiteral("/VESTRA/") + IniName();
    ASSERT_TRUE(QFile::link(victim, link));

    int canvasSize = -1;
    QString status;
    // A data file on the command line: its reading does not wipe what the start has to say.
    const QString chosen = Serve(
        [&](TFormMain& main) {
            canvasSize = main.ComboBoxSize->currentIndex();
            status = main.StatusPanels[0]->text();
        },
        {Dir.File(QStringLiteral("sample.kvx")), Dir.File(QStringLiteral("weather.csv"))});
    EXPECT_EQ(chosen, QString());
    EXPECT_NE(canvasSize, 3) << "the file behind the link was not read as the settings";
    EXPECT_EQ(ReadAll(victim), victimBytes);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(status.startsWith(QStringLiteral("The settings are neither read nor saved: ") + link +
                                  QStringLiteral(" is a link in ")))
        << status.toStdString();
}

// Another user made a configuration folder of theirs, in a folder every user may add to, with
// the desktop's list of default programs as a link to the user's book; the user starts the
// program with that folder as XDG_CONFIG_HOME. The settings are neither read nor saved, and the
// first start's question about the project file type, answered Yes, writes nothing through
// the link: the message says which folder was refused. A configuration folder that does not
// exist yet is not made in such a place either.
TEST_F(SharedSettings, TheFileTypeQuestionWritesNothingIntoAFolderAnotherUserCouldChoose)
{
    const QString shared = SharedTempAndPrivateRun();
    ASSERT_FALSE(shared.isEmpty());
    const QByteArray book = "PK\3\4 the user's own book";
    const QString victim = Dir.Write(QStringLiteral("home/victim.xlsx"), book);
    const QByteArray theirs = QFile::encodeName(shared + QStringLiteral("/cfgB"));
    const QByteArray victimName = QFile::encodeName(victim);
    const int planted = kvtest::AsAnotherUser([&] {
        if (::mkdir(theirs.constData(), 0755) != 0)
            return 1;
        return ::symlink(victimName.constData(), (theirs + "/mimeapps.list").constData()) == 0 ? 0 : 2;
    });
    if (planted < 0)
        GTEST_SKIP() << "another user's part needs the superuser's rights";
    ASSERT_EQ(planted, 0);

    const QString question = QStringLiteral("FileExt(kvx) associate to Kurvex?");
    struct Case
    {
        QString config;
        QString told;
    };
    const Case cases[] = {
        {QString::fromLocal8Bit(theirs), QString::fromLocal8Bit(theirs) + QStringLiteral("/mimeapps.list is a link in ")},
        {shared + QStringLiteral("/cfgNew"), shared + QStringLiteral(" is a folder that other users can change.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        kvtest::ScopedEnv config("XDG_CONFIG_HOME", c.config.toLocal8Bit().constData());
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrYes);
        QStringList shown;
        QString status;
        Serve([&](TFormMain& main) {
            shown = DialogSeam::ShownTexts();
            status = main.StatusPanels[0]->text();
        });
        EXPECT_TRUE(status.startsWith(QStringLiteral("The settings are neither read nor saved: ")))
            << status.toStdString();
        ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown[0], question);
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("error!!  associate FileExt(kvx)\n")));
        EXPECT_TRUE(shown[1].contains(c.told)) << shown[1].toStdString();
        EXPECT_EQ(ReadAll(victim), book);
        EXPECT_TRUE(QFileInfo(QString::fromLocal8Bit(theirs) + QStringLiteral("/mimeapps.list")).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/cfgNew")));
        EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("data/applications/kurvexprojectfile.desktop"))));
    }
}

// Remote commands that cannot be served are said on the status bar as well, not only on an
// error output that nobody may read.
TEST_F(SharedSettings, RemoteCommandsThatAreOffAreSaidOnTheStatusBar)
{
    ASSERT_TRUE(QDir().mkpath(Dir.File(QStringLiteral("run"))));
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.File(QStringLiteral("run"))).constData(), 0700), 0);
    SetRemoteCommandSocketPathOverride(Dir.File(QStringLiteral("no such folder/kurvex.sock")));
    QString status;
    Serve([&](TFormMain& main) { status = main.StatusPanels[0]->text(); });
    EXPECT_TRUE(status.startsWith(QStringLiteral("Remote commands are off: "))) << status.toStdString();
}

// A runtime folder that other users may enter holds no socket: the status bar says so, naming
// the folder and its mode, with where the commands are served instead (or why they are off,
// when another window already serves there).
TEST_F(SharedSettings, ARuntimeFolderOpenToOthersIsSaidOnTheStatusBar)
{
    const QString run = Dir.File(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0755), 0);
    QString status;
    Serve([&](TFormMain& main) { status = main.StatusPanels[0]->text(); });
    EXPECT_TRUE(status.contains(run + QStringLiteral(" is open to other users (mode 0755)")))
        << status.toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Remote commands are served on /tmp/kurvex-%1/kurvex.sock")
                                      .arg(::getuid())) ||
                status.startsWith(QStringLiteral("Remote commands are off: ")))
        << status.toStdString();
    EXPECT_FALSE(QFileInfo::exists(run + QStringLiteral("/kurvex.sock")));
}

} // namespace
