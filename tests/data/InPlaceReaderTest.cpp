#include "data/InPlaceReader.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "data/DataReader.h"
#include "model/BlockTable.h"
#include "platform/ui/GridModel.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <QFileInfo>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <bit>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The in-place read of a text file must leave the table the line-by-line read of the loaded
// text leaves, bit for bit, however the file is cut into blocks and threads. Each case is read
// the long way (in-place read off) and then in place under several cuts, and the results
// compared.

namespace {

using kvtest::TReaderScope;

// What a read leaves behind: the blocks in their order, with their keys, shown names and rows,
// their cells as bits (all columns, calculated ones included), which columns hold cells rather
// than a rule, their extremes, the block registrations in order, the title, and the messages
// shown.
struct TOutcome
{
    bool HasBlock = false;
    int Rows = 0; // over all blocks
    QStringList Keys;
    QStringList Displays;
    std::vector<int> BlockRows;
    std::vector<std::pair<QString, bool>> Registrations;
    std::vector<std::uint64_t> Cells;
    std::vector<bool> Stored;
    std::vector<std::uint64_t> Extremes;
    QString Title;
    QStringList Messages;
    bool Failed = false;
    // The blocks whose table a recalculation after the read changes: a table the read left
    // without its last recalculation.
    QStringList Unsettled;

    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o)
{
    out << (o.HasBlock ? "block" : "no block") << ", " << o.Rows << " rows, title \"" << o.Title.toStdString()
        << "\", " << (o.Failed ? "failed, " : "") << o.Registrations.size() << " registrations, blocks:";
    for (qsizetype b = 0; b < o.Keys.size() && b < 12; ++b)
        out << " [" << o.Keys[b].toStdString() << " \"" << o.Displays[b].toStdString() << "\" "
            << o.BlockRows[static_cast<std::size_t>(b)] << "]";
    out << ", stored columns:";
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
    // Block names: csvBlockCol's entries (delimited text), or BlockMin and BlockMax (fixed
    // columns; naming is on when BlockMax >= BlockMin).
    QStringList NameColumns;
    int BlockMin = 0;
    int BlockMax = -1;
    // The user equations A to E of the model read into.
    std::array<QString, 5> Equations;
};

class InPlaceRead : public ::testing::Test
{
protected:
    TReaderScope Scope;
    kvtest::TempDir Dir;
    // The evaluator the models of Read compute with, when a test hands its own.
    const TEvaluateEquation* Evaluator = nullptr;

    void SetUp() override
    {
        ASSERT_NE(Scope.Evaluate, nullptr) << "libZantor.so missing from the program folder";
        // Every stored number shows as it is (the marks of a cell without one never do).
        Scope.MainWindow.Limit = 1e300;
        Scope.MainWindow.AutoTitle = true;
    }
    void TearDown() override
    {
        SetInPlaceReadLimits(0, 0);
        SetLongestLine(0);
        SetReadMemoryBound(0);
    }

    // Reads the file once, with the in-place read off (threads < 0) or under these limits.
    // `inPlace` tells whether the read took the file in place (it leaves no lines loaded).
    // `room`, when asked, gets the rows each block's table has room for beyond its own.
    TOutcome Read(const QString& path, const TSetup& setup, int threads, long long blockBytes,
                  bool* inPlace = nullptr, std::vector<int>* room = nullptr)
    {
        kvtest::TReaderModel model{&Scope.MainWindow.Limit};
        if (Evaluator != nullptr)
            model.SetEvaluator(Evaluator);
        TDataFileFormat& f = Scope.Format;
        ClearFormatLines(f);
        f.LinesSource.clear();
        f.Type = setup.Type;
        f.DummyLine = setup.DummyLine;
        f.LineStep = setup.LineStep;
        f.NameRow = setup.NameRow;
        f.SkipChar = setup.SkipChar;
        f.BlockMin = setup.BlockMin;
        f.BlockMax = setup.BlockMax;
        f.csvBlockCol->Clear();
        for (const QString& column : setup.NameColumns)
            f.csvBlockCol->Add(column);
        if (setup.Type == DataFileTypes::FixedColumns)
            model.SetFields(setup.Fields);
        else
            model.SetSourceColumns(setup.Sources);
        model.UserEqu = setup.Equations;
        Scope.MainWindow.Title1.clear();
        Scope.MainWindow.Outcome = {};
        DialogSeam::Reset();
        SetInPlaceReadLimits(threads, blockBytes);

        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());

