// The samples a user works on and the samples the tests read. scripts/user_samples (through
// which scripts/run opens the sample project) copies the shipped samples where the user's own
// documents go, once, and keeps what the user saved there; the shipped files are never written.
// The tests take the samples as git holds them, never the files in the source tree.
#include "tests/support/Samples.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A source tree of its own: the script and two small samples.
class UserSamples : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("tree/scripts")));
        ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("tree/samples")));
        ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("home")));
        ASSERT_TRUE(QFile::copy(kvtest::SourceDir() + QStringLiteral("/scripts/user_samples"),
                                Dir.File(QStringLiteral("tree/scripts/user_samples"))));
        Dir.Write(QStringLiteral("tree/samples/sample.kvx"), Project);
        Dir.Write(QStringLiteral("tree/samples/weather.csv"), Data);
    }

    // Runs the script as a user does; what it printed, or a failure.
    QString Run()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {Dir.File(QStringLiteral("tree/scripts/user_samples"))});
        if (!script.waitForFinished(kvtest::CeilingMs) || script.exitCode() != 0)
            return QStringLiteral("failed: ") + QString::fromLocal8Bit(script.readAllStandardError());
        return QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    }

    QString Home() const { return Dir.File(QStringLiteral("home")); }
    QString Shipped(const char* name) const { return Dir.File(QStringLiteral("tree/samples/") + QLatin1String(name)); }

    const QByteArray Project = "[Kurvex]\r\nVersion=1\r\n";
    const QByteArray Data = "t,v\n1,2\n";
    kvtest::TempDir Dir;
};

TEST_F(UserSamples, AreCopiedIntoTheDocumentsFolderTheDesktopNames)
{
    const struct
    {
        const char* Case;
        const char* UserDirs; // the user folders file, or none
        const char* Folder;   // below the home
    } cases[] = {
        {"no user folders file", nullptr, "Documents"},
        {"a documents folder of its own", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers"},
        {"the documents folder named as the home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        ASSERT_TRUE(QDir(Home()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/.config")));
        if (c.UserDirs != nullptr)
            Dir.Write(QStringLiteral("home/.config/user-dirs.dirs"), c.UserDirs);
        const QString copy = Home() + u'/' + QLatin1String(c.Folder) + QStringLiteral("/Kurvex samples");
        EXPECT_EQ(Run(), copy);
        EXPECT_EQ(Bytes(copy + QStringLiteral("/sample.kvx")), Project);
        EXPECT_EQ(Bytes(copy + QStringLiteral("/weather.csv")), Data);
    }
}

// A second run finds the user's saved project and keeps it; a file the user removed comes back.
// The shipped files are as they were.
TEST_F(UserSamples, ASecondRunKeepsWhatTheUserSaved)
{
    const QString copy = Run();
    ASSERT_EQ(copy, Home() + QStringLiteral("/Documents/Kurvex samples"));
    const QByteArray saved = Project + "[Legend File]\r\nCount=0\r\n";
    {
        QFile project(copy + QStringLiteral("/sample.kvx"));
        ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
        project.write(saved);
    }
    ASSERT_TRUE(QFile::remove(copy + QStringLiteral("/weather.csv")));

    EXPECT_EQ(Run(), copy);
    EXPECT_EQ(Bytes(copy + QStringLiteral("/sample.kvx")), saved);
    EXPECT_EQ(Bytes(copy + QStringLiteral("/weather.csv")), Data);
    EXPECT_EQ(Bytes(Shipped("sample.kvx")), Project);
    EXPECT_EQ(Bytes(Shipped("weather.csv")), Data);
}

// The tests' fixtures: the samples the build took from git, every one the source tree ships,
// and no test that reads the samples from the source tree, where a user's save lands.
TEST(TestSamples, AreTheOnesGitHolds)
{
    QDir shipped(kvtest::SourceDir());
    ASSERT_TRUE(shipped.cd(QStringLiteral("samples")));
    const QDir taken(kvtest::SamplesDir());
    EXPECT_NE(shipped.canonicalPath(), taken.canonicalPath());
    EXPECT_EQ(taken.entryList(QDir::Files), shipped.entryList(QDir::Files));
    // Each as git holds it, whatever a save did to the file in the source tree.
    for (const QString& name : taken.entryList(QDir::Files)) {
        QProcess git;
        git.start(QStringLiteral("git"), {QStringLiteral("-C"), kvtest::SourceDir(), QStringLiteral("show"),
                                          QStringLiteral(":samples/") + name});
        if (!git.waitForFinished(kvtest::CeilingMs) || git.exitCode() != 0)
            GTEST_SKIP() << "no git work tree to compare with";
        EXPECT_TRUE(git.readAllStandardOutput() == Bytes(taken.filePath(name))) << name.toStdString();
    }

    const QRegularExpression fromTheTree(QStringLiteral(R"(SourceDir\(\)\)?\s*\+\s*QStringLiteral\("/samples)"));
    QStringList readers;
    QDirIterator it(kvtest::SourceDir() + QStringLiteral("/tests"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QString::fromUtf8(Bytes(path)).contains(fromTheTree))
            readers << path;
    }
    EXPECT_TRUE(readers.isEmpty()) << readers.join(u'\n').toStdString();
}

} // namespace
