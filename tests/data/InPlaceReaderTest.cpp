#include "data/InPlaceReader.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "data/DataReader.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The in-place read of a text file must leave the table the line-by-line read of the loaded
// text leaves, bit for bit, however the file is cut into blocks and threads. Each case is read
// the long way (in-place read off) and then in place under several cuts, and the results
// compared.

namespace {

using kvtest::TReaderScope;

// What a read leaves behind: the single block's cells as bits (all columns, calculated ones
// included), which columns hold cells rather than a rule, its extremes, the title, and the
// messages shown.
struct TOutcome
{
    bool HasBlock = false;
    int Rows = 0;
    std::vector<std::uint64_t> Cells;
    std::vector<bool> Stored;
    std::vector<std::uint64_t> Extremes;
    QString Title;
    QStringList Messages;
    std::size_t Removals = 0;

    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o)
{
    out << (o.HasBlock ? "block" : "no block") << ", " << o.Rows << " rows, title \"" << o.Title.toStdString()
        << "\", " << o.Removals << " removals, stored columns:";
    for (std::size_t c = 0; c < o.Stored.size(); ++c)
        if (o.Stored[c])
            out << " " << c;
    out << ", messages:";
    for (const QString& m : o.Messages)
        out << " [" << m.toStdString() << "]";
    for (std::size_t i = 0; i < o.Cells.size() && i < 40; ++i)
        out << (i % 8 == 0 ? "\n  " : " ") << std::bit_cast<double>(o.Cells[i]);
    return out;
}

// How a case's format is set up.
struct TSetup
{
    TDataFileType Type = DataFileTypes::Comma;
    std::vector<int> Sources{0, 1, 2};
    std::vector<std::pair<int, int>> Fields; // fixed columns
    int DummyLine = 0;
    int LineStep = 1;
    int NameRow = 1;
    QString SkipChar;
};

class InPlaceRead : public ::testing::Test
{
protected:
    TReaderScope Scope;
    kvtest::TempDir Dir;

    void SetUp() override
    {
        ASSERT_NE(EvaluateEquation, nullptr) << "libZantor.so missing from the program folder";
        // Every stored value shows as it is, the markers included.
        Scope.MainWindow.Limit = 1e300;
        Scope.MainWindow.AutoTitle = true;
    }
    void TearDown() override
    {
        SetInPlaceReadLimits(0, 0);
        SetLongestLine(0);
    }

    // Reads the file once, with the in-place read off (threads < 0) or under these limits.
    // `inPlace` tells whether the read took the file in place (it leaves no lines loaded).
    TOutcome Read(const QString& path, const TSetup& setup, int threads, long long blockBytes,
                  bool* inPlace = nullptr)
    {
        kvtest::TReaderModel model{&Scope.MainWindow.Limit};
        TDataFileFormat& f = Scope.Format;
        ClearFormatLines(f);
        f.LinesSource.clear();
        f.Type = setup.Type;
        f.DummyLine = setup.DummyLine;
        f.LineStep = setup.LineStep;
        f.NameRow = setup.NameRow;
        f.SkipChar = setup.SkipChar;
        f.BlockMin = 0;
        f.BlockMax = -1;
        f.csvBlockCol->Clear();
        if (setup.Type == DataFileTypes::FixedColumns)
            model.SetFields(setup.Fields);
        else
            model.SetSourceColumns(setup.Sources);
        Scope.MainWindow.Title1.clear();
        Scope.MainWindow.Removals.clear();
        DialogSeam::Reset();
        SetInPlaceReadLimits(threads, blockBytes);

        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());

