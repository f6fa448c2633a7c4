#include "platform/rtl/IniFile.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Entries;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

using kvtest::ScopedAnsi;

// A settings file as people and older versions leave them: lines before the first header,
// comments, blanks around everything, a key without "=", a section that comes back later.
const char* const kMessyIni = "stray=before any header\r\n"
                              "; comment\r\n"
                              "\r\n"
                              "  [ Main ]  \r\n"
                              "Key = value with = sign\r\n"
                              "  spaced   =   lead and trail   \t\r\n"
                              "novalue\n"
                              "quoted=\"a, b\"\r"
                              "  ;indented comment\r\n"
                              "empty=\r\n"
                              "[Other]\r\n"
                              "x=1\r\n"
                              "[MAIN]\r\n"
                              "later=yes\r\n"
                              "key=shadowed\r\n";

TEST(MemIniFile, ReadsByTheLineRules)
{
    kvtest::TempDir dir;
    const TMemIniFile ini(dir.Write(u"messy.ini"_qs, kMessyIni));

    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(Entries(sections), (QStringList{u"Main"_qs, u"Other"_qs}));

    TStringList keys;
    ini.ReadSection(u"main"_qs, keys);
    EXPECT_EQ(Entries(keys), (QStringList{u"Key"_qs, u"spaced"_qs, u"novalue"_qs, u"quoted"_qs, u"empty"_qs,
                                          u"later"_qs, u"key"_qs}));

    const QString def = u"<default>"_qs;
    const struct
    {
        QString section;
        QString key;
        QString expected;
    } cases[] = {
        {u"Main"_qs, u"Key"_qs, u"value with = sign"_qs},
        {u"MAIN"_qs, u"KEY"_qs, u"value with = sign"_qs}, // first of two lines wins
        {u"main"_qs, u"spaced"_qs, u"lead and trail"_qs},
        {u"main"_qs, u"novalue"_qs, u""_qs},
        {u"main"_qs, u"quoted"_qs, u"\"a, b\""_qs},
        {u"main"_qs, u"empty"_qs, u""_qs},
        {u"main"_qs, u"later"_qs, u"yes"_qs},
        {u"other"_qs, u"X"_qs, u"1"_qs},
        {u"main"_qs, u"stray"_qs, def},
        {u"main"_qs, u"; comment"_qs, def},
        {u"main"_qs, u"x"_qs, def},
        {u"missing"_qs, u"x"_qs, def},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, def), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();

    EXPECT_TRUE(ini.ValueExists(u"MAIN"_qs, u"NoValue"_qs));
    EXPECT_FALSE(ini.ValueExists(u"Main"_qs, u"stray"_qs));
    EXPECT_TRUE(ini.SectionExists(u"other"_qs));
    EXPECT_FALSE(ini.SectionExists(u"stray"_qs));

    TStringList values;
    ini.ReadSectionValues(u"Other"_qs, values);
    EXPECT_EQ(Entries(values), (QStringList{u"x=1"_qs}));
}

TEST(MemIniFile, WritesSectionsAndKeysInTheOrderFirstCreated)
{
    TMemIniFile ini;
    ini.WriteString(u"B"_qs, u"k1"_qs, u"1"_qs);
    ini.WriteString(u"A"_qs, u"z"_qs, u"2"_qs);
    ini.WriteString(u"B"_qs, u"k2"_qs, u"3"_qs);
    ini.WriteString(u"b"_qs, u"K1"_qs, u"4"_qs); // keeps the key's place and spelling
    ini.WriteInteger(u"A"_qs, u"n"_qs, -5);
    ini.WriteBool(u"A"_qs, u"on"_qs, true);
    ini.WriteBool(u"A"_qs, u"off"_qs, false);

    EXPECT_EQ(ini.ToBytes(), QByteArray("[B]\r\nk1=4\r\nk2=3\r\n\r\n"
                                        "[A]\r\nz=2\r\nn=-5\r\non=1\r\noff=0\r\n\r\n"));
    TStringList lines;
    ini.GetStrings(lines);
    EXPECT_EQ(Entries(lines), (QStringList{u"[B]"_qs, u"k1=4"_qs, u"k2=3"_qs, u""_qs, u"[A]"_qs, u"z=2"_qs,
                                           u"n=-5"_qs, u"on=1"_qs, u"off=0"_qs, u""_qs}));

    ini.EraseSection(u"b"_qs);
    ini.WriteString(u"B"_qs, u"new"_qs, u"x"_qs); // an erased section comes back at the end
    ini.DeleteKey(u"a"_qs, u"Z"_qs);
    ini.DeleteKey(u"a"_qs, u"missing"_qs);
    ini.DeleteKey(u"missing"_qs, u"z"_qs);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\nn=-5\r\non=1\r\noff=0\r\n\r\n[B]\r\nnew=x\r\n\r\n"));
}