        TOutcome o;
        if (inPlace != nullptr)
            *inPlace = f.Lines == nullptr;
        o.Title = Scope.MainWindow.Title1;
        o.Failed = Scope.MainWindow.Outcome.Failed;
        for (const auto& shown : DialogSeam::Shown())
            o.Messages.append(shown.Text);
        o.Keys = model.Keys();
        o.Registrations = model.Registrations;
        o.HasBlock = !o.Keys.isEmpty();
        for (const QString& key : std::as_const(o.Keys)) {
            const TDoubleTbl* table = model.Table(key);
            if (room != nullptr) {
                int fits = 0, beyond = 1 << 30;
                while (beyond - fits > 1) {
                    const int mid = fits + (beyond - fits) / 2;
                    (table->HasRoomFor(mid) ? fits : beyond) = mid;
                }
                room->push_back(fits);
            }
            o.Displays.append(model.Display(key));
            const int rows = table->GetRowCount();
            o.BlockRows.push_back(rows);
            o.Rows += rows;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < table->ColCount; ++c)
                    o.Cells.push_back(std::bit_cast<std::uint64_t>(table->GetValue(r, c)));
            for (int c = 0; c < table->ColCount; ++c)
                o.Stored.push_back(table->IsColumnStored(c));
            std::vector<std::uint64_t> settled;
            for (int c = 0; c < table->ColCount; ++c) {
                settled.push_back(std::bit_cast<std::uint64_t>(table->GetMax(c)));
                settled.push_back(std::bit_cast<std::uint64_t>(table->GetMin(c)));
            }
            for (int r = 0; r < std::min(rows, 3); ++r)
                for (int c = 0; c < TDoubleTbl::CalcColumns; ++c)
                    settled.push_back(std::bit_cast<std::uint64_t>(table->GetValue(r, c)));
            o.Extremes.insert(o.Extremes.end(), settled.begin(), settled.begin() + 2 * table->ColCount);
            // Last, as it changes the table.
            const_cast<TDoubleTbl*>(table)->Recalc(-1);
            std::vector<std::uint64_t> again;
            for (int c = 0; c < table->ColCount; ++c) {
                again.push_back(std::bit_cast<std::uint64_t>(table->GetMax(c)));
                again.push_back(std::bit_cast<std::uint64_t>(table->GetMin(c)));
            }
            for (int r = 0; r < std::min(rows, 3); ++r)
                for (int c = 0; c < TDoubleTbl::CalcColumns; ++c)
                    again.push_back(std::bit_cast<std::uint64_t>(table->GetValue(r, c)));
            if (again != settled)
                o.Unsettled.append(key);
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
            TOutcome got = Read(path, setup, cut.Threads, cut.Block, &inPlace);
            took = took && inPlace;
            // A file found not to be ASCII part-way reads again the long way, which registers
            // again the blocks met before; what it leaves is the same.
            if (!inPlace)
                got.Registrations = expected.Registrations;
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
         "1,2,3\n4,5,6\n7,8,9\n10,11,12\n13,14,15\n\xE6\xB8\xA9,1,2\n16,17,18\n", csv, true},
        {"UTF-8 text in the first line", "\xE6\xB8\xA9\xE5\xBA\xA6,a,b\n1,2,3\n", header, true},
        // Positions of fixed columns count characters: read as bytes, "\xCE\xA9" (one
        // character) would shift every field after it.
        {"UTF-8 in fixed columns", "\xCE\xA9\xCE\xA9 12345678\n  a 12345678\n\xCE\xA9 \xCE\xA9\xCE\xA9""1234\n", fixed,
         true},
        {"a UTF-8 title line over fixed columns",
         "  \xCE\xA9 title \xE6\xB8\xA9\n dummy\n  1  2   3\n 10 20  30\n", fixedTitle, true},
        {"a character outside the first plane cut by a fixed column",
         "\xF0\x9F\x98\x80""12345678\n\xF0\x9F\x98\x80\xF0\x9F\x98\x80""12345\n", fixed, true},
        {"UTF-8 numbers and blanks that are no ASCII",
         "\xEF\xBC\x91,2,3\n4,\xC2\xA0""5,6\n7,8\xE2\x80\x89,9\n\xCE\xA9\n", csv, true},
        {"a UTF-8 character cut by a line break", "1,2,\xCE\xA9\n4,5,\xCE\n7,8,9\n", csv, true},
        // ISO-2022-JP carries its state over lines: a title line that ends still shifted reads
        // the next line in JIS X 0208 until its escape back, as the long way reads it.
        {"an ISO-2022-JP title line", "\x1B$BF|;~\x1B(B,a,b\n1,2,3\n4,5,6\n", header, true},
        {"an ISO-2022-JP title left shifted", "\x1B$BF|;~\n1,2\x1B(B,a,b\n3,4,5\n6,7,8\n", header, true},
        {"ISO-2022-JP fixed columns", "\x1B$BEl\x1B(B 12345678\n  a 12345678\n\x1B$B5~5~\x1B(B 1234\n", fixed,
         true},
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
    // Seeds from 13 on mix in UTF-8: letters of two, three and four bytes, blanks and digits
    // that are not ASCII, a character cut short.
    const char* const wide[] = {"\xCE\xA9", "\xE6\xB8\xA9", "\xF0\x9F\x98\x80", "\xC2\xA0", "\xEF\xBC\x91",
                                "\xE2\x80\x89", "\xC3\xA9", "\xCE"};
    const char* const breaks[] = {"\n", "\n", "\n", "\r\n", "\r\n", "\r"};
    for (unsigned seed = 1; seed <= 18; ++seed) {
        std::mt19937 rnd(seed);
        QByteArray bytes;
        const int lines = 150 + static_cast<int>(rnd() % 300);
        for (int l = 0; l < lines; ++l) {
            const int cells = static_cast<int>(rnd() % 8);
            for (int k = 0; k < cells; ++k)
                bytes += seed > 12 && rnd() % 4 == 0 ? wide[rnd() % std::size(wide)] : tokens[rnd() % std::size(tokens)];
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

// Rows that carry block names read in place as the long way reads them: the same blocks in the
// same order, switched at the same rows, with the same rows each, however the file is cut.
TEST_F(InPlaceRead, NamedBlocksReadAsTheLongWayReadsThem)
{
    TSetup named;
    named.Sources = {1, 2, 3};
    named.NameColumns = {QStringLiteral("1")};
    TSetup twoNames = named;
    twoNames.Sources = {1, 3};
    twoNames.NameColumns = {QStringLiteral("1"), QStringLiteral("3")};
    TSetup noName = named;
    noName.NameColumns = {QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("9")};
    TSetup stepped = named;
    stepped.LineStep = 2;
    TSetup header = named;
    header.DummyLine = 1;
    TSetup tab = named;
    tab.Type = DataFileTypes::Tab;
    TSetup space = named;
    space.Type = DataFileTypes::Space;
    TSetup fixed;
    fixed.Type = DataFileTypes::FixedColumns;
    fixed.Fields = {{3, 5}, {6, 8}};
    fixed.BlockMin = 1;
    fixed.BlockMax = 2;
    TSetup firstChar = fixed;
    firstChar.BlockMin = 0;
    firstChar.BlockMax = 0;
    TSetup farName = fixed;
    farName.BlockMin = 12;
    farName.BlockMax = 20;

    QByteArray perLine;
    for (int i = 0; i < 400; ++i)
        perLine += "n" + QByteArray::number(i % 150) + "," + QByteArray::number(i) + "," +
                   QByteArray::number(i * 2) + "\n";
    QByteArray takingTurns;
    for (int i = 0; i < 300; ++i)
        takingTurns += QByteArray(i % 2 ? "a" : "b") + "," + QByteArray::number(i) + ",1\r\n";

    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        TSetup Setup;
        bool InPlace;
    };
    const TCase cases[] = {
        {"runs of names, a name returning", "a,1,2,3\na,4,5,6\nb,7,8,9\na,10,11,12\nb,13,14,15\n", named, true},
        {"blanks around names, empty names",
         " a ,1,2\n,3,4\n  ,5,6\na,7,8\nNULL_STRING,9,9\n\t,1,1\na\t,2,2\n", named, true},
        {"two name columns", "A,1,C,2\nA,3,,4\n,5,C,6\n,7,,8\nx,9\n", twoNames, true},
        {"name columns that give nothing", "a,1,2\nb,3,4\n", noName, true},
        {"lines that are no rows name no block", "a,1,2\nb,1,x\nb,,\na,3,4\nc\n", named, true},
        {"quoted names", "\"a,b\",1,2\n\"a,b\",3,4\nc,5,6\n\"c\",7,8\n", named, true},
        {"lone CRs", "a,1,2\rb,3,4\r\ra,5,6\rb,7,8", named, true},
        {"a header line", "name,x,y\r\na,1,2\r\nb,3,4\r\n", header, true},
        {"the line step restarts with each block", perLine, stepped, true},
        {"a new name on every line", perLine, named, true},
        {"two names taking turns line by line", takingTurns, stepped, true},
        {"tabs", "a\t1\t2\nb\t3\t4\n", tab, true},
        {"space text", "a 1 2\n b  3 4\n\"c d\" 5 6\n", space, true},
        {"fixed columns", " ab 1  2\n ab 3  4\n cd 5  6\n c  7  8\n", fixed, true},
        {"fixed columns named by their first character", "x  1  2\ny  3  4\nx  5  6\n", firstChar, true},
        {"fixed columns named beyond the line", "   1  2\n   3  4  name\n", farName, true},
        {"text that is not ASCII after named rows",
         "a,1,2\nb,3,4\na,5,6\nb,7,8\na,9,10\nb,11,12\n\xE6\xB8\xA9,13,14\nb,15,16\n", named, true},
        {"UTF-8 names in runs, blank around, returning",
         "\xCE\xA9-1,1,2\n\xCE\xA9-1,3,4\n \xCE\xA9-2 ,5,6\n\xCE\xA9-1,7,8\n\xCE\xA9-2\t,9,9\n", named, true},
        {"ASCII and UTF-8 names taking turns", "a,1,2\n\xC3\xA9,3,4\na,5,6\n\xC3\xA9,7,8\nb,9,9\n", stepped, true},
        {"a UTF-8 name and an ASCII one joined", "\xCE\xA9,1,x,2\n\xCE\xA9,3,,4\n,5,\xCE\xA9,6\n", twoNames,
         true},
        {"a UTF-8 name blank but for a no-break space", "\xC2\xA0,1,2\n,3,4\n\xC2\xA0,5,6\n", named, true},
        {"UTF-8 names in fixed columns",
         " \xCE\xA9\xCE\xA9 1  2\n \xCE\xA9\xCE\xA9 3  4\n \xCE\xA9" "c 5  6\n ab 7  8\n \xCE\xA9  9  9\n", fixed, true},
        {"fixed columns named across a character outside the first plane",
         "\xF0\x9F\x98\x80 1  2\n\xF0\x9F\x98\x81 3  4\nx\xF0\x9F\x98\x80  5  6\n", fixed, true},
        {"Shift_JIS names",
         "\x89\xB7\x93\x78,1,2\n\x89\xB7\x93\x78,3,4\n\x8E\xBC\x93\x78,5,6\n\x89\xB7\x93\x78,7,8\n", named, true},
        {"ISO-2022-JP names",
         "\x1B$BEl5~\x1B(B,1,2\n\x1B$BEl5~\x1B(B,3,4\n\x1B$BBg:e\x1B(B,5,6\n\x1B$BEl5~\x1B(B,7,8\na,9,9\n", named,
         true},
        // A line left in JIS X 0208 makes the next one start there: its name is a character and its
        // first value none; half-width kana shifted out and in.
        {"ISO-2022-JP names whose shift runs over the line end",
         "a,1,2\n\x1B$BEl5~\n5~\x1B(B,3,4\n5~,5,6\n\x0E" "12\x0F,7,8\n\x1B$BBg\n:e,9,9\x1B(B\nb,1,1\n", named, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ExpectSameAsLongWay(c.Bytes, c.Setup), c.InPlace);
    }
}

// A file written with CR LF reads as the same file written with LF: the same blocks, rows,
// values and messages, on the line-by-line read and in place on one thread and many, whatever
// bytes the blocks of work are cut at (a CR LF split between two blocks, a CR as a block's last
// byte). A CR alone ends a line as a LF does, so CR CR LF is two line ends, a blank line between.
TEST_F(InPlaceRead, CrLfFilesReadAsTheirLfTwinsOnEveryPath)
{
    TSetup csv;
    TSetup twoDummies = csv;
    twoDummies.DummyLine = 2;
    TSetup stepped = csv;
    stepped.LineStep = 2;
    TSetup named;
    named.Sources = {1, 2, 3};
    named.NameColumns = {QStringLiteral("1")};
    TSetup space = csv;
    space.Type = DataFileTypes::Space;
    TSetup tab = csv;
    tab.Type = DataFileTypes::Tab;
    TSetup fixed;
    fixed.Type = DataFileTypes::FixedColumns;
    fixed.Fields = {{0, 2}, {3, 5}, {6, 9}};
    TSetup fixedName = fixed;
    fixedName.Fields = {{3, 5}, {6, 9}};
    fixedName.BlockMin = 1;
    fixedName.BlockMax = 2;

    QByteArray manyLf;
    for (int i = 0; i < 3000; ++i)
        manyLf += QByteArray::number(i) + "," + QByteArray::number(i * 0.25) + "," +
                  (i % 7 ? QByteArray::number(-i) : QByteArray("x")) + "\n";
    QByteArray manyCrLf = manyLf;
    manyCrLf.replace("\n", "\r\n");

    struct TCase
    {
        const char* Name;
        QByteArray CrLf;
        QByteArray Lf;
        TSetup Setup;
    };
    const TCase cases[] = {
        {"rows with a final break", "1,2,3\r\n4,5,6\r\n", "1,2,3\n4,5,6\n", csv},
        {"a last line without its end", "1,2,3\r\n4,5,6", "1,2,3\n4,5,6", csv},
        {"a last line ended by a CR alone", "1,2,3\r\n4,5,6\r", "1,2,3\n4,5,6\n", csv},
        {"a CR alone inside a line cuts it", "1,2\r3,4\r\n5,6,7\r\n", "1,2\n3,4\n5,6,7\n", csv},
        {"CR CR LF is two line ends", "1,2,3\r\r\n4,5,6\r\r\n", "1,2,3\n\n4,5,6\n\n", csv},
        // Dummy lines that hold numbers: one skipped too few shows as a row.
        {"dummy lines", "9,9,9\r\n8,8,8\r\n1,2,3\r\n4,5,6", "9,9,9\n8,8,8\n1,2,3\n4,5,6", twoDummies},
        {"CR CR LF among the dummy lines", "9,9,9\r\r\n1,2,3\r\n4,5,6", "9,9,9\n\n1,2,3\n4,5,6", twoDummies},
        {"blank lines counted by the line step", "1,1,1\r\n\r\n2,2,2\r\n3,3,3\r\n\r\n4,4,4\r\n",
         "1,1,1\n\n2,2,2\n3,3,3\n\n4,4,4\n", stepped},
        {"blanks and quotes before the CR", "1,2,3 \r\n4 ,5,\"6\"\r\n7,8,\t\r\n",
         "1,2,3 \n4 ,5,\"6\"\n7,8,\t\n", csv},
        {"an empty last field", "1,2,\r\n4,5,\r\n", "1,2,\n4,5,\n", csv},
        {"space text", "1 2 3\r\n 4  5 6 \r\n", "1 2 3\n 4  5 6 \n", space},
        {"tabs", "1\t2\t3\r\n4\t\t6\r\n", "1\t2\t3\n4\t\t6\n", tab},
        {"block names from the last field", "1,2,3,a\r\n4,5,6,b\r\n7,8,9,a",
         "1,2,3,a\n4,5,6,b\n7,8,9,a", [&] {
             TSetup last = named;
             last.Sources = {0, 1, 2};
             last.NameColumns = {QStringLiteral("4")};
             return last;
         }()},
        {"block names", "a,1,2\r\nb,3,4\r\na,5,6", "a,1,2\nb,3,4\na,5,6", named},
        {"fixed columns shorter than their fields", "  1  2   3\r\n 10 20  3\r\n  7  8\r\n",
         "  1  2   3\n 10 20  3\n  7  8\n", fixed},
        {"fixed columns with names", " ab 1  2\r\n cd 3  4\r\n", " ab 1  2\n cd 3  4\n", fixedName},
        {"thousands of rows", manyCrLf, manyLf, csv},
    };
    struct TPath
    {
        int Threads; // -1: line by line
        long long Block;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const TPath path :
             {TPath{-1, 0}, TPath{1, 0}, TPath{1, 5}, TPath{4, 1}, TPath{3, 7}, TPath{4, 4096}}) {
            SCOPED_TRACE(testing::Message()
                         << path.Threads << " threads, blocks of " << path.Block << " bytes");
            // One name for both, so that the title made from it is the same.
            bool lfInPlace = false, crLfInPlace = false;
            const TOutcome lf = Read(Dir.Write(QStringLiteral("twin.csv"), c.Lf), c.Setup, path.Threads,
                                     path.Block, &lfInPlace);
            const TOutcome crLf = Read(Dir.Write(QStringLiteral("twin.csv"), c.CrLf), c.Setup, path.Threads,
                                       path.Block, &crLfInPlace);
            EXPECT_EQ(crLf, lf);
            EXPECT_GT(lf.Rows, 0);
            EXPECT_EQ(crLfInPlace, path.Threads > 0);
            EXPECT_EQ(lfInPlace, path.Threads > 0);
        }
    }
}

// The room laid out for the rows a file promises counts its lines, not its line-end bytes: a
// file written with CR LF is given the room of its LF twin, not twice as much, and one whose
// lines end in a CR alone (as old Mac programs write them) the same room, not none.
TEST_F(InPlaceRead, CrLfAndCrFilesAreGivenTheRoomOfTheirLfTwin)
{
    QByteArray lf;
    for (int i = 0; i < 2000; ++i)
        lf += QByteArray::number(i) + "," + QByteArray::number(i % 9) + ",3\n";
    QByteArray crLf = lf;
    crLf.replace("\n", "\r\n");
    TSetup named;
    named.Sources = {0, 1};
    named.NameColumns = {QStringLiteral("3")};
    for (const char* lineEnd : {"\r\n", "\r"}) {
        QByteArray twin = lf;
        twin.replace("\n", lineEnd);
        for (const TSetup& setup : {TSetup{}, named}) {
            for (const int threads : {-1, 1, 4}) {
                SCOPED_TRACE(testing::Message()
                             << (twin.contains('\n') ? "CR LF, " : "CR, ") << threads << " threads, "
                             << setup.NameColumns.size() << " name columns");
                std::vector<int> lfRoom, twinRoom;
                const TOutcome fromLf =
                    Read(Dir.Write(QStringLiteral("room.csv"), lf), setup, threads, 4096, nullptr, &lfRoom);
                const TOutcome fromTwin = Read(Dir.Write(QStringLiteral("room.csv"), twin), setup, threads,
                                               4096, nullptr, &twinRoom);
                ASSERT_EQ(fromTwin.Rows, 2000);
                EXPECT_EQ(fromTwin, fromLf);
                EXPECT_EQ(twinRoom, lfRoom);
                // In place, room for a few rows beyond the file's: the promise is a fiftieth over
                // its lines. (The line-by-line read grows a named block's table as it fills.)
                ASSERT_EQ(twinRoom.size(), 1u);
                if (threads > 0) {
                    EXPECT_LT(twinRoom[0], 200);
                }
            }
        }
    }
}

// A file of `rows` lines after `header` whose rows come in runs, run k `runLength(k)` rows
// long: line i, of run k, is `line(k, i)`.
QByteArray RunsText(const char* header, int rows, int (*runLength)(int run),
                    const std::function<QByteArray(int run, int row)>& line)
{
    QByteArray text = header;
    int run = 0;
    int left = runLength(0);
    for (int i = 0; i < rows; ++i) {
        if (left == 0)
            left = runLength(++run);
        --left;
        text += line(run, i) + "\n";
    }
    return text;
}

// Eight stations whose loggers write in turns over blocks of work that hold many runs: the
// same blocks, rows, values and extremes as the long way, on one thread and many. Runs of one
// row, of ten and of uneven lengths; a station that first writes late starts its block in the
// middle of a block of work (its tables grow while others' rows are still being written, and
// the tables left before it are recalculated then and again at the end); names that differ
// only by a tab (which a block key drops) share one block as the long way shares it. With
// equations, the calculated columns of the tables left (recalculated by the reading threads)
// are the long way's too, one of them waiting for a later one.
TEST_F(InPlaceRead, StationsTakingTurnsReadAsTheLongWayReadsThem)
{
    struct TTurns
    {
        const char* Name;
        int Rows;
        // The length of run `run`.
        int (*RunLength)(int run);
        bool Equations;
    };
    const TTurns cases[] = {
        {"runs of ten rows", 40000, [](int) { return 10; }, false},
        {"runs of one row", 12000, [](int) { return 1; }, false},
        {"runs of uneven lengths", 30000, [](int run) { return 1 + run * 7919 % 37; }, false},
        {"runs of ten rows, with equations", 20000, [](int) { return 10; }, true},
    };
    const char* const stations[] = {"North", "South", "East", "West", "Hill", "Lake", "Port", "Field"};
    for (const TTurns& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray text = RunsText("Station,Time,Temperature\n", c.Rows, c.RunLength, [&](int run, int i) {
            // "Field" first writes half-way.
            QByteArray name = stations[run % (i < c.Rows / 2 ? 7 : 8)];
            if (run % 13 == 0)
                name = run % 2 ? "Ti\tde" : "Tide";
            return name + "," + QByteArray::number(i) + "," + QByteArray::number(i % 97 * 0.25 - 3);
        });
        TSetup setup;
        setup.DummyLine = 1;
        setup.Sources = {1, 2};
        setup.NameColumns = {QStringLiteral("1")};
        if (c.Equations)
            setup.Equations = {QStringLiteral("%1*2"), QStringLiteral("%C+%2"), QStringLiteral("%1-%2"),
                               QString(), QString()};
        const QString path = Dir.Write(QStringLiteral("turns.csv"), text);
        const TOutcome longWay = Read(path, setup, -1, 0);
        ASSERT_EQ(longWay.Keys.size(), 9);
        EXPECT_EQ(longWay.Unsettled, QStringList());
        // "Ti<tab>de", new to the read, starts the block of "Tide" afresh: its first run goes.
        EXPECT_EQ(longWay.Rows, c.Rows - c.RunLength(0));
        TSetup stepped = setup;
        stepped.LineStep = 3;
        for (const TSetup& each : {setup, stepped}) {
            const TOutcome expected = each.LineStep == 1 ? longWay : Read(path, each, -1, 0);
            for (const int threads : {1, 4, 8}) {
                bool inPlace = false;
                EXPECT_EQ(Read(path, each, threads, 2048, &inPlace), expected)
                    << threads << " threads, line step " << each.LineStep;
                EXPECT_TRUE(inPlace);
            }
        }
    }
}

// The rows of stations that take turns are gathered a table at a time over a block of work:
// the blocks hold what the long way gives them when a run goes on across the edge of a block
// of work, when a station comes back after more others than the read keeps at hand (its
// switch asks for its block again between runs gathered for others), when a station new to
// the read follows the last run of another (whose table is finished then, all its rows in
// it), when a column holds one
// value in every run of a station but not in all of its runs, and when the line step, which
// starts again at every switch, skips more rows than a run holds.
TEST_F(InPlaceRead, GatheredRunsOfStationsReadAsTheLongWayReadsThem)
{
    struct TCase
    {
        const char* Name;
        int Rows;
        // The station and the length of run `run`.
        int (*Station)(int run);
        int (*RunLength)(int run);
        // The second value of row `row` of `station`.
        double (*Value)(int station, int row);
        int LineStep;
    };
    const auto varying = [](int, int row) { return row % 97 * 0.25 - 3; };
    const TCase cases[] = {
        {"runs longer than a block of work", 6000, [](int run) { return run % 3; },
         [](int run) { return 150 + run % 7; }, varying, 1},
        {"stations back after more others than are kept at hand", 8000,
         [](int run) { return run % 3 != 2 ? run % 3 : 2 + run / 3 % 21; },
         [](int run) { return 1 + run * 7919 % 13; }, varying, 1},
        {"a station's last run before stations new to the read", 3000,
         [](int run) { return run < 150 ? run % 2 : run - 148; }, [](int run) { return 1 + run % 5; }, varying, 1},
        {"a column of one value in each station's runs, then not", 9000, [](int run) { return run % 5; },
         [](int run) { return 3 + run % 4; },
         [](int station, int row) { return row < 6000 ? station * 1.5 : row % 11 * 1.0; }, 1},
        {"a column of one value in all runs of one station", 6000, [](int run) { return run % 4; },
         [](int run) { return 1 + run % 9; },
         [](int station, int row) { return station == 2 ? 7.0 : row % 13 * 1.0; }, 1},
        {"a line step longer than the runs", 8000, [](int run) { return run % 8; },
         [](int run) { return 1 + run % 3; }, varying, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray text = RunsText("Station,Time,Value\n", c.Rows, c.RunLength, [&](int run, int i) {
            const int station = c.Station(run);
            return "S" + QByteArray::number(station) + "," + QByteArray::number(i) + "," +
                   QByteArray::number(c.Value(station, i));
        });
        TSetup setup;
        setup.DummyLine = 1;
        setup.Sources = {1, 2};
        setup.NameColumns = {QStringLiteral("1")};
        setup.LineStep = c.LineStep;
        const QString path = Dir.Write(QStringLiteral("gathered.csv"), text);
        const TOutcome expected = Read(path, setup, -1, 0);
        ASSERT_GE(expected.Keys.size(), 3);
        for (const int threads : {1, 4}) {
            for (const long long block : {64LL, 2048LL, 65536LL}) {
                bool inPlace = false;
                EXPECT_EQ(Read(path, setup, threads, block, &inPlace), expected)
                    << threads << " threads, blocks of " << block << " bytes";
                EXPECT_TRUE(inPlace);
            }
        }
    }
}

// Eight stations taking turns in runs of ten rows: each station's table is laid out for its
// own share of the file, an eighth, with little to spare, however late in the first runs it
// was met (one met second holds two of the first eleven runs, a fifth of the rows offered
// then). The first block is laid out for the whole file, as a file of one name is. The rows
// read as the long way reads them.
TEST_F(InPlaceRead, StationsTakingTurnsAreLaidOutForTheirShareOfTheFile)
{
    const char* const stations[] = {"North", "South", "East", "West", "Hill", "Lake", "Port", "Field"};
    constexpr int Rows = 80000;
    QByteArray text = "Station,Time,Temperature\n";
    for (int i = 0; i < Rows; ++i)
        text += QByteArray(stations[i / 10 % 8]) + "," + QByteArray::number(100000 + i) + "," +
                QByteArray::number(i % 97 * 0.25 - 3) + "\n";
    const QString path = Dir.Write(QStringLiteral("turns.csv"), text);
    TSetup setup;
    setup.DummyLine = 1;
    setup.Sources = {1, 2};
    setup.NameColumns = {QStringLiteral("1")};
    const TOutcome expected = Read(path, setup, -1, 0);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<int> room;
        const TOutcome got = Read(path, setup, threads, 16384, nullptr, &room);
        EXPECT_EQ(got, expected);
        ASSERT_EQ(room.size(), 8u);
        for (qsizetype b = 0; b < got.Keys.size(); ++b) {
            const int rows = got.BlockRows[static_cast<std::size_t>(b)];
            ASSERT_EQ(rows, Rows / 8) << got.Keys[b].toStdString();
            if (got.Keys[b] == QStringLiteral("turns(North)"))
                EXPECT_GE(room[static_cast<std::size_t>(b)], Rows - rows) << "the first block";
            else
                EXPECT_LE(room[static_cast<std::size_t>(b)], rows / 5) << got.Keys[b].toStdString();
        }
    }
}

// Seeded random files with a name in every line: names of a few kinds (blank around, empty,
// quoted, the empty name's own text) in runs and line by line, with every kind of line break.
// Seeds from 9 on take UTF-8 names and cells too, fixed columns padded by characters.
TEST_F(InPlaceRead, SeededRandomNamedFilesReadAsTheLongWayReadsThem)
{
    const char* const ascii[] = {"a", "b", " a", "a ", "", " ", "\"q\"", "NULL_STRING", "x y", "c"};
    const char* const utf8[] = {"a",        "\xCE\xA9-1", " \xCE\xA9-1", "\xCE\xA9-2 ", "",
                                "\xC2\xA0", "\xE6\xB8\xA9\xE5\xBA\xA6", "\xF0\x9F\x98\x80x", "\xC3\xA9 b", "NULL_STRING"};
    const char* const cells[] = {"1", "-2.5", "3e5", "x", "", " 7", "1e400", "12:30", "\"8\"", "\xCE\xA9""5", "\xEF\xBC\x91"};
    static_assert(std::size(utf8) == std::size(ascii));
    const char* const breaks[] = {"\n", "\n", "\r\n", "\r"};
    for (unsigned seed = 1; seed <= 14; ++seed) {
        const bool wide = seed > 8;
        const char* const* names = wide ? utf8 : ascii;
        const std::size_t cellKinds = wide ? std::size(cells) : std::size(cells) - 2;
        std::mt19937 rnd(seed);
        TSetup setup;
        const TDataFileType types[] = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                       DataFileTypes::FixedColumns};
        setup.Type = types[seed % 4];
        const char* delimiter = setup.Type == DataFileTypes::Tab ? "\t" : setup.Type == DataFileTypes::Comma ? "," : " ";
        setup.Sources = {1, 2, 3};
        setup.NameColumns = {QStringLiteral("1")};
        if (seed % 2 == 0)
            setup.NameColumns.append(QStringLiteral("4"));
        setup.Fields = {{4, 7}, {8, 11}, {12, 15}};
        setup.BlockMin = 1;
        setup.BlockMax = 3;
        setup.LineStep = 1 + static_cast<int>(rnd() % 3);
        QByteArray bytes;
        const int lines = 200 + static_cast<int>(rnd() % 300);
        const char* name = names[0];
        for (int l = 0; l < lines; ++l) {
            if (rnd() % (seed % 8 < 5 ? 3 : 20) == 0) // names line by line, or in runs
                name = names[rnd() % std::size(ascii)];
            if (setup.Type == DataFileTypes::FixedColumns) {
                QString line = QString::fromUtf8(name).leftJustified(4, u' ', true);
                for (int k = 0; k < 3; ++k)
                    line += QString::fromUtf8(cells[rnd() % cellKinds]).leftJustified(4, u' ', true);
                bytes += line.toUtf8();
            } else {
                bytes += name;
                for (int k = 0; k < 4; ++k)
                    bytes += QByteArray(delimiter) + cells[rnd() % cellKinds];
            }
            bytes += breaks[rnd() % std::size(breaks)];
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << setup.Type);
        EXPECT_TRUE(ExpectSameAsLongWay(bytes, setup));
    }
}

