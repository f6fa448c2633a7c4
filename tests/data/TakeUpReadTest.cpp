#include "common/MessageDlg.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"
#include "platform/rtl/StringList.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A watched re-read of a file that only grew takes the file up where its last read ended. The
// blocks it leaves must be those a read of the whole file leaves, value for value; and a file
// that did more than grow must be read whole.

namespace {

using kvtest::TReaderModel;
using kvtest::TLoadedFile;
using kvtest::TReaderScope;

// The blocks as the user meets them: keys, shown names, cells and extremes as bits, and the
// values left out beyond the validity limit.
struct TBlocks
{
    QStringList Keys;
    QStringList Displays;
    std::vector<int> Rows;
    std::vector<std::uint64_t> Cells;
    std::vector<std::uint64_t> Extremes;
    std::vector<long long> LeftOut;
    // Per column, the numbers of the file equal to each mark.
    std::vector<long long> Marks;
    bool operator==(const TBlocks&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TBlocks& b)
{
    for (qsizetype k = 0; k < b.Keys.size(); ++k)
        out << " [" << b.Keys[k].toStdString() << " " << b.Rows[static_cast<std::size_t>(k)] << " rows]";
    for (std::size_t i = 0; i < b.Cells.size() && i < 60; ++i)
        out << (i % 10 == 0 ? "\n  " : " ") << std::bit_cast<double>(b.Cells[i]);
    return out;
}

TBlocks BlocksOf(const TReaderModel& model)
{
    TBlocks b;
    b.Keys = model.Keys();
    for (const QString& key : std::as_const(b.Keys)) {
        const TDoubleTbl* table = model.Table(key);
        b.Displays.append(model.Display(key));
        b.Rows.push_back(table->GetRowCount());
        for (int r = 0; r < table->GetRowCount(); ++r)
            for (int c = 0; c < table->ColCount; ++c)
                b.Cells.push_back(std::bit_cast<std::uint64_t>(table->GetValue(r, c)));
        for (int c = 0; c < table->ColCount; ++c) {
            b.Extremes.push_back(std::bit_cast<std::uint64_t>(table->GetMax(c)));
            b.Extremes.push_back(std::bit_cast<std::uint64_t>(table->GetMin(c)));
            b.LeftOut.push_back(table->LeftOutBeyondLimit(c));
            b.Marks.push_back(table->EqualToMark(c, MissingValue));
            b.Marks.push_back(table->EqualToMark(c, SheetNoValue));
        }
    }
    return b;
}

// How a case is read.
using TRule = kvtest::TWatchRule;

class TakeUpRead : public kvtest::TWatchedReadTest<BlocksOf>
{
protected:
    void SetUp() override
    {
        TWatchedReadTest::SetUp();
        // Values of a million and more are left out of the rows (and counted for their block).
        Scope.MainWindow.Limit = 1e6;
    }
};

// A station's line: name, time, two readings; the readings of some rows go beyond the limit.
QByteArray Lines(int from, int count, const std::vector<const char*>& names)
{
    QByteArray text;
    for (int i = from; i < from + count; ++i) {
        text += names.empty() ? QByteArray()
                              : QByteArray(names[static_cast<std::size_t>(i) % names.size()]) + ',';
        text += QByteArray::number(i) + ',' + QByteArray::number(i % 11 * 0.5 - 2) + ',' +
                QByteArray::number(i % 17 == 5 ? 5e6 : i * 0.125) + '\n';
    }
    return text;
}

// The cases of other encodings: a take-up reads on in the encoding the whole read settled, UTF-8
// or ISO-2022-JP names that first come after the first KiB (which is plain ASCII and says
// nothing), at the first take-up or a later one, and files in Shift_JIS, EUC-JP or ISO-2022-JP
// from their first line, ISO-2022-JP in the escape state its bytes before the cut ended in; names
// decoded as a whole read decodes them.
TEST_F(TakeUpRead, AFileThatOnlyGrewGivesTheBlocksOfAWholeRead)
{
    const std::vector<const char*> none;
    const std::vector<const char*> turns{"A", "B"};
    const std::vector<const char*> three{"North", "South", "East"};
    const std::vector<const char*> ascii{"Bern", "Basel"};
    const std::vector<const char*> utf8{"Z\xC3\xBCrich", "Bern"};
    const std::vector<const char*> sjis{"\x93\x8C\x8B\x9E", "\x91\xE5\x8D\xE3", "\x8E\x44\x96\x79"};
    const std::vector<const char*> euc{"\xC5\xEC\xB5\xFE", "\xC2\xE7\xBA\xE5", "\xBB\xA5\xCB\xDA"};
    const std::vector<const char*> iso{"\x1B$BEl5~\x1B(B", "\x1B$BBg:e\x1B(B", "\x1B$B;%KZ\x1B(B"};
    struct TCase
    {
        const char* Name;
        TRule Rule;
        QByteArray First;                  // the file at the first read
        QByteArray Added;                  // what the logger wrote since
        QByteArray Later;                  // what it wrote before the third read
        const char16_t* Decoded = nullptr; // the name of a block they must show, decoded
    };
    const QByteArray head = "Station,Time,Low,High\n";
    const QByteArray plainHead = "Time,Low,High\n";
    TRule named;
    named.NameColumn = 1;
    TRule stepped = named;
    stepped.LineStep = 3;
    TRule plainStepped;
    plainStepped.LineStep = 3;
    TRule calculated;
    calculated.Equations = {QStringLiteral("%1*2"), QStringLiteral("%A+%2"), QString(),
                            QStringLiteral("%3-%1"), QString()};
    TRule namedCalculated = calculated;
    namedCalculated.NameColumn = 1;
    const TCase cases[] = {
        {"plain text", {}, plainHead + Lines(0, 40, none), Lines(40, 25, none), Lines(65, 10, none)},
        {"names taking turns", named, head + Lines(0, 41, turns), Lines(41, 30, turns), Lines(71, 7, turns)},
        {"a line step of 3 cut in the middle of its count", stepped,
         head + Lines(0, 20, {"A"}) + Lines(20, 7, {"B"}), Lines(27, 8, {"B"}) + Lines(35, 4, {"A"}),
         Lines(39, 5, {"A"})},
        {"a line step of 3 without names", plainStepped, plainHead + Lines(0, 22, none), Lines(22, 14, none),
         Lines(36, 2, none)},
        {"calculated columns", calculated, plainHead + Lines(0, 30, none), Lines(30, 30, none),
         Lines(60, 3, none)},
        // Rows beyond every value before, both ways, in both readings and so in the
        // equations over them; in the current block and in one taken up again later.
        {"new rows with a new maximum and a new minimum", calculated, plainHead + Lines(0, 20, none),
         "20,-40,1e5\n21,99,-300\n" + Lines(22, 5, none), "27,-50,2e5\n"},
        {"new extremes in blocks taking turns", namedCalculated, head + Lines(0, 20, turns),
         "A,20,-40,1e5\nB,21,99,-300\n" + Lines(22, 5, turns), "A,27,-50,2e5\nB,28,-51,-400\n"},
        {"a half line held back and finished later", named, head + Lines(0, 12, three) + "East,12,1.",
         "5,7\n" + Lines(13, 9, three) + "Nor", "th,22,3,4\n" + Lines(23, 4, three)},
        {"names met before the cut and one new after it", named, head + Lines(0, 18, three),
         Lines(18, 6, turns) + Lines(24, 9, three), Lines(33, 3, {"West"})},
        {"a cut just after a block change", named, head + Lines(0, 10, {"A"}) + Lines(10, 1, {"B"}),
         Lines(11, 6, {"B"}) + Lines(17, 3, {"C"}), Lines(20, 2, {"A"})},
        {"a cut between the CR and the LF of a line end", named, head + "A,0,1,2\r\nA,1,2,3\r\nB,2,3,4\r",
         "\nB,3,4,5\r\nA,4,5,6\r\n", "B,5,6,7\r\n"},
        {"values left out of a block before its first row", named,
         head + Lines(0, 8, {"A"}) + "C,5e7,1,5e6\nC,5e7,5e7,5e7\n", "C,10,1,2\n" + Lines(11, 4, {"A"}),
         "C,5e6,5e6,1\n"},
        {"UTF-8 names after the first KiB, at the first take-up", named, head + Lines(0, 80, ascii),
         Lines(80, 60, utf8), Lines(140, 9, utf8), u"Z\u00FCrich"},
        {"UTF-8 names after the first KiB, at a later take-up", named, head + Lines(0, 80, ascii),
         Lines(80, 12, ascii), Lines(92, 60, utf8), u"Z\u00FCrich"},
        {"UTF-8 names after the first KiB, in the first read", named,
         head + Lines(0, 80, ascii) + Lines(80, 60, utf8), Lines(140, 11, utf8), Lines(151, 5, utf8),
         u"Z\u00FCrich"},
        {"Shift_JIS names from the first line", named, head + Lines(0, 60, sjis), Lines(60, 25, sjis),
         Lines(85, 4, sjis), u"\u6771\u4EAC"},
        {"EUC-JP names from the first line", named, head + Lines(0, 60, euc), Lines(60, 25, euc),
         Lines(85, 4, euc), u"\u5927\u962A"},
        {"ISO-2022-JP names from the first line", named, head + Lines(0, 60, iso), Lines(60, 25, iso),
         Lines(85, 4, iso), u"\u672D\u5E4C"},
        // The shift state goes with the cut: the line after it starts in JIS X 0208, and its name
        // is the character its first two bytes make there.
        {"ISO-2022-JP cut after a line left shifted", named, head + Lines(0, 60, iso) + "\x1B$BEl5~\n",
         "5~\x1B(B,60,1,2\n" + Lines(61, 20, iso), Lines(81, 4, iso), u"\u4EAC"},
        {"ISO-2022-JP names after the first KiB, at a later take-up", named, head + Lines(0, 80, ascii),
         Lines(80, 12, ascii), Lines(92, 60, iso), u"\u6771\u4EAC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TFollowed> followed = FirstRead(c.Rule, c.First);
        ASSERT_EQ(followed->Files.Resumes.size(), 1u) << "the read left nothing to take up";
        for (const QByteArray& more : {c.Added, c.Later}) {
            Write(followed->Path, more, QIODevice::Append);
            EXPECT_FALSE(NextRead(*followed, c.Rule)) << "the file was read whole";
        }
        EXPECT_EQ(followed->Files.Taken, 2);
        if (c.Decoded != nullptr) {
            const QStringList shown = BlocksOf(followed->Model).Displays;
            EXPECT_TRUE(shown.contains(QStringLiteral("logger(%1)").arg(QString::fromUtf16(c.Decoded))))
                << shown.join(u'|').toStdString();
        }
    }
}

// Numbers equal to a mark of a cell without a number, written after the cut, in rows kept and
// left out, of a block that has rows and of one that has none yet: the take-up counts them for
// their blocks as a whole read does, and keeps the mark in the cells.
TEST_F(TakeUpRead, NumbersEqualToAMarkAfterTheCutCountAsInAWholeRead)
{
    TRule named;
    named.NameColumn = 1;
    const QString path = Dir.Path() + QStringLiteral("/logger.csv");
    TReaderModel model{&Scope.MainWindow.Limit};
    SetRule(model, named);
    TLoadedFile files(path);
    Write(path, "Station,Time,Low,High\n" + Lines(0, 6, {"A"}), QIODevice::WriteOnly | QIODevice::Truncate);
    Read(model, files, path);
    Write(path, "A,6,1.343348e40,1\nC,7,1e308,-1.343348e40\n" + Lines(8, 3, {"A"}), QIODevice::Append);
    Read(model, files, path);
    Write(path, "C,11,1,2\nC,12,3,1E308\nA,13,-1e308,-1E308\n", QIODevice::Append);
    Read(model, files, path);
    EXPECT_EQ(files.Taken, 2);
    EXPECT_EQ(BlocksOf(model), WholeRead(path, named));
    ASSERT_EQ(model.Keys(), QStringList({QStringLiteral("logger(A)"), QStringLiteral("logger(C)")}));
    const auto marks = [&](const QString& key, int column, double mark) {
        return model.Table(QStringLiteral("logger(") + key + u')')->EqualToMark(TDoubleTbl::CalcColumns + column, mark);
    };
    // A: 1.343348e40 kept in row 6; row 13 left out with two.
    EXPECT_EQ(marks("A", 1, MissingValue), 1);
    EXPECT_EQ(marks("A", 1, SheetNoValue), 1);
    EXPECT_EQ(marks("A", 2, SheetNoValue), 1);
    // C: row 7 left out before C had a row, row 12 kept.
    EXPECT_EQ(marks("C", 1, SheetNoValue), 1);
    EXPECT_EQ(marks("C", 2, MissingValue), 1);
    EXPECT_EQ(marks("C", 2, SheetNoValue), 1);
    EXPECT_EQ(model.Table(QStringLiteral("logger(C)"))->ColumnCells(TDoubleTbl::CalcColumns + 2)[1], SheetNoValue);
}

TEvaluateEquation g_counted = nullptr;
int g_evaluations = 0;
double CountingEvaluator(const char16_t* text, double fallback)
{
    ++g_evaluations;
    return g_counted(text, fallback);
}

// A take-up computes the equations of the rows it adds and no others: a logger's blocks of
// millions of rows gain a few every second.
TEST_F(TakeUpRead, ATakeUpComputesTheEquationsOfTheNewRowsAlone)
{
    TRule rule;
    rule.NameColumn = 1;
    rule.Equations = {QStringLiteral("%1*2"), QStringLiteral("%A+%2"), QString(), QStringLiteral("%3-%1"),
                      QString()};
    const QString path = Dir.Path() + QStringLiteral("/logger.csv");
    TReaderModel model{&Scope.MainWindow.Limit};
    // The blocks compute with what this points to when they compute.
    TEvaluateEquation evaluate = Scope.Evaluate;
    model.SetEvaluator(&evaluate);
    SetRule(model, rule);
    TLoadedFile files(path);
    Write(path, "Station,Time,Low,High\n" + Lines(0, 300, {"A", "B"}),
          QIODevice::WriteOnly | QIODevice::Truncate);
    Read(model, files, path);
    // Seven rows of both blocks, each with all three values: three equations a row.
    Write(path, Lines(300, 7, {"A", "B"}), QIODevice::Append);
    g_counted = evaluate;
    evaluate = CountingEvaluator;
    g_evaluations = 0;
    Read(model, files, path);
    evaluate = g_counted;
    EXPECT_EQ(files.Taken, 1);
    EXPECT_EQ(g_evaluations, 21);
    EXPECT_EQ(BlocksOf(model), WholeRead(path, rule));
}

// A file that did more than grow, a value corrected in place anywhere in the bytes read before
// among them, is read whole: one that did not grow at once, one that grew once its change is
// found (here near its head or its end, found at once).
TEST_F(TakeUpRead, AFileThatDidMoreThanGrowIsReadWhole)
{
    TRule named;
    named.NameColumn = 1;
    const QByteArray head = "Station,Time,Low,High\n";
    // Longer than the bytes looked at from its start and before its end together.
    const QByteArray first = head + Lines(0, 800, {"A", "B"});
    // One reading in the middle, far from the head and from the end, and the same length.
    const qsizetype middle = first.indexOf("\nB,401,") + 8;
    ASSERT_GT(middle, 4096);
    ASSERT_LT(middle, first.size() - 4096);
    QByteArray corrected = first;
    corrected[middle] = corrected[middle] == '9' ? '1' : '9';
    QByteArray cutShorter = first;
    cutShorter.chop(4);
    cutShorter += "7,1\n";
    // Written over in place, as an editor or a script saves it: the same file.
    const auto inPlace = [&](const QByteArray& bytes) {
        return [&, bytes](const QString& path, TRule&) { Write(path, bytes, QIODevice::ReadWrite); };
    };
    struct TCase
    {
        const char* Name;
        // Changes the file (and the rule) after the first read.
        std::function<void(const QString& path, TRule& rule)> Change;
    };
    const TCase cases[] = {
        {"shrunk",
         [&](const QString& path, TRule&) {
             Write(path, head + Lines(0, 12, {"A"}), QIODevice::WriteOnly | QIODevice::Truncate);
         }},
        {"a byte of the head changed",
         [&](const QString& path, TRule&) {
             QByteArray changed = first + Lines(800, 5, {"A", "B"});
             changed[0] = 's';
             Write(path, changed, QIODevice::WriteOnly | QIODevice::Truncate);
         }},
        {"a byte before the old end changed",
         [&](const QString& path, TRule&) {
             QByteArray changed = first + Lines(800, 5, {"A", "B"});
             changed[first.size() - 4] = '9';
             Write(path, changed, QIODevice::WriteOnly | QIODevice::Truncate);
         }},
        {"the format changed",
         [&](const QString& path, TRule& rule) {
             rule.LineStep = 2;
             Write(path, Lines(800, 5, {"A", "B"}), QIODevice::Append);
         }},
        {"a reading corrected in place, the size the same", inPlace(corrected)},
        {"the last line rewritten, the size the same", inPlace(cutShorter)},
        {"a reading corrected in the middle and rows added", inPlace(corrected + Lines(800, 5, {"A", "B"}))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRule rule = named;
        const std::unique_ptr<TFollowed> followed = FirstRead(rule, first);
        c.Change(followed->Path, rule);
        SetRule(followed->Model, rule);
        EXPECT_TRUE(NextRead(*followed, rule)) << "the file was taken up";
    }
}

// A logger's file opened while it had written only some of the lines before its data: the read
// skipped all there was and found no row, and where it ended is no place to go on from. The rest
// of the header, once written, is skipped as a read of the whole file skips it, not taken as
// rows.
TEST_F(TakeUpRead, AFileCutInsideItsHeaderLinesIsReadAsAWholeReadReadsIt)
{
    TRule rule;
    rule.HeaderLines = 3;
    // The title, then a line of scales and one of units: the scales read as numbers.
    const QByteArray header[] = {"Time,Low,High\n", "1,10,100\n", "s,V,V\n"};
    for (const int written : {1, 2}) {
        SCOPED_TRACE(written);
        const QString path = Dir.Path() + QStringLiteral("/logger.csv");
        TReaderModel model{&Scope.MainWindow.Limit};
        SetRule(model, rule);
        TLoadedFile files(path);
        QByteArray first;
        for (int k = 0; k < written; ++k)
            first += header[k];
        Write(path, first, QIODevice::WriteOnly | QIODevice::Truncate);
        // Opened by the user: a read asked for that finds no row stands, and says so.
        EXPECT_FALSE(ReadAnyway(model, files, path, TReadWay::Asked).Failed);
        QByteArray rest;
        for (int k = written; k < 3; ++k)
            rest += header[k];
        Write(path, rest + Lines(0, 30, {}), QIODevice::Append);
        Read(model, files, path);
        EXPECT_EQ(BlocksOf(model), WholeRead(path, rule));
        // Taken up from there on, once the data lines came.
        Write(path, Lines(30, 5, {}), QIODevice::Append);
        EXPECT_FALSE(Read(model, files, path)) << "the file was read whole";
        EXPECT_EQ(BlocksOf(model), WholeRead(path, rule));
    }
}

// A take-up that fails after it added rows to a block (it runs out of memory at a block new to
// the file) gives those rows back: the blocks stand as the read before left them, and the next
// read reads the file whole.
TEST_F(TakeUpRead, ATakeUpThatFailsPartWayLeavesTheBlocksAsTheReadBeforeLeftThem)
{
    TRule rule;
    rule.NameColumn = 1;
    rule.Equations = {QStringLiteral("%1*2"), QString(), QString(), QString(), QString()};
    const std::unique_ptr<TFollowed> followed =
        FirstRead(rule, "Station,Time,Low,High\n" + Lines(0, 40, {"A", "B"}));
    TReaderModel& model = followed->Model;
    TLoadedFile& files = followed->Files;
    const QString& path = followed->Path;
    const TBlocks before = BlocksOf(model);
    // Rows of both blocks read before, then a block the file never named.
    Write(path, Lines(40, 12, {"A", "B"}) + Lines(52, 3, {"C"}) + Lines(55, 4, {"A"}), QIODevice::Append);
    // The take-up asks again for the block it goes on in, then for the others as it meets them.
    model.OutOfMemoryAt = static_cast<int>(model.Registrations.size()) + 2;
    const TReadOutcome failed = ReadAnyway(model, files, path);
    EXPECT_TRUE(failed.Failed);
    EXPECT_EQ(files.Taken, 1) << "the read was no take-up";
    EXPECT_EQ(BlocksOf(model), before);
    model.OutOfMemoryAt = -1;
    Read(model, files, path);
    EXPECT_EQ(BlocksOf(model), WholeRead(path, rule));
}

// The rows of the block a take-up goes on in are as the read before left them, or the file is
// read whole: rows the user took away or added since are not appended to.
TEST_F(TakeUpRead, ABlockWhoseRowsChangedSinceTheLastReadIsNotAppendedTo)
{
    TRule rule;
    rule.NameColumn = 1;
    struct TCase
    {
        const char* Name;
        std::function<void(TDoubleTbl& table)> Change;
    };
    const TCase cases[] = {
        {"its last rows taken away", [](TDoubleTbl& table) { table.DropRows(table.GetRowCount() - 3); }},
        {"a row added",
         [](TDoubleTbl& table) {
             table.AddRow(std::vector<double>{99, 1, 2});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TFollowed> followed =
            FirstRead(rule, "Station,Time,Low,High\n" + Lines(0, 20, {"A", "B"}) + Lines(20, 6, {"B"}));
        TReaderModel& model = followed->Model;
        TLoadedFile& files = followed->Files;
        const QString& path = followed->Path;
        // The block the read ended in.
        TDoubleTbl* const table = model.BlockTable(model.FindBlock(model.Registrations.back().first));
        ASSERT_NE(table, nullptr);
        c.Change(*table);
        RecalcTable(table);
        Write(path, Lines(26, 4, {"B"}) + Lines(30, 4, {"A", "B"}), QIODevice::Append);
        const std::size_t before = model.Registrations.size();
        Read(model, files, path);
        // Read whole: its first block started afresh.
        EXPECT_TRUE(std::any_of(model.Registrations.begin() + static_cast<std::ptrdiff_t>(before),
                                model.Registrations.end(), [](const auto& r) { return r.second; }))
            << "the file was taken up";
        EXPECT_EQ(BlocksOf(model), WholeRead(path, rule));
    }
}

// The proof compares a slice of the bytes read at each take-up, the slices taking turns: a change
// far from the file's head and end is found within as many take-ups as the file has slices, and
// the file is read whole then.
TEST_F(TakeUpRead, AChangeInTheMiddleIsFoundWithinARoundOfSlices)
{
    TRule named;
    named.NameColumn = 1;
    // Some 5 MB: more than the head and the end a take-up always compares.
    const QByteArray first = "Station,Time,Low,High\n" + Lines(0, 240000, {"A", "B"});
    constexpr int SliceBytes = 128 * 1024;
    SetInPlaceReadLimits(1, 64 * 1024);
    SetTakeUpLookBytes(SliceBytes);
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        SetInPlaceReadLimits(0, 0);
        SetTakeUpLookBytes(0);
    });
    const std::unique_ptr<TFollowed> followed = FirstRead(named, first);
    TReaderModel& model = followed->Model;
    TLoadedFile& files = followed->Files;
    const QString& path = followed->Path;
    ASSERT_EQ(files.Resumes.size(), 1u) << "the read left nothing to take up";
    // Taken up while nothing changed.
    Write(path, Lines(240000, 2, {"A", "B"}), QIODevice::Append);
    Read(model, files, path);
    ASSERT_EQ(files.Taken, 1);
    QByteArray changed = first;
    const qsizetype middle = changed.indexOf("\nA,40000,") + 10;
    ASSERT_GT(middle, 512 * 1024);
    ASSERT_LT(middle, first.size() - 3 * 1024 * 1024);
    changed[middle] = changed[middle] == '9' ? '1' : '9';
    Write(path, changed.left(middle + 1), QIODevice::ReadWrite);
    const int rounds = static_cast<int>(first.size() / SliceBytes) + 2;
    int takeUps = 0;
    bool whole = false;
    for (int tick = 0; tick < rounds && !whole; ++tick) {
        Write(path, Lines(240002 + tick, 1, {"A", "B"}), QIODevice::Append);
        whole = Read(model, files, path);
        takeUps += whole ? 0 : 1;
    }
    EXPECT_TRUE(whole) << "the change was not found within " << rounds << " take-ups";
    // Nor is the proof the whole file at every take-up.
    EXPECT_GT(takeUps, 0);
    EXPECT_EQ(BlocksOf(model), WholeRead(path, named));
}

} // namespace
