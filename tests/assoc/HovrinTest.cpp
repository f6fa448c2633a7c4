#include "assoc/Hovrin.h"

#include "common/Process.h"
#include "platform/sys/FileTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QProcess>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's data and configuration folders moved into a temporary folder.
class Registration : public ::testing::Test
{
protected:
    kvtest::TempDir Dir;
    kvtest::ScopedEnv Data{"XDG_DATA_HOME", Dir.File(QStringLiteral("data"))};
    kvtest::ScopedEnv Config{"XDG_CONFIG_HOME", Dir.File(QStringLiteral("config"))};

    QString Read(const QString& name) const
    {
        QFile f(Dir.File(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString Package() const { return Read(QStringLiteral("data/mime/packages/kurvexprojectfile.xml")); }
    QString Entry() const { return Read(QStringLiteral("data/applications/kurvexprojectfile.desktop")); }
    QString Defaults() const { return Read(QStringLiteral("config/mimeapps.list")); }
    // Files written below the temporary folder, the refreshed caches left out.
    QStringList Written() const
    {
        QStringList out;
        for (const char* name : {"data/mime/packages/kurvexprojectfile.xml",
                                 "data/applications/kurvexprojectfile.desktop", "config/mimeapps.list"})
            if (QFile::exists(Dir.File(QString::fromLatin1(name))))
                out << QString::fromLatin1(name);
        return out;
    }
    static QString ExecLine(const QString& entry)
    {
        for (const QString& line : entry.split(u'\n'))
            if (line.startsWith(QLatin1String("Exec=")))
                return line.mid(5);
        return QString();
    }
};

QStringList Args(const QString& word, const QString& extension, const QString& path = QStringLiteral("/opt/kv/Kurvex"))
{
    return {word, path, extension, QStringLiteral("KurvexProjectFile"), QStringLiteral("Kurvex project file")};
}

TEST_F(Registration, CommandWordInAnyCaseRegistersTheTypeUnderItsLowerCaseExtension)
{
    for (const char* word : {"Associations", "ASSOCIATIONS", "associations"}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(HovrinMain(Args(QString::fromLatin1(word), QStringLiteral("KVX"))), 1);
        EXPECT_TRUE(Package().contains(QLatin1String("<mime-type type=\"application/x-kurvexprojectfile\">")));
        EXPECT_TRUE(Package().contains(QLatin1String("<comment>Kurvex project file</comment>")));
        EXPECT_TRUE(Package().contains(QLatin1String("<glob pattern=\"*.kvx\"/>")));
        EXPECT_EQ(ExecLine(Entry()), QStringLiteral("/opt/kv/Kurvex %f"));
        EXPECT_TRUE(Entry().contains(QLatin1String("MimeType=application/x-kurvexprojectfile;\n")));
        EXPECT_TRUE(Defaults().contains(
            QLatin1String("[Default Applications]\napplication/x-kurvexprojectfile=kurvexprojectfile.desktop\n")));
    }
}

TEST_F(Registration, RefusedArgumentsWriteNothing)
{
    struct Case
    {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"four arguments", Args(QStringLiteral("Associations"), QStringLiteral(".kvx")).mid(0, 4)},
        {"other command", Args(QStringLiteral("Associate"), QStringLiteral(".kvx"))},
        {"empty extension", Args(QStringLiteral("Associations"), QString())},
        {"only a dot", Args(QStringLiteral("Associations"), QStringLiteral("."))},
        // Extensions and identifiers name files and patterns: nothing outside the folders.
        {"path in the extension", Args(QStringLiteral("Associations"), QStringLiteral("kvx/../../x"))},
        {"pattern in the extension", Args(QStringLiteral("Associations"), QStringLiteral("k*\"/>"))},
        {"path in the identifier",
         {QStringLiteral("Associations"), QStringLiteral("/opt/kv/Kurvex"), QStringLiteral("kvx"),
          QStringLiteral("../../evil"), QStringLiteral("d")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HovrinMain(c.args), 0);
        EXPECT_TRUE(QDir(Dir.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

// A program under folders with blanks and other special characters is one argument of the
// desktop's command, followed by the file; a second run leaves the same files.
TEST_F(Registration, ProgramPathSurvivesTheDesktopEntryAndARepeatedRun)
{
    const QString program = QStringLiteral("/home/a b/My \"Tools\" $5 (x)/back\\slash/Kurvex");
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral(".kvx"), program)), 1);
    const QString exec = ExecLine(Entry());
    EXPECT_EQ(DesktopExecArguments(exec, QStringLiteral("/d/run 1.kvx")),
              (QStringList{program, QStringLiteral("/d/run 1.kvx")}));
    const QStringList first = {Package(), Entry(), Defaults()};
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral(".kvx"), program)), 1);
    EXPECT_EQ((QStringList{Package(), Entry(), Defaults()}), first);
    EXPECT_EQ(Defaults().count(QLatin1String("application/x-kurvexprojectfile=")), 1);
}

TEST_F(Registration, OtherDefaultsAndSectionsOfTheUsersListStay)
{
    QDir().mkpath(Dir.File(QStringLiteral("config")));
    Dir.Write(QStringLiteral("config/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "text/html=browser.desktop\napplication/x-kurvexprojectfile=old.desktop\n");
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral("kvx"))), 1);
    EXPECT_EQ(Defaults(), QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                                         "text/html=browser.desktop\n"
                                         "application/x-kurvexprojectfile=kurvexprojectfile.desktop\n"));
}

