#include "data/FormatDetect.h"
#include "data/ReadContext.h"

#include "common/MessageDlg.h"
#include "data/FileFormat.h"
#include "data/InPlaceReader.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/data/DetectHost.h"
#include "tests/support/KeptTitleCases.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"

#include "tests/sheet/XlsxTestBooks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

QByteArray FixtureBytes(const QString& name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("data"), name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TAxisColumn
{
    QString Title;
    int A, B;
    bool operator==(const TAxisColumn&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TAxisColumn& c)
{
    return os << c.Title.toStdString() << "(" << c.A << "," << c.B << ")";
}

// The axis table and the format dialog as the detection sees them.
class TFakeDetectHost : public kvtest::TDetectHost
{
public:
    std::vector<TAxisColumn> DataColumns() const
    {
        std::vector<TAxisColumn> out;
        for (std::size_t i = 5; i < Rows.size(); ++i)
            out.push_back({Rows[i][2], Rows[i][11].toInt(), Rows[i][12].toInt()});
        return out;
    }
};

class FormatDetect : public ::testing::Test
{
protected:
    // The detection as a new project starts it: the host's axis table and format dialog,
    // messages through the seam.
    TReadContext Context()
    {
        TReadContext context;
        context.AxisTable = &Host;
        context.FormatDialog = &Host;
        context.Messages = &Seam;
        return context;
    }
    kvtest::TSeamSink Seam;
    void SetUp() override { DialogSeam::Reset(); }
    void TearDown() override { DialogSeam::Reset(); }
    QString Write(const QString& name, const QByteArray& bytes) { return Dir.Write(name, bytes); }
    static QByteArray Lines(int count, const QByteArray& line)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += line + "\r\n";
        return out;
    }

    // The titles as the title row of the format dialog's preview over columns of values, made
    // the axis table's columns of a file "d.csv" (a message is answered OK).
    bool BuildColumnNamesOf(const QStringList& titles)
    {
        TStringGridModel& g = Host.Preview;
        g.SetColCount(static_cast<int>(titles.size()) + 1);
        g.SetRowCount(4);
        for (int i = 0; i < titles.size(); ++i)
            g.SetCells(i + 1, 2, titles[i]);
        Format.valueType->SetCommaText(QStringList(titles.size(), u"0"_qs).join(u','));
        Format.NameRow = 1;
        Host.NextLine = false;
        DialogSeam::PushAnswer(mrOk);
        return BuildColumnNames(Context(), Format, QStringLiteral("d.csv"));
    }

    kvtest::TempDir Dir;
    TFakeDetectHost Host;
    TDataFileFormat Format;
};

} // namespace

TEST_F(FormatDetect, BinaryTestLooksAtTheFirstThousandBytesOnly)
{
    QByteArray at1000(1000, 'a');
    at1000[999] = '\0';
    QByteArray at1001(1001, 'a');
    at1001[1000] = '\0';
    EXPECT_TRUE(IsBinaryFile(Write(QStringLiteral("a.txt"), at1000)));
    EXPECT_FALSE(IsBinaryFile(Write(QStringLiteral("b.txt"), at1001)));
    EXPECT_TRUE(IsBinaryFile(Write(QStringLiteral("c.txt"), QByteArray(1, '\0'))));
    EXPECT_FALSE(IsBinaryFile(Write(QStringLiteral("d.txt"), QByteArray())));
    EXPECT_EQ(TestBinaryFile(Dir.File(QStringLiteral("missing.txt"))), TBinaryTest::Unreadable);
    EXPECT_FALSE(IsBinaryFile(Dir.File(QStringLiteral("missing.txt"))));
}

TEST_F(FormatDetect, UnreadableFileIsReportedNotThrown)
{
    const QString path = Dir.File(QStringLiteral("gone.dat"));
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(OpenDataFileAuto(Context(), Format, path));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.startsWith(QStringLiteral("Open file failed.\n")));
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    EXPECT_EQ(Host.DialogCount, 0);
}

TEST_F(FormatDetect, BracketHeaderGivesFixedColumnsWithBlockNameAndUnits)
{
    // "s" sits under the second letter of Time, "C" under the second letter of Temp.
    const QString path = Write(QStringLiteral("run.txt"), "Blk [Time] [Temp]\r\n"
                                                          "      s      C\r\n"
                                                          "A     1      20\r\n");
    ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
    EXPECT_EQ(Format.Type, DataFileTypes::FixedColumns);
    EXPECT_EQ(Format.BlockMin, 1);
    EXPECT_EQ(Format.BlockMax, 4);
    EXPECT_EQ(Format.DummyLine, 1);
    EXPECT_EQ(Format.NameRow, 1);
    EXPECT_EQ(Format.DataFileName, path);
    EXPECT_EQ(Format.ProjectName, QStringLiteral("run.kvx"));
    EXPECT_EQ(Host.DialogCount, 1);
    const std::vector<TAxisColumn> expected{{QStringLiteral("Times"), 4, 9},
                                            {QStringLiteral("TempC"), 11, 16}};
    EXPECT_EQ(Host.DataColumns(), expected);
}

TEST_F(FormatDetect, HeaderIsLookedForInTheFirstTwoHundredLines)
{
    struct TCase
    {
        int header;
        bool found;
    };
    for (const TCase c : {TCase{200, true}, TCase{201, false}}) {
        const QByteArray text = Lines(c.header - 1, "1 2") + "[a] [b]\r\n" + Lines(3, "1 2");
        const QString path = Write(QStringLiteral("h%1.txt").arg(c.header), text);
        TDataFileFormat format;
        ASSERT_TRUE(OpenDataFileAuto(Context(), format, path)) << c.header;
        EXPECT_EQ(format.Type, c.found ? DataFileTypes::FixedColumns : DataFileTypes::Space) << c.header;
        if (c.found) {
            EXPECT_EQ(format.DummyLine, 200);
        }
    }
}

TEST_F(FormatDetect, LastLineIsNeverAHeader)
{
    const QString path = Write(QStringLiteral("last.txt"), "1 2\r\n[a] [b]\r\n");
    ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
    EXPECT_EQ(Format.Type, DataFileTypes::Space);
}