// A section emptied to be written afresh keeps its place among the others; its old keys are
// gone from lookups too, also in a section long enough to be indexed.
TEST(MemIniFile, EmptiedSectionKeepsItsPlace)
{
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(u"[A]\na=1\n[Tabs]\nold=1\ngone=2\n[Z]\nz=3"_qs);
    ini.SetStrings(lines);
    for (int k = 0; k < 40; ++k)
        ini.WriteInteger(u"Tabs"_qs, u"key"_qs + QString::number(k), k);
    ini.EmptySection(u"tabs"_qs);
    ini.EmptySection(u"missing"_qs);
    EXPECT_FALSE(ini.ValueExists(u"Tabs"_qs, u"old"_qs));
    EXPECT_FALSE(ini.ValueExists(u"Tabs"_qs, u"key39"_qs));
    ini.WriteString(u"Tabs"_qs, u"new"_qs, u"x"_qs);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\na=1\r\n\r\n[Tabs]\r\nnew=x\r\n\r\n[Z]\r\nz=3\r\n\r\n"));
    EXPECT_FALSE(ini.SectionExists(u"missing"_qs));
}

TEST(MemIniFile, RoundTripKeepsValuesOrderAndRepeatedLines)
{
    kvtest::TempDir dir;
    const QString path = dir.File(u"round.ini"_qs);
    {
        TMemIniFile ini(path);
        ini.WriteString(u"Text"_qs, u"equals"_qs, u"a=b=c"_qs);
        ini.WriteString(u"Text"_qs, u"quotes"_qs, u"\"quoted\" and 'single'"_qs);
        ini.WriteString(u"Text"_qs, u"semicolon"_qs, u";not a comment"_qs);
        ini.WriteString(u"Text"_qs, u"brackets"_qs, u"[not a header]"_qs);
        ini.WriteString(u"Text"_qs, u"empty"_qs, u""_qs);
        ini.WriteString(u"Grid"_qs, u"0"_qs, u"\"a b\",c,,\"d\"\"e\""_qs);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"text"_qs, u"EQUALS"_qs, u""_qs), u"a=b=c"_qs);
    EXPECT_EQ(ini.ReadString(u"text"_qs, u"quotes"_qs, u""_qs), u"\"quoted\" and 'single'"_qs);
    EXPECT_EQ(ini.ReadString(u"text"_qs, u"semicolon"_qs, u""_qs), u";not a comment"_qs);
    EXPECT_EQ(ini.ReadString(u"text"_qs, u"brackets"_qs, u""_qs), u"[not a header]"_qs);
    EXPECT_EQ(ini.ReadString(u"text"_qs, u"empty"_qs, u"default"_qs), u""_qs);
    EXPECT_EQ(ini.ReadString(u"grid"_qs, u"0"_qs, u""_qs), u"\"a b\",c,,\"d\"\"e\""_qs);

    // Blanks at the ends of a value do not survive the text form.
    ini.WriteString(u"Text"_qs, u"padded"_qs, u"  x  "_qs);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(TMemIniFile(path).ReadString(u"Text"_qs, u"padded"_qs, u""_qs), u"x"_qs);

    // A file read and written again is unchanged, repeated key lines included.
    const QString messy = dir.Write(u"messy.ini"_qs, "[s]\r\nk=1\r\nk=2\r\n\r\n[t]\r\nx=\r\n\r\n");
    const QByteArray before = ReadFile(messy);
    ASSERT_TRUE(TMemIniFile(messy).UpdateFile());
    EXPECT_EQ(ReadFile(messy), before);
}

