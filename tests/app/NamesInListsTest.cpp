// File names as the program's lists keep them, through the real program: a name that holds a
// line break never becomes lines of the settings or the project file, and a name that holds a
// backslash or double quotes is stored so that the next run reads that very file.

#include "app/Project.h"
#include "common/IniLists.h"
#include "model/LegendTables.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "update/OrgNetwork.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The header lines "[name]" of an ini text, as a reader meets them.
int HeaderLines(const QByteArray& text, const QByteArray& name)
{
    int n = 0;
    for (const QByteArray& line : text.split('\n'))
        n += line.trimmed() == "[" + name + "]" ? 1 : 0;
    return n;
}

QStringList ListOf(const TMemIniFile& ini, const QString& section)
{
    TStringList list;
    LoadStringList(ini, list, section);
    return kvtest::Entries(list);
}

void Start(kvtest::TRunningKurvex& program, const QStringList& args)
{
    ASSERT_TRUE(program.Start(args, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
}

// Sends the command and waits until the program has ended.
void EndWith(kvtest::TRunningKurvex& program, quint32 command)
{
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), command, QByteArray()), 1);
    int status = -1;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

// A project whose name carries a settings section of its own, opened by another process and
// left when the program ends: it is refused with its reason, and the settings file keeps one
// [option] section, without the organisation's network that would grey the update check at the
// next start.
TEST(NamesInLists, AProjectNameWithLineBreaksAddsNothingToTheSettings)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString named = dir.File(QStringLiteral("q\n[option]\nOrganisationNetwork=192.0.2\nz.kvx"));
    ASSERT_TRUE(QFile::copy(sample, named));

    kvtest::TRunningKurvex program;
    Start(program, {});
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(named)), 0);
    EXPECT_TRUE(program.WaitForStderr(QStringLiteral("its name holds a line break")))
        << program.Stderr().toStdString();
    // The program still opens a project of a plain name, which the recent list then keeps.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(sample)), 1);
    EndWith(program, 3);

    const QByteArray settings = Bytes(program.SettingsFile());
    EXPECT_EQ(HeaderLines(settings, "option"), 1) << settings.toStdString();
    EXPECT_FALSE(settings.contains("OrganisationNetwork")) << settings.toStdString();
    const TMemIniFile ini(program.SettingsFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()), sample);
    for (const QString& entry : ListOf(ini, QStringLiteral("HistoryKVX")))
        EXPECT_FALSE(entry.contains(u'\n')) << entry.toStdString();
    // What the next start takes from the file: no organisation, so the update check stays.
    ReadUpdateSettings(ini);
    EXPECT_EQ(Organisation().NetworkPrefix, 0u);
    EXPECT_TRUE(Organisation().ProbeHost.isEmpty());
    EXPECT_FALSE(IsInOrganisationNetwork());
}

// A data file whose name carries section headers and a list entry, opened into a project that
// is then saved: it is refused with its reason, the saved lists read back whole, and no section
// comes into the file that was not there.
TEST(NamesInLists, ADataFileNameWithLineBreaksLeavesTheProjectsListsWhole)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    // The project as a save of the program writes it, with the sections of every writer.
    {
        kvtest::TRunningKurvex program;
        Start(program, {sample});
        EndWith(program, 2);
    }
    const QByteArray before = Bytes(sample);
    const QString named =
        dir.File(QStringLiteral("d\n[LastOpen]\n1=..\\..\\secret.csv\n[Legend Text]\nx.csv"));
    ASSERT_TRUE(QFile::copy(dir.File(QStringLiteral("weather.csv")), named));

    kvtest::TRunningKurvex program;
    Start(program, {sample});
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(named)), 0);
    EXPECT_TRUE(program.WaitForStderr(QStringLiteral("its name holds a line break")))
        << program.Stderr().toStdString();
    // Saved, then the program ends.
    EndWith(program, 2);

    const QByteArray saved = Bytes(sample);
    for (const QByteArray name : {"LastOpen", "History", "Legend Text"})
        EXPECT_EQ(HeaderLines(saved, name), HeaderLines(before, name)) << name.constData();
    EXPECT_FALSE(saved.contains("secret.csv"));
    const TMemIniFile ini(sample);
    TStringList sections, sectionsBefore;
    ini.ReadSections(sections);
    const TMemIniFile original(dir.Write(QStringLiteral("before.ini"), before));
    original.ReadSections(sectionsBefore);
    EXPECT_EQ(kvtest::Entries(sections).join(u','), kvtest::Entries(sectionsBefore).join(u','));
    EXPECT_EQ(ListOf(ini, QStringLiteral("LastOpen")), QStringList{QStringLiteral("weather.csv")});
    EXPECT_EQ(ListOf(ini, QStringLiteral("History")), QStringList{QStringLiteral("weather.csv")});
}

// A data file whose name holds a backslash, read into a project that is saved: the next run of
// the saved project reads that file, not what waits at the folder path the backslash would
// make (here a folder, which the program would say it cannot read).
TEST(NamesInLists, ADataFileNameWithABackslashIsTheFileReadNextTime)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString named = dir.File(QStringLiteral("x\\y.csv"));
    ASSERT_TRUE(QFile::copy(dir.File(QStringLiteral("weather.csv")), named));
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("x/y.csv"))));

    {
        kvtest::TRunningKurvex program;
        Start(program, {sample});
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(named)), 1)
            << program.Stderr().toStdString();
        EndWith(program, 2);
    }
    const QStringList stored = ListOf(TMemIniFile(sample), QStringLiteral("LastOpen"));
    ASSERT_EQ(stored.size(), 2) << stored.join(u'|').toStdString();

    // The next run reads both files again without a word, and keeps both in its list.
    kvtest::TRunningKurvex program;
    Start(program, {sample});
    EndWith(program, 2);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Open file failed")))
        << program.Stderr().toStdString();
    EXPECT_EQ(ListOf(TMemIniFile(sample), QStringLiteral("LastOpen")), stored);
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("x/y.csv"))).exists());
}