TEST_F(FormatDetect, HeaderLineNeedsTwoMatchedPairsOfOneKind)
{
    struct TCase
    {
        const char* line;
        int number;
        char open;
        int columns;
    };
    const TCase cases[] = {
        {"x [a] y", 0, '[', 0},         {"[a] [b] [c", 0, '[', 0}, {"<a> <b> [c]", 1, '<', 2},
        {"<a> <b> [c] [d]", 1, '[', 2}, {"n<a>[b]<c>", 1, '<', 2},
    };
    for (const TCase& c : cases) {
        TDataFileFormat format;
        format.Lines = std::make_unique<TTextLines>();
        format.Lines->Add(QString::fromLatin1(c.line));
        format.Lines->Add(QStringLiteral("under"));
        const THeaderLine header = FindHeaderLine(format);
        EXPECT_EQ(header.Number, c.number) << c.line;
        if (c.number == 0)
            continue;
        EXPECT_EQ(header.Open, c.open) << c.line;
        EXPECT_EQ(HeaderColumns(QString::fromLatin1(c.line), QString(), header.Open, header.Close).size(),
                  static_cast<std::size_t>(c.columns))
            << c.line;
    }
}

TEST_F(FormatDetect, DoubleByteCharactersCountTwoAndTheirTrailBytesAreNoBrackets)
{
    // In Shift_JIS the long vowel mark is 0x81 0x5B: its second byte looks like "[".
    SetAnsiCodePageOverride(932);
    Format.Lines = std::make_unique<TTextLines>();
    Format.Lines->Add(QStringLiteral("\u30FC[a] [\u6E29]"));
    Format.Lines->Add(QStringLiteral("    s   C"));
    const THeaderLine header = FindHeaderLine(Format);
    const std::vector<THeaderColumn> columns =
        HeaderColumns(Format.Lines->Strings(0), Format.Lines->Strings(1), header.Open, header.Close);
    SetAnsiCodePageOverride(0);
    EXPECT_EQ(header.Number, 1);
    EXPECT_EQ(header.NameEnd, 2);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].Title, QStringLiteral("as"));
    EXPECT_EQ(columns[0].First, 2);
    EXPECT_EQ(columns[0].Last, 4);
    EXPECT_EQ(columns[1].Title, QStringLiteral("\u6E29C"));
    EXPECT_EQ(columns[1].First, 6);
    EXPECT_EQ(columns[1].Last, 9);
}

// A header of Japanese names with the units and the data aligned under it as an editor shows
// them, each Japanese character two columns wide: the same columns and titles whatever the
// locale's code page (a Western one holds each of the characters as one "?"), the file in UTF-8
// or in Shift_JIS, with a block name before the brackets or without.
TEST_F(FormatDetect, JapaneseHeaderNamesCountTwoColumnsEachInEveryLocale)
{
    const QString plain = QStringLiteral("[ 時間 ][ 電圧 ][ 温度 ]\r\n"
                                         "   s       V       C\r\n"
                                         "       1     2.5   20.25\r\n");
    const QString named = QStringLiteral("装置 [ 時間 ][ 電圧 ][ 温度 ]\r\n"
                                         "        s       V       C\r\n"
                                         "dev1        1     2.5   20.25\r\n");
    const std::vector<TAxisColumn> plainColumns{
        {QStringLiteral("時間s"), 0, 7}, {QStringLiteral("電圧V"), 8, 15}, {QStringLiteral("温度C"), 16, 23}};
    const std::vector<TAxisColumn> namedColumns{
        {QStringLiteral("時間s"), 5, 12}, {QStringLiteral("電圧V"), 13, 20}, {QStringLiteral("温度C"), 21, 28}};
    struct TCase
    {
        const char* What;
        const QString& Text;
        const std::vector<TAxisColumn>& Columns;
        int BlockMax;
    };
    const TCase cases[] = {{"without a block name", plain, plainColumns, 0},
                           {"with a block name", named, namedColumns, 5}};
    for (const int codePage : {CodePages::Western, CodePages::ShiftJis}) {
        for (const bool shiftJis : {false, true}) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(testing::Message() << "code page " << codePage << (shiftJis ? ", Shift_JIS, " : ", UTF-8, ")
                                                << c.What);
                const QByteArray bytes = shiftJis ? EncodeText(c.Text, CodePages::ShiftJis) : c.Text.toUtf8();
                const QString path = Write(QStringLiteral("jp.txt"), bytes);
                SetAnsiCodePageOverride(codePage);
                TDataFileFormat f;
                Host.Rows.clear();
                const bool opened = OpenDataFileAuto(Context(), f, path);
                SetAnsiCodePageOverride(0);
                ASSERT_TRUE(opened);
                EXPECT_EQ(f.Type, DataFileTypes::FixedColumns);
                EXPECT_EQ(f.BlockMin, 1);
                EXPECT_EQ(f.BlockMax, c.BlockMax);
                EXPECT_EQ(f.DummyLine, 1);
                EXPECT_EQ(Host.DataColumns(), c.Columns);
            }
        }
    }
}

// Characters beyond the basic plane (two UTF-16 units each) in a block name take the columns an
// editor gives them, a mathematical letter one and an ideograph of the CJK supplement two; half
// of a pair alone (a UTF-16 file cut between the halves) is a character of one column. The block
// name ends where the first bracket stands, the brackets' columns begin there.
TEST_F(FormatDetect, CharactersBeyondTheBasicPlaneInABlockNameTakeTheirOwnColumns)
{
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text)
            bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
        return bytes;
    };
    const auto lines = [](const QString& name) {
        return name + QStringLiteral("[ t ][ v ]\r\n") + QString(name.size() + 2, u' ') +
               QStringLiteral("s    V\r\n") + QStringLiteral("b   1    2\r\n");
    };
    const struct
    {
        const char* What;
        QByteArray Bytes;
        int BlockMax;
    } cases[] = {
        // U+1D434 mathematical italic capital A, U+2000B a CJK ideograph.
        {"a letter of one column and an ideograph of two",
         lines(QStringLiteral("\U0001D434\U0002000B ")).toUtf8(), 4},
        {"the first half alone before the bracket", utf16(lines(QStringLiteral("A") + QChar(0xD800))), 2},
        {"the second half alone after a letter", utf16(lines(QStringLiteral("A") + QChar(0xDC00) + u' ')), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDataFileFormat f;
        Host.Rows.clear();
        SetAnsiCodePageOverride(CodePages::Western);
        const bool opened = OpenDataFileAuto(Context(), f, Write(QStringLiteral("plane.txt"), c.Bytes));
        SetAnsiCodePageOverride(0);
        ASSERT_TRUE(opened);
        EXPECT_EQ(f.Type, DataFileTypes::FixedColumns);
        EXPECT_EQ(f.BlockMin, 1);
        EXPECT_EQ(f.BlockMax, c.BlockMax);
        const int at = c.BlockMax;
        const std::vector<TAxisColumn> expected{{QStringLiteral("ts"), at, at + 4},
                                                {QStringLiteral("vV"), at + 5, at + 9}};
        EXPECT_EQ(Host.DataColumns(), expected);
    }
}