TEST(MemIniFile, RandomDocumentsRoundTripInEveryEncoding)
{
    // Values of any characters but line ends, without blanks at their ends, come back
    // exactly; keys and sections are found again without regard to case.
    const QString alphabet = u"aZ =;[]\"',\téα日"_qs;
    std::mt19937 rng(815);
    std::uniform_int_distribution<int> length(0, 8);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    auto randomValue = [&] {
        QString value;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            value += alphabet[pick(rng)];
        return value.trimmed();
    };
    const TEncoding encodings[] = {TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()};

    for (int round = 0; round < 60; ++round) {
        TMemIniFile ini;
        ini.SetEncoding(encodings[round % 3]);
        std::vector<std::tuple<QString, QString, QString>> written;
        for (int s = 0; s < 4; ++s) {
            const QString section = u"Sec "_qs + QString::number(s);
            for (int k = 0; k < 10; ++k) {
                const QString key = u"key"_qs + QString::number(k);
                const QString value = randomValue();
                ini.WriteString(section, key, value);
                written.emplace_back(section, key, value);
            }
        }
        TMemIniFile back;
        TStringList lines;
        lines.SetText(ini.Encoding().GetString(ini.ToBytes()));
        back.SetStrings(lines);
        for (const auto& [section, key, value] : written)
            ASSERT_EQ(back.ReadString(section.toUpper(), key.toUpper(), u"<missing>"_qs), value)
                << section.toStdString() << "/" << key.toStdString();
    }
}

TEST(MemIniFile, ArbitraryBytesNeverBreakTheReader)
{
    kvtest::TempDir dir;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    const QByteArray starts[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"),
                                 QByteArray("\xFE\xFF"), QByteArray("[s]\r\n")};
    for (int round = 0; round < 50; ++round) {
        QByteArray bytes = starts[round % 5];
        for (int i = 0; i < 2000; ++i) {
            // Plenty of the characters the reader looks at.
            const int b = byte(rng);
            bytes += b < 40 ? "[]=;\r\n"[b % 6] : static_cast<char>(b);
        }
        const QString path = dir.Write(u"noise.ini"_qs, bytes);
        TMemIniFile ini(path);
        TStringList sections;
        ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            TStringList keys;
            ini.ReadSection(sections[i], keys);
            for (int k = 0; k < keys.Count(); ++k)
                EXPECT_TRUE(ini.ValueExists(sections[i], keys[k]));
        }
        EXPECT_TRUE(ini.UpdateFile());
    }
}

TEST(MemIniFile, RepeatedKeyLineShowsAfterTheFirstIsDeleted)
{
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(u"[s]\nk=1\nK=2\n[t]\n[S]\nk=3"_qs);
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadString(u"s"_qs, u"k"_qs, u""_qs), u"1"_qs);
    ini.DeleteKey(u"s"_qs, u"k"_qs);
    EXPECT_EQ(ini.ReadString(u"s"_qs, u"k"_qs, u""_qs), u"2"_qs);
    ini.WriteString(u"s"_qs, u"k"_qs, u"4"_qs);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[s]\r\nK=4\r\nk=3\r\n\r\n[t]\r\n\r\n"));
    EXPECT_TRUE(ini.SectionExists(u"T"_qs));
}

TEST(MemIniFile, NumbersAndBooleans)
{
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(u"[n]\ndec=12\nneg=-3\ndollar=$1F\nhex=0x10\nfloat=1.5\nword=abc\nempty=\n"
                  u"huge=99999999999\nzero=0\ntwo=2\nminus=-1\nyes=yes\nreal=2.25\n"_qs);
    ini.SetStrings(lines);

    const struct
    {
        const char* key;
        int expected;
    } ints[] = {
        {"dec", 12},  {"neg", -3},   {"dollar", 31}, {"hex", 16},     {"float", 77},
        {"word", 77}, {"empty", 77}, {"huge", 77},   {"missing", 77},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(u"n"_qs, QString::fromLatin1(c.key), 77), c.expected) << c.key;

    const struct
    {
        const char* key;
        bool fallback;
        bool expected;
    } bools[] = {
        {"zero", true, false}, {"dec", false, true},  {"two", false, true},    {"minus", false, true},
        {"yes", true, true},   {"yes", false, false}, {"missing", true, true}, {"missing", false, false},
    };
    for (const auto& c : bools)
        EXPECT_EQ(ini.ReadBool(u"n"_qs, QString::fromLatin1(c.key), c.fallback), c.expected) << c.key;

    TScopedFormatSettings point(InvariantFormatSettings());
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"n"_qs, u"real"_qs, -1), 2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"n"_qs, u"word"_qs, -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"n"_qs, u"empty"_qs, -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"n"_qs, u"missing"_qs, -1), -1);
    ini.WriteFloat(u"n"_qs, u"out"_qs, 0.5);
    EXPECT_EQ(ini.ReadString(u"n"_qs, u"out"_qs, u""_qs), u"0.5"_qs);
}

struct EncodingCase
{
    const char* name;
    int ansi;
    QByteArray bytes;
    TEncoding encoding;
    QString value;
};