        TOutcome o;
        if (inPlace != nullptr)
            *inPlace = f.Lines == nullptr;
        o.Title = Scope.MainWindow.Title1;
        o.Removals = Scope.MainWindow.Removals.size();
        for (const auto& shown : DialogSeam::Shown())
            o.Messages.append(shown.Text);
        const QStringList keys = model.Keys();
        if (!keys.isEmpty()) {
            const TDoubleTbl* table = model.Table(keys.front());
            o.HasBlock = true;
            o.Rows = table->GetRowCount();
            for (int r = 0; r < o.Rows; ++r)
                for (int c = 0; c < table->ColCount; ++c)
                    o.Cells.push_back(std::bit_cast<std::uint64_t>(table->GetValue(r, c)));
            for (int c = 0; c < table->ColCount; ++c)
                o.Stored.push_back(table->IsColumnStored(c));
            for (int c = 0; c < table->ColCount; ++c) {
                o.Extremes.push_back(std::bit_cast<std::uint64_t>(table->GetMax(c)));
                o.Extremes.push_back(std::bit_cast<std::uint64_t>(table->GetMin(c)));
            }
        }
        return o;
    }

    // The long way, then in place under cuts from one block of everything to blocks of a few
    // bytes over several threads. Answers whether the in-place read took the file.
    bool ExpectSameAsLongWay(const QByteArray& bytes, const TSetup& setup)
    {
        const QString path = Dir.Write(QStringLiteral("data.csv"), bytes);
        const TOutcome expected = Read(path, setup, -1, 0);
        struct TCut
        {
            int Threads;
            long long Block;
        };
        bool took = true;
        for (const TCut cut : {TCut{1, 0}, TCut{1, 3}, TCut{4, 1}, TCut{3, 7}, TCut{8, 64}}) {
            bool inPlace = false;
            const TOutcome got = Read(path, setup, cut.Threads, cut.Block, &inPlace);
            took = took && inPlace;
            EXPECT_EQ(got, expected) << cut.Threads << " threads, blocks of " << cut.Block << " bytes";
            if (got != expected)
                break;
        }
        return took;
    }
};

TEST_F(InPlaceRead, AwkwardFilesReadAsTheLongWayReadsThem)
{
    TSetup csv;
    TSetup header = csv;
    header.DummyLine = 1;
    TSetup step = csv;
    step.LineStep = 3;
    TSetup farDummy = csv;
    farDummy.DummyLine = 50;
    TSetup tab = csv;
    tab.Type = DataFileTypes::Tab;
    TSetup space = csv;
    space.Type = DataFileTypes::Space;
    TSetup fixed;
    fixed.Type = DataFileTypes::FixedColumns;
    fixed.Fields = {{0, 2}, {3, 5}, {6, 9}};
    fixed.SkipChar = QStringLiteral("#;");
    TSetup fixedTitle = fixed;
    fixedTitle.NameRow = 0;
    fixedTitle.DummyLine = 1;
    TSetup farColumn = csv;
    farColumn.Sources = {0, 40, 2};

    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        TSetup Setup;
        bool InPlace; // whether the file is one the in-place read takes
    };
    const TCase cases[] = {
        {"line feeds", "1,2,3\n4,5,6\n7,8,9\n", csv, true},
        {"CR LF, no final break", "1,2,3\r\n4,5,6\r\n7,8,9", csv, true},
        {"lone CRs", "1,2,3\r4,5,6\r\r7,8,9\r", csv, true},
        {"mixed breaks and blank lines", "1,2,3\n\r\n4,5,6\r\r\n\n7,8,9\n\n", csv, true},
        {"header and dummy line", "t,a,b\r\n1,2,3\r\n4,5,6\r\n", header, true},
        {"dummy lines past the end", "1,2,3\n4,5,6\n", farDummy, true},
        {"dummy line ending in a lone CR", "t,a,b\r1,2,3\r\n4,5,6\n", header, true},
        {"line step", "1,1,1\n2,2,2\nx\n3,3,3\n4,4,4\n5,5,5\n6,6,6\n7,7,7\n", step, true},
        {"quotes, blanks, missing and extra fields",
         "\"1\",2,3\n 4 , 5 ,6\n7,,9\n10\n11,12\n13,14,15,16,17\n\"1,5\",2,\"3\"\"\"\n", csv, true},
        {"numbers of every form",
         "-0,+5,.5\n5.,1e400,1e-400\n12345678901234567890123,0.1e1,-1E-3\n1e,--1,1.2.3\n0x10,$10,1_0\n", csv,
         true},
        {"times, dates and equations",
         "12:30:00,2024-03-15,1+2\n2024/03/15 13:30,1/31/2024,sqrt(16)\n13:30:00.5,x,pi\n", csv, true},
        {"zero bytes and control characters",
         QByteArray("1,2,3\n4,\0,6\n\x01"
                    "7,8,9\x7f\n",
                    20),
         csv, true},
        {"only one valid value per line", "1,x,y\n,2,\n3,,\n", csv, true},
        {"a far column", "1,2,3\n4,5,6\n", farColumn, true},
        {"tabs", "1\t2\t3\n4\t\t6\n\"7\"\t8\t9\n", tab, true},
        {"space text", "  1  2   3\n4,5 , 6\n7 8,\n 9, ,10,11\n\"12\" 13 14\n", space, true},
        {"fixed columns with comments", "  1  2   3\n#1  2   3\n;x\n 10 20  30\n1\n\n123456789012\n", fixed,
         true},
        {"fixed columns with a title line", "  My title  \n dummy\n  1  2   3\n 10 20  30\n", fixedTitle,
         true},
        {"UTF-8 mark before ASCII",
         "\xEF\xBB\xBF"
         "t,a\n1,2,3\n4,5,6\n",
         header, true},
        {"blanks only", " \t\r\n  \n", csv, true},
        {"UTF-8 text after ASCII rows",
         "1,2,3\n4,5,6\n7,8,9\n10,11,12\n13,14,15\n\xE6\xB8\xA9,1,2\n16,17,18\n", csv, false},
        {"UTF-8 text in the first line", "\xE6\xB8\xA9\xE5\xBA\xA6,a,b\n1,2,3\n", header, false},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE"
                    "1\0,\0"
                    "2\0,\0"
                    "3\0\n\0",
                    14),
         csv, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExpectSameAsLongWay(c.Bytes, c.Setup), c.InPlace);
    }
}

