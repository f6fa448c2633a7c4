#include "app/ProjectFile.h"

#include "common/SysFacts.h"
#include "platform/rtl/CodePage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

// The other windows' writers, recorded in call order; each leaves a key of its own.
class TFakeSections : public TProjectSections
{
public:
    QStringList Calls;
    void WriteTabs(TMemIniFile& ini) override
    {
        Calls.append(QStringLiteral("tabs"));
        ini.WriteInteger(QStringLiteral("Tabs"), QStringLiteral("HistoryCount"), 0);
    }
    void WriteOptions(TMemIniFile& ini) override
    {
        Calls.append(QStringLiteral("options"));
        ini.WriteString(QStringLiteral("Option(Title1)"), QStringLiteral("Title1"), Title);
    }
    void WriteSelection(TMemIniFile& ini) override
    {
        Calls.append(QStringLiteral("selection"));
        ini.WriteString(QStringLiteral("Select Form"), QStringLiteral("x"), QStringLiteral("1"));
    }
    void WriteLegends(TMemIniFile& ini) override
    {
        Calls.append(QStringLiteral("legends"));
        ini.WriteString(QStringLiteral("Legend Text"), QStringLiteral("Count"), QStringLiteral("0"));
    }
    QString Title = QStringLiteral("plain");
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList SectionNames(const QString& path)
{
    QStringList names;
    for (const QByteArray& line : ReadAll(path).split('\n'))
        if (line.startsWith('['))
            names.append(QString::fromLatin1(line.trimmed()));
    return names;
}

// A project saved plainly into a folder of its own, and the bytes it was saved as: a save that
// follows and is refused leaves those bytes as they are.
struct TSavedProject
{
    kvtest::TempDir Dir;
    TProjectFile Project;
    TFakeSections Sections;
    QByteArray Before;
};

void SavePlainly(TSavedProject& saved)
{
    saved.Project.SetPath(saved.Dir.File(QStringLiteral("p.kvx")));
    ASSERT_TRUE(saved.Project.Bind());
    ASSERT_TRUE(saved.Project.Save(saved.Sections, 0, true));
    saved.Before = ReadAll(saved.Project.Path());
}

class ProjectFile : public ::testing::Test
{
protected:
    void SetUp() override { SetAnsiCodePageOverride(CodePages::Western); }
    void TearDown() override { SetAnsiCodePageOverride(0); }

    // A project bound to a new file in the test folder.
    void BindNew(const QString& name)
    {
        Project.SetPath(Dir.File(name));
        ASSERT_TRUE(Project.Bind());
    }

    kvtest::TempDir Dir;
    TProjectFile Project;
    TFakeSections Sections;
};

} // namespace

TEST_F(ProjectFile, IdentifiesProjectsByExtensionBytesAndVersionKey)
{
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        TProjectTest Expected;
    };
    const TCase cases[] = {
        {"a.kvx", "[Kurvex]\r\nVersion=1.0\r\n", TProjectTest::Project},
        {"b.KVX", "[Kurvex]\r\nVersion=1.0\r\n", TProjectTest::Project},
        {"c.kvx", "[Kurvex]\r\nVersion=\r\n", TProjectTest::Project},
        {"d.txt", "[Kurvex]\r\nVersion=1.0\r\n", TProjectTest::NotProject},
        {"e.kvx", QByteArray("[Kurvex]\r\nVersion=1.0\r\n\0", 24), TProjectTest::NotProject},
        {"f.kvx", "[Kurvex]\r\nOther=1\r\n[main]\r\nVersion=1\r\n", TProjectTest::NotProject},
        {"g.kvx", "", TProjectTest::NotProject},
    };
    for (const TCase& c : cases) {
        const QString path = Dir.Write(QString::fromLatin1(c.Name), c.Bytes);
        EXPECT_EQ(TestProjectFile(path), c.Expected) << c.Name;
    }
    EXPECT_EQ(TestProjectFile(Dir.File(QStringLiteral("none.kvx"))), TProjectTest::Missing);
    EXPECT_EQ(TestProjectFile(QString()), TProjectTest::Missing);
}