// A logger in the sample's format (a station's name, a date-time text, three readings) gives
// the same values with its name column as without it: the rows of its blocks, one after the
// other, are the rows of the file read as one block. Big enough for several threads.
TEST_F(InPlaceRead, ALoggerWithANameColumnGivesTheValuesOfTheSameFileWithout)
{
    std::mt19937 rnd(9);
    std::string named = "Station,Time,Temperature,Humidity,Pressure\n";
    std::string unnamed = "Time,Temperature,Humidity,Pressure\n";
    const char* const stations[] = {"North", "South", "East"};
    for (int i = 0; i < 60000; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "2024-05-%02d %02d:%02d,%d.%d,%d,%d.%d\n", 1 + i / 1440 % 28,
                      i / 60 % 24, i % 60, static_cast<int>(rnd() % 30), static_cast<int>(rnd() % 10),
                      static_cast<int>(rnd() % 100), 1000 + static_cast<int>(rnd() % 30),
                      static_cast<int>(rnd() % 10));
        named += std::string(stations[i / 20000]) + "," + line;
        unnamed += line;
    }
    TSetup withName;
    withName.DummyLine = 1;
    withName.Sources = {1, 2, 3, 4};
    withName.NameColumns = {QStringLiteral("1")};
    TSetup without = withName;
    without.Sources = {0, 1, 2, 3};
    without.NameColumns.clear();
    const QString namedPath = Dir.Write(QStringLiteral("named.csv"), QByteArray::fromStdString(named));
    const QString unnamedPath = Dir.Write(QStringLiteral("unnamed.csv"), QByteArray::fromStdString(unnamed));

    const TOutcome longWay = Read(namedPath, withName, -1, 0);
    ASSERT_EQ(longWay.Keys, QStringList({"named(North)", "named(South)", "named(East)"}));
    ASSERT_EQ(longWay.BlockRows, std::vector<int>({20000, 20000, 20000}));
    for (const int threads : {0, 4}) {
        bool inPlace = false;
        const TOutcome one = Read(unnamedPath, without, threads, threads == 0 ? 0 : 64 * 1024, &inPlace);
        EXPECT_TRUE(inPlace);
        const TOutcome blocks = Read(namedPath, withName, threads, threads == 0 ? 0 : 64 * 1024, &inPlace);
        EXPECT_TRUE(inPlace);
        EXPECT_EQ(blocks, longWay) << threads << " threads";
        // Calculated columns without an equation number their rows by a rule: no cells.
        const std::size_t width = blocks.Stored.size() / 3;
        for (std::size_t c = 0; c < blocks.Stored.size(); ++c)
            EXPECT_EQ(blocks.Stored[c], c % width >= TDoubleTbl::CalcColumns) << "column " << c % width;
        ASSERT_EQ(one.Rows, 60000);
        // Cells row by row: the calculated columns number each block's rows afresh, the data
        // columns are the file's.
        const std::size_t rowWidth = one.Cells.size() / 60000;
        ASSERT_EQ(blocks.Cells.size(), one.Cells.size());
        for (std::size_t r = 0; r < 60000; ++r) {
            for (std::size_t c = TDoubleTbl::CalcColumns; c < rowWidth; ++c)
                ASSERT_EQ(blocks.Cells[r * rowWidth + c], one.Cells[r * rowWidth + c])
                    << "row " << r << " column " << c;
        }
    }
}