// Thousands of seeded random lines: numbers of all forms, blanks, delimiters, quotes and
// every kind of line break, cut into blocks of random sizes over several threads.
TEST_F(InPlaceRead, SeededRandomFilesReadAsTheLongWayReadsThem)
{
    const char* const tokens[] = {"0",          "1",
                                  "-2.5",       "3e5",
                                  "+4",         ".5",
                                  "6.",         "1e400",
                                  "x",          " ",
                                  "  ",         "\t",
                                  ",",          ",",
                                  ",",          "\"",
                                  "7,8",        "12:30",
                                  "1/2",        "1+1",
                                  "-",          "e",
                                  "9.99e19",    "1e20",
                                  "2024-01-02", "12345678901234567890"};
    const char* const breaks[] = {"\n", "\n", "\n", "\r\n", "\r\n", "\r"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rnd(seed);
        QByteArray bytes;
        const int lines = 150 + static_cast<int>(rnd() % 300);
        for (int l = 0; l < lines; ++l) {
            const int cells = static_cast<int>(rnd() % 8);
            for (int k = 0; k < cells; ++k)
                bytes += tokens[rnd() % std::size(tokens)];
            if (l + 1 < lines || rnd() % 2)
                bytes += breaks[rnd() % std::size(breaks)];
        }
        TSetup setup;
        const TDataFileType types[] = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                       DataFileTypes::FixedColumns};
        setup.Type = types[seed % 4];
        setup.Fields = {{0, 3}, {4, 6}, {7, 20}};
        setup.DummyLine = static_cast<int>(rnd() % 3);
        setup.LineStep = 1 + static_cast<int>(rnd() % 2);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << setup.Type);
        EXPECT_TRUE(ExpectSameAsLongWay(bytes, setup));
    }
}