// A project over the bounds no real project reaches is no project to open and no data either:
// it is refused with what is too large, before the document of a real project would be touched.
TEST_F(ProjectFile, AProjectOverTheBoundsIsRefusedNamingWhatIsTooLarge)
{
    const QByteArray head = "[Kurvex]\r\nVersion=1.0\r\n[FormFile]\r\nType=1\r\n";
    QByteArray sections = head;
    for (int i = 0; i < MaxProjectSections; ++i)
        sections += "[s" + QByteArray::number(i) + "]\r\nk=v\r\n";
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString named; // empty: a project that opens
    } cases[] = {
        {"title.kvx", head + "[Tabs]\r\nTitleU0=" + QByteArray(MaxProjectLineChars, 'T') + "\r\n",
         u"the key \"TitleU0\" of section [Tabs]"_qs},
        {"title-fits.kvx", head + "[Tabs]\r\nTitleU0=" + QByteArray(MaxProjectLineChars - 8, 'T') + "\r\n",
         QString()},
        {"sections.kvx", sections, u"one more than the 4096 sections"_qs},
        {"count.kvx", head + "[Axis]\r\nCount=4294967295\r\n", u"\"Count\" of section [Axis]"_qs},
        {"count-fits.kvx", head + "[History]\r\nCount=1000000\r\n", QString()},
        {"tabs.kvx", head + "[Tabs]\r\nHistoryCount=4294967295\r\n", u"\"HistoryCount\""_qs},
        {"header.kvx", head + "DummyLine=4294967296\r\n", u"\"DummyLine\""_qs},
        {"layout.kvx",
         "[Kurvex]\r\nVersion=1\r\n[FormFile]\r\nType=5\r\nDummyLine=-2147483648\r\nLineStep=-2147483648\r\n",
         u"\"DummyLine\""_qs},
    };
    for (const auto& c : cases) {
        const QString path = Dir.Write(QString::fromLatin1(c.name), c.bytes);
        QString reason;
        const TProjectTest test = TestProjectFile(path, &reason);
        if (c.named.isEmpty()) {
            EXPECT_EQ(test, TProjectTest::Project) << c.name << ": " << reason.toStdString();
            continue;
        }
        EXPECT_EQ(test, TProjectTest::OverLimit) << c.name;
        EXPECT_TRUE(reason.startsWith(u" cannot be opened as a project: "_qs)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.named)) << c.name << ": " << reason.toStdString();

        // Bound all the same (the file changed after its test), the document stays empty.
        TProjectFile project;
        project.SetPath(path);
        QString error;
        EXPECT_FALSE(project.Bind(&error)) << c.name;
        EXPECT_TRUE(error.contains(c.named)) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(project.Ini.SectionExists(u"Kurvex"_qs)) << c.name;
    }
}