namespace {

std::atomic<int> g_evaluations{0};
// Counts its calls and gives the length of the text: every station has a value of its own.
double CountsAndMeasures(const char16_t* text, double)
{
    ++g_evaluations;
    return static_cast<double>(std::char_traits<char16_t>::length(text));
}

} // namespace

// A column that holds the block names and is read as values too (the sample's own layout): each
// block's cells are the file's values, its name cell the evaluator's value of the name, and each
// name goes to the evaluator once a thread of the read (and once more where the long way looks
// at the file's first lines), not once a row, whether one station writes the file or several
// take turns.
TEST_F(InPlaceRead, ANameColumnReadAsValuesEvaluatesEachNameOnce)
{
    static const TEvaluateEquation counting = CountsAndMeasures;
    Evaluator = &counting;
    const char* const stations[] = {"North", "South", "East", "West", "Hill", "Lake", "Port", "Field"};
    struct TCase
    {
        const char* Name;
        int Names;
        int Run;
    };
    constexpr int Rows = 20000;
    for (const TCase c : {TCase{"one station", 1, Rows}, TCase{"eight in runs of ten", 8, 10},
                          TCase{"eight line by line", 8, 1}}) {
        SCOPED_TRACE(c.Name);
        const auto station = [&](int i) { return stations[i / c.Run % c.Names]; };
        const auto temperature = [](int i) { return i % 97 * 0.25 - 3; };
        QByteArray text = "Station,Time,Temperature\n";
        for (int i = 0; i < Rows; ++i)
            text += QByteArray(station(i)) + "," + QByteArray::number(i) + "," + QByteArray::number(temperature(i)) +
                    "\n";
        const QString path = Dir.Write(QStringLiteral("turns.csv"), text);
        TSetup setup;
        setup.DummyLine = 1;
        setup.Sources = {0, 1, 2};
        setup.NameColumns = {QStringLiteral("1")};
        for (const int threads : {-1, 1, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            g_evaluations = 0;
            const TOutcome o = Read(path, setup, threads, threads > 1 ? 4096 : 0);
            EXPECT_LE(g_evaluations.load(), 2 * c.Names * std::max(threads, 1));
            ASSERT_EQ(o.Keys.size(), c.Names);
            ASSERT_EQ(o.Rows, Rows);
            const std::size_t width = o.Cells.size() / Rows;
            ASSERT_EQ(width, TDoubleTbl::CalcColumns + 3u);
            std::size_t row = 0;
            for (qsizetype b = 0; b < o.Keys.size(); ++b) {
                for (int r = 0; r < o.BlockRows[static_cast<std::size_t>(b)]; ++r, ++row) {
                    std::array<double, 3> values{};
                    for (std::size_t k = 0; k < 3; ++k)
                        values[k] = std::bit_cast<double>(o.Cells[row * width + TDoubleTbl::CalcColumns + k]);
                    const int i = static_cast<int>(values[1]);
                    ASSERT_EQ(values[1], i);
                    ASSERT_EQ(QStringLiteral("turns(%1)").arg(QLatin1StringView(station(i))), o.Keys[b]) << "row " << i;
                    ASSERT_EQ(values[0], std::strlen(station(i))) << "row " << i;
                    ASSERT_EQ(values[2], temperature(i)) << "row " << i;
                }
            }
        }
    }
}

// A block that cannot be registered (memory runs out) ends a read over several threads part-way:
// the threads are stopped with what they were writing, and the blocks the read had filled are
// given back, as after any failed read.
TEST_F(InPlaceRead, ARegistrationThatRunsOutOfMemoryPartWayGivesBackEveryBlock)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "b" + QByteArray::number(i / 500) + "," + QByteArray::number(i) + ",1.5\n";
    const QString path = Dir.Write(QStringLiteral("named.csv"), text);
    for (const int threads : {1, 4}) {
        kvtest::TReaderModel model{&Scope.MainWindow.Limit};
        model.SetSourceColumns({1, 2});
        model.OutOfMemoryAt = 20;
        Scope.Format.Type = DataFileTypes::Comma;
        Scope.Format.csvBlockCol->Clear();
        Scope.Format.csvBlockCol->Add(QStringLiteral("1"));
        ClearFormatLines(Scope.Format);
        Scope.MainWindow.Outcome = {};
        DialogSeam::Reset();
        SetInPlaceReadLimits(threads, 4096);
        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());
        EXPECT_EQ(DialogSeam::ShownTexts(),
                  QStringList({QStringLiteral("Read error!!  named.csv\n\nThere is not enough memory for the data.")}))
            << threads << " threads";
        EXPECT_EQ(model.Registrations.size(), 20u) << "the read stops at the failure";
        EXPECT_EQ(model.Keys(), QStringList()) << threads << " threads";
        EXPECT_TRUE(Scope.MainWindow.Outcome.Failed);
        EXPECT_EQ(Scope.Format.Lines, nullptr) << "read in place";
    }
}

