/*
 * Checks how a file type is registered with the desktop, by calling HovrinMain or RegisterFileType
 * in this process and by running the Hovrin program as a child process. The fixture points
 * XDG_DATA_HOME and XDG_CONFIG_HOME into a temporary folder, and the tests read the written
 * package, desktop entry and defaults list back from there. The tests on folders of other users
 * make a further temporary folder for each table row and set the variables again for it. A child
 * takes over the environment as it is when it starts, so the variables have to be set before the
 * helper is run.
 */
#include "assoc/Hovrin.h"

#include "common/Process.h"
#include "platform/sys/FileTypes.h"
#include "tests/support/OtherUserFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>
#include <unistd.h>

namespace {

// The user's data and configuration folders moved into a temporary folder.
class Registration : public ::testing::Test
{
protected:
    // Must stay declared before Data and Config: members are built in order of declaration and
    // both take their paths from it. Destruction runs the other way, so both are gone before the
    // folder is.
    kvtest::TempDir Dir;
    // Names a folder that does not exist yet; the registration has to make it.
    // RefusedArgumentsWriteNothing depends on this, as it expects the temporary folder to be
    // empty.
    kvtest::ScopedEnv Data{"XDG_DATA_HOME", Dir.File(QStringLiteral("data"))};
    kvtest::ScopedEnv Config{"XDG_CONFIG_HOME", Dir.File(QStringLiteral("config"))};