TEST_F(Registration, DescriptionIsEscapedForBothFiles)
{
    QStringList args = Args(QStringLiteral("Associations"), QStringLiteral("kvx"));
    args[4] = QStringLiteral("<Kurvex> & \"friends\"\nline");
    ASSERT_EQ(HovrinMain(args), 1);
    EXPECT_TRUE(Package().contains(QLatin1String("<comment>&lt;Kurvex&gt; &amp; &quot;friends&quot; line</comment>")));
    EXPECT_TRUE(Entry().contains(QLatin1String("Name=<Kurvex> & \"friends\"\\nline\n")));
}

// The folders the registration writes into are judged as the settings folder is: another user
// could have chosen one of them, or put a link in it to a file of the user's. Nothing is
// written, no folder is made, the file behind a link keeps its bytes, and the reason names the
// folder.
TEST_F(Registration, FoldersAnotherUserCouldChooseAreNeitherWrittenNorMade)
{
    const bool root = ::geteuid() == 0;
    const QByteArray victimBytes = "PK\3\4 the user's book";
    struct Case
    {
        const char* what;
        const char* config; // XDG_CONFIG_HOME below the test's folder; null: unset
        const char* data;   // XDG_DATA_HOME likewise
        const char* home;   // HOME likewise; null: kept
        std::function<void(const kvtest::TempDir&, const QString& victim)> spoil;
        const char* told;
        bool needsRoot;
    };
    const auto chown = [](const QString& path) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    };
    const auto folder = [](const kvtest::TempDir& dir, const char* name, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(dir.File(QString::fromLatin1(name))));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QString::fromLatin1(name))).constData(), mode), 0);
    };
    const Case cases[] = {
        {"another user's configuration folder with the list as a link to the user's book", "theirs", "data",
         nullptr,
         [&](const kvtest::TempDir& dir, const QString& victim) {
             folder(dir, "theirs", 0755);
             ASSERT_TRUE(QFile::link(victim, dir.File(QStringLiteral("theirs/mimeapps.list"))));
             chown(dir.File(QStringLiteral("theirs/mimeapps.list")));
             chown(dir.File(QStringLiteral("theirs")));
         },
         "/theirs/mimeapps.list is a link in ", true},
        {"a configuration folder open to all with the list as a link", "open", "data", nullptr,
         [&](const kvtest::TempDir& dir, const QString& victim) {
             folder(dir, "open", 0777);
             ASSERT_TRUE(QFile::link(victim, dir.File(QStringLiteral("open/mimeapps.list"))));
         },
         "/open/mimeapps.list is a link in ", false},
        {"a new configuration folder in a sticky folder open to all", "sticky/cfgNew", "data", nullptr,
         [&](const kvtest::TempDir& dir, const QString&) { folder(dir, "sticky", 01777); },
         "/sticky is a folder that other users can change.", false},
        {"another user's data folder", "config", "theirs", nullptr,
         [&](const kvtest::TempDir& dir, const QString&) {
             folder(dir, "theirs", 0755);
             chown(dir.File(QStringLiteral("theirs")));
         },
         "/theirs belongs to another user.", true},
        {"a home of another user below which both folders lie", nullptr, nullptr, "theirs",
         [&](const kvtest::TempDir& dir, const QString&) {
             folder(dir, "theirs", 0755);
             chown(dir.File(QStringLiteral("theirs")));
         },
         "/theirs belongs to another user.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        kvtest::TempDir dir;
        const QString victim = dir.Write(QStringLiteral("victim.xlsx"), victimBytes);
        const auto at = [&dir](const char* name) {
            return name ? std::optional<QString>(dir.File(QString::fromLatin1(name))) : std::nullopt;
        };
        kvtest::ScopedEnv config("XDG_CONFIG_HOME", at(c.config));
        kvtest::ScopedEnv data("XDG_DATA_HOME", at(c.data));
        kvtest::ScopedEnv home("HOME", c.home ? at(c.home)
                                              : qEnvironmentVariableIsSet("HOME")
                                                  ? std::optional<QString>(qEnvironmentVariable("HOME"))
                                                  : std::nullopt);
        c.spoil(dir, victim);
        const auto entries = [&dir] {
            QStringList all;
            for (QDirIterator it(dir.Path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                all << it.next();
            return all;
        };
        const QStringList before = entries();

        TFileTypeRegistration r;
        r.ProgramPath = QStringLiteral("/opt/kv/Kurvex");
        r.Extension = QStringLiteral(".kvx");
        r.ProgId = QStringLiteral("KurvexProjectFile");
        r.Description = QStringLiteral("Kurvex project file");
        r.IconName = QStringLiteral("kurvex");
        r.IconSvg = "<svg/>";
        QString error;
        EXPECT_FALSE(RegisterFileType(r, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.told))) << error.toStdString();
        EXPECT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral(".kvx"))), 0);

        QFile book(victim);
        ASSERT_TRUE(book.open(QIODevice::ReadOnly));
        EXPECT_EQ(book.readAll(), victimBytes);
        EXPECT_EQ(entries(), before) << "nothing written, no folder made";
    }
}

// The real program: its only answer is the exit code, and it prints nothing.
TEST_F(Registration, HelperProgramAnswersWithItsExitCode)
{
    const QString helper = kvtest::BinDir() + QStringLiteral("/Hovrin");
    ASSERT_TRUE(QFile::exists(helper));
    struct Case
    {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {Args(QStringLiteral("associations"), QStringLiteral("KVX")), 1},
        {{QStringLiteral("Associations"), QStringLiteral("/x")}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(helper, c.args);
        ASSERT_TRUE(p.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
    }
    EXPECT_EQ(ExecLine(Entry()), QStringLiteral("/opt/kv/Kurvex %f"));
}

} // namespace