// The frame comes first, then the writers in their order; a file written for the first time
// holds its sections in that order.
TEST_F(ProjectFile, SaveWritesTheFrameThenTheWritersInOrder)
{
    BindNew(QStringLiteral("p.kvx"));
    Project.DataFileHistory.Add(QStringLiteral("a.csv"));
    Project.DataFiles.Add(QStringLiteral("a.csv"));
    Project.BlockLeft = 10;
    Project.BlockTop = 20;
    Project.SplitRatio = 42;
    Project.LastOpen = false;

    ASSERT_TRUE(Project.Save(Sections, -1, true));
    EXPECT_EQ(Sections.Calls, (QStringList{QStringLiteral("tabs"), QStringLiteral("options"),
                                           QStringLiteral("selection"), QStringLiteral("legends")}));
    const QStringList expected = {"[Kurvex]", "[main]", "[History]", "[LastOpen]", "[Tabs]", "[Option(Title1)]",
                                  "[FormFile]", "[Block History]", "[Select Form]", "[Legend Text]"};
    QStringList names = SectionNames(Project.Path());
    // The format's block template row lands in "Block History" only when a selection window
    // stores one; without it the section may be missing.
    if (!names.contains(QStringLiteral("[Block History]")))
        names.insert(names.indexOf(QStringLiteral("[FormFile]")) + 1, QStringLiteral("[Block History]"));
    EXPECT_EQ(names, expected);

    const TMemIniFile back(Project.Path());
    EXPECT_EQ(back.ReadString(QStringLiteral("Kurvex"), QStringLiteral("Version"), QString()), GetVersionInfoText());
    EXPECT_EQ(back.ReadInteger(QStringLiteral("main"), QStringLiteral("BlockLeft"), 0), 10);
    EXPECT_EQ(back.ReadInteger(QStringLiteral("main"), QStringLiteral("BlockTop"), 0), 20);
    EXPECT_EQ(back.ReadInteger(QStringLiteral("main"), QStringLiteral("splitRatio"), 0), 42);
    EXPECT_EQ(back.ReadString(QStringLiteral("LastOpen"), QStringLiteral("bool"), QString()), QStringLiteral("0"));
    EXPECT_EQ(back.ReadInteger(QStringLiteral("Tabs"), QStringLiteral("lastTab"), 5), -1);
    EXPECT_EQ(back.ReadInteger(QStringLiteral("Tabs"), QStringLiteral("HistoryCount"), 5), 0);
    EXPECT_TRUE(ReadAll(Project.Path()).contains("\r\n"));
}

// A save without a sender keeps the stored file list and still writes the flag; a list that
// shrank leaves no stale keys behind.
TEST_F(ProjectFile, ListsAreWrittenWholeAndTheFileListOnlyWhenAsked)
{
    BindNew(QStringLiteral("p.kvx"));
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        Project.DataFiles.Add(QString::fromLatin1(name));
        Project.DataFileHistory.Add(QString::fromLatin1(name));
    }
    ASSERT_TRUE(Project.Save(Sections, 0, true));

    Project.DataFiles.Delete(2);
    Project.DataFileHistory.Delete(2);
    Project.DataFileHistory.Delete(1);
    Project.LastOpen = false;
    ASSERT_TRUE(Project.Save(Sections, 0, false));
    {
        const TMemIniFile back(Project.Path());
        EXPECT_EQ(back.ReadInteger(QStringLiteral("LastOpen"), QStringLiteral("Count"), 0), 3);
        EXPECT_FALSE(back.ReadBool(QStringLiteral("LastOpen"), QStringLiteral("bool"), true));
        EXPECT_EQ(back.ReadInteger(QStringLiteral("History"), QStringLiteral("Count"), 0), 1);
        EXPECT_FALSE(back.ValueExists(QStringLiteral("History"), QStringLiteral("1")));
        EXPECT_FALSE(back.ValueExists(QStringLiteral("History"), QStringLiteral("2")));
    }

    ASSERT_TRUE(Project.Save(Sections, 0, true));
    const TMemIniFile back(Project.Path());
    EXPECT_EQ(back.ReadInteger(QStringLiteral("LastOpen"), QStringLiteral("Count"), 0), 2);
    EXPECT_FALSE(back.ValueExists(QStringLiteral("LastOpen"), QStringLiteral("2")));
    EXPECT_TRUE(back.ValueExists(QStringLiteral("LastOpen"), QStringLiteral("bool")));
}