TEST(MemIniFile, EncodingComesFromTheMarkOrTheBytes)
{
    kvtest::TempDir dir;
    const EncodingCase cases[] = {
        {"UTF-8 mark", 1252, QByteArray("\xEF\xBB\xBF[s]\r\nk=caf\xC3\xA9\r\n"), TEncoding::UTF8(),
         u"café"_qs},
        {"UTF-16LE mark", 1252, QByteArray::fromHex("fffe5b0073005d000d000a006b003d00b1030d000a00"),
         TEncoding::Unicode(), u"α"_qs},
        {"UTF-16BE mark", 1252, QByteArray::fromHex("feff005b0073005d000d000a006b003d03b1000d000a"),
         TEncoding::BigEndianUnicode(), u"α"_qs},
        {"UTF-8 without mark", 1252, QByteArray("[s]\nk=caf\xC3\xA9\n"), TEncoding::UTF8(), u"café"_qs},
        {"Western ANSI", 1252, QByteArray("[s]\nk=caf\xE9\n"), TEncoding::ANSI(), u"café"_qs},
        {"ASCII", 1252, QByteArray("[s]\nk=cafe\n"), TEncoding::ANSI(), u"cafe"_qs},
        {"Japanese ANSI", 932, QByteArray("[s]\nk=\x93\xFA\x96\x7B\x8C\xEA\n"), TEncoding::ANSI(),
         u"日本語"_qs},
    };
    for (const EncodingCase& c : cases) {
        ScopedAnsi ansi(c.ansi);
        const QString path = dir.Write(QString::fromLatin1(c.name) + u".ini"_qs, c.bytes);
        TMemIniFile ini(path);
        EXPECT_TRUE(ini.Encoding() == c.encoding) << c.name << ": code page " << ini.Encoding().CodePage();
        EXPECT_EQ(ini.ReadString(u"s"_qs, u"k"_qs, u""_qs), c.value) << c.name;

        // Written back in the same encoding, led by its mark, and read back the same.
        ASSERT_TRUE(ini.UpdateFile()) << c.name;
        const QByteArray written = ReadFile(path);
        const QByteArray mark = c.encoding.GetPreamble();
        EXPECT_TRUE(written.startsWith(mark)) << c.name;
        EXPECT_EQ(written.mid(mark.size()), c.encoding.GetBytes(u"[s]\r\nk="_qs + c.value + u"\r\n\r\n"_qs))
            << c.name;
        EXPECT_EQ(TMemIniFile(path).ReadString(u"s"_qs, u"k"_qs, u""_qs), c.value) << c.name;
    }
}

TEST(MemIniFile, DocumentKeepsItsEncodingWhenBoundToANewPath)
{
    kvtest::TempDir dir;
    ScopedAnsi western(1252);
    const QString utf8 = dir.Write(u"utf8.ini"_qs, "\xEF\xBB\xBF[s]\r\nk=1\r\n");
    const QString ansi = dir.Write(u"ansi.ini"_qs, "[t]\r\nk=2\r\n");

    TMemIniFile ini(utf8);
    EXPECT_TRUE(ini.Encoding() == TEncoding::UTF8());

    // No file at the new path: content emptied, encoding kept.
    ini.Rename(dir.File(u"new.ini"_qs), true);
    EXPECT_FALSE(ini.SectionExists(u"s"_qs));
    EXPECT_TRUE(ini.Encoding() == TEncoding::UTF8());
    ini.WriteString(u"n"_qs, u"k"_qs, u"3"_qs);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(dir.File(u"new.ini"_qs)), QByteArray("\xEF\xBB\xBF[n]\r\nk=3\r\n\r\n"));

    // Without reloading only the path changes.
    ini.Rename(dir.File(u"copy.ini"_qs), false);
    EXPECT_EQ(ini.FileName(), dir.File(u"copy.ini"_qs));
    EXPECT_EQ(ini.ReadString(u"n"_qs, u"k"_qs, u""_qs), u"3"_qs);

    // An ANSI file read after a UTF-8 one sets the document back to ANSI.
    ini.Rename(ansi, true);
    EXPECT_TRUE(ini.Encoding() == TEncoding::ANSI());
    EXPECT_EQ(ini.ReadString(u"t"_qs, u"k"_qs, u""_qs), u"2"_qs);
    EXPECT_FALSE(ini.SectionExists(u"n"_qs));

    ini.SetEncoding(TEncoding::UTF8());
    ini.WriteString(u"t"_qs, u"k"_qs, u"Ω"_qs);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadFile(ansi), QByteArray("\xEF\xBB\xBF[t]\r\nk=\xCE\xA9\r\n\r\n"));
}