    // A file that cannot be opened gives an empty string, so a missing file makes the contains()
    // checks fail instead of stopping the test.
    QString Read(const QString& name) const
    {
        QFile f(Dir.File(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The identifier KurvexProjectFile from Args() is expected in lower case in the names of both
    // the package and the desktop entry.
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
    // Gives what follows "Exec=" (five characters) on the first line that starts with it, or an
    // empty string if there is none: "Exec=/opt/kv/Kurvex %f" gives "/opt/kv/Kurvex %f".
    static QString ExecLine(const QString& entry)
    {
        for (const QString& line : entry.split(u'\n'))
            if (line.startsWith(QLatin1String("Exec=")))
                return line.mid(5);
        return QString();
    }
};

// The marker returned for an unreadable file differs from the contents the tests compare with, so
// a file that was deleted fails the comparison instead of passing as an empty one.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds the five arguments in the order the helper takes them: command word, program path,
// extension, identifier, description. A test that needs another description replaces index 4 of
// the result.
QStringList Args(const QString& word, const QString& extension, const QString& path = QStringLiteral("/opt/kv/Kurvex"))
{
    return {word, path, extension, QStringLiteral("KurvexProjectFile"), QStringLiteral("Kurvex project file")};
}

// The three spellings run one after another in the same folder, so the second and third go over
// files that are already there. The extension is given as KVX and must come out as *.kvx in the
// pattern.
TEST_F(Registration, CommandWordInAnyCaseRegistersTheTypeUnderItsLowerCaseExtension)
{
    for (const char* word : {"Associations", "ASSOCIATIONS", "associations"}) {
        SCOPED_TRACE(word);
        ASSERT_EQ(HovrinMain(Args(QString::fromLatin1(word), QStringLiteral("KVX"))), 1);
        EXPECT_TRUE(Package().contains(QLatin1String("<mime-type type=\"application/x-kurvexprojectfile\">")));
        EXPECT_TRUE(Package().contains(QLatin1String("<comment>Kurvex project file</comment>")));
        EXPECT_TRUE(Package().contains(QLatin1String("<glob pattern=\"*.kvx\"/>")));
        // %f is the desktop entry's code for one file. A path without special characters is
        // expected without quotes.
        EXPECT_EQ(ExecLine(Entry()), QStringLiteral("/opt/kv/Kurvex %f"));
        EXPECT_TRUE(Entry().contains(QLatin1String("MimeType=application/x-kurvexprojectfile;\n")));
        // Heading and line are looked for as one string, so the default has to stand directly
        // below its section heading.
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
    // mid(0, 4) cuts the description off and leaves four of the five arguments. The other rows
    // have the full number and are refused for what one argument holds.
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
        EXPECT_EQ(HovrinMain(c.args), HovrinRefused);
        // Not even the data or config folder may be there, so a refusal has to come before any
        // folder is made. The rows share one folder, and a trace left by one row would also fail
        // the rows after it.
        EXPECT_TRUE(QDir(Dir.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

// A program under folders with blanks and other special characters is one argument of the
// desktop's command, followed by the file; a second run leaves the same files.
TEST_F(Registration, ProgramPathSurvivesTheDesktopEntryAndARepeatedRun)
{
    // Holds blanks, double quotes, a dollar sign, parentheses and a backslash, characters that the
    // desktop entry format wants quoted or escaped in an Exec line.
    const QString program = QStringLiteral("/home/a b/My \"Tools\" $5 (x)/back\\slash/Kurvex");
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral(".kvx"), program)), 1);
    const QString exec = ExecLine(Entry());
    // DesktopExecArguments takes the written line apart again. The program must come back
    // unchanged as one argument and the file must stand in the place of %f as a second one,
    // although both contain blanks.
    EXPECT_EQ(DesktopExecArguments(exec, QStringLiteral("/d/run 1.kvx")),
              (QStringList{program, QStringLiteral("/d/run 1.kvx")}));
    // The three texts are kept before the second run and compared whole afterwards, so a line
    // added twice or a changed order would show.
    const QStringList first = {Package(), Entry(), Defaults()};
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral(".kvx"), program)), 1);
    EXPECT_EQ((QStringList{Package(), Entry(), Defaults()}), first);
    EXPECT_EQ(Defaults().count(QLatin1String("application/x-kurvexprojectfile=")), 1);
}

// The list starts with an older default, old.desktop, for the same type. The registration has to
// replace that line and leave the other lines as they are.
TEST_F(Registration, OtherDefaultsAndSectionsOfTheUsersListStay)
{
    // The fixture gives only the path of this folder, so it is made here before the list is put
    // into it.
    QDir().mkpath(Dir.File(QStringLiteral("config")));
    Dir.Write(QStringLiteral("config/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "text/html=browser.desktop\napplication/x-kurvexprojectfile=old.desktop\n");
    ASSERT_EQ(HovrinMain(Args(QStringLiteral("Associations"), QStringLiteral("kvx"))), 1);
    // The whole file is compared: the first section, the blank line and the text/html default are
    // unchanged, and the type has one line, now naming the new entry.
    EXPECT_EQ(Defaults(), QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                                         "text/html=browser.desktop\n"
                                         "application/x-kurvexprojectfile=kurvexprojectfile.desktop\n"));
}

// One description goes through two kinds of escaping. In the XML package the angle brackets,
// ampersand and quotes become entities and the line break becomes a blank; in the desktop entry
// those characters stay and the line break is written as a backslash and an n.
TEST_F(Registration, DescriptionIsEscapedForBothFiles)
{
    QStringList args = Args(QStringLiteral("Associations"), QStringLiteral("kvx"));
    args[4] = QStringLiteral("<Kurvex> & \"friends\"\nline");
    ASSERT_EQ(HovrinMain(args), 1);
    EXPECT_TRUE(Package().contains(QLatin1String("<comment>&lt;Kurvex&gt; &amp; &quot;friends&quot; line</comment>")));
    // In the C++ text the double backslash followed by n is the escaped break inside the name; the
    // last \n is the real end of the line.
    EXPECT_TRUE(Entry().contains(QLatin1String("Name=<Kurvex> & \"friends\"\\nline\n")));
}

// The folders the registration writes into are judged as the settings folder is: another user
// could have chosen one of them, or put a link in it to a file of the user's. Nothing is
// written, no folder is made, the file behind a link keeps its bytes, and the reason names the
// folder: the helper program says it on its error output and ends refused.
TEST_F(Registration, FoldersAnotherUserCouldChooseAreNeitherWrittenNorMade)
{
    // Giving a file to another user needs root rights, so the rows marked needsRoot are passed
    // over in an ordinary run.
    const bool root = ::geteuid() == 0;
    const QByteArray victimBytes = "PK\3\4 the user's book";
    struct Case
    {
        const char* what;
        const char* config; // XDG_CONFIG_HOME below the test's folder; null: unset
        const char* data;   // XDG_DATA_HOME likewise
        const char* home;   // HOME likewise; null: kept
        // Puts the row's folders and links in place. It runs after the victim file is written and
        // before the folder's contents are listed.
        std::function<void(const kvtest::TempDir&, const QString& victim)> spoil;
        // Part of the expected reason. It begins at a slash below the test's folder, because the
        // path in front of it differs from run to run.
        const char* told;
        bool needsRoot;
    };
    // lchown changes the owner of a link itself. With chown the victim behind the link would be
    // given away, although it has to remain the user's own file.
    const auto chown = [](const QString& path) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    };
    // The mode is set in a second step because the process's umask can take write bits away from a
    // folder as it is made; 0777 would then not be reached.
    const auto folder = [](const kvtest::TempDir& dir, const char* name, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(dir.File(QString::fromLatin1(name))));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.File(QString::fromLatin1(name))).constData(), mode), 0);
    };
    // In the sticky row cfgNew does not exist, and the expected reason names the folder above it,
    // in which it would have to be made.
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
             // This row runs without root: the folder belongs to the user who runs the test, and
             // its mode alone lets others write.
             folder(dir, "open", 0777);
             ASSERT_TRUE(QFile::link(victim, dir.File(QStringLiteral("open/mimeapps.list"))));
         },
         "/open/mimeapps.list is a link in ", false},
        {"a new configuration folder in a sticky folder open to all", "sticky/cfgNew", "data", nullptr,
         [&](const kvtest::TempDir& dir, const QString&) { folder(dir, "sticky", 01777); },
         "/sticky is a folder that other users can change.", false},
        {"another user's data folder", "config", "theirs", nullptr,
         [&](const kvtest::TempDir& dir, const QString&) {
             // Mode 0755 lets nobody but the owner write, so here the refusal rests on the owner
             // and not on the mode.
             folder(dir, "theirs", 0755);
             chown(dir.File(QStringLiteral("theirs")));
         },
         "/theirs belongs to another user.", true},
        {"a home of another user below which both folders lie", nullptr, nullptr, "theirs",
         [&](const kvtest::TempDir& dir, const QString&) {
             // Both XDG variables are unset in this row, so the default places below HOME apply,
             // and the owner of the home folder decides.
             folder(dir, "theirs", 0755);
             chown(dir.File(QStringLiteral("theirs")));
         },
         "/theirs belongs to another user.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root)
            continue;
        // A new folder for each row keeps the owners, modes and links of one row away from the
        // next.
        kvtest::TempDir dir;
        const QString victim = dir.Write(QStringLiteral("victim.xlsx"), victimBytes);
        // A null name becomes an empty optional, which stands for an unset variable, as the
        // comments in Case say.
        const auto at = [&dir](const char* name) {
            return name ? std::optional<QString>(dir.File(QString::fromLatin1(name))) : std::nullopt;
        };
        kvtest::ScopedEnv config("XDG_CONFIG_HOME", at(c.config));
        kvtest::ScopedEnv data("XDG_DATA_HOME", at(c.data));
        // Unlike the other two variables, HOME keeps its present value when the row has null, and
        // stays unset if it was not set before.
        kvtest::ScopedEnv home("HOME", c.home ? at(c.home)
                                              : qEnvironmentVariableIsSet("HOME")
                                                  ? std::optional<QString>(qEnvironmentVariable("HOME"))
                                                  : std::nullopt);
        c.spoil(dir, victim);
        // Hidden entries are included because the default folders below HOME, .config and .local,
        // begin with a dot; System adds links whose target is missing.
        const auto entries = [&dir] {
            QStringList all;
            for (QDirIterator it(dir.Path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                all << it.next();
            return all;
        };
        // Taken after spoil, so the row's own folders and links count as there before. The
        // comparison at the end covers both attempts below, the direct call and the helper.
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
        QProcess helper;
        helper.start(kvtest::BinDir() + QStringLiteral("/Hovrin"), Args(QStringLiteral("Associations"), QStringLiteral(".kvx")));
        ASSERT_TRUE(helper.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), HovrinRefused);
        const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
        // The helper puts its own words in front of the reason that the direct call gave, so the
        // same text is looked for in both.
        EXPECT_TRUE(said.startsWith(QStringLiteral("Hovrin: the file type is not registered: ")) &&
                    said.contains(QString::fromLatin1(c.told)))
            << said.toStdString();

        QFile book(victim);
        ASSERT_TRUE(book.open(QIODevice::ReadOnly));
        // Reads the victim by its own path. A write through the link would change these bytes but
        // no file name, so the list of entries alone would not show it.
        EXPECT_EQ(book.readAll(), victimBytes);
        EXPECT_EQ(entries(), before) << "nothing written, no folder made";
    }
}