// Without a mark while every line is ASCII, UTF-8 with its mark once one is not (even a
// character the ANSI code page holds, which another locale's code page reads otherwise), and
// UTF-8 for the rest of the run; a project read from a UTF-8 file is written back as UTF-8.
TEST_F(ProjectFile, EncodingFollowsTheTextAndStaysUtf8)
{
    BindNew(QStringLiteral("p.kvx"));
    Sections.Title = QStringLiteral("plain");
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    EXPECT_FALSE(ReadAll(Project.Path()).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ReadAll(Project.Path()).contains("plain"));

    Sections.Title = QStringLiteral("caf\u00e9");
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    EXPECT_TRUE(ReadAll(Project.Path()).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ReadAll(Project.Path()).contains("caf\xC3\xA9"));

    Sections.Title = QStringLiteral("\u03b1-decay");
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    EXPECT_TRUE(ReadAll(Project.Path()).startsWith("\xEF\xBB\xBF"));

    Sections.Title = QStringLiteral("plain");
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    EXPECT_TRUE(ReadAll(Project.Path()).startsWith("\xEF\xBB\xBF"));

    // Reading it again brings UTF-8 along; a new ANSI file read afterwards goes back to ANSI.
    TProjectFile other;
    other.SetPath(Project.Path());
    ASSERT_TRUE(other.Bind());
    ASSERT_TRUE(other.Save(Sections, 0, true));
    EXPECT_TRUE(ReadAll(Project.Path()).startsWith("\xEF\xBB\xBF"));
    const QString ansi = Dir.Write(QStringLiteral("ansi.kvx"), "[Kurvex]\r\nVersion=1\r\n");
    other.SetPath(ansi);
    ASSERT_TRUE(other.Bind());
    ASSERT_TRUE(other.Save(Sections, 0, true));
    EXPECT_FALSE(ReadAll(ansi).startsWith("\xEF\xBB\xBF"));
}

TEST_F(ProjectFile, FrameKeysAreReadWithTheirDefaults)
{
    const QString path = Dir.Write(QStringLiteral("p.kvx"), "[Kurvex]\r\nVersion=1\r\n[main]\r\nsplitRatio=250\r\n"
                                                             "[History]\r\n0=a.csv\r\n1=b.csv\r\n3=d.csv\r\n"
                                                             "[LastOpen]\r\n0=a.csv\r\n");
    Project.SetPath(path);
    ASSERT_TRUE(Project.Bind());
    Project.ReadFrame();
    EXPECT_EQ(Project.BlockLeft, 1500);
    EXPECT_EQ(Project.BlockTop, 1500);
    EXPECT_EQ(Project.SplitRatio, 100);
    EXPECT_TRUE(Project.LastOpen);
    // Without Count the lists run to the first missing key.
    EXPECT_EQ(Project.DataFileHistory.Count(), 2);
    EXPECT_EQ(Project.LastOpenFiles().Count(), 1);
}

TEST_F(ProjectFile, RebasesReferencesOntoAnotherFolder)
{
    for (const char* folder : {"d/one/sub", "d/two", "abs"})
        QDir(Dir.Path()).mkpath(QString::fromLatin1(folder));
    const QString old = Dir.File(QStringLiteral("d/one/"));
    struct TCase
    {
        QString Reference;
        const char* NewDir;
        const char* Expected;
    };
    const TCase cases[] = {
        {QStringLiteral("a.csv"), "d/two/", "../one/a.csv"},
        {QStringLiteral("sub/a.csv"), "d/one/sub/", "a.csv"},
        {QStringLiteral("sub\\a.csv"), "d/", "one/sub/a.csv"},
        {QStringLiteral("pack.zip|m/run.csv"), "d/two/", "../one/pack.zip|m/run.csv"},
        {Dir.File(QStringLiteral("abs/b.csv")), "d/two/", "../../abs/b.csv"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RebaseDataReference(c.Reference, old, Dir.File(QString::fromLatin1(c.NewDir))),
                  QString::fromLatin1(c.Expected))
            << c.Reference.toStdString();
}

// Save As into another folder: the references follow, so the project finds its data when it
// is opened from there.
TEST_F(ProjectFile, SaveAsIntoAnotherFolderKeepsTheDataReachable)
{
    QDir(Dir.Path()).mkpath(QStringLiteral("one/data"));
    QDir(Dir.Path()).mkpath(QStringLiteral("two"));
    Project.SetPath(Dir.File(QStringLiteral("one/p.kvx")));
    ASSERT_TRUE(Project.Bind());
    Project.DataFiles.Add(QStringLiteral("data/run.csv"));
    Project.DataFileHistory.Add(QStringLiteral("data/run.csv"));
    ASSERT_TRUE(Project.Save(Sections, 0, true));

    ASSERT_TRUE(Project.SaveAs(Dir.File(QStringLiteral("two/q.kvx")), Sections, 0));
    EXPECT_EQ(Project.Path(), Dir.File(QStringLiteral("two/q.kvx")));
    EXPECT_EQ(Project.DataFiles[0], QStringLiteral("../one/data/run.csv"));
    TProjectFile reopened;
    reopened.SetPath(Dir.File(QStringLiteral("two/q.kvx")));
    ASSERT_TRUE(reopened.Bind());
    const TStringList files = reopened.LastOpenFiles();
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(QFileInfo(Dir.File(QStringLiteral("two/") + files[0])).absoluteFilePath(),
              Dir.File(QStringLiteral("one/data/run.csv")));
    // The old file is untouched.
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("one/p.kvx"))));
}