TEST(MemIniFile, SaveReplacesTheFileAsAWhole)
{
    kvtest::TempDir dir;
    const QString path = dir.Write(u"settings.ini"_qs, "[old]\r\nk=1\r\n");
    // A second name for the same file: a save that wrote into the old file in place would
    // show up here too.
    const QString link = dir.File(u"hardlink.ini"_qs);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    TMemIniFile ini(path);
    ini.WriteString(u"new"_qs, u"k"_qs, u"2"_qs);
    QString error;
    ASSERT_TRUE(ini.UpdateFile(&error)) << error.toStdString();

    EXPECT_EQ(ReadFile(path), QByteArray("[old]\r\nk=1\r\n\r\n[new]\r\nk=2\r\n\r\n"));
    EXPECT_EQ(ReadFile(link), QByteArray("[old]\r\nk=1\r\n"));
    // Nothing is left behind beside the file.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"hardlink.ini"_qs, u"settings.ini"_qs}));
}

TEST(MemIniFile, SaveKeepsALinkedFileAndItsPermissions)
{
    // Settings kept elsewhere and linked into place must stay linked, and a file readable
    // by its owner only must not become readable by others.
    kvtest::TempDir dir;
    const QString target = dir.Write(u"real.ini"_qs, "[s]\r\nk=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString link = dir.File(u"link.ini"_qs);
    ASSERT_TRUE(QFile::link(u"real.ini"_qs, link));

    TMemIniFile ini(link);
    ini.WriteString(u"s"_qs, u"k"_qs, u"2"_qs);
    ASSERT_TRUE(ini.UpdateFile());

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadFile(target), QByteArray("[s]\r\nk=2\r\n\r\n"));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(target) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::WriteOwner);
}

TEST(MemIniFile, FailedSaveIsReported)
{
    kvtest::TempDir dir;
    TMemIniFile ini(dir.File(u"no/such/folder/x.ini"_qs));
    ini.WriteString(u"s"_qs, u"k"_qs, u"v"_qs);
    QString error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.File(u"no"_qs)));

    // A folder standing where the file should be is left alone.
    QDir(dir.Path()).mkdir(u"taken.ini"_qs);
    TMemIniFile taken;
    taken.Rename(dir.File(u"taken.ini"_qs), false);
    taken.WriteString(u"s"_qs, u"k"_qs, u"v"_qs);
    EXPECT_FALSE(taken.UpdateFile());
    EXPECT_TRUE(QFileInfo(dir.File(u"taken.ini"_qs)).isDir());

    EXPECT_FALSE(TMemIniFile().UpdateFile());
}

// A long name is cut short in the reason between characters, never inside a surrogate pair.
TEST(MemIniFile, AReasonCutsALongNameBetweenCharacters)
{
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    const QString key = QString(59, u'k') + kanji + kanji + u"\n"_qs;
    const QString fault = TMemIniFile::LineFault(u"List"_qs, key, u"v"_qs);
    EXPECT_TRUE(fault.contains(u"\""_qs + QString(59, u'k') + kanji + u"...\""_qs)) << fault.toStdString();

    kvtest::TempDir dir;
    const QString path = dir.Write(u"s.ini"_qs, (u"[List]\r\n"_qs + QString(39, u'k') + kanji + kanji + u"="_qs +
                                                  QString(100, u'v') + u"\r\n"_qs)
                                                     .toUtf8());
    TMemIniFile ini;
    ini.Rename(path, false);
    TIniLimits limits;
    limits.MaxLineChars = 50;
    QString error;
    ASSERT_FALSE(ini.ReadFile(limits, &error));
    EXPECT_TRUE(error.contains(u"\""_qs + QString(39, u'k') + kanji + u"...\""_qs)) << error.toStdString();
}