// Big enough for several threads under the default cut, through the real read.
TEST_F(InPlaceRead, ALoggerFileOverManyBlocksReadsAsTheLongWay)
{
    std::mt19937 rnd(44);
    std::string text = "t,a,b\n";
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i) + "." + std::to_string(rnd() % 10) + "," + std::to_string(rnd() % 100000) +
                "e-3," + std::to_string(static_cast<int>(rnd() % 2000) - 1000) + (i % 7 ? "\n" : "\r\n");
    const QString path = Dir.Write(QStringLiteral("logger.csv"), QByteArray::fromStdString(text));
    TSetup setup;
    setup.DummyLine = 1;
    const TOutcome expected = Read(path, setup, -1, 0);
    ASSERT_EQ(expected.Rows, 200000);
    bool inPlace = false;
    EXPECT_EQ(Read(path, setup, 6, 64 * 1024, &inPlace), expected);
    EXPECT_TRUE(inPlace);
    // The program's own cut, which sizes its blocks by the file's length.
    inPlace = false;
    EXPECT_EQ(Read(path, setup, 0, 0, &inPlace), expected);
    EXPECT_TRUE(inPlace);
}

// The room for the rows is laid out from the first lines; a file whose later lines are much
// shorter outgrows it while the threads still write earlier blocks into the table, and a
// column that first gets values half-way is laid out then. Neither may lose or move a value.
TEST_F(InPlaceRead, RowsBeyondTheRoomFirstPromisedAndALateColumnReadAsTheLongWay)
{
    std::string text;
    const std::string padding(300, 'x');
    for (int i = 0; i < 2000; ++i) // long lines first: the room promised is small
        text += std::to_string(i) + "," + std::to_string(i % 17) + ",," + padding + "\n";
    for (int i = 0; i < 120000; ++i) // then short ones, the third column filled from half-way
        text += std::to_string(i) + "," + std::to_string(i % 13) +
                (i < 60000 ? "\n" : "," + std::to_string(i % 11) + "\n");
    const QString path = Dir.Write(QStringLiteral("outgrown.csv"), QByteArray::fromStdString(text));
    TSetup setup;
    setup.Sources = {0, 1, 2, 5};
    const TOutcome expected = Read(path, setup, -1, 0);
    ASSERT_EQ(expected.Rows, 122000);
    ASSERT_TRUE(expected.Stored[7]);
    ASSERT_FALSE(expected.Stored[8]) << "a column no row fills stays a rule";
    for (const int threads : {1, 4}) {
        bool inPlace = false;
        EXPECT_EQ(Read(path, setup, threads, 4096, &inPlace), expected) << threads << " threads";
        EXPECT_TRUE(inPlace);
    }
}

