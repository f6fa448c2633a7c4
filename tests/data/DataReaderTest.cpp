#include "data/DataReader.h"
#include "data/ReadState.h"

#include "common/MessageDlg.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/ReadContexts.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/StringListEntries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

#include <malloc.h>

#include <climits>
#include <random>
#include <vector>

namespace {

using kvtest::TReaderScope;
using TValues = std::vector<double>;
constexpr double M = MissingValue;
constexpr int FileIndex = 3;

QString Fixture(const char* name)
{
    return kvtest::FixturePath(QStringLiteral("data"), QString::fromLatin1(name));
}

class Reader : public ::testing::Test
{
protected:
    TReaderScope Scope;
    kvtest::TReaderModel& Sel = Scope.Selection;
    kvtest::TFakeMainWindowModel& Main = Scope.MainWindow;
    TDataFileFormat& Format = Scope.Format;
    kvtest::TempDir Dir;

    void SetUp() override
    {
        ASSERT_NE(Scope.Evaluate, nullptr) << "libZantor.so missing from the program folder";
    }

    void ReadFile(const QString& path, const QString& member = QString()) { ReadFile(Sel, path, member); }
    // A read into `model` instead of the scope's model.
    void ReadFile(SelectionServices& model, const QString& path, const QString& member = QString())
    {
        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, FileIndex, path, member);
    }
    // A comma-separated file with block names from `blockCols`, data columns 0 and 2.
    void UseCsv(const QStringList& blockCols)
    {
        Format.Type = DataFileTypes::Comma;
        kvtest::SetEntries(*Format.csvBlockCol, blockCols);
        Sel.SetSourceColumns({0, 2});
    }
    QString WriteText(const QString& name, const QByteArray& text) { return Dir.Write(name, text); }
};