// A file whose lines end in lone CRs holds no LF at all: it is cut into lines at its CRs, not
// taken for one line longer than the longest, with block names or without. (The bound is
// shown with a small limit.)
TEST_F(InPlaceRead, AFileOfLoneCRsLongerThanTheLongestLineReadsWhole)
{
    SetLongestLine(1000);
    QByteArray text = "t,a,b\r";
    for (int i = 0; i < 400; ++i)
        text += (i < 200 ? "North," : "South,") + QByteArray::number(i) + "," + QByteArray::number(i * 0.5) + "\r";
    const QString path = Dir.Write(QStringLiteral("cr.csv"), text);
    TSetup unnamed;
    unnamed.DummyLine = 1;
    unnamed.Sources = {1, 2};
    TSetup named = unnamed;
    named.NameColumns = {QStringLiteral("1")};
    for (const TSetup& setup : {unnamed, named}) {
        const TOutcome longWay = Read(path, setup, -1, 0);
        EXPECT_EQ(longWay.Messages, QStringList());
        EXPECT_EQ(longWay.Rows, 400);
        for (const int threads : {1, 4}) {
            bool inPlace = false;
            const TOutcome o = Read(path, setup, threads, threads == 1 ? 0 : 512, &inPlace);
            EXPECT_TRUE(inPlace);
            EXPECT_EQ(o, longWay) << threads << " threads, " << setup.NameColumns.size() << " name columns";
        }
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

// The threads' buffers are laid out at the read's start for the rows its first lines promise,
// in whole huge pages. A read reads the same rows whether they take that room, outgrow it
// (later lines much shorter than the first) or take pages of their own (blocks too small for a
// room of whole pages, or no room laid out, as when the system has none).
TEST_F(InPlaceRead, ARowsBufferInTheReadsRoomOutgrownOrWithoutItReadsAsTheLongWay)
{
    std::string logger = "t,a,b\n";
    for (int i = 0; i < 300000; ++i)
        logger += std::to_string(i) + "," + std::to_string(i % 977 * 0.125) + "," + std::to_string(-i % 31) + "\n";
    std::string outgrown;
    const std::string padding(2000, 'x');
    for (int i = 0; i < 600; ++i) // long lines first: the rows a block is judged to hold are few
        outgrown += std::to_string(i) + "," + std::to_string(i % 17) + "," + padding + "\n";
    for (int i = 0; i < 600000; ++i)
        outgrown += std::to_string(i) + "," + std::to_string(i % 13) + "\n";
    struct TCase
    {
        const char* Name;
        const std::string& Text;
        int DummyLine;
        int Rows;
    };
    for (const TCase& c : {TCase{"the room as judged", logger, 1, 300000},
                           TCase{"the room outgrown", outgrown, 0, 600600}}) {
        SCOPED_TRACE(c.Name);
        const QString path = Dir.Write(QStringLiteral("file.csv"), QByteArray::fromStdString(c.Text));
        TSetup setup;
        setup.DummyLine = c.DummyLine;
        const TOutcome expected = Read(path, setup, -1, 0);
        ASSERT_EQ(expected.Rows, c.Rows);
        for (const bool roomOff : {false, true}) {
            SetReadRoomOff(roomOff);
            // The program's own cut (blocks of most of a MiB: a room of several huge pages), and
            // blocks too small for one.
            for (const long long blockBytes : {0LL, 64LL * 1024}) {
                bool inPlace = false;
                EXPECT_EQ(Read(path, setup, 4, blockBytes, &inPlace), expected)
                    << (roomOff ? "without the room" : "with the room") << ", blocks of " << blockBytes;
                EXPECT_TRUE(inPlace);
            }
            SetReadRoomOff(false);
        }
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
namespace {

// ASCII text in a wide encoding, led by its byte-order mark.
QByteArray Wide(QStringConverter::Encoding encoding, const QByteArray& ascii)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(QString::fromLatin1(ascii));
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
        int Rows = 0; // read; the title row holds no number at any limit and is none
    };
    // Enough data before the zero bytes that the encoding is told from the data alone.
    const QByteArray data = "t,a,b\n" + QByteArray("1,2,3\n").repeated(1000);
    const QByteArray zeros(3000, '\0');
    const TCase cases[] = {
        {"a data line", "t,a,b\n1,2,3\n" + longLine + "\n4,5,6\n", DataFileTypes::Comma, true},
        {"the last line, without end", "t,a,b\n1,2,3\n" + longLine, DataFileTypes::Comma, true},
        {"the title line", longLine + "\n 1 2 3\n", DataFileTypes::FixedColumns, true},
        {"a line just under the limit", "t,a,b\n" + shortLine + "\n1,2,3\n", DataFileTypes::Comma, false, 2},
        // A file laid out ahead of its data, or left with zero bytes by a crash: no data there.
        {"zero bytes after the data", data + zeros, DataFileTypes::Comma, false, 1000},
        {"zero bytes between the data", data + zeros + " \r\n4,5,6\n", DataFileTypes::Comma, false, 1001},
        // The bound counts the file's bytes in every encoding: two a character of UTF-16, four
        // of UTF-32, as the look at a file's first lines counts them.
        {"a UTF-16 line of fewer characters than the bound", Wide(QStringConverter::Utf16LE, "t,a,b\n1,2,3\n" + QByteArray("1,").repeated(350) + "\n4,5,6\n"), DataFileTypes::Comma, true},
        {"a UTF-32 line of fewer characters than the bound", Wide(QStringConverter::Utf32BE, "t,a,b\n1,2,3\n" + QByteArray("1,").repeated(150) + "\n4,5,6\n"), DataFileTypes::Comma, true},
        {"a UTF-16 line just under the bound", Wide(QStringConverter::Utf16LE, "t,a,b\n" + QByteArray("1,").repeated(Longest / 4 - 2) + "2\n1,2,3\n"), DataFileTypes::Comma, false, 2},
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
                EXPECT_TRUE(o.Failed) << c.What;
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

// What the blocks of a read hold beside their values is bounded: a read whose blocks would pass
// the bound is refused at the block that passes it, with the bound named, and gives back the
// blocks it had made, whichever way it reads. A name met again is no new block. (The bound is
// shown small.)
TEST_F(InPlaceRead, ABlockThatWouldPassTheMemoryBoundRefusesTheReadWithTheBound)
{
    constexpr int Fitting = 10;
    // Two data columns: tables of seven.
    SetReadMemoryBound(Fitting * BlockHeldBytes(7));
    const auto names = [](int count, int lines) {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += "s" + QByteArray::number(i % count) + "," + QByteArray::number(i) + ",2.5\n";
        return text;
    };
    TSetup setup;
    setup.Sources = {1, 2};
    setup.NameColumns = {QStringLiteral("1")};
    const QByteArray fits = names(Fitting, 4000);
    const QByteArray passes = names(Fitting + 1, 4000);
    const QString fitsPath = Dir.Write(QStringLiteral("fits.csv"), fits);
    const QString passesPath = Dir.Write(QStringLiteral("passes.csv"), passes);
    for (const int threads : {-1, 1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const TOutcome read = Read(fitsPath, setup, threads, 512);
        EXPECT_EQ(read.Messages, QStringList());
        EXPECT_EQ(read.Keys.size(), Fitting);
        EXPECT_EQ(read.Rows, 4000);

        const TOutcome refused = Read(passesPath, setup, threads, 512);
        EXPECT_EQ(
            refused.Messages,
            QStringList({QStringLiteral("Read error!!  passes.csv\n\nThe data names more than 10 blocks, "
                                        "which need more than 5120 bytes of memory, more than data of "
                                        "%1 bytes may fill memory with: it is not read.")
                             .arg(passes.size())}));
        EXPECT_EQ(refused.Keys, QStringList()) << "the blocks made go back";
        EXPECT_TRUE(refused.Failed);
    }
    // The bound by size: twice the source or 256 MiB.
    SetReadMemoryBound(0);
    EXPECT_EQ(ReadMemoryBound(1000), qint64(256) << 20);
    EXPECT_EQ(ReadMemoryBound(qint64(300) << 20), qint64(600) << 20);
    EXPECT_EQ(
        BlockBoundText(131073, qint64(256) << 20, 0),
        QStringLiteral("The data names more than 131072 blocks, which need more than 256 MiB of memory, "
                       "more than a read may fill memory with: it is not read."));
}

namespace {

// The graph model as the program has it, over `columns` data columns taking source columns 1,
// 2, ...
class TPlainModel : public TGraphModel
{
public:
    explicit TPlainModel(const double* limit, int columns = 2)
    {
        SetInvalidValueCheck(limit);
        InitAxisGrid();
        for (int c = 1; c <= columns; ++c)
            AddAxisColumn(QStringLiteral("c") + QString::number(c), c, 0);
    }
};

} // namespace

// A block of a few rows costs little beside its values: its row in the block list, its table and
// its key, the rest of its texts shared with the block template and the file; what the bound of a
// read charges a block covers it. Counted as the heap holds it after the read (the read on this
// thread alone, and with threads).
TEST_F(InPlaceRead, ABlockOfAFewRowsHoldsLittleBesideItsValues)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    struct TCase
    {
        const char* What;
        int DataColumns;
        int RowsEach;
    };
    // Three rows of two columns: a stored column and a rule, 24 bytes of values a block. One
    // row of five: every column a rule, as in a station file with a new name on each line.
    const TCase cases[] = {
        {"three rows, a table of seven columns", 2, 3},
        {"one row, a table of ten columns", 5, 1},
    };
    constexpr int Blocks = 50000;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray text;
        for (int i = 0; i < Blocks * c.RowsEach; ++i) {
            text += "S" + QByteArray::number(1000000 + i / c.RowsEach) + "," + QByteArray::number(i) + ",2.5";
            for (int k = 2; k < c.DataColumns; ++k)
                text += "," + QByteArray::number(i % 97 + k * 0.25);
            text += "\n";
        }
        const QString path = Dir.Write(QStringLiteral("stations.csv"), text);
        Scope.Format.Type = DataFileTypes::Comma;
        Scope.Format.csvBlockCol->Clear();
        Scope.Format.csvBlockCol->Add(QStringLiteral("1"));
        for (const int threads : {-1, 1, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            ClearFormatLines(Scope.Format);
            SetInPlaceReadLimits(threads, 256 << 10);
            TPlainModel model(&Scope.MainWindow.Limit, c.DataColumns);
            const std::size_t before = kvtest::HeapBytesHeld();
            ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());
            ClearFormatLines(Scope.Format);
            const std::size_t after = kvtest::HeapBytesHeld();
            ASSERT_EQ(model.BlockRowCount(), Blocks + 1);
            const TDoubleTbl* last = model.BlockTable(Blocks);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->GetRowCount(), c.RowsEach);
            EXPECT_EQ(last->GetValue(c.RowsEach - 1, TDoubleTbl::CalcColumns), Blocks * c.RowsEach - 1.0);
            EXPECT_EQ(last->GetMax(TDoubleTbl::CalcColumns), Blocks * c.RowsEach - 1.0);
            EXPECT_EQ(last->GetMin(TDoubleTbl::CalcColumns + 1), 2.5);
            std::size_t values = 0;
            for (int row = 1; row <= Blocks; ++row)
                values += model.BlockTable(row)->StoredCellBytes();
            const double perBlock =
                (static_cast<double>(after) - static_cast<double>(before) - static_cast<double>(values)) / Blocks;
            EXPECT_LT(perBlock, static_cast<double>(BlockHeldBytes(c.DataColumns + TDoubleTbl::CalcColumns)))
                << "bytes a block";
        }
    }
}

// A block's key and shown name are made from its file's name ("north(S1000000)"), but a file
// with a new block on every line must not pay for its name once a block: the bytes the model
// holds a block are the same for a name of 5 characters as for one of 60. Names with a "_",
// which the shown name escapes (so it differs from the key), are compared as well.
TEST_F(InPlaceRead, ABlocksBytesDoNotGrowWithItsFilesName)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    struct TCase
    {
        const char* What;
        const char* Short;
        const char* Long;
    };
    const TCase cases[] = {
        {"plain names", "north", "stationloggernorthmay2024rooftopmastsensorsweepbcalibrated01"},
        {"names the shown name escapes", "no_th",
         "station_logger_north_2024_may_rooftop_mast_sensor_sweep_b_01"},
    };
    constexpr int Blocks = 20000;
    QByteArray text;
    for (int i = 0; i < Blocks; ++i)
        text += "S" + QByteArray::number(1000000 + i) + "," + QByteArray::number(i) + ",2.5\n";
    Scope.Format.Type = DataFileTypes::Comma;
    Scope.Format.csvBlockCol->Clear();
    Scope.Format.csvBlockCol->Add(QStringLiteral("1"));
    const auto bytesABlock = [&](const QString& baseName, int threads) {
        const QString path = Dir.Write(baseName + QStringLiteral(".csv"), text);
        ClearFormatLines(Scope.Format);
        SetInPlaceReadLimits(threads, 256 << 10);
        TPlainModel model(&Scope.MainWindow.Limit, 2);
        const std::size_t before = kvtest::HeapBytesHeld();
        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());
        ClearFormatLines(Scope.Format);
        const std::size_t after = kvtest::HeapBytesHeld();
        EXPECT_EQ(model.BlockRowCount(), Blocks + 1);
        // The texts are the file's name and the block's, whatever way they are kept.
        const TStringGridModel& g = *model.StrGridBlock;
        const QString last = QStringLiteral("(S%1)").arg(1000000 + Blocks - 1);
        EXPECT_EQ(g.Cells(TBlockRow::defaultName, Blocks), baseName + last);
        EXPECT_EQ(g.Cells(TBlockRow::BlockName, Blocks),
                  QString(baseName).replace(u'_', QStringLiteral("\\_")) + last);
        EXPECT_EQ(g.Cells(TBlockRow::TagName, Blocks), g.Cells(TBlockRow::BlockName, Blocks));
        EXPECT_EQ(model.FindBlock(baseName + last), Blocks);
        return (static_cast<double>(after) - static_cast<double>(before)) / Blocks;
    };
    for (const TCase& c : cases) {
        for (const int threads : {-1, 4}) {
            SCOPED_TRACE(testing::Message() << c.What << ", " << threads << " threads");
            const double shortName = bytesABlock(QString::fromLatin1(c.Short), threads);
            const double longName = bytesABlock(QString::fromLatin1(c.Long), threads);
            // One more copy of the long name a block would be 110 bytes.
            EXPECT_NEAR(longName, shortName, 4.0) << "bytes a block";
        }
    }
}