// The in-place read keeps no lines; the format dialog's preview loads those of the file read
// last when it needs them.
TEST_F(InPlaceRead, TheLinesOfTheFileReadLastLoadWhenAskedFor)
{
    const QString other = Dir.Write(QStringLiteral("other.csv"), "9,9,9\n");
    LoadFormatLines(Scope.Format, other, LineSources::File);
    const QString path = Dir.Write(QStringLiteral("last.csv"), "t,a,b\r\n1,2,3\r\n");
    Scope.Format.Type = DataFileTypes::Comma;
    Scope.Selection.SetSourceColumns({0, 1, 2});
    ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, path, QString());
    EXPECT_EQ(Scope.Format.Lines, nullptr) << "no stale lines of the other file";
    EXPECT_TRUE(LoadDeferredFormatLines(Scope.Format));
    ASSERT_NE(Scope.Format.Lines, nullptr);
    ASSERT_EQ(Scope.Format.Lines->Count(), 2);
    EXPECT_EQ(Scope.Format.Lines->Strings(1), QStringLiteral("1,2,3"));
}

} // namespace
// A line that never ends (a gigabyte of "1,") would be held whole and cut into cells: a line
// longer than the longest a read takes ends the read with the reason, wherever the line stands
// and however the file is cut. The bound is shown on a small file with a small limit.
TEST_F(InPlaceRead, ALineLongerThanTheLongestEndsTheReadWithItsReason)
{
    constexpr int Longest = 1000;
    const QByteArray longLine = QByteArray("1,").repeated(1500);
    const QByteArray shortLine = QByteArray("1,").repeated(Longest / 2 - 1) + "2";
    struct TCase
    {
        const char* What;
        QByteArray Text;
        TDataFileType Type;
        bool Refused;
        int Rows = 0; // read, the title row too: the markers count here
    };
    // Enough data before the zero bytes that the encoding is told from the data alone.
    const QByteArray data = "t,a,b\n" + QByteArray("1,2,3\n").repeated(1000);
    const QByteArray zeros(3000, '\0');
    const TCase cases[] = {
        {"a data line", "t,a,b\n1,2,3\n" + longLine + "\n4,5,6\n", DataFileTypes::Comma, true},
        {"the last line, without end", "t,a,b\n1,2,3\n" + longLine, DataFileTypes::Comma, true},
        {"the title line", longLine + "\n 1 2 3\n", DataFileTypes::FixedColumns, true},
        {"a line just under the limit", "t,a,b\n" + shortLine + "\n1,2,3\n", DataFileTypes::Comma, false, 3},
        // A file laid out ahead of its data, or left with zero bytes by a crash: no data there.
        {"zero bytes after the data", data + zeros, DataFileTypes::Comma, false, 1001},
        {"zero bytes between the data", data + zeros + " \r\n4,5,6\n", DataFileTypes::Comma, false, 1002},
    };
    SetLongestLine(Longest);
    for (const TCase& c : cases) {
        const QString path = Dir.Write(QStringLiteral("long.csv"), c.Text);
        TSetup setup;
        setup.Type = c.Type;
        setup.NameRow = 0; // fixed columns: the first line is the title line
        setup.Fields = {{1, 1}, {3, 3}, {5, 5}};
        // The long way refuses what the in-place read refuses.
        const TOutcome longWay = Read(path, setup, -1, 0);
        for (const int threads : {-1, 1, 4}) {
            const TOutcome o = Read(path, setup, threads, threads == 4 ? 64 : 0);
            if (c.Refused) {
                ASSERT_EQ(o.Messages.size(), 1) << c.What;
                EXPECT_EQ(o.Messages[0],
                          QStringLiteral("Read error!!  long.csv\n\n") + LineTooLongText(Longest))
                    << c.What;
                EXPECT_EQ(o.Rows, 0) << c.What;
                EXPECT_EQ(o.Removals, 1u) << c.What;
            } else {
                EXPECT_EQ(o.Messages, QStringList()) << c.What;
                EXPECT_EQ(o, longWay) << c.What;
                EXPECT_EQ(o.Rows, c.Rows) << c.What;
            }
        }
    }
    EXPECT_EQ(
        LineTooLongText(qint64(64) << 20),
        QStringLiteral(
            "A line of the file is longer than 64 MiB: it is no line of data, and the file is not read."));
}

// A member extracted from an archive is read in place like any file; the start of its lines is
// kept for the format dialog's preview before the extracted copy goes, not the whole member.
TEST_F(InPlaceRead, AnArchiveMemberKeepsTheStartOfItsLinesForThePreview)
{
    QByteArray text;
    for (int i = 0; text.size() < 3 * (1 << 20); ++i)
        text += QByteArray::number(i) + ",0.25,-1.5\r\n";
    const QString path = Dir.Write(QStringLiteral("member.csv"), text);
    Scope.Format.Type = DataFileTypes::Comma;
    kvtest::TReaderModel model{&Scope.MainWindow.Limit};
    model.SetSourceColumns({0, 1, 2});
    ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QStringLiteral("member.csv"));
    EXPECT_FALSE(QFileInfo::exists(path)) << "the extracted copy goes after the read";
    ASSERT_EQ(model.Keys().size(), 1);
    EXPECT_EQ(model.Table(model.Keys().front())->GetRowCount(), text.count('\n'));
    ASSERT_NE(Scope.Format.Lines, nullptr);
    EXPECT_TRUE(Scope.Format.LinesCut) << "only the start is held";
    EXPECT_LT(Scope.Format.Lines->Count(), text.count('\n'));
    EXPECT_TRUE(LoadDeferredFormatLines(Scope.Format));
    EXPECT_EQ(Scope.Format.Lines->Strings(1), QStringLiteral("1,0.25,-1.5"));
}