// update-mime-database writes a file for each type into a folder of its media type below mime/,
// by name and through any link there. With mime/application/ open to another user, who has
// linked the name the tool writes first to a private file of the user's, the helper registers
// the type but does not run the tool: the private file keeps its bytes, no cache is made, and
// the error output says why. Once the folder is closed again (and the link gone), the tool runs.
TEST_F(Registration, TheMimeCacheIsNotRefreshedThroughAFolderOpenToOthers)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty())
        GTEST_SKIP() << "no update-mime-database here";
    using kvtest::TAccessEntry;
    const bool root = ::geteuid() == 0;
    // In each row the folder lets others write in a different way: through an access list, through
    // its mode, or through a default list that passes rights on to what is made in it.
    struct Case
    {
        const char* what;
        mode_t mode;
        std::vector<TAccessEntry> access;
        bool defaults; // the list is the folder's default one
        // The end of the expected sentence, which follows the folder's path and a blank.
        const char* told;
    };
    const Case cases[] = {
        {"an access list entry for another user", 0775, kvtest::OtherUserMayWrite(5), false,
         "is a folder that other users can change."},
        {"open to all by its mode", 0777, {}, false, "is a folder that other users can change."},
        {"a default access list that gives all others write", 0755, kvtest::OthersMayWriteWhatIsMade(), true,
         "is a folder that lets other users change what is made in it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        kvtest::ScopedEnv data("XDG_DATA_HOME", dir.File(QStringLiteral("data")));
        kvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.File(QStringLiteral("config")));
        const QByteArray secret = "the user's private notes";
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("private"))));
        const QString victim = dir.Write(QStringLiteral("private/notes.txt"), secret);
        const QString media = dir.File(QStringLiteral("data/mime/application"));
        ASSERT_TRUE(QDir().mkpath(media));
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("data/mime/packages"))));
        // The mode comes before the access list: once a list with a mask is in place, chmod
        // changes that mask through the group bits and with it the rights the list gives.
        ASSERT_EQ(::chmod(QFile::encodeName(media).constData(), c.mode), 0);
        if (!c.access.empty() && !(c.defaults ? kvtest::SetDefaultAccessList(media, c.access)
                                              : kvtest::SetAccessList(media, c.access)))
            GTEST_SKIP() << "the file system keeps no access lists";
        // The name is made from the type's name and .xml.new. If the tool ran, it would write
        // through this link into notes.txt.
        const QString link = media + QStringLiteral("/x-kurvexprojectfile.xml.new");
        ASSERT_TRUE(QFile::link(victim, link));
        // Without root the link keeps the owner who runs the test, and the open folder alone has
        // to keep the tool from running.
        if (root) {
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
        }

        QProcess helper;
        helper.start(kvtest::BinDir() + QStringLiteral("/Hovrin"), Args(QStringLiteral("Associations"), QStringLiteral(".kvx")));
        ASSERT_TRUE(helper.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(helper.exitCode(), 1) << "the type itself is registered";
        const QString said = QString::fromLocal8Bit(helper.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("update-mime-database is not run, the cache stays as it was: ") + media +
                                  u' ' + QString::fromLatin1(c.told)))
            << said.toStdString();
        EXPECT_EQ(Bytes(victim), secret);
        // If the tool had run, the link would have been replaced and the cache and the type's own
        // file would be there; these checks look for all three traces.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("data/mime/mime.cache"))));
        EXPECT_FALSE(QFile::exists(media + QStringLiteral("/x-kurvexprojectfile.xml")));

        // Closed again, with the link gone: the tool runs and the cache knows the type.
        ASSERT_TRUE(QFile::remove(link));
        // ENODATA says that there was no such list, as in the row that uses the mode alone, and
        // counts as success. The list has to go before the chmod below, whose group bits would
        // otherwise set its mask.
        ASSERT_EQ(::removexattr(QFile::encodeName(media).constData(), "system.posix_acl_access") == 0 || errno == ENODATA,
                  true);
        ::removexattr(QFile::encodeName(media).constData(), "system.posix_acl_default");
        ASSERT_EQ(::chmod(QFile::encodeName(media).constData(), 0755), 0);
        // The same QProcess may be started again because waitForFinished has seen the first run
        // end. This run registers over the files of the first one.
        helper.start(kvtest::BinDir() + QStringLiteral("/Hovrin"), Args(QStringLiteral("Associations"), QStringLiteral(".kvx")));
        ASSERT_TRUE(helper.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(helper.exitCode(), 1);
        EXPECT_TRUE(helper.readAllStandardError().isEmpty());
        EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("data/mime/mime.cache"))));
        EXPECT_TRUE(QFile::exists(media + QStringLiteral("/x-kurvexprojectfile.xml")));
        EXPECT_EQ(Bytes(victim), secret);
    }
}