// The worked example: a, a, b, a in the name column gives two blocks, and the return to a
// appends to the first.
TEST_F(Reader, BlockNamesFromAColumnGroupRowsAndAReturningNameAppends)
{
    UseCsv({QStringLiteral("2")});
    ReadFile(Fixture("blocks_a_a_b_a.csv"));

    EXPECT_EQ(Sel.Keys(),
              QStringList({QStringLiteral("blocks_a_a_b_a(a)"), QStringLiteral("blocks_a_a_b_a(b)")}));
    EXPECT_EQ(Sel.Column(QStringLiteral("blocks_a_a_b_a(a)"), 0), TValues({1, 2, 4}));
    EXPECT_EQ(Sel.Column(QStringLiteral("blocks_a_a_b_a(a)"), 1), TValues({10, 20, 40}));
    EXPECT_EQ(Sel.Column(QStringLiteral("blocks_a_a_b_a(b)"), 0), TValues({3}));
    // The display name escapes the rich-text marks of the renderer.
    EXPECT_EQ(Sel.Display(QStringLiteral("blocks_a_a_b_a(a)")), QStringLiteral("blocks\\_a\\_a\\_b\\_a(a)"));
    // Each block is asked for once, new to the read; the return to a goes back to the table a
    // was given, without asking again.
    ASSERT_EQ(Sel.Registrations.size(), 2u);
    EXPECT_TRUE(Sel.Registrations[0].second);
    EXPECT_TRUE(Sel.Registrations[1].second);
    // Finished tables were recalculated: row numbers in column A and the extremes.
    const TDoubleTbl* a = Sel.Table(QStringLiteral("blocks_a_a_b_a(a)"));
    EXPECT_EQ(a->GetValue(2, 0), 3);
    EXPECT_EQ(a->GetMax(5), 4);
    EXPECT_EQ(Sel.Table(QStringLiteral("blocks_a_a_b_a(b)"))->GetMin(6), 30);
    EXPECT_TRUE(!Main.Outcome.Failed);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A file that is not plain ASCII is held as UTF-16; a line with quotes goes through the list
// splitter, which unwraps its cells.
TEST_F(Reader, NonAsciiNamesAndQuotedCellsRead)
{
    UseCsv({QStringLiteral("2")});
    ReadFile(Fixture("utf8_names_quoted.csv"));
    const QString t = QStringLiteral("utf8_names_quoted(") + QString::fromUtf8("温度") + u')';
    const QString p = QStringLiteral("utf8_names_quoted(") + QString::fromUtf8("圧力") + u')';
    EXPECT_EQ(Sel.Keys(), QStringList({t, p}));
    EXPECT_EQ(Sel.Column(t, 0), TValues({1, 3}));
    EXPECT_EQ(Sel.Column(t, 1), TValues({10, 30}));
    EXPECT_EQ(Sel.Column(p, 1), TValues({20}));
}

// A logger's CSV: UTF-8 without a mark, a quoted name column whose names hold the delimiter
// and doubled quotes, and ISO 8601 times.
TEST_F(Reader, LoggerCsvWithIsoTimesAndQuotedNames)
{
    UseCsv({QStringLiteral("1")});
    Sel.SetSourceColumns({1, 2});
    ReadFile(Fixture("logger_iso_quoted.csv"));
    const QString d = QStringLiteral("logger_iso_quoted(Sensor, D)");
    const QString b = QStringLiteral("logger_iso_quoted(Probe \"B\")");
    EXPECT_EQ(Sel.Keys(), QStringList({d, b}));
    const double day = EncodeDate(2024, 3, 15);
    const TValues dTimes = Sel.Column(d, 0);
    ASSERT_EQ(dTimes.size(), 3u);
    EXPECT_NEAR(dTimes[0], day + EncodeTime(13, 30, 0, 0), 1e-9);
    EXPECT_NEAR(dTimes[1], day + EncodeTime(13, 40, 0, 0), 1e-9);
    EXPECT_NEAR(dTimes[2], day, 1e-9);
    EXPECT_EQ(Sel.Column(d, 1), TValues({21.5, 21.75, 20}));
    ASSERT_EQ(Sel.Column(b, 0).size(), 1u);
    EXPECT_NEAR(Sel.Column(b, 0)[0], day + EncodeTime(13, 30, 0, 250), 1e-9);
    EXPECT_EQ(Sel.Column(b, 1), TValues({19}));
    EXPECT_TRUE(!Main.Outcome.Failed);
}

TEST_F(Reader, ReadingAgainReplacesTheBlocksMetAndKeepsTheOthers)
{
    UseCsv({QStringLiteral("2")});
    const QString path = WriteText(QStringLiteral("log.csv"), "1,a,10\n2,b,20\n3,a,30\n");
    ReadFile(path);
    ReadFile(path);
    EXPECT_EQ(Sel.Column(QStringLiteral("log(a)"), 0), TValues({1, 3}));
    EXPECT_EQ(Sel.Column(QStringLiteral("log(b)"), 0), TValues({2}));

    // The file changes: b is gone and keeps its rows; a is replaced.
    WriteText(QStringLiteral("log.csv"), "7,a,70\n");
    ClearFormatLines(Format);
    ReadFile(path);
    EXPECT_EQ(Sel.Column(QStringLiteral("log(a)"), 0), TValues({7}));
    EXPECT_EQ(Sel.Column(QStringLiteral("log(b)"), 0), TValues({2}));
    EXPECT_EQ(Sel.Keys().size(), 2);
}

TEST_F(Reader, AFileWithoutBlockNamesIsOneBlockNamedAfterIt)
{
    Format.Type = DataFileTypes::Comma;
    Format.iniBlockName = QStringLiteral("Run %file%%SHEET%");
    Sel.SetSourceColumns({0, 2});
    ReadFile(Fixture("blocks_a_a_b_a.csv"));
    ASSERT_EQ(Sel.Keys(), QStringList{QStringLiteral("blocks_a_a_b_a")});
    EXPECT_EQ(Sel.Display(QStringLiteral("blocks_a_a_b_a")), QStringLiteral("Run blocks\\_a\\_a\\_b\\_a"));
    EXPECT_EQ(Sel.Column(QStringLiteral("blocks_a_a_b_a"), 1), TValues({10, 20, 30, 40}));
}

struct TNameCase
{
    const char* Label;
    QStringList BlockCols;
    QByteArray Line;
    QString Key; // "" for the file's plain block
};

// How the name cells of a line become the block name.
TEST_F(Reader, BlockNameIsBuiltFromTheNamedCells)
{
    const std::vector<TNameCase> cases = {
        {"one column", {"2"}, "1,a,2", "n(a)"},
        {"two columns", {"2", "4"}, "1,A,2,C", "n(A,C)"},
        {"first part empty: no leading comma", {"2", "4"}, "1,,2,C", "n(C)"},
        {"a column that holds data", {"4", "1"}, "1,,2,C", "n(C,1)"},
        {"blanks around are dropped", {"2"}, "1, b\t,2", "n(b)"},
        {"empty name cell: the plain block", {"2"}, "1,,2", "n"},
        {"entries that name no cell", {"0", "x", "9"}, "1,a,2", "n"},
        {"quoted cell unwrapped", {"2"}, "1,\"q\",2", "n(q)"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.Label);
        kvtest::TReaderModel fresh{&Main.Limit};
        Format.Type = DataFileTypes::Comma;
        kvtest::SetEntries(*Format.csvBlockCol, c.BlockCols);
        fresh.SetSourceColumns({0, 2});
        ClearFormatLines(Format);
        ReadFile(fresh, WriteText(QStringLiteral("n.csv"), c.Line + "\n"));
        EXPECT_EQ(fresh.Keys(), QStringList{c.Key});
        EXPECT_EQ(fresh.Column(c.Key, 1), TValues({2}));
    }
}

// Lines far wider than the columns the read takes: the fields past the last one used are
// never cut, and a quote among them changes nothing, while a quote inside the used fields is
// still unwrapped. Every type that cuts fields reads the same rows.
TEST_F(Reader, WideLinesReadOnlyTheFieldsTheColumnsAndNamesTake)
{
    QByteArray tail;
    for (int i = 0; i < 20'000; ++i)
        tail.append(i % 2 == 0 ? "7," : "8,");
    struct TWideCase
    {
        TDataFileType Type;
        char Delimiter;
    };
    for (const TWideCase c : {TWideCase{DataFileTypes::Comma, ','}, TWideCase{DataFileTypes::Tab, '\t'},
                              TWideCase{DataFileTypes::Space, ' '}}) {
        SCOPED_TRACE(c.Type);
        QByteArray wide = tail;
        wide.replace(',', c.Delimiter);
        const QByteArray d(1, c.Delimiter);
        // x, name, y, then the wide tail; the last line ends in a quoted field.
        const QByteArray text = "1" + d + "a" + d + "10" + d + wide + "\n" +     //
                                "2" + d + "\"a\"" + d + "20" + d + wide + "\n" + // quote in a used field
                                "3" + d + "b" + d + "30" + d + wide + "\"q\"\n";
        kvtest::TReaderModel fresh{&Main.Limit};
        Format.Type = c.Type;
        kvtest::SetEntries(*Format.csvBlockCol, {QStringLiteral("2")});
        fresh.SetSourceColumns({0, 2});
        ClearFormatLines(Format);
        ReadFile(fresh, WriteText(QStringLiteral("w.txt"), text));
        EXPECT_EQ(fresh.Keys(), QStringList({QStringLiteral("w(a)"), QStringLiteral("w(b)")}));
        EXPECT_EQ(fresh.Column(QStringLiteral("w(a)"), 0), TValues({1, 2}));
        EXPECT_EQ(fresh.Column(QStringLiteral("w(a)"), 1), TValues({10, 20}));
        EXPECT_EQ(fresh.Column(QStringLiteral("w(b)"), 1), TValues({30}));
        // A column far into the line is still found.
        kvtest::TReaderModel far{&Main.Limit};
        far.SetSourceColumns({0, 3 + 20'000 - 1});
        kvtest::SetEntries(*Format.csvBlockCol, {});
        ClearFormatLines(Format);
        ReadFile(far, WriteText(QStringLiteral("w.txt"), text));
        EXPECT_EQ(far.Column(QStringLiteral("w"), 1), TValues({8, 8, 8}));
        EXPECT_TRUE(DialogSeam::Shown().empty());
    }
}

// A line with a single valid value is no row and does not count for the step; the step
// counts again from the first row after every block change, and a step below 1 keeps all.
TEST_F(Reader, LineStepCountsKeptRowsOfEachBlock)
{
    struct TCase
    {
        int Step;
        TValues A, B;
    };
    const std::vector<TCase> cases = {
        {1, {1, 2, 3, 4, 5}, {6, 7, 8}}, {2, {1, 3, 5}, {6, 8}},           {3, {1, 4}, {6}},
        {0, {1, 2, 3, 4, 5}, {6, 7, 8}}, {-4, {1, 2, 3, 4, 5}, {6, 7, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Step);
        kvtest::TReaderModel fresh{&Main.Limit};
        UseCsv({QStringLiteral("2")});
        fresh.SetSourceColumns({0, 2});
        Format.LineStep = c.Step;
        ReadFile(fresh, Fixture("step_two_blocks.csv"));
        EXPECT_EQ(fresh.Column(QStringLiteral("step_two_blocks(a)"), 0), c.A);
        EXPECT_EQ(fresh.Column(QStringLiteral("step_two_blocks(b)"), 0), c.B);
    }
}

TEST_F(Reader, LineStepTickAnswersEveryStepthCallFromTheFirst)
{
    TLineStep step{0, 3};
    std::vector<bool> answers;
    for (int i = 0; i < 7; ++i)
        answers.push_back(step.Tick());
    EXPECT_EQ(answers, std::vector<bool>({true, false, false, true, false, false, true}));
    // The counter may run to its end without a fault.
    step = {INT_MAX, 0};
    EXPECT_TRUE(step.Tick());
    EXPECT_TRUE(step.Tick());
}

// Each read counts its own step: a read that runs while another one is under way (a command
// of another process) neither moves the other's count nor restarts it.
TEST_F(Reader, LineStepsOfTwoReadsCountApart)
{
    TReadState first, second;
    first.LineStep = {0, 3};
    second.LineStep = {0, 2};
    std::vector<bool> a, b;
    for (int i = 0; i < 6; ++i) {
        a.push_back(first.LineStep.Tick());
        b.push_back(second.LineStep.Tick());
        b.push_back(second.LineStep.Tick());
    }
    EXPECT_EQ(a, std::vector<bool>({true, false, false, true, false, false}));
    EXPECT_EQ(b, std::vector<bool>({true, false, true, false, true, false, //
                                    true, false, true, false, true, false}));
    // A block switch of one read restarts that read's step only.
    TNameSet names;
    QString previous = QStringLiteral(" ");
    StartBlock(nullptr, nullptr, previous, QStringLiteral("b"), QString(), QString(), QString(), names,
               first.LineStep);
    EXPECT_EQ(first.LineStep.Count, 0);
    EXPECT_EQ(second.LineStep.Count, 12);
}

// The names a read has met: each is met again however it was written, none other is, and
// hundreds of thousands of short names cost about their characters.
TEST(NameSet, HoldsEveryNameItWasGivenAndNoOther)
{
    const QString longName(70000, u'x'); // a length beyond sixteen bits
    const QStringList names = {
        QStringLiteral("S1000000"),
        QStringLiteral("s1000000"),
        QStringLiteral("S100000"),
        QStringLiteral("NULL_STRING"),
        QString::fromUtf16(u"Stra\u00dfe \U0001F600"),
        longName,
        QString(),
    };
    TNameSet set;
    EXPECT_TRUE(set.isEmpty());
    for (const QString& name : names)
        EXPECT_FALSE(set.contains(name)) << name.left(20).toStdString();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        set.insert(names[i]);
        set.insert(QString(names[i])); // a copy of its own: met already
        EXPECT_EQ(set.size(), i + 1);
        for (int j = 0; j < static_cast<int>(names.size()); ++j)
            EXPECT_EQ(set.contains(QStringView(names[j])), j <= i) << i << ", " << j;
    }
    EXPECT_FALSE(set.contains(longName.left(69999)));
    EXPECT_FALSE(set.contains(QStringLiteral("S10000000")));

    // A long name given as a text is held as that text, not copied; one given as a part of a
    // line is copied. Both are met again, and the short names after them too.
    {
        const QString longA(70000, u'a');
        const QString longB(qsizetype(1) << 20, u'b');
        TNameSet mixed;
        mixed.insert(QStringView(longA));
#ifndef KURVEX_SANITIZE
        const std::size_t held = kvtest::HeapBytesHeld();
#endif
        mixed.insert(longB);
#ifndef KURVEX_SANITIZE
        EXPECT_LT(kvtest::HeapBytesHeld() - held, std::size_t(64) << 10) << "the megabyte name copied";
#endif
        mixed.insert(QStringLiteral("short"));
        EXPECT_EQ(mixed.size(), 3);
        for (const QString& name : {longA, longB, QStringLiteral("short")})
            EXPECT_TRUE(mixed.contains(name)) << name.left(8).toStdString();
        EXPECT_FALSE(mixed.contains(QString(qsizetype(1) << 20, u'c')));
        EXPECT_FALSE(mixed.contains(longB.left(longB.size() - 1)));
    }

    // Many names, the set growing while they come; then none after clear.
    constexpr int Many = 200000;
    const auto nameOf = [](int i) { return QStringLiteral("S") + QString::number(1000000 + i); };
#ifndef KURVEX_SANITIZE
    set.clear();
    const std::size_t before = kvtest::HeapBytesHeld();
#endif
    TNameSet many;
    for (int i = 0; i < Many; ++i)
        many.insert(nameOf(i));
    EXPECT_EQ(many.size(), Many);
    for (int i = 0; i < Many; i += 7)
        ASSERT_TRUE(many.contains(nameOf(i))) << i;
    EXPECT_FALSE(many.contains(nameOf(Many)));
    EXPECT_FALSE(many.contains(QStringLiteral("S")));
#ifndef KURVEX_SANITIZE
    // Eight characters a name: 16 bytes, 4 of its length, and its place, with the room the
    // buffer and the table grow by. A set of strings took some 115 bytes a name.
    const double perName = (static_cast<double>(kvtest::HeapBytesHeld()) - static_cast<double>(before)) / Many;
    EXPECT_LT(perName, 56.0) << "bytes a name";
#endif
    many.clear();
    EXPECT_TRUE(many.isEmpty());
    EXPECT_FALSE(many.contains(nameOf(0)));
    many.insert(nameOf(1));
    EXPECT_TRUE(many.contains(nameOf(1)));
    EXPECT_EQ(many.size(), 1);
}

// A name compared where it lies, as Latin-1 bytes, is the text's name exactly where QString
// says so: not for another length, another last character, a character above Latin-1 whose low
// byte is the name's, nor a NUL where the text has none.
TEST(NameSet, ANameComparedWhereItLiesIsTheTextsNameAsQStringTells)
{
    struct TCase
    {
        QString Text;
        QByteArray Name;
    };
    const TCase cases[] = {
        {QStringLiteral("North"), "North"},
        {QStringLiteral("North"), "Nort"},
        {QStringLiteral("Nort"), "North"},
        {QStringLiteral("North"), "Norti"},
        {QStringLiteral("North"), "south"},
        {QString(), ""},
        {QString::fromUtf16(u"Stra\u00dfe"), "Stra\xdf" "e"},
        {QString::fromUtf16(u"\u03a9-1"), "\xa9-1"},
        {QString::fromUtf16(u"\u0100"), "\x00"},
        {QStringLiteral("a"), QByteArray("a\0", 2)},
    };
    for (const TCase& c : cases) {
        const QLatin1StringView name(c.Name.constData(), c.Name.size());
        EXPECT_EQ(SameName(c.Text, name), c.Text == name) << c.Text.toStdString() << " / " << c.Name.toStdString();
    }
}

TEST_F(Reader, NullStringStandsForAnEmptyName)
{
    EXPECT_EQ(NullStringIfEmpty(QStringLiteral(" \t\r\n")), QStringLiteral("NULL_STRING"));
    EXPECT_EQ(NullStringIfEmpty(QString()), QStringLiteral("NULL_STRING"));
    EXPECT_EQ(NullStringIfEmpty(QStringLiteral("\x01 a b \x1f")), QStringLiteral("a b"));
}

// Fixed columns: the title line (NameRow other than 1) and the dummy lines before the data.
TEST_F(Reader, FixedColumnsSkipTheTitleLineAndTheDummyLines)
{
    struct TCase
    {
        int NameRow, Dummy;
        TValues Rows;
        QString Title;
    };
    const std::vector<TCase> cases = {
        {1, 2, {30, 40, 50}, QStringLiteral("fixed_title_dummy")},
        {0, 2, {40, 50}, QStringLiteral("10 11")},
        {0, 0, {20, 30, 40, 50}, QStringLiteral("10 11")},
        {1, -3, {10, 20, 30, 40, 50}, QStringLiteral("fixed_title_dummy")},
        {1, 99, {}, QStringLiteral("fixed_title_dummy")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.NameRow << " " << c.Dummy);
        kvtest::TReaderModel fresh{&Main.Limit};
        Format.Type = DataFileTypes::FixedColumns;
        Format.BlockMin = 0;
        Format.BlockMax = -1;
        Format.NameRow = c.NameRow;
        Format.DummyLine = c.Dummy;
        fresh.SetFields({{0, 2}, {3, 5}});
        Main.AutoTitle = true;
        ReadFile(fresh, Fixture("fixed_title_dummy.txt"));
        EXPECT_EQ(fresh.Column(QStringLiteral("fixed_title_dummy"), 0), c.Rows);
        EXPECT_EQ(Main.Title1, c.Title);
    }
}

// A fixed-column file in UTF-8 without a mark whose block names are units: decoded as UTF-8,
// the names read as written and the fields stay where the characters are.
TEST_F(Reader, FixedColumnsOfAUtf8FileWithUnits)
{
    Format.Type = DataFileTypes::FixedColumns;
    Format.NameRow = 1;
    Format.BlockMin = 1;
    Format.BlockMax = 2;
    Sel.SetFields({{4, 9}, {12, 17}});
    ReadFile(Fixture("fixed_units_utf8.txt"));
    const QString micro = QStringLiteral("fixed_units_utf8(\u00B5A)");
    const QString delta = QStringLiteral("fixed_units_utf8(\u0394V)");
    EXPECT_EQ(Sel.Keys(), QStringList({micro, delta}));
    EXPECT_EQ(Sel.Column(micro, 0), TValues({1.25, 2.5}));
    EXPECT_EQ(Sel.Column(micro, 1), TValues({3.5, 4.75}));
    EXPECT_EQ(Sel.Column(delta, 0), TValues({3}));
    EXPECT_EQ(Sel.Column(delta, 1), TValues({5.25}));
}

TEST_F(Reader, FixedColumnsNameBlocksByCharacterRange)
{
    Format.Type = DataFileTypes::FixedColumns;
    Sel.SetFields({{2, 2}, {4, 4}});
    Format.BlockMin = 0;
    Format.BlockMax = 0; // the first character
    ReadFile(Fixture("fixed_block_letter.txt"));
    EXPECT_EQ(Sel.Column(QStringLiteral("fixed_block_letter(a)"), 0), TValues({1, 3}));
    EXPECT_EQ(Sel.Column(QStringLiteral("fixed_block_letter(b)"), 1), TValues({6}));

    kvtest::TReaderModel fresh{&Main.Limit};
    fresh.SetFields({{2, 2}, {4, 4}});
    Format.BlockMin = 2;
    Format.BlockMax = 1; // off: the whole file is one block
    ReadFile(fresh, Fixture("fixed_block_letter.txt"));
    EXPECT_EQ(fresh.Keys(), QStringList{QStringLiteral("fixed_block_letter")});
    EXPECT_EQ(fresh.Column(QStringLiteral("fixed_block_letter"), 0), TValues({1, 3, 5}));

    // Positions are columns, also in a file that is not plain ASCII: a kana takes two.
    kvtest::TReaderModel wide{&Main.Limit};
    wide.SetFields({{2, 2}, {4, 4}});
    Format.BlockMin = 1;
    Format.BlockMax = 1;
    ClearFormatLines(Format);
    ReadFile(wide, WriteText(QStringLiteral("kana.txt"), QString::fromUtf8("あ1 2\nい3 4\n").toUtf8()));
    EXPECT_EQ(wide.Column(QStringLiteral("kana(") + QString::fromUtf8("い") + u')', 1), TValues({4}));

    // A range past the end of the line names nothing: the plain block.
    kvtest::TReaderModel far{&Main.Limit};
    far.SetFields({{2, 2}, {4, 4}});
    Format.BlockMin = 40;
    Format.BlockMax = INT_MAX;
    ReadFile(far, Fixture("fixed_block_letter.txt"));
    EXPECT_EQ(far.Keys(), QStringList{QStringLiteral("fixed_block_letter")});
}

// A short line's last field ends at the line's end: " 4 59" has the field "9" at 4..5.
TEST_F(Reader, FixedColumnsPassOverCommentLinesAndReadFieldsUpToTheLineEnd)
{
    Format.Type = DataFileTypes::FixedColumns;
    Format.BlockMax = -1;
    Format.SkipChar = QStringLiteral("#;");
    Sel.SetFields({{0, 1}, {2, 3}, {4, 5}});
    ReadFile(Fixture("fixed_comment_short.txt"));
    const QString key = QStringLiteral("fixed_comment_short");
    EXPECT_EQ(Sel.Column(key, 0), TValues({1, 4, 6}));
    EXPECT_EQ(Sel.Column(key, 1), TValues({2, 5, 7}));
    EXPECT_EQ(Sel.Column(key, 2), TValues({3, 9, 8}));
}

TEST_F(Reader, AFixedColumnFileWithoutRowsFailsOnlyWhenItShouldHoldATitle)
{
    Format.Type = DataFileTypes::FixedColumns;
    Format.BlockMax = -1;
    Sel.SetFields({{0, 1}, {2, 3}});

    Format.NameRow = 1;
    ReadFile(WriteText(QStringLiteral("words.txt"), "no numbers here\n"));
    EXPECT_TRUE(!Main.Outcome.Failed);
    // Not a failure, but the user learns why nothing is drawn.
    EXPECT_EQ(
        DialogSeam::ShownTexts(),
        QStringList({"Read error!!  words.txt\n\n"
                     "No row of data was read: no line of the file holds a number in its data columns."}));
    EXPECT_TRUE(Sel.Keys().isEmpty()); // the empty block was purged

    Format.NameRow = 0;
    ReadFile(WriteText(QStringLiteral("empty.txt"), QByteArray()));
    ASSERT_TRUE(Main.Outcome.Failed);
    EXPECT_TRUE(Sel.Keys().isEmpty());
}

// A file without any text reads no rows; the user learns why instead of seeing nothing.
TEST_F(Reader, AFileThatHoldsNothingIsReported)
{
    Sel.SetAxisKeys({{QStringLiteral("0"), QStringLiteral("0")}, {QStringLiteral("1"), QStringLiteral("0")}});
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } files[] = {
        {"empty.csv", QByteArray()},
        {"zeros.csv", QByteArray(5000, '\0')},
        {"blanks.csv", QByteArray("\r\n \t\r\n\n")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        for (const int type : {DataFileTypes::Comma, DataFileTypes::FixedColumns}) {
            DialogSeam::Reset();
            Main.Outcome = {};
            Format.Type = type;
            Format.NameRow = 1;
            Format.BlockMax = -1;
            ReadFile(WriteText(QString::fromLatin1(f.Name), f.Bytes));
            ASSERT_EQ(DialogSeam::Shown().size(), 1u);
            EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("holds no data")))
                << DialogSeam::Shown()[0].Text.toStdString();
            EXPECT_TRUE(Main.Outcome.Failed);
        }
    }
}

// A read tells the sink of its own context what went wrong, and nothing else: no box opens
// whatever the window would do. A read that goes through says nothing.
TEST_F(Reader, AReadTellsItsOwnSinkAndOpensNoBox)
{
    Format.Type = DataFileTypes::Comma;
    Sel.SetAxisKeys({{QStringLiteral("0"), QStringLiteral("0")}, {QStringLiteral("1"), QStringLiteral("0")}});
    kvtest::TRecordingSink sink;
    ReadDataSource(Scope.Context(&sink), DataSources::File, nullptr, FileIndex,
                   WriteText(QStringLiteral("empty.csv"), QByteArray()), QString());
    ASSERT_EQ(sink.Messages.size(), 1u);
    const TUserMessage& told = sink.Messages[0];
    EXPECT_TRUE(told.Text.startsWith(QStringLiteral("Read error!!  empty.csv\n\n")))
        << told.Text.toStdString();
    EXPECT_EQ(told.Kind, mtError);
    EXPECT_EQ(told.Buttons, mbOKOnly);
    EXPECT_EQ(told.Owner, TMessageOwner::Main);
    EXPECT_EQ(told.Way, TMessageWay::Box);
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_TRUE(Main.Outcome.Failed);

    sink.Messages.clear();
    ReadDataSource(Scope.Context(&sink), DataSources::File, nullptr, FileIndex,
                   WriteText(QStringLiteral("rows.csv"), "1,2\r\n3,4\r\n"), QString());
    EXPECT_TRUE(sink.Messages.empty()) << sink.Texts().join(u'|').toStdString();
    EXPECT_FALSE(Sel.Keys().isEmpty());
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A failed read tells the user which file failed and why, then drops the file from the
// loaded-file lists; rows read before stay, and empty blocks of the read are purged.
TEST_F(Reader, AFailedReadShowsTheFileAndTheReasonThenRemovesTheFile)
{
    Format.Type = DataFileTypes::Comma;
    Sel.SetAxisKeys(
        {{QStringLiteral("0"), QStringLiteral("0")}, {QStringLiteral("two"), QStringLiteral("0")}});
    ReadFile(Fixture("blocks_a_a_b_a.csv"));

    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    const TShownDialog& shown = DialogSeam::Shown()[0];
    EXPECT_EQ(shown.Kind, mtError);
    EXPECT_EQ(shown.Buttons, mbOKOnly);
    EXPECT_TRUE(shown.Text.startsWith(QStringLiteral("Read error!!  blocks_a_a_b_a.csv\n\n")))
        << shown.Text.toStdString();
    EXPECT_TRUE(shown.Text.contains(QStringLiteral("\"two\""))) << shown.Text.toStdString();
    // Removed once, after the message was shown.
    ASSERT_TRUE(Main.Outcome.Failed);
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(Sel.Keys().isEmpty());
    EXPECT_EQ(Main.HourglassDepth, 0);
    EXPECT_EQ(Main.StatusTexts.back(), QString());
}

TEST_F(Reader, FailuresOfEveryKindAreReportedWithTheirReason)
{
    struct TCase
    {
        const char* Label;
        int Type;
        std::vector<std::pair<QString, QString>> Axis;
        QString Path;
        const char* Reason;
    };
    const QString csv = WriteText(QStringLiteral("d&a.csv"), "1,2\n");
    const std::vector<TCase> cases = {
        {"missing file",
         DataFileTypes::Comma,
         {{"0", "0"}, {"1", "0"}},
         Dir.File(QStringLiteral("gone.csv")),
         "cannot be read"},
        {"negative column", DataFileTypes::Comma, {{"0", "0"}, {"-1", "0"}}, csv, "lies before the line"},
        {"letters in cell 12 of fixed columns", DataFileTypes::FixedColumns, {{"0", "x"}}, csv, "\"x\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        DialogSeam::Reset();
        Main.Outcome = {};
        Format.Type = c.Type;
        Format.BlockMax = -1;
        Sel.SetAxisKeys(c.Axis);
        ReadFile(c.Path);
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QString::fromUtf8(c.Reason)))
            << DialogSeam::Shown()[0].Text.toStdString();
        EXPECT_TRUE(Main.Outcome.Failed);
    }
    // The box shows its text as it stands, so the file name keeps its one ampersand.
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.startsWith(QStringLiteral("Read error!!  d&a.csv\n\n")));
}

// Memory that runs out half-way: the blocks read before are given back with the failure, not
// kept holding rows of a file that is no longer loaded; blocks of other files stay.
TEST_F(Reader, AFailedReadGivesBackTheBlocksItRead)
{
    UseCsv({QStringLiteral("2")});
    ReadFile(WriteText(QStringLiteral("other.csv"), "5,z,50\n"));
    ASSERT_EQ(Sel.Keys(), QStringList({QStringLiteral("other(z)")}));
    Sel.Registrations.clear();
    Sel.OutOfMemoryAt = 2;
    ClearFormatLines(Format);
    ReadFile(WriteText(QStringLiteral("big.csv"), "1,a,10\n2,a,20\n3,b,30\n4,c,40\n"));
    EXPECT_EQ(
        DialogSeam::ShownTexts(),
        QStringList({QStringLiteral("Read error!!  big.csv\n\nThere is not enough memory for the data.")}));
    EXPECT_EQ(Sel.Keys(), QStringList({QStringLiteral("other(z)")}));
    EXPECT_EQ(Sel.Column(QStringLiteral("other(z)"), 1), TValues({50}));
}

// What the user reads in the real box: a file name with an ampersand shows it once.
TEST_F(Reader, TheBoxShowsTheFileNameAsItIs)
{
    for (const int type : {DataFileTypes::Comma, DataFileTypes::Book}) {
        SCOPED_TRACE(type);
        DialogSeam::Reset();
        Format.Type = type;
        Sel.SetAxisKeys({{"0", "0"}, {"-1", "0"}});
        const QString path = WriteText(QStringLiteral("R&D.xls"), "not a book");
        QString label;
        kvtest::WhenBoxShown([&label](QMessageBox* box) {
            if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                label = text->textFormat() == Qt::PlainText ? text->text() : QStringLiteral("(rich text)");
            box->close();
        });
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        ReadFile(path);
        EXPECT_TRUE(label.startsWith(QStringLiteral("Read error!!  R&D.xls\n\n"))) << label.toStdString();
    }
}

TEST_F(Reader, TheStatusTitleHourglassAndSplashFollowTheRead)
{
    Format.Type = DataFileTypes::Comma;
    Sel.SetSourceColumns({0, 2});
    Main.AutoTitle = true;
    const QString path = Fixture("blocks_a_a_b_a.csv");
    ReadFile(path);
    EXPECT_EQ(Main.StatusTexts, QStringList({QStringLiteral("Now DataFile reading - ") + path, QString()}));
    EXPECT_EQ(Main.HourglassBegins, 1);
    EXPECT_EQ(Main.HourglassDepth, 0);
    EXPECT_EQ(Main.SplashPaths, QStringList{path});
    EXPECT_EQ(Main.Title1, QStringLiteral("blocks_a_a_b_a"));
    EXPECT_EQ(Sel.PurgeCalls, std::vector<int>{1});
}

TEST_F(Reader, OnlyEmptyAndErasedBlocksOfThisReadArePurged)
{
    UseCsv({QStringLiteral("2")});
    // An earlier block row without rows is not this read's to remove.
    Sel.RegisterBlock(QStringLiteral("older"), QStringLiteral("older"), QString(), QString(), true);
    // Block b was deleted for good in the project.
    Main.Project = std::make_unique<TMemIniFile>();
    Main.Project->WriteString(QStringLiteral("Block History"), QStringLiteral("blocks_a_a_b_a(b)"),
                              QStringLiteral("erase"));
    ReadFile(Fixture("blocks_a_a_b_a.csv"));
    EXPECT_EQ(Sel.Keys(), QStringList({QStringLiteral("older"), QStringLiteral("blocks_a_a_b_a(a)")}));
    EXPECT_EQ(Sel.PurgeCalls, std::vector<int>{2});
}

TEST_F(Reader, AnArchiveMemberIsDeletedAfterTheReadEvenAfterAFailure)
{
    UseCsv({});
    const QString good = WriteText(QStringLiteral("x1.tmp"), "1,2,3\n");
    ReadFile(good, QStringLiteral("inner.csv"));
    EXPECT_FALSE(QFile::exists(good));
    EXPECT_EQ(Sel.Column(QStringLiteral("x1"), 1), TValues({3}));

    Sel.SetAxisKeys({{QStringLiteral("?"), QStringLiteral("0")}});
    const QString bad = WriteText(QStringLiteral("x2.tmp"), "1,2,3\n");
    ReadFile(bad, QStringLiteral("inner.csv"));
    EXPECT_FALSE(QFile::exists(bad));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    // The user knows the member, not the temporary copy.
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.startsWith(QStringLiteral("Read error!!  inner.csv")));
}