// A Save As that cannot be written keeps the old name and references.
TEST_F(ProjectFile, FailedSaveAsKeepsTheOldName)
{
    BindNew(QStringLiteral("p.kvx"));
    Project.DataFiles.Add(QStringLiteral("a.csv"));
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    const QByteArray before = ReadAll(Project.Path());
    // A folder that is a plain file cannot take the new project, whoever runs the test.
    const QString blocked = Dir.Write(QStringLiteral("plain.txt"), "x") + QStringLiteral("/q.kvx");

    QString error;
    EXPECT_FALSE(Project.SaveAs(blocked, Sections, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Project.Path(), Dir.File(QStringLiteral("p.kvx")));
    EXPECT_EQ(Project.Ini.FileName(), Dir.File(QStringLiteral("p.kvx")));
    EXPECT_EQ(Project.DataFiles[0], QStringLiteral("a.csv"));
    EXPECT_EQ(ReadAll(Project.Path()), before);
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    const TMemIniFile back(Project.Path());
    EXPECT_EQ(back.ReadString(QStringLiteral("LastOpen"), QStringLiteral("0"), QString()), QStringLiteral("a.csv"));
}

// A save whose file the open would refuse, or read otherwise, writes nothing: the project saved
// before stays byte for byte, and the reason names the key and section at fault. Its neighbours
// on the right side of each bound are written and read back as they were held.
TEST_F(ProjectFile, ASaveTheOpenWouldRefuseLeavesTheFileAsItWas)
{
    BindNew(QStringLiteral("p.kvx"));
    ASSERT_TRUE(Project.Save(Sections, 0, true));
    // Sections the save itself writes, so that extra ones bring the file to the bound exactly.
    const qsizetype written = SectionNames(Project.Path()).size();
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString lineHead = QStringLiteral("Title1=");
    const QString unwritable = QStringLiteral(
        "the key \"Title1\" of section [Option(Title1)] holds a character of code 0 or half a surrogate pair");
    const struct
    {
        const char* what;
        QString title;
        qsizetype extraSections;
        QString reason; // its start after "is not written: "; empty: written
    } cases[] = {
        {"plain", QStringLiteral("plain"), 0, QString()},
        {"a whole surrogate pair", QStringLiteral("smile ") + high + low + QStringLiteral(" end"), 0, QString()},
        {"two whole pairs in a row", QString(high) + low + high + low, 0, QString()},
        {"code 0 inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 0, unwritable},
        {"a high half before a letter", QStringLiteral("a") + high + QStringLiteral("b"), 0, unwritable},
        {"a high half at the end", QStringLiteral("ab") + high, 0, unwritable},
        {"a low half alone", QStringLiteral("a") + low + QStringLiteral("b"), 0, unwritable},
        {"the halves the wrong way round", QStringLiteral("a") + low + high + QStringLiteral("b"), 0, unwritable},
        {"a high half before a whole pair", QString(high) + high + low, 0, unwritable},
        {"a line as long as a project's line may be",
         QString(MaxProjectLineChars - lineHead.size(), u'T'), 0, QString()},
        {"a line one character longer",
         QString(MaxProjectLineChars - lineHead.size() + 1, u'T'), 0,
         QStringLiteral("the key \"Title1\" of section [Option(Title1)] would be a line of %1 characters, more than "
                        "the %2 a line of a project may hold.")
             .arg(MaxProjectLineChars + 1)
             .arg(MaxProjectLineChars)},
        // A value in brackets is no section.
        {"as many sections as a project may hold", QStringLiteral("Voltage [V]"), MaxProjectSections - written,
         QString()},
        {"one section more", QStringLiteral("Voltage [V]"), MaxProjectSections - written + 1,
         QStringLiteral("it would hold %1 sections, more than the %2 a project may hold.")
             .arg(MaxProjectSections + 1)
             .arg(MaxProjectSections)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a project saved plainly.
        TSavedProject plain;
        ASSERT_NO_FATAL_FAILURE(SavePlainly(plain));

        plain.Sections.Title = c.title;
        for (qsizetype i = 0; i < c.extraSections; ++i)
            plain.Project.Ini.WriteString(QStringLiteral("extra%1").arg(i), QStringLiteral("k"),
                                          QStringLiteral("v"));
        QString error;
        const bool saved = plain.Project.Save(plain.Sections, 0, true, &error);
        EXPECT_EQ(saved, c.reason.isEmpty()) << error.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("\"%1\" is not written: ").arg(plain.Project.Path()) +
                                         c.reason))
                << error.toStdString();
            EXPECT_EQ(ReadAll(plain.Project.Path()), plain.Before);
            continue;
        }
        // Written, it opens as a project and holds the title as it was.
        QString reason;
        EXPECT_EQ(TestProjectFile(plain.Project.Path(), &reason), TProjectTest::Project)
            << reason.toStdString();
        TProjectFile reopened;
        reopened.SetPath(plain.Project.Path());
        ASSERT_TRUE(reopened.Bind());
        EXPECT_EQ(reopened.Ini.ReadString(QStringLiteral("Option(Title1)"), QStringLiteral("Title1"), QString()),
                  c.title);
        TStringList names;
        reopened.Ini.ReadSections(names);
        EXPECT_EQ(names.Count(), written + c.extraSections);
    }
    // A key of a section another tool left in the file, named in the reason as far as the first
    // 40 characters of each name.
    const QString longName = QStringLiteral("Calibration of the north station's sensors, 2024");
    Project.Ini.WriteString(longName, longName, QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QString error;
    EXPECT_FALSE(Project.Save(Sections, 0, true, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral(": the key \"%1\" of section [%1] holds a character of code 0 or half "
                                              "a surrogate pair, which no line of a project keeps.")
                                   .arg(longName.left(40))))
        << error.toStdString();
}

namespace {

// Fills section "Notes" of the document with lines of `piece` repeated (text that takes the
// same number of bytes wherever it stands in `encoding`) and ASCII, until the document in that
// encoding is `bytes` long.
void FillTo(TMemIniFile& ini, const QString& piece, qint64 bytes, const TEncoding& encoding)
{
    const TEncoding held = ini.Encoding();
    ini.SetEncoding(encoding);
    ini.WriteString(QStringLiteral("Notes"), QStringLiteral("n"), QString());
    const qint64 per = encoding.GetBytes(piece).size();
    const qint64 most = 60000 / piece.size();
    qint64 left = bytes - ini.ToBytes().size();
    for (int i = 0; left > 0; ++i) {
        const QString key = QStringLiteral("n%1").arg(i);
        const qint64 room = left - key.size() - 3; // "=" and CR LF
        ASSERT_GE(room, 0);
        if (room <= most * per) {
            ini.WriteString(QStringLiteral("Notes"), key, piece.repeated(room / per) + QString(room % per, u'a'));
            break;
        }
        // Room is left for a last line.
        const qint64 pieces = room - most * per < 64 ? most - 64 : most;
        ini.WriteString(QStringLiteral("Notes"), key, piece.repeated(pieces));
        left -= key.size() + 3 + pieces * per;
    }
    ini.SetEncoding(held);
    TStringList lines;
    ini.GetStrings(lines);
    lines.SetLineBreak(QStringLiteral("\r\n"));
    ASSERT_EQ(encoding.GetPreamble().size() + encoding.GetBytes(lines.Text()).size(), bytes);
}

} // namespace

// A save never writes a file larger than the open takes: it is refused, naming the bound, and
// the file saved before stays byte for byte. A document in the ANSI code page whose text beyond
// ASCII would double its size as UTF-8 is written in the code page it was held in, when only
// that keeps it within the bound and every line reads back the same from it; a text the code
// page cannot hold, or one whose bytes would be taken for UTF-8, is refused instead, and so is
// a document already held as UTF-8.
TEST_F(ProjectFile, ASaveKeepsTheFileWithinTheSizeTheOpenTakes)
{
    const qint64 bound = MaxProjectFileBytes;
    const TEncoding ansi = TEncoding::ANSI();
    const TEncoding utf8 = TEncoding::UTF8();
    const QString accented = QStringLiteral("\u00e9");
    const struct
    {
        const char* what;
        TEncoding held;   // the document's encoding before the save
        QString piece;    // the filling text
        TEncoding sizedIn;
        qint64 bytes;     // the document's size in sizedIn
        QString extra;    // one more key's value
        bool written;
        TEncoding writtenIn;
    } cases[] = {
        {"ASCII as large as a project file may be", ansi, u"a"_qs, ansi, bound, QString(), true, ansi},
        {"ASCII a byte larger", ansi, u"a"_qs, ansi, bound + 1, QString(), false, ansi},
        {"accented, within the bound in the code page", ansi, accented, ansi, bound, QString(), true, ansi},
        {"accented, a byte larger in the code page", ansi, accented, ansi, bound + 1, QString(), false, ansi},
        {"small enough as UTF-8", ansi, accented, utf8, bound - 100, QString(), true, utf8},
        {"accented, with a character the code page lacks", ansi, accented, ansi, bound - 100,
         QStringLiteral("\u03b1"), false, ansi},
        // "Ã©" in the code page is the UTF-8 of "é": the open would read another text.
        {"accented, bytes that read as UTF-8", ansi, QStringLiteral("\u00c3\u00a9"), ansi, bound - 100, QString(),
         false, ansi},
        {"held as UTF-8", utf8, accented, utf8, bound + 1, QString(), false, utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSavedProject plain;
        ASSERT_NO_FATAL_FAILURE(SavePlainly(plain));

        plain.Project.Ini.SetEncoding(c.held);
        FillTo(plain.Project.Ini, c.piece, c.bytes, c.sizedIn);
        if (!c.extra.isEmpty())
            plain.Project.Ini.WriteString(QStringLiteral("Notes"), QStringLiteral("extra"), c.extra);

        QString error;
        const bool saved = plain.Project.Save(plain.Sections, 0, true, &error);
        EXPECT_EQ(saved, c.written) << error.toStdString();
        const QByteArray after = ReadAll(plain.Project.Path());
        if (!c.written) {
            EXPECT_TRUE(error.startsWith(
                QStringLiteral("\"%1\" is not written: it would be a file of ").arg(plain.Project.Path())))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral(" bytes, more than the 16,777,216 bytes (16 MB) a project file "
                                                      "may hold.")))
                << error.toStdString();
            EXPECT_EQ(after, plain.Before);
            continue;
        }
        EXPECT_LE(after.size(), bound);
        EXPECT_EQ(after.startsWith("\xEF\xBB\xBF"), c.writtenIn == utf8);
        EXPECT_EQ(plain.Project.Ini.Encoding(), c.writtenIn);
        // It opens, and holds what was saved.
        QString reason;
        EXPECT_EQ(TestProjectFile(plain.Project.Path(), &reason), TProjectTest::Project)
            << reason.toStdString();
        TProjectFile reopened;
        reopened.SetPath(plain.Project.Path());
        ASSERT_TRUE(reopened.Bind());
        TStringList lines, back;
        plain.Project.Ini.GetStrings(lines);
        reopened.Ini.GetStrings(back);
        EXPECT_TRUE(lines.Text() == back.Text());
    }
}
