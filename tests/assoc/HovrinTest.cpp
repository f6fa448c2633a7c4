#include "assoc/Hovrin.h"

#include "common/Process.h"
#include "platform/sys/FileTypes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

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