TEST_F(Reader, PastedTextOfABookFormatIsReadAsCommaTextWithoutSkippingLines)
{
    Format.Type = DataFileTypes::Book;
    Format.DummyLine = 2;
    Sel.SetSourceColumns({0, 1});
    QApplication::clipboard()->setText(QStringLiteral("1 2\r\n3,4\r\n5  6\r\n"));
    ReadDataSource(Scope.Context(), DataSources::Clipboard, nullptr, -1, QStringLiteral("ignored"),
                   QString());
    EXPECT_EQ(Sel.Column(QStringLiteral("Clipboard"), 0), TValues({1, 3, 5}));
    EXPECT_EQ(Sel.Column(QStringLiteral("Clipboard"), 1), TValues({2, 4, 6}));
    // No status text for a paste, only the emptying at the end.
    EXPECT_EQ(Main.StatusTexts, QStringList{QString()});
    EXPECT_EQ(Main.Title1, QString());
}

// Text pasted or sent that gives no row is said to be what it is: the user pasted no file.
TEST_F(Reader, TextPastedOrSentWithoutRowsIsNamedSoInTheReason)
{
    Format.Type = DataFileTypes::Comma;
    Sel.SetSourceColumns({0, 1});
    const QByteArray tabbed = "x\ty\n1\t2\n3\t4\n";
    const struct
    {
        int Source;
        const char* Said;
    } cases[] = {
        {DataSources::Clipboard, "Read error!!  Clipboard\n\nNo row of data was read: no line of the pasted text "
                                 "holds a number in its data columns."},
        {DataSources::Message, "no line of the text sent holds a number in its data columns."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Source);
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        TMemoryStream stream;
        stream.Write(tabbed.constData(), tabbed.size());
        QApplication::clipboard()->setText(QString::fromLatin1(tabbed));
        ReadDataSource(Scope.Context(), c.Source, c.Source == DataSources::Message ? &stream : nullptr, -1,
                       QString(), QString());
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.endsWith(QString::fromLatin1(c.Said)))
            << DialogSeam::Shown()[0].Text.toStdString();
        EXPECT_FALSE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("file"))) << "nothing was a file";
    }
}