// A data file whose name is in double quotes, in a folder open to every user (sticky, as /tmp
// is), beside a file of the plain name that another user put there with other values: opened
// by another process, the open says the file was read; saved, the project keeps the name so
// that it reads back whole; and the next run draws that very file again, the same page as the
// first run drew, not the other user's file.
TEST(NamesInLists, ADataFileNamedInQuotesIsTheFileReadNextTime)
{
    kvtest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    const QString team = dir.File(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 01777), 0);
    const QString samples = kvtest::SamplesDir() + u'/';
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(samples + QLatin1String(name), team + u'/' + QLatin1String(name)));
    const QString project = team + QStringLiteral("/sample.kvx");

    // The north station's rows; the other user's file has them warmer.
    QByteArray north, warmer;
    for (const QByteArray& line : Bytes(team + QStringLiteral("/weather.csv")).split('\n')) {
        if (!line.startsWith("North,") && !line.startsWith("Station,"))
            continue;
        north += line + '\n';
        QList<QByteArray> fields = line.split(',');
        if (fields.size() > 2 && line.startsWith("North,"))
            fields[2] = QByteArray::number(fields[2].toDouble() + 9.5);
        warmer += fields.join(',') + '\n';
    }
    ASSERT_GT(north.count('\n'), 10);
    const QString quoted = dir.Write(QStringLiteral("team/\"north.csv\""), north);
    const QByteArray planted = QFile::encodeName(team + QStringLiteral("/north.csv"));
    const int made = kvtest::AsAnotherUser([&] {
        const int fd = ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return 1;
        const bool whole = ::write(fd, warmer.constData(), size_t(warmer.size())) == warmer.size();
        return ::close(fd) == 0 && whole ? 0 : 2;
    });
    if (made < 0)
        GTEST_SKIP() << "another user's file needs the superuser's rights";
    ASSERT_EQ(made, 0);

    const QString png = dir.File(QStringLiteral("page.png"));
    QImage first;
    {
        kvtest::TRunningKurvex program;
        Start(program, {project});
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(quoted)), 1)
            << program.Stderr().toStdString();
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << program.Stderr().toStdString();
        first = QImage(png).convertToFormat(QImage::Format_RGB32);
        EndWith(program, 2);
    }
    // The name is stored in one more pair of quotes, its own doubled, and reads back whole.
    const QByteArray saved = Bytes(project);
    EXPECT_TRUE(saved.contains("\r\n1=\"\"\"north.csv\"\"\"\r\n")) << saved.toStdString();
    const TMemIniFile ini(project);
    EXPECT_EQ(ListOf(ini, QStringLiteral("LastOpen")),
              (QStringList{QStringLiteral("weather.csv"), QStringLiteral("\"north.csv\"")}));
    EXPECT_TRUE(ListOf(ini, QStringLiteral("History")).contains(QStringLiteral("\"north.csv\"")));

    kvtest::TRunningKurvex program;
    Start(program, {project});
    ASSERT_TRUE(QFile::remove(png));
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
        << program.Stderr().toStdString();
    const QImage again = QImage(png).convertToFormat(QImage::Format_RGB32);
    EndWith(program, 3);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Open file failed")))
        << program.Stderr().toStdString();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(again == first) << "the page of the next run is not the page the quoted file drew";
}

// Saved under a new name: one that holds a line break writes nothing, one that holds a
// backslash is a file of that very name in the folder chosen, not one in a folder below.
class SaveAsNames : public apptest::HeadlessProjects
{
};

TEST_F(SaveAsNames, ALineBreakWritesNothingABackslashIsPartOfTheName)
{
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
    const QStringList before = QDir(Dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_FALSE(project->SaveAs(Dir.File(QStringLiteral("a\n[option]\nb.kvx"))));
    EXPECT_EQ(QDir(Dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(project->File.Path(), Dir.File(QStringLiteral("sample.kvx")));

    ASSERT_TRUE(QDir().mkpath(Dir.File(QStringLiteral("x"))));
    const QString named = Dir.File(QStringLiteral("x\\y.kvx"));
    EXPECT_TRUE(project->SaveAs(named));
    EXPECT_EQ(project->File.Path(), named);
    EXPECT_TRUE(QFile::exists(named));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("x/y.kvx"))));
    EXPECT_EQ(ListOf(TMemIniFile(named), QStringLiteral("LastOpen")),
              QStringList{QStringLiteral("weather.csv")});
}

// The names a project keeps in its other records, a tab's and an image annotation's file, come
// back from the saved file whatever they hold.
class RecordNames : public apptest::HeadlessProjects
{
};

TEST_F(RecordNames, TabAndImageNamesComeBackWhole)
{
    for (const QString& name :
         {QStringLiteral("\"north.png\""), QStringLiteral("\"north.png"), QStringLiteral(" blank ends.png "),
          QStringLiteral("a=b;c|d.png"), QStringLiteral("x\\y, \"z\".png")}) {
        SCOPED_TRACE(name.toStdString());
        {
            const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
            project->Tabs.Rename(0, name);
            ASSERT_TRUE(project->Annotations().AddLegendFile(100, 100, name));
            ASSERT_TRUE(project->Save());
        }
        const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
        EXPECT_EQ(project->Tabs.Name(0), name);
        const TStringGridModel& images = *project->Annotations().StrGridFile;
        EXPECT_EQ(images.Cells(TLegendFileRow::path, images.RowCount() - 1), name);
    }
}