TEST_F(FormatDetect, HeaderWithATabTurnsToDelimiterDetection)
{
    const QString path = Write(QStringLiteral("tab.txt"), "[a]\t[b]\r\n1\t2\r\n3\t4\r\n");
    ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
    EXPECT_EQ(Format.Type, DataFileTypes::Tab);
}

TEST_F(FormatDetect, CsvFileSkipsTheHeaderSearch)
{
    const QString path = Write(QStringLiteral("data.CSV"), "[a] [b],x\r\n1,2\r\n");
    ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
    EXPECT_EQ(Format.Type, DataFileTypes::Comma);
}

TEST_F(FormatDetect, DelimiterIsTriedCommaThenTabThenSpace)
{
    struct TCase
    {
        const char* name;
        QByteArray text;
        TDataFileType type;
    };
    const TCase cases[] = {
        {"comma.txt", "1,2,3\r\n4,5,6\r\n", DataFileTypes::Comma},
        {"tab.txt", "1\t2\r\n4\t5\r\n", DataFileTypes::Tab},
        {"space.txt", "1 2\r\n4   5\r\n", DataFileTypes::Space},
        // tab and comma both split: comma comes first, unless every line holds a tab and some
        // comma-cut cell a tab inside it (decimal commas: pandas' to_csv(sep="\t", decimal=","))
        {"both.txt", "a\tb,c\r\n1,2\r\n", DataFileTypes::Comma},
        {"pandas.txt", FixtureBytes(QStringLiteral("tab_decimal_comma.txt")), DataFileTypes::Tab},
        {"decimal.csv", "t\tp\r\n\r\n0\t1,5\r\n1\t2,25\r\n", DataFileTypes::Tab},
        // tabs that only pad comma-separated cells
        {"padded.txt", "t,\tp\r\n0,\t1.5\r\n1,\t2.25\r\n", DataFileTypes::Comma},
        // tabs inside quoted texts of comma text
        {"quoted.txt", "1,\"a\tb\",2\r\n2,\"c\td\",3\r\n", DataFileTypes::Comma},
        // a line without a tab: comma text with a stray tab
        {"stray.txt", "t,p\r\n0\t1,5\r\n1,2\r\n", DataFileTypes::Comma},
        // Runs of blanks with some tabs among them: rows without a tab must be read too.
        {"mixed.txt", "t   x   y\r\n0   1.5 \t2\r\n1   2.5   3\r\n2\t3.5   4\r\n", DataFileTypes::Space},
        // A title without tabs above tab-separated data is no data row.
        {"titled.txt", "Run of 12 May\r\nx y\tp q\r\n1\t2\r\n", DataFileTypes::Tab},
        // A comma inside a quoted title splits nothing: the data below it are blank-separated.
        {"quoted title.txt", "\"Run 3, 12 May\"\r\n1 2\r\n3 4\r\n", DataFileTypes::Space},
    };
    for (const TCase& c : cases) {
        TDataFileFormat format;
        ASSERT_TRUE(OpenDataFileAuto(Context(), format, Write(QString::fromLatin1(c.name), c.text)))
            << c.name;
        EXPECT_EQ(format.Type, c.type) << c.name;
        ASSERT_EQ(format.valueType->Count(), 1) << c.name;
        EXPECT_EQ(format.valueType->Strings(0), QString()) << c.name;
    }
}

// A first line is data when every one of its fields is a number, however many it holds: a name
// in its last field, past ten thousand numbers, still makes it the name row. Up to the most
// columns a file may have.
TEST_F(FormatDetect, AFirstLineIsJudgedByEveryFieldHoweverMany)
{
    int nameRowShown = -1;
    Host.OnDialog = [&] { nameRowShown = Format.NameRow; };
    for (const int fields : {3, 10001, MaxFormatListEntries}) {
        QByteArray numbers;
        for (int i = 1; i < fields; ++i)
            numbers += QByteArray::number(i) + ',';
        const QByteArray data = numbers + QByteArray::number(fields) + "\r\n" + numbers + "0\r\n";
        for (const bool named : {false, true}) {
            SCOPED_TRACE(testing::Message() << fields << (named ? " fields, the last a name" : " numbers"));
            const QByteArray first = named ? numbers + "volts\r\n" : QByteArray();
            nameRowShown = -1;
            Format = TDataFileFormat();
            ASSERT_TRUE(OpenDataFileAuto(Context(), Format, Write(QStringLiteral("wide.txt"), first + data)));
            EXPECT_EQ(Format.Type, DataFileTypes::Comma);
            EXPECT_EQ(nameRowShown, named ? 1 : 0);
        }
    }
}

TEST_F(FormatDetect, ColumnsAreCountedInTheFirstHundredLinesOnly)
{
    Format.Lines = std::make_unique<TTextLines>();
    for (int i = 0; i < 100; ++i)
        Format.Lines->Add(QStringLiteral("1"));
    Format.Lines->Add(QStringLiteral("1,2,3,4,5"));
    EXPECT_EQ(CountColumns(Format, QStringLiteral(",")), 1);
    Format.Lines->Clear();
    Format.Lines->Add(QStringLiteral("1 2,3\t4"));
    EXPECT_EQ(CountColumns(Format, QStringLiteral(" ")), 4);
    EXPECT_EQ(CountColumns(Format, QStringLiteral(",")), 2);
}

TEST_F(FormatDetect, NoDelimiterAsksForBinaryAndNoRestoresTheRecord)
{
    Format.Type = DataFileTypes::Book;
    Format.DummyLine = 7;
    const QString path = Write(QStringLiteral("one.txt"), "single\r\n");
    DialogSeam::PushAnswer(mrNo);
    EXPECT_FALSE(OpenDataFileAuto(Context(), Format, path));
    EXPECT_EQ(Format.Type, DataFileTypes::Book);
    EXPECT_EQ(Format.DummyLine, 7);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Text, QStringLiteral("Can't create Project file.\nBinary file?"));
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtWarning);
    EXPECT_EQ(DialogSeam::Shown()[0].Buttons, mbYesNo);
}