TEST_F(Reader, SentBytesAreReadFromTheirStartWhereverTheStreamStands)
{
    Format.Type = DataFileTypes::Tab;
    Sel.SetSourceColumns({1, 0});
    TMemoryStream stream;
    const QByteArray bytes = "1\t2\n3\t4\n";
    stream.Write(bytes.constData(), bytes.size());
    ReadDataSource(Scope.Context(), DataSources::Message, &stream, -1, QString(), QString());
    EXPECT_EQ(Sel.Column(QStringLiteral("COPYDATAmessage"), 0), TValues({2, 4}));
}

TEST_F(Reader, OtherTypesReadNothingAndBooksAreReportedUnreadable)
{
    Sel.SetSourceColumns({0, 1});
    Format.Type = 7;
    ReadFile(Fixture("blocks_a_a_b_a.csv"));
    EXPECT_TRUE(Sel.Keys().isEmpty());
    EXPECT_TRUE(DialogSeam::Shown().empty());

    Format.Type = DataFileTypes::Book;
    ReadFile(WriteText(QStringLiteral("b&ook.xls"), "not a book"));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Text,
              QStringLiteral("Read error!!  b&ook.xls\n\nThe file cannot be read.\nThe file is no Excel book: "
                             "it begins neither as a compound document nor with a book's first record."));
    EXPECT_TRUE(Main.Outcome.Failed);
    EXPECT_TRUE(Sel.Keys().isEmpty());
}