// The real program answers with its exit code and prints nothing on its output; a refusal is
// said on its error output, one line naming why, and a registration says nothing.
TEST_F(Registration, HelperProgramAnswersWithItsExitCode)
{
    const QString helper = kvtest::BinDir() + QStringLiteral("/Hovrin");
    ASSERT_TRUE(QFile::exists(helper));
    struct Case
    {
        QStringList args;
        int code;
        // The expected start of the error output. An empty text means that nothing may be said at
        // all.
        const char* said;
    };
    // The texts that end in a line break check their message to its end; the two that give the
    // number of arguments check only its beginning.
    const Case cases[] = {
        {Args(QStringLiteral("associations"), QStringLiteral("KVX")), HovrinRegistered, ""},
        {{QStringLiteral("Associations"), QStringLiteral("/x")}, HovrinRefused,
         "Hovrin: nothing is registered: 2 of the five arguments given"},
        {{}, HovrinRefused, "Hovrin: nothing is registered: 0 of the five arguments given"},
        {Args(QStringLiteral("Register"), QStringLiteral("kvx")), HovrinRefused,
         "Hovrin: nothing is registered: the command \"Register\" is not Associations.\n"},
        {Args(QStringLiteral("Associations"), QStringLiteral("k*")), HovrinRefused,
         "Hovrin: the file type is not registered: The file type \"k*\" or its name \"KurvexProjectFile\" cannot "
         "be registered.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(helper, c.args);
        ASSERT_TRUE(p.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.code);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        if (*c.said == 0)
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.startsWith(QString::fromUtf8(c.said)) && said.count(u'\n') == 1) << said.toStdString();
    }
    // The helper used the fixture's folders, and the refused runs came after the good one. The
    // entry must still name the first row's program and not, for instance, /x.
    EXPECT_EQ(ExecLine(Entry()), QStringLiteral("/opt/kv/Kurvex %f"));
}

} // namespace