TEST_F(FormatDetect, BinaryByExtensionOrContent)
{
    Host.OnDialog = [this] { Format.valueType->SetCommaText(QStringLiteral("1,-4,1")); };
    ASSERT_TRUE(
        OpenDataFileAuto(Context(), Format, Write(QStringLiteral("x.bin"), "plain text, really\r\n")));
    EXPECT_EQ(Format.Type, DataFileTypes::Binary);
    const std::vector<TAxisColumn> expected{{QStringLiteral("Value1"), 1, 0},
                                            {QStringLiteral("Value2"), 1, 0}};
    EXPECT_EQ(Host.DataColumns(), expected);

    TDataFileFormat other;
    Host.OnDialog = [&other] { other.valueType->SetCommaText(QStringLiteral("0,0")); };
    ASSERT_TRUE(OpenDataFileAuto(Context(), other, Write(QStringLiteral("x.dat"), QByteArray("ab\0cd", 5))));
    EXPECT_EQ(other.Type, DataFileTypes::Binary);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
}

// A record layout of fewer than two values, as the format dialog leaves it at first (one float),
// makes no project, and the user is told why and what to change, instead of the OK ending in
// nothing.
TEST_F(FormatDetect, ABinaryLayoutOfOneValueIsRefusedWithTheWayOn)
{
    for (const char* layout : {"0", "-4,2", "-4"}) {
        SCOPED_TRACE(layout);
        DialogSeam::Reset();
        TDataFileFormat f;
        Host.OnDialog = [&f, layout] { f.valueType->SetCommaText(QString::fromLatin1(layout)); };
        DialogSeam::PushAnswer(mrOk);
        EXPECT_FALSE(OpenDataFileAuto(Context(), f, Write(QStringLiteral("run 7.bin"), QByteArray("ab\0cdefgh", 9))));
        EXPECT_EQ(Host.DataColumns(), std::vector<TAxisColumn>());
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_EQ(DialogSeam::Shown()[0].Text,
                  QStringLiteral("run 7.bin was not opened: its records, as laid out, hold fewer than two values, "
                                 "and a graph needs an X and a Y.\nSet \"Value Count / Record\" to 2 or more."));
        EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtWarning);
    }
}

namespace {

// ASCII text in UTF-16 (unit 2) or UTF-32 (unit 4), little- or big-endian, led by its mark
// unless `mark` is false (as iconv writes UTF-16LE and UTF-16BE).
QByteArray Wide(const QByteArray& ascii, int unit, bool bigEndian, bool mark = true)
{
    QByteArray bytes;
    const auto add = [&](char16_t code) {
        QByteArray one(unit, '\0');
        one[bigEndian ? unit - 1 : 0] = static_cast<char>(code & 0xFF);
        one[bigEndian ? unit - 2 : 1] = static_cast<char>(code >> 8);
        bytes += one;
    };
    if (mark)
        add(u'\uFEFF');
    for (const char c : ascii)
        add(static_cast<unsigned char>(c));
    return bytes;
}

} // namespace

// Zero bytes among the first thousand make a file binary only when they are no stray few in
// lines of text, nor the zeros of a file laid out ahead of its rows (which run to its end).
TEST_F(FormatDetect, ZerosInLinesOfTextAreNoBinaryData)
{
    const QByteArray rows = "t,a\r\n1,2\r\n3,4\r\n5,6\r\n";
    QByteArray stray = rows;
    stray.insert(8, '\0');
    const QByteArray ahead = rows + QByteArray(8192, '\0');
    // A binary file that begins with a text header padded by zeros: its end is data.
    const QByteArray header = rows + QByteArray(2000, '\0') + QByteArray("\x01\x02\x03\x04", 4);
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        TDataFileType Type;
    } cases[] = {
        {"stray.csv", stray, DataFileTypes::Comma},
        {"stray.dat", stray, DataFileTypes::Comma},
        // Longer than the bytes looked at: its end, all rows, says nothing of a stray zero.
        {"stray_long.csv", stray + Lines(300, "7,8"), DataFileTypes::Comma},
        {"ahead.txt", ahead, DataFileTypes::Comma},
        {"header.dat", header, DataFileTypes::Binary},
        {"close.dat", QByteArray("1,2\0\r\0\n\0", 8) + rows, DataFileTypes::Binary},
        // The zeros of UTF-16 and UTF-32 text led by its byte-order mark are the encoding's.
        {"wide.txt", Wide("t\ta\r\n1\t2\r\n3\t4\r\n", 2, false), DataFileTypes::Tab},
        {"wide.csv", Wide(rows, 2, true), DataFileTypes::Comma},
        {"wide32.txt", Wide("t a\n1 2\n3 4\n", 4, false), DataFileTypes::Space},
        // Records that happen to begin with the bytes of a mark are no text in its encoding.
        {"marked.dat", QByteArray("\xFF\xFE\1\0\0\0\2\0\0\0\3\0\0\0\n\0\0\0", 18), DataFileTypes::Binary},
        // Without a mark the text's zeros are as much the encoding's, as the reader finds too.
        {"iconv.csv", FixtureBytes(QStringLiteral("utf16le_no_mark.csv")), DataFileTypes::Comma},
        {"wide_le.txt", Wide("t\ta\r\n1\t2\r\n3\t4\r\n", 2, false, false), DataFileTypes::Tab},
        {"wide_be.dat", Wide(rows, 2, true, false), DataFileTypes::Comma},
        {"wide32_le.csv", Wide(rows, 4, false, false), DataFileTypes::Comma},
        {"wide32_be.dat", Wide(rows, 4, true, false), DataFileTypes::Comma},
        // 16-bit records without a mark: their small numbers are control characters, no text.
        {"shorts.dat", QByteArray("\1\0\2\0\3\0\n\0\4\0\5\0\6\0\n\0", 16), DataFileTypes::Binary},
        {"floats.dat", QByteArray("\0\0\x80\x3F\0\0\0\x40\x0A\0\x0D\0\0\0\x40\x40", 16),
         DataFileTypes::Binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataFileFormat f;
        Host.OnDialog = [&f] {
            if (f.Type == DataFileTypes::Binary)
                f.valueType->SetCommaText(QStringLiteral("0,0"));
        };
        const QString path = Write(QString::fromLatin1(c.Name), c.Bytes);
        EXPECT_TRUE(IsBinaryFile(path));
        EXPECT_TRUE(OpenDataFileAuto(Context(), f, path));
        EXPECT_EQ(f.Type, c.Type);
    }
}

TEST_F(FormatDetect, FailedBinarySetupLeavesTheAxisTableAsItWas)
{
    Host.InitAxisGrid();
    Host.AddAxisColumn(QStringLiteral("kept"), 3, 0);
    const std::vector<QStringList> before = Host.Rows;
    // The dialog's default single float field is one value field: not enough, and said.
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(SetBinaryFormat(Context(), Format, Write(QStringLiteral("y.bin"), "x")));
    EXPECT_EQ(Host.Rows, before);
    EXPECT_EQ(Format.valueType->CommaText(), QStringLiteral("0"));
}