// Whatever the bytes and the format settings, a read ends in order: no crash, the hourglass
// and the status text back, and every block as wide as the axis table.
TEST_F(Reader, ArbitraryBytesUnderArbitrarySettingsEndInOrder)
{
    std::mt19937 random(97);
    const auto pick = [&](int low, int high) {
        return low + static_cast<int>(random() % unsigned(high - low + 1));
    };
    const char* pieces[] = {"1", "-2.5", ",", "\t", " ", "\n", "\r\n", "\"", "a", "12:30", "1/2", "1e9", "x"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes;
        if (round % 3 == 0) {
            for (int i = pick(0, 300); i > 0; --i)
                bytes.append(static_cast<char>(random()));
        } else {
            for (int i = pick(0, 120); i > 0; --i)
                bytes.append(pieces[random() % std::size(pieces)]);
        }
        kvtest::TReaderModel fresh{&Main.Limit};
        std::vector<std::pair<QString, QString>> axis;
        for (int i = pick(0, 4); i > 0; --i)
            axis.emplace_back(QString::number(pick(0, 6)), QString::number(pick(0, 9)));
        fresh.SetAxisKeys(axis);
        Format.Type = pick(0, 6);
        Format.DummyLine = pick(-2, 40);
        Format.LineStep = pick(-1, 3);
        Format.LineMax = pick(-2, 3);
        Format.BlockMin = pick(-1, 4);
        Format.BlockMax = pick(-1, 4);
        Format.NameRow = pick(0, 2);
        Format.SkipChar = QStringLiteral("#");
        QStringList cols, types;
        for (int i = pick(0, 2); i > 0; --i)
            cols.append(QString::number(pick(0, 4)));
        for (int i = pick(0, 3); i > 0; --i)
            types.append(QString::number(pick(-6, 3)));
        kvtest::SetEntries(*Format.csvBlockCol, cols);
        kvtest::SetEntries(*Format.valueType, types);
        ClearFormatLines(Format);
        DialogSeam::Reset();
        ReadFile(fresh, WriteText(QStringLiteral("any.dat"), bytes));
        EXPECT_EQ(Main.HourglassDepth, 0);
        EXPECT_EQ(Main.StatusTexts.back(), QString());
        for (int r = 1; r < fresh.BlockRowCount(); ++r) {
            ASSERT_NE(fresh.BlockTable(r), nullptr);
            EXPECT_EQ(fresh.BlockTable(r)->ColCount, fresh.AxisRowCount());
            EXPECT_GT(fresh.BlockTable(r)->GetRowCount(), 0);
        }
    }
}

TEST_F(Reader, WithoutWindowsAReadDoesNothing)
{
    ReadDataSource(kvtest::ReadContextOver(nullptr, nullptr), DataSources::File, nullptr, FileIndex,
                   Fixture("blocks_a_a_b_a.csv"), QString());
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

} // namespace