// What the program writes into a document comes back from the file as it was written, or the
// file is not written: no name or value ever splits into lines of its own, which could add
// keys and sections (a second [option]) or cut a list short when the file is read again.
TEST(MemIniFile, OnlyLinesThatReadBackAreWritten)
{
    const QByteArray before = "[option]\r\nUpdateCheck=1\r\n\r\n[List]\r\nCount=1\r\n0=a\r\n\r\n";
    struct Case
    {
        const char* name;
        QString section, key, value;
        bool written;
    } cases[] = {
        {"LF in a value", u"List"_qs, u"1"_qs, u"q\n[option]\nOrganisationNetwork=192.0.2\nz"_qs, false},
        {"CR in a value", u"List"_qs, u"1"_qs, u"q\r[option]\rOrganisationNetwork=192.0.2"_qs, false},
        {"CR LF in a value", u"List"_qs, u"1"_qs, u"q\r\n[Legend Text]\r\nx"_qs, false},
        {"line break at a value's end", u"List"_qs, u"1"_qs, u"q\n"_qs, false},
        {"LF in a key", u"List"_qs, u"k\n[option]\nOrganisationNetwork"_qs, u"192.0.2"_qs, false},
        {"CR in a key", u"List"_qs, u"k\r[x]"_qs, u"v"_qs, false},
        {"LF in a section", u"a\n[option]\nOrganisationNetwork=1"_qs, u"k"_qs, u"v"_qs, false},
        {"= in a key", u"List"_qs, u"Count=9"_qs, u"x"_qs, false},
        {"key line that is a header", u"List"_qs, u"[option"_qs, u"x]"_qs, false},
        {"key line that is a comment", u"List"_qs, u"  ;k"_qs, u"v"_qs, false},
        {"NUL inside a value", u"List"_qs, u"1"_qs, QString::fromUtf16(u"a\0b", 3), true},
        {"a value that looks like a header", u"List"_qs, u"1"_qs, u"[x]"_qs, true},
        {"a key that starts a header but whose line does not end one", u"List"_qs, u"[x"_qs, u"y"_qs, true},
        {"a section name with brackets", u"a]b[c"_qs, u"k"_qs, u"[v]"_qs, true},
        {"control characters inside", u"List"_qs, u"1"_qs, u"a\x01\x1f\x7f\tb"_qs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const QString path = dir.Write(u"s.ini"_qs, before);
        TMemIniFile ini(path);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(TMemIniFile::LineFault(c.section, c.key, c.value).isEmpty(), c.written);
        QString error;
        EXPECT_EQ(ini.UpdateFile(&error), c.written) << error.toStdString();
        EXPECT_EQ(ini.ToBytes().isEmpty(), !c.written);
        const TMemIniFile back(path);
        TStringList sections;
        back.ReadSections(sections);
        if (!c.written) {
            // The file is as it was, and the reason names what could not be kept.
            EXPECT_EQ(ReadFile(path), before);
            EXPECT_TRUE(error.contains(u"section"_qs)) << error.toStdString();
            EXPECT_FALSE(error.contains(u'\n')) << "the reason is one line";
            continue;
        }
        // Nothing but what was written: the same sections and keys, never another one.
        QStringList expected{u"option"_qs, u"List"_qs};
        if (c.section != u"List"_qs)
            expected << c.section;
        EXPECT_EQ(Entries(sections), expected);
        EXPECT_EQ(back.ReadString(c.section, c.key, u"<missing>"_qs), c.value);
        EXPECT_EQ(back.ReadString(u"option"_qs, u"UpdateCheck"_qs, QString()), u"1"_qs);
        TStringList keys;
        back.ReadSection(u"option"_qs, keys);
        EXPECT_EQ(keys.Count(), 1);
    }
}

TEST(MemIniFile, SaveThatCannotBeWrittenKeepsTheOldFile)
{
    // Settings and project files are small: a writer that buffers them fails only when it
    // flushes, which must still happen before the old file is replaced.
    const QByteArray old("[s]\r\nk=old\r\n");
    auto save = [](const QString& path) {
        TMemIniFile ini(path);
        for (int i = 0; i < 50; ++i)
            ini.WriteString(u"s"_qs, u"key"_qs + QString::number(i), u"a longer value than before"_qs);
        QString error;
        const bool saved = ini.UpdateFile(&error);
        EXPECT_TRUE(saved || !error.isEmpty());
        return saved;
    };

    kvtest::TempDir dir;
    const QString path = dir.Write(u"limited.ini"_qs, old);
    {
        kvtest::FileSizeLimit limit(64);
        EXPECT_FALSE(save(path));
    }
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"limited.ini"_qs});

    kvtest::TinyFileSystem disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString full = disk.Write(u"full.ini"_qs, old);
    disk.FillUp();
    EXPECT_FALSE(save(full));
    EXPECT_EQ(ReadFile(full), old);
    disk.Free();
    EXPECT_TRUE(save(full));
    EXPECT_TRUE(ReadFile(full).contains("key49=a longer value"));
}

} // namespace