TEST_F(FormatDetect, BookThatCannotBeReadIsReported)
{
    // Book extensions go to the workbook whatever their letter case; .ods has no reader of its
    // own and fails in the BIFF reader like any damaged book.
    const QString noZip = QStringLiteral("The file is no zip archive.");
    const QString noBook = QStringLiteral("The file is no Excel book: it begins neither as a compound "
                                          "document nor with a book's first record.");
    for (const auto& [name, reason] :
         {std::pair{"a&b.XLSX", noZip}, {"sheet.ods", noBook}, {"old.xls", noBook}}) {
        DialogSeam::Reset();
        TDataFileFormat format;
        format.Type = DataFileTypes::Comma;
        const QString path = Write(QString::fromLatin1(name), QByteArray("not a book\0\0", 12));
        DialogSeam::PushAnswer(mrOk);
        EXPECT_FALSE(OpenDataFileAuto(Context(), format, path)) << name;
        EXPECT_EQ(format.Type, DataFileTypes::Comma) << name;
        EXPECT_FALSE(format.VisibleOnly) << name;
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << name;
        EXPECT_EQ(DialogSeam::Shown()[0].Text,
                  QStringLiteral("Read error!!  ") + QString::fromLatin1(name) +
                      QStringLiteral("\n\nThe file cannot be read.\n") + reason)
            << name;
    }
    EXPECT_EQ(Host.DialogCount, 0);
}

TEST_F(FormatDetect, ColumnNamesComeFromTheNameRowOfTheUsedColumns)
{
    TStringGridModel& g = Host.Preview;
    g.SetColCount(4);
    g.SetRowCount(5);
    const char* names[] = {"", " t ", "x", "y"};
    const char* units[] = {"", "s", "m", "kg"};
    for (int c = 1; c < 4; ++c) {
        g.SetCells(c, 2, QString::fromLatin1(names[c]));
        g.SetCells(c, 3, QString::fromLatin1(units[c]));
    }
    Format.valueType->SetCommaText(QStringLiteral("0,1,0"));

    struct TCase
    {
        int nameRow;
        bool nextLine;
        std::vector<TAxisColumn> columns;
    };
    const TCase cases[] = {
        {1, false, {{QStringLiteral("t"), 0, 0}, {QStringLiteral("y"), 2, 0}}},
        {1, true, {{QStringLiteral("t\\ns"), 0, 0}, {QStringLiteral("y\\nkg"), 2, 0}}},
        {0, true, {{QString(), 0, 0}, {QString(), 2, 0}}},
    };
    for (const TCase& c : cases) {
        Format.NameRow = c.nameRow;
        Host.NextLine = c.nextLine;
        EXPECT_TRUE(BuildColumnNames(Context(), Format, QStringLiteral("d.csv")));
        EXPECT_EQ(Host.DataColumns(), c.columns) << c.nameRow << c.nextLine;
    }
}