namespace {

TEST(MemIniFile, WhatCannotBeReadIsAFalseAnswerNotAnEmptyDocument)
{
    kvtest::TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(u"folder.ini"_qs));
    const QString fifo = dir.File(u"pipe.ini"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // One byte past the bound; the content does not matter, the size alone refuses it.
    QByteArray big = "[s]\r\nk=1\r\n";
    big.append(QByteArray(TMemIniFile::MaxFileBytes + 1 - big.size(), ' '));
    const QString large = dir.Write(u"large.ini"_qs, big);
    const QString dangling = dir.File(u"dangling.ini"_qs);
    ASSERT_TRUE(QFile::link(dir.File(u"gone.ini"_qs), dangling));

    for (const QString& path : {dir.File(u"folder.ini"_qs), fifo, large, dangling}) {
        TMemIniFile ini;
        ini.WriteString(u"before"_qs, u"k"_qs, u"v"_qs);
        ini.Rename(path, false);
        QString error;
        EXPECT_FALSE(ini.ReadFile(&error)) << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_FALSE(ini.SectionExists(u"before"_qs));
        EXPECT_THROW(TMemIniFile{path}, EFileError) << path.toStdString();
    }
    TMemIniFile ini;
    ini.Rename(large, false);
    QString error;
    ini.ReadFile(&error);
    EXPECT_TRUE(error.contains(u"larger than 16 MB"_qs)) << error.toStdString();

    // Nothing at the path is a new, empty document; a file at the bound is read.
    ini.Rename(dir.File(u"new.ini"_qs), false);
    EXPECT_TRUE(ini.ReadFile());
    big.chop(1);
    const QString atBound = dir.Write(u"bound.ini"_qs, big);
    EXPECT_EQ(TMemIniFile(atBound).ReadString(u"s"_qs, u"k"_qs, u""_qs), u"1"_qs);
}

TEST(MemIniFile, ManySectionsAndKeysAreFoundWhateverTheirCase)
{
    // Sections are found through their own table and large sections through a hash; both
    // must agree with the rule that the first of repeated lines wins.
    QString text;
    for (int s = 0; s < 3000; ++s)
        text += u"[Sec"_qs + QString::number(s) + u"]\nk="_qs + QString::number(s) + u"\n"_qs;
    for (int k = 0; k < 40; ++k)
        text += u"[Big]\nKey"_qs + QString::number(k) + u"="_qs + QString::number(k) + u"\nkey"_qs +
                QString::number(k) + u"=shadowed\n"_qs;
    TStringList lines;
    lines.SetText(text);
    TMemIniFile ini;
    ini.SetStrings(lines);
    for (int s = 0; s < 3000; s += 7)
        ASSERT_EQ(ini.ReadInteger(u"SEC"_qs + QString::number(s), u"K"_qs, -1), s) << s;
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(ini.ReadInteger(u"big"_qs, u"KEY"_qs + QString::number(k), -1), k) << k;
    EXPECT_FALSE(ini.SectionExists(u"Sec3000"_qs));

    // Erasing and deleting keep every lookup right.
    for (int s = 0; s < 3000; s += 2)
        ini.EraseSection(u"sec"_qs + QString::number(s));
    for (int k = 0; k < 40; k += 2)
        ini.DeleteKey(u"BIG"_qs, u"key"_qs + QString::number(k));
    EXPECT_FALSE(ini.SectionExists(u"Sec0"_qs));
    EXPECT_EQ(ini.ReadInteger(u"Sec2999"_qs, u"k"_qs, -1), 2999);
    EXPECT_EQ(ini.ReadString(u"Big"_qs, u"Key0"_qs, u""_qs), u"shadowed"_qs);
    EXPECT_EQ(ini.ReadInteger(u"Big"_qs, u"Key39"_qs, -1), 39);
    ini.WriteString(u"sec0"_qs, u"k"_qs, u"back"_qs);
    EXPECT_EQ(ini.ReadString(u"SEC0"_qs, u"K"_qs, u""_qs), u"back"_qs);
}

// A long key is found whatever its letter case, in a small section and in a large one, and a
// name that differs from every key only in being longer is none of them. Letters whose other
// case takes another number of UTF-16 units (a pair beside its small letter) count as the same.
TEST(MemIniFile, LongKeysAreFoundWhateverTheirCaseAndLengthOnlyDecidesWhatIsNone)
{
    const QString upper = QString(3000, u'N') + u"\U00010400"_qs; // a capital of a pair's form
    const QString lower = QString(3000, u'n') + u"\U00010428"_qs;
    for (const int others : {0, 40}) {
        SCOPED_TRACE(others);
        TMemIniFile ini;
        for (int k = 0; k < others; ++k)
            ini.WriteString(u"Hist"_qs, u"k"_qs + QString::number(k), u"x"_qs);
        ini.WriteString(u"Hist"_qs, upper, u"found"_qs);
        EXPECT_EQ(ini.ReadString(u"hist"_qs, lower, u"none"_qs), u"found"_qs);
        EXPECT_EQ(ini.StoredKeyName(u"Hist"_qs, lower), upper);
        EXPECT_EQ(ini.ReadString(u"Hist"_qs, lower + u'n', u"none"_qs), u"none"_qs);
        EXPECT_EQ(ini.ReadString(u"Hist"_qs, lower.repeated(7), u"none"_qs), u"none"_qs);
        // A key that is gone leaves the others found.
        ini.DeleteKey(u"Hist"_qs, upper);
        EXPECT_EQ(ini.ReadString(u"Hist"_qs, lower, u"none"_qs), u"none"_qs);
        if (others > 0) {
            EXPECT_EQ(ini.ReadString(u"HIST"_qs, u"K39"_qs, u"none"_qs), u"x"_qs);
        }
    }
}

} // namespace