// A title longer than a project keeps is handed on to the axis table, which keeps it cut; the
// bytes all titles take together, each as it will be kept, must fit a project, or the file is
// refused with that bound before the axis table is touched, so nothing is made that opens and
// never saves. Titles are measured as the table holds them: a line break as the two characters
// that stand for it, cut as long as a project keeps a title.
TEST_F(FormatDetect, TitlesTogetherLongerThanAProjectKeepsAreRefused)
{
    const QString pair = QStringLiteral("\U00020BB7");
    const qsizetype bound = MaxColumnTitleChars;
    const QString refused = QStringLiteral("Can't create Project file.\nd.csv\n");
    const auto together = [](qsizetype total) {
        return QStringLiteral("The column titles take %1 bytes together in a project file; a project keeps at "
                              "most %2 bytes of them.")
            .arg(total)
            .arg(MaxColumnTitlesBytes);
    };
    const struct
    {
        const char* what;
        QStringList titles;
        QString reason; // after the refusal's head; empty: the titles are kept
    } cases[] = {
        {"a title as long as a project keeps", {u"t"_qs, QString(bound, u'x')}, QString()},
        {"one longer, kept cut", {u"t"_qs, QString(bound + 1, u'x')}, QString()},
        {"characters beyond the BMP, kept cut", {pair.repeated(bound + 1), u"t"_qs}, QString()},
        {"line breaks held as two characters",
         {u"t"_qs, QStringLiteral("(") + QStringLiteral("\r\n").repeated(bound / 2) + QStringLiteral(")")},
         QString()},
        {"all together as many as a project keeps",
         QStringList(MaxColumnTitlesBytes / bound, QString(bound, u'x')), QString()},
        {"as many when each is cut", QStringList(MaxColumnTitlesBytes / bound, QString(bound + 9, u'x')),
         QString()},
        {"all together one more",
         QStringList(MaxColumnTitlesBytes / bound, QString(bound, u'x')) << u"y"_qs,
         together(MaxColumnTitlesBytes + 1)},
        {"characters beyond the BMP as four bytes each",
         QStringList(MaxColumnTitlesBytes / (4 * bound), pair.repeated(bound)) << u"y"_qs,
         together(MaxColumnTitlesBytes + 1)},
        {"cut ones and one more",
         QStringList(MaxColumnTitlesBytes / bound, QString(bound + 9, u'x')) << u"y"_qs,
         together(MaxColumnTitlesBytes + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogSeam::Reset();
        Host.InitAxisGrid();
        Host.AddAxisColumn(QStringLiteral("kept"), 3, 0);
        const std::vector<QStringList> before = Host.Rows;
        const bool kept = BuildColumnNamesOf(c.titles);
        EXPECT_EQ(kept, c.reason.isEmpty());
        if (c.reason.isEmpty()) {
            EXPECT_EQ(Host.DataColumns().size(), static_cast<size_t>(c.titles.size()));
            EXPECT_TRUE(DialogSeam::Shown().empty());
            continue;
        }
        EXPECT_EQ(Host.Rows, before);
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_EQ(DialogSeam::Shown()[0].Text, refused + c.reason);
        EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    }
}

// Each title counts as many bytes as the axis table will hold of it: beside titles that fill
// what a project keeps, the refusal names the bytes of each title of the shared table as kept.
TEST_F(FormatDetect, TitlesAreMeasuredAsAProjectKeepsThem)
{
    const qsizetype bound = MaxColumnTitleChars;
    const QStringList full(MaxColumnTitlesBytes / bound, QString(bound, u'x'));
    for (const kvtest::TKeptTitleCase& c : kvtest::KeptTitleCases()) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(Trim(c.Title), c.Title); // a title row drops blanks at the ends
        DialogSeam::Reset();
        EXPECT_FALSE(BuildColumnNamesOf(QStringList(full) << c.Title));
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_EQ(
            DialogSeam::Shown()[0].Text,
            QStringLiteral("Can't create Project file.\nd.csv\nThe column titles take %1 bytes together in "
                           "a project file; a project keeps at most %2 bytes of them.")
                .arg(MaxColumnTitlesBytes + c.Kept.toUtf8().size())
                .arg(MaxColumnTitlesBytes));
    }
}

// The bracketed names of a fixed-column header go the same way: a long one is handed on whole
// for the axis table to keep cut.
TEST_F(FormatDetect, AFixedColumnTitleLongerThanAProjectKeepsIsHandedOn)
{
    for (const qsizetype length : {MaxColumnTitleChars, MaxColumnTitleChars + 1}) {
        SCOPED_TRACE(length);
        DialogSeam::Reset();
        const QByteArray name(length, 'n');
        const QString path = Write(QStringLiteral("run%1.txt").arg(length), "Blk [Time] [" + name + "]\r\n"
                                                              " \r\n"
                                                              "A     1      20\r\n");
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
        ASSERT_EQ(Host.DataColumns().size(), 2u);
        EXPECT_EQ(Host.DataColumns()[1].Title, QString::fromLatin1(name));
    }
}

TEST_F(FormatDetect, PipesFoldersAndLinksToNothingAreRefusedWithTheirReason)
{
    // None of these may wait on a pipe or let an exception out; each says why it is refused.
    for (const char* name : {"pipe.xls", "pipe.xlsx", "pipe.csv", "pipe.txt"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(Dir.File(QString::fromLatin1(name))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(Dir.Path()).mkdir(QStringLiteral("folder.xls")));
    ASSERT_TRUE(QDir(Dir.Path()).mkdir(QStringLiteral("folder.dat")));
    ASSERT_TRUE(QFile::link(Dir.File(QStringLiteral("gone.xls")), Dir.File(QStringLiteral("dangling.xls"))));

    const struct
    {
        const char* Name;
        const char* Reason;
    } cases[] = {
        {"pipe.xls", "It is not a regular file."}, {"pipe.xlsx", "It is not a regular file."},
        {"pipe.csv", "It is not a regular file."}, {"pipe.txt", "It is not a regular file."},
        {"folder.xls", std::strerror(EISDIR)},     {"folder.dat", std::strerror(EISDIR)},
        {"dangling.xls", std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        DialogSeam::Reset();
        TDataFileFormat format;
        DialogSeam::PushAnswer(mrOk);
        EXPECT_FALSE(OpenDataFileAuto(Context(), format, Dir.File(QString::fromLatin1(c.Name)))) << c.Name;
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << c.Name;
        const QString text = DialogSeam::Shown()[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Read error!!  ") + QString::fromLatin1(c.Name)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(c.Reason))) << text.toStdString();
        // None of them is a book too big for memory.
        EXPECT_FALSE(text.contains(QStringLiteral("too big"))) << text.toStdString();
    }
    EXPECT_EQ(Host.DialogCount, 0);
}

// Files whose first line is longer than a mebibyte, as other programs write and read them: a
// comment line, a paragraph of prose, a header of ten thousand names. The rules look at whole
// lines: each is taken as comma text with all the columns its rows hold, no question asked.
TEST_F(FormatDetect, FirstLinesOfMegabytesAreLookedAtWhole)
{
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += QByteArray::number(r) + "," + QByteArray::number(2 * r) + "," + QByteArray::number(3 * r) + "\n";
    QByteArray prose;
    while (prose.size() < (2 << 20))
        prose += "the quick brown fox jumps over the lazy dog ";
    QByteArray header;
    QByteArray wideRow;
    for (int c = 0; c < 10000; ++c) {
        header += (c > 0 ? "," : "") + QByteArray::number(c).rightJustified(200, 'n');
        wideRow += (c > 0 ? "," : "") + QByteArray::number(c % 97);
    }
    const struct
    {
        const char* Name;
        QByteArray Text;
        int Columns;
    } cases[] = {
        {"comment.csv", "# " + QByteArray(2 << 20, 'c') + "\nt,a,b\n" + rows, 3},
        {"prose.txt", prose + "\nt,a,b\n" + rows, 3},
        {"wide.csv", header + "\n" + wideRow + "\n" + wideRow + "\n", 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DialogSeam::Reset();
        // A question or a refusal would be answered, and seen below.
        DialogSeam::PushAnswer(mrNo);
        TDataFileFormat f;
        const QString path = Write(QString::fromLatin1(c.Name), c.Text);
        EXPECT_TRUE(OpenDataFileAuto(Context(), f, path));
        EXPECT_EQ(f.Type, DataFileTypes::Comma);
        EXPECT_EQ(CountColumns(f, QStringLiteral(",")), c.Columns);
        // The user is asked nothing and told nothing; the format dialog shows the guess.
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::Shown()[0].Text.toStdString();
        ASSERT_TRUE(f.Lines);
        EXPECT_EQ(f.Lines->HeldBytes(0), c.Text.indexOf('\n'));
    }
    EXPECT_EQ(Host.DialogCount, 3);
}

// A line the rules look at that is longer than a read takes refuses the file with that reason,
// not with a guess made from a part of it (a count of columns, a question whether it is binary
// records). Blanks past the bound (zeros laid out ahead of a logger's data) are no such line,
// and a long line after the lines looked at is the read's to judge.
TEST_F(FormatDetect, ALineLongerThanAReadTakesIsRefusedWithThatReason)
{
    constexpr int Longest = 4096;
    SetLongestLine(Longest);
    const auto restore = qScopeGuard([] { SetLongestLine(0); });
    const QByteArray commas = QByteArray("1,").repeated(Longest);
    const QByteArray words = QByteArray("word ").repeated(Longest);
    const QByteArray rows = "t,a\n1,2\n3,4\n";
    const struct
    {
        const char* Name;
        QByteArray Text;
        bool Refused;
    } cases[] = {
        {"commas.csv", "t,a\n" + commas + "\n" + rows, true},
        {"words.txt", words + "\n" + rows, true},
        {"comment.csv", "#" + QByteArray(Longest, 'c') + "\n" + rows, true},
        {"last.txt", Lines(200, "1,2") + QByteArray(Longest + 1, 'x') + "\n", true},
        {"spaces.csv", rows + QByteArray(3 * Longest, ' ') + "\n5,6\n", false},
        {"zeros.csv", rows + QByteArray(3 * Longest, '\0'), false},
        {"after.txt", Lines(201, "1,2") + commas + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        TDataFileFormat f;
        const bool opened = OpenDataFileAuto(Context(), f, Write(QString::fromLatin1(c.Name), c.Text));
        EXPECT_EQ(opened, !c.Refused);
        if (c.Refused) {
            ASSERT_EQ(DialogSeam::Shown().size(), 1u);
            EXPECT_EQ(DialogSeam::Shown()[0].Text,
                      QStringLiteral("Read error!!  ") + QString::fromLatin1(c.Name) +
                          QStringLiteral("\n\nA line of the file is longer than 4096 bytes: it is no line of "
                                         "data, and the file is not read."));
            EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
        } else {
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::Shown()[0].Text.toStdString();
            EXPECT_EQ(f.Type, DataFileTypes::Comma);
        }
    }
}

namespace {

// The encodings a data file's text comes in, as other programs write them: with a byte-order
// mark or without one (iconv writes none).
struct TTextEncodingCase
{
    const char* Name;
    QStringConverter::Encoding Encoding;
    bool Mark;
};
constexpr TTextEncodingCase TextEncodingCases[] = {
    {"UTF-8", QStringConverter::Utf8, false},
    {"UTF-8 marked", QStringConverter::Utf8, true},
    {"UTF-16LE marked", QStringConverter::Utf16LE, true},
    {"UTF-16BE marked", QStringConverter::Utf16BE, true},
    {"UTF-16LE", QStringConverter::Utf16LE, false},
    {"UTF-16BE", QStringConverter::Utf16BE, false},
    {"UTF-32LE marked", QStringConverter::Utf32LE, true},
    {"UTF-32BE marked", QStringConverter::Utf32BE, true},
    {"UTF-32LE", QStringConverter::Utf32LE, false},
    {"UTF-32BE", QStringConverter::Utf32BE, false},
};

QByteArray Encoded(const TTextEncodingCase& e, const QString& text)
{
    QStringEncoder encoder(e.Encoding,
                           e.Mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}

} // namespace

// The same comma text, its name row's middle title a few characters, two thousand or two
// million long, in each encoding: wide text is found from its whole first line as UTF-8 is, not
// from its first thousand bytes (which hold no line end once the title is long, and were taken
// for binary records). One title's characters hold bytes 0x0A and 0x0D in UTF-16 and UTF-32
// (U+010A, U+010D, U+0A0A, U+0D0D), which are no line breaks there; another's are Cyrillic,
// none of them 7-bit, and the lines behind it show the text; the third mixes Latin-1 and CJK.
// Each is taken as comma text of its three columns, no question asked, its lines whole.
TEST_F(FormatDetect, WideTextIsFoundFromItsWholeFirstLine)
{
    QString rows;
    for (int r = 1; r <= 300; ++r)
        rows += QStringLiteral("%1,%2,%3\r\n").arg(r).arg(2 * r).arg(r % 7);
    for (const TTextEncodingCase& e : TextEncodingCases) {
        for (const qsizetype length : {qsizetype(5), qsizetype(2000), qsizetype(2) << 20}) {
            for (const QString& words :
                 {QStringLiteral("Nap\u011bt\u00ed \u010d\u010a\u0a0a\u0d0d "),
                  QStringLiteral("\u041d\u0430\u043f\u0440\u044f\u0436\u0435\u043d\u0438\u0435 "),
                  QStringLiteral("Temp\u00e9rature \u00b0C \u96fb\u5727 ")}) {
                SCOPED_TRACE(std::string(e.Name) + ", title of " + std::to_string(length) + " of " +
                             words.toStdString());
                QString title;
                while (title.size() < length)
                    title += words;
                title.truncate(length);
                const QString header = QStringLiteral("Zeit,") + title + QStringLiteral(",Strom");
                DialogSeam::Reset();
                DialogSeam::PushAnswer(mrNo); // a question would be answered, and seen below
                Host.DialogCount = 0;
                TDataFileFormat f;
                const QString path =
                    Write(QStringLiteral("wide.csv"), Encoded(e, header + QStringLiteral("\r\n") + rows));
                EXPECT_TRUE(OpenDataFileAuto(Context(), f, path));
                EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::Shown()[0].Text.toStdString();
                EXPECT_EQ(Host.DialogCount, 1);
                EXPECT_EQ(f.Type, DataFileTypes::Comma);
                EXPECT_EQ(CountColumns(f, QStringLiteral(",")), 3);
                // The lines the rules look at, each whole.
                EXPECT_TRUE(f.Lines);
                if (!f.Lines)
                    continue;
                EXPECT_GE(f.Lines->Count(), FormatHeadLines);
                EXPECT_TRUE(f.Lines->Strings(0) == header);
                EXPECT_EQ(f.Lines->Strings(FormatHeadLines - 1).toStdString(), "200,400,4");
            }
        }
    }
}

// A first line longer than a read takes is refused in every encoding with the reason UTF-8 text
// gets, not taken for binary records.
TEST_F(FormatDetect, WideTextWithAFirstLineLongerThanAReadTakesIsRefusedWithThatReason)
{
    constexpr int Longest = 4096;
    SetLongestLine(Longest);
    const auto restore = qScopeGuard([] { SetLongestLine(0); });
    const QString text =
        QStringLiteral("Zeit,") + QString(3 * Longest, u'T') + QStringLiteral(",Strom\n1,2,3\n4,5,6\n");
    for (const TTextEncodingCase& e : TextEncodingCases) {
        SCOPED_TRACE(e.Name);
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        TDataFileFormat f;
        EXPECT_FALSE(OpenDataFileAuto(Context(), f, Write(QStringLiteral("long.csv"), Encoded(e, text))));
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_EQ(
            DialogSeam::Shown()[0].Text.toStdString(),
            "Read error!!  long.csv\n\nA line of the file is longer than 4096 bytes: it is no line of data, "
            "and the file is not read.");
        EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    }
}

// Where a delimited file's names and data begin, and the columns they name: the name row (the
// one the detection finds, or the one the user names in the dialog) and every line above it are
// skipped, and with the units row ticked the row under it too; data under comment lines takes
// its names from the last comment line when it fits the data; a name row one field short of
// every data line names the columns right of the row names; comment lines wider than the data
// widen the preview, not the table.
TEST_F(FormatDetect, TheNameRowAndTheLinesAboveItAreNoData)
{
    const struct
    {
        const char* Name;
        QByteArray Text;
        int PreviewWidth; // the widest line of the preview, as the dialog leaves valueType
        int UserNameRow;  // the name row the user sets in the dialog, 0 to leave the guess
        bool Units;
        TDataFileType Type;
        int NameRowShown;
        int DummyShown; // the lines skipped as the dialog shows them
        int DummyLine;
        QStringList Titles;
    } cases[] = {
        {"years.csv", "hour,1998,1999\r\n0,1,2\r\n", 3, 0, false, DataFileTypes::Comma, 1, 1, 1,
         {"hour", "1998", "1999"}},
        {"numbers.csv", "0,1,2\r\n3,4,5\r\n", 3, 0, false, DataFileTypes::Comma, 0, 0, 0, {"", "", ""}},
        {"named.txt", "# logger 7, room B\n# time temperature\n0 21.5\n10 21.7\n", 5, 0, false,
         DataFileTypes::Space, 2, 2, 2, {"time", "temperature"}},
        {"unnamed.txt", "# logger 7, room B\n\n0 21.5\n10 21.7\n", 5, 0, false, DataFileTypes::Space, 0, 2, 2,
         {"", ""}},
        {"titled.txt", "# logger 7\ntime temp\n0 21.5\n", 2, 0, false, DataFileTypes::Space, 2, 2, 2,
         {"time", "temp"}},
        {"rows.txt", "\"AGE\" \"SPEND\"\n\"1\" 34 1898\n\"2\" 52 1250\n", 3, 0, false, DataFileTypes::Space, 1, 1, 1,
         {"", "AGE", "SPEND"}},
        {"ragged.txt", "a b\n1 2 3\n4 5\n", 3, 0, false, DataFileTypes::Space, 1, 1, 1, {"a", "b", ""}},
        {"units.csv", "time,temp\r\ns,degC\r\n0,21\r\n1,22\r\n", 2, 0, true, DataFileTypes::Comma, 1, 1, 2,
         {"time\\ns", "temp\\ndegC"}},
        {"short units.csv", "time,temp\r\ns\r\n0,21\r\n", 2, 0, true, DataFileTypes::Comma, 1, 1, 2,
         {"time\\ns", "temp\\n"}},
        {"numbers units.csv", "0,1,2\r\n3,4,5\r\n", 3, 0, true, DataFileTypes::Comma, 0, 0, 0, {"", "", ""}},
        {"names alone.csv", "time,volts\r\n", 2, 0, false, DataFileTypes::Comma, 1, 1, 1, {"time", "volts"}},
        {"beyond.csv", "t,v\r\n0,1\r\n1,2\r\n", 2, 9, false, DataFileTypes::Comma, 1, 1, 9, {"", ""}},
        {"moved.csv", "Run 7\r\n\r\ntime,temp\r\n0,21\r\n1,22\r\n", 2, 3, false, DataFileTypes::Comma, 1, 1, 3,
         {"time", "temp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Format = TDataFileFormat();
        int nameRowShown = -1;
        int dummyShown = -1;
        Host.NextLine = c.Units;
        Host.OnDialog = [&] {
            nameRowShown = Format.NameRow;
            dummyShown = Format.DummyLine;
            Format.valueType->SetCommaText(QStringList(c.PreviewWidth, QString()).join(u','));
            if (c.UserNameRow > 0)
                Format.NameRow = c.UserNameRow;
        };
        ASSERT_TRUE(OpenDataFileAuto(Context(), Format, Write(QString::fromLatin1(c.Name), c.Text)));
        EXPECT_EQ(Format.Type, c.Type);
        EXPECT_EQ(nameRowShown, c.NameRowShown);
        EXPECT_EQ(dummyShown, c.DummyShown);
        EXPECT_EQ(Format.DummyLine, c.DummyLine);
        EXPECT_EQ(Format.NameRow, 1);
        std::vector<TAxisColumn> columns;
        for (int i = 0; i < c.Titles.size(); ++i)
            columns.push_back({c.Titles[i], i, 0});
        EXPECT_EQ(Host.DataColumns(), columns);
    }
    Host.OnDialog = nullptr;
    Host.NextLine = false;
}

// A book's name row is no row of data either: the record the name row names (a row, or a column
// when rows and columns are exchanged) is skipped with the units row under it when it holds a
// text, years among its names or not; a record of numbers alone stays data, as in a sheet
// without names.
TEST_F(FormatDetect, ABooksNameRowIsNoRowOfData)
{
    const auto cell = [](const char* value) {
        bool number = false;
        QByteArray(value).toDouble(&number);
        return number ? QStringLiteral("<c><v>%1</v></c>").arg(QLatin1String(value))
                      : QStringLiteral("<c t=\"inlineStr\"><is><t>%1</t></is></c>").arg(QLatin1String(value));
    };
    const struct
    {
        const char* What;
        std::vector<std::vector<const char*>> Rows;
        bool Reverse;
        int UserNameRow; // -1: the name row as the detection leaves it
        bool Units;
        int DummyLine;
    } cases[] = {
        {"years", {{"hour", "1998", "1999"}, {"0", "1.2", "1.4"}, {"1", "2.1", "2.3"}}, false, -1, false, 1},
        {"numbers", {{"1998", "1999"}, {"0", "1.2"}, {"1", "2.1"}}, false, -1, false, 0},
        {"units", {{"t", "v"}, {"s", "V"}, {"0", "1.2"}}, false, -1, true, 2},
        {"a name down column A", {{"1", "0", "1"}, {"t", "1.2", "2.1"}}, false, -1, false, 0},
        {"a name down column A, exchanged", {{"1", "0", "1"}, {"t", "1.2", "2.1"}}, true, -1, false, 1},
        {"no name row", {{"hour", "1998"}, {"0", "1.2"}}, false, 0, false, 0},
        {"the second row", {{"5", "6"}, {"x", "y"}, {"1", "2"}}, false, 2, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString rows;
        for (const auto& row : c.Rows) {
            rows += QStringLiteral("<row>");
            for (const char* value : row)
                rows += cell(value);
            rows += QStringLiteral("</row>");
        }
        const QString path = xlsxtest::MakeBook({{QStringLiteral("Data"), xlsxtest::SheetXml(rows)}})
                                 .Save(Dir, QStringLiteral("names.xlsx"));
        Format = TDataFileFormat();
        Host.NextLine = c.Units;
        Host.OnDialog = [&] {
            Format.ReverseCell = c.Reverse;
            if (c.UserNameRow >= 0)
                Format.NameRow = c.UserNameRow;
        };
        ASSERT_TRUE(OpenDataFileAuto(Context(), Format, path));
        EXPECT_EQ(Format.Type, DataFileTypes::Book);
        EXPECT_EQ(Format.DummyLine, c.DummyLine);
    }
    Host.OnDialog = nullptr;
    Host.NextLine = false;
}