namespace {

// The bounds a project is read under, small here so the fixtures stay small: a file that breaks
// one is refused as a whole, and the reason names the line, its key and section.
TEST(MemIniFile, LimitsRefuseALongLineOrOneSectionTooManyAndNameWhere)
{
    kvtest::TempDir dir;
    TIniLimits limits;
    limits.MaxLineChars = 40;
    limits.MaxSections = 3;
    const QByteArray longValue(41 - 8, 'x'); // "TitleU0=" and the value: 41 characters
    const struct
    {
        const char* name;
        QByteArray text;
        QString fault; // empty: read
    } cases[] = {
        {"at the bounds", "[a]\r\nk=" + QByteArray(38, 'x') + "\r\n[b]\r\n[c]\r\n[A]\r\nz=1\r\n", QString()},
        {"long value", "[a]\r\n[Tabs]\r\nTitleU0=" + longValue + "\r\n[b]\r\n",
         u"line 3 (the key \"TitleU0\" of section [Tabs]) holds 41 characters, more than the 40"_qs},
        {"long before any header", QByteArray(50, 'y') + "\r\n[a]\r\n", u"line 1 (the key \""_qs},
        {"long header", "[" + QByteArray(45, 'h') + "]\n", u"line 1 (the section header) holds 47"_qs},
        {"fourth section", "[a]\n[b]\n[a]\n[c]\nk=1\n[d]\nk=2\n",
         u"line 6 starts section [d], one more than the 3 sections"_qs},
    };
    for (const auto& c : cases) {
        const QString path = dir.Write(u"limits.ini"_qs, c.text);
        TMemIniFile ini;
        ini.WriteString(u"before"_qs, u"k"_qs, u"v"_qs);
        ini.Rename(path, false);
        QString error, fault;
        const bool read = ini.ReadFile(limits, &error, &fault);
        EXPECT_EQ(read, c.fault.isEmpty()) << c.name;
        EXPECT_FALSE(ini.SectionExists(u"before"_qs)) << c.name;
        if (c.fault.isEmpty()) {
            EXPECT_TRUE(fault.isEmpty()) << c.name;
            continue;
        }
        EXPECT_TRUE(fault.startsWith(c.fault)) << c.name << ": " << fault.toStdString();
        EXPECT_TRUE(error.contains(path) && error.contains(fault)) << error.toStdString();
        // Nothing of a refused file is kept.
        TStringList sections;
        ini.ReadSections(sections);
        EXPECT_EQ(sections.Count(), 0) << c.name;
    }

    // Without limits the same long line reads, and other failures leave the fault empty.
    const QString path = dir.Write(u"plain.ini"_qs, "[Tabs]\r\nTitleU0=" + longValue + "\r\n");
    TMemIniFile plain;
    plain.Rename(path, false);
    EXPECT_TRUE(plain.ReadFile(TIniLimits{}, nullptr));
    EXPECT_EQ(plain.ReadString(u"Tabs"_qs, u"TitleU0"_qs, QString()).size(), longValue.size());
    ASSERT_TRUE(QDir(dir.Path()).mkdir(u"folder.ini"_qs));
    plain.Rename(dir.File(u"folder.ini"_qs), false);
    QString error, fault;
    EXPECT_FALSE(plain.ReadFile(limits, &error, &fault));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
}

} // namespace
