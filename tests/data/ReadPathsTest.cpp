// A file reads to the same values on every path into the program: the line-by-line read and
// the in-place read (one thread, or several over small blocks), with its rows named by a
// block-name column or not. Each case gives the values the file holds; every path must give
// them.
#include "data/Archive.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "sheet/Worksheet.h"
#include "tests/data/ReaderFakes.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using TRows = std::vector<std::vector<double>>;

struct TLayout
{
    TDataFileType Type = DataFileTypes::Comma;
    std::vector<int> Sources;                // delimited text: the data columns' source columns
    std::vector<std::pair<int, int>> Fields; // fixed columns: first and last character
    int DummyLine = 0;
    int NameRow = 1;
    // Where the block name stands: a 1-based column of delimited text, or the characters
    // NameFirst..NameLast (1-based) of a fixed-column line.
    int NameColumn = 1;
    int NameFirst = 1, NameLast = 1;
    // Comment characters of fixed-column lines.
    QString SkipChar;
    // A book read column by column.
    bool Reverse = false;
};

// One way into the program.
struct TPath
{
    const char* What;
    int Threads; // -1: line by line
    long long Block;
    bool Named;
    // The bytes come as text another process sent.
    bool Sent = false;
    // The bytes come as text on the clipboard.
    bool Pasted = false;
    // The bytes come as a member of a .zip archive.
    bool Zipped = false;
};

constexpr TPath Paths[] = {
    {"line by line", -1, 0, false},        {"in place", 1, 0, false},
    {"in place, many blocks", 4, 16, false}, {"line by line, named blocks", -1, 0, true},
    {"in place, named blocks", 1, 0, true}, {"in place, many blocks, named", 4, 16, true},
    {"sent, named blocks", 1, 0, true, true},
};

// The ways a text reaches the blocks: every path above, and pasted or a member of an archive.
constexpr TPath TextPaths[] = {
    {"line by line", -1, 0, false},
    {"in place", 1, 0, false},
    {"in place, many blocks", 4, 16, false},
    {"pasted", -1, 0, false, false, true},
    {"zipped", 0, 0, false, false, false, true},
    {"line by line, named blocks", -1, 0, true},
    {"in place, named blocks", 1, 0, true},
    {"in place, many blocks, named", 4, 16, true},
    {"sent, named blocks", 1, 0, true, true},
    {"pasted, named blocks", -1, 0, true, false, true},
    {"zipped, named blocks", -1, 0, true, false, false, true},
};

class ReadPaths : public ::testing::Test
{
protected:
    void TearDown() override { SetInPlaceReadLimits(0, 0); }

    // The rows of every block, in the order of the blocks, and what the read said.
    TRows Read(const QString& path, const TLayout& layout, const TPath& way, QStringList& said)
    {
        kvtest::TReaderScope scope;
        scope.MainWindow.Limit = Limit;
        kvtest::TReaderModel model{&scope.MainWindow.Limit};
        if (Evaluator != nullptr)
            model.SetEvaluator(Evaluator);
        TDataFileFormat& f = scope.Format;
        f.Type = layout.Type;
        f.DummyLine = layout.DummyLine;
        f.NameRow = layout.NameRow;
        f.SkipChar = layout.SkipChar;
        f.ReverseCell = layout.Reverse;
        f.BlockMin = 0;
        f.BlockMax = -1;
        f.csvBlockCol->Clear();
        if (way.Named) {
            if (layout.Type == DataFileTypes::FixedColumns) {
                f.BlockMin = layout.NameFirst;
                f.BlockMax = layout.NameLast;
            } else {
                f.csvBlockCol->Add(QString::number(layout.NameColumn));
            }
        }
        if (layout.Type == DataFileTypes::FixedColumns)
            model.SetFields(layout.Fields);
        else
            model.SetSourceColumns(layout.Sources);
        SetInPlaceReadLimits(way.Threads, way.Block);
        if (way.Sent) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            TBytesStream stream(file.readAll());
            ReadDataSource(scope.Context(model), DataSources::Message, &stream, -1, QString(), QString());
        } else if (way.Zipped) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            kvtest::TZipWriter zip;
            zip.Add(QStringLiteral("member.txt"), file.readAll());
            const QString archive = Dir.File(QStringLiteral("data.zip"));
            EXPECT_TRUE(zip.Save(archive));
            SetArchiveLibrarySite(kvtest::BinDir(), nullptr);
            QString member = QStringLiteral("member.txt");
            EXPECT_TRUE(ExtractArchiveMember(member, archive, QString(), scope.Context(model).Messages));
            ReadDataSource(scope.Context(model), DataSources::File, nullptr, 0, member, archive);
            SetArchiveLibrarySite(QString(), nullptr);
        } else if (way.Pasted) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
            ReadDataSource(scope.Context(model), DataSources::Clipboard, nullptr, -1, QString(), QString());
        } else {
            ReadDataSource(scope.Context(model), DataSources::File, nullptr, 0, path, QString());
        }
        said.clear();
        for (const auto& shown : DialogSeam::Shown())
            said.append(shown.Text);
        const int columns = layout.Type == DataFileTypes::FixedColumns ? static_cast<int>(layout.Fields.size())
                                                                        : static_cast<int>(layout.Sources.size());
        TRows rows;
        Keys = model.Keys();
        // The values beyond the limit of each column: in the cells of the rows kept, and those
        // the tables noted of the rows left out.
        Beyond.assign(static_cast<std::size_t>(columns), 0);
        // The numbers equal to a mark the tables counted, by the mark.
        Marks.assign(static_cast<std::size_t>(columns), 0);
        SheetMarks.assign(static_cast<std::size_t>(columns), 0);
        for (const QString& key : model.Keys()) {
            const TDoubleTbl* table = model.Table(key);
            for (int k = 0; k < columns; ++k) {
                const int column = TDoubleTbl::CalcColumns + k;
                Beyond[static_cast<std::size_t>(k)] += table->LeftOutBeyondLimit(column);
                Marks[static_cast<std::size_t>(k)] += table->EqualToMark(column, MissingValue);
                SheetMarks[static_cast<std::size_t>(k)] += table->EqualToMark(column, SheetNoValue);
                const double* cells = table->ColumnCells(column);
                for (int r = 0; cells != nullptr && r < table->GetRowCount(); ++r) {
                    const double a = std::abs(cells[r]);
                    Beyond[static_cast<std::size_t>(k)] +=
                        a >= 1e20 && a != MissingValue && a != SheetNoValue;
                }
            }
        }
        for (const QString& key : model.Keys()) {
            std::vector<std::vector<double>> byColumn;
            for (int k = 0; k < columns; ++k)
                byColumn.push_back(model.Column(key, k));
            for (std::size_t r = 0; r < byColumn.front().size(); ++r) {
                auto& row = rows.emplace_back();
                for (int k = 0; k < columns; ++k)
                    row.push_back(byColumn[static_cast<std::size_t>(k)][r]);
            }
        }
        return rows;
    }

    // Every path gives the rows expected (to the microsecond of a day number), and says nothing.
    // With `names`, the paths that name blocks give these names, in this order.
    void ExpectOnEveryPath(const QByteArray& bytes, const TLayout& layout, const TRows& expected,
                           const QStringList& names = {})
    {
        const QString path = Dir.Write(QStringLiteral("data.txt"), bytes);
        for (const TPath& way : Paths) {
            if (way.Sent && !AlsoSent)
                continue;
            SCOPED_TRACE(way.What);
            QStringList said;
            const TRows got = Read(path, layout, way, said);
            EXPECT_EQ(said, QStringList());
            if (way.Named && !names.isEmpty()) {
                QStringList gotNames;
                for (const QString& key : Keys)
                    gotNames.append(key.mid(key.indexOf(u'(') + 1).chopped(1));
                EXPECT_EQ(gotNames, names);
            }
            ASSERT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
            for (std::size_t r = 0; r < got.size(); ++r) {
                ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
                for (std::size_t c = 0; c < got[r].size(); ++c) {
                    const double tolerance = std::abs(expected[r][c]) * 1e-12 + 1e-12;
                    EXPECT_NEAR(got[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
                }
            }
        }
    }

    // A text and the layout it is read by.
    using TLaidOut = std::pair<const TLayout*, QByteArray>;
    // What a test checks of a read of the file at `path` by `layout` on the route `way`.
    using TExpect = std::function<void(const QString& path, const TLayout& layout, const TPath& way)>;
    // Every text route of each of `texts`, then the first of them (comma text) as a book, by rows
    // and by columns, on both book routes.
    void ForEveryRoute(const std::vector<TLaidOut>& texts, const TExpect& expect);

    // The layout of lines of a name and t, a and b in fixed columns (the name 6 wide, t 5, a and
    // b as wide as given), and such a line made of one of comma text; a line of fewer cells (the
    // title line, an empty one) stays as it is.
    static TLayout FixedColumns(int aWidth, int bWidth)
    {
        TLayout fixed;
        fixed.Type = DataFileTypes::FixedColumns;
        fixed.Fields = {{6, 10}, {11, 10 + aWidth}, {11 + aWidth, 10 + aWidth + bWidth}};
        fixed.NameFirst = 1;
        fixed.NameLast = 6;
        return fixed;
    }
    static QByteArray InColumns(const QByteArray& line, int aWidth, int bWidth)
    {
        const QList<QByteArray> cells = line.split(',');
        return cells.size() < 4 ? line + "\n"
                                : cells[0].leftJustified(6) + cells[1].leftJustified(5) +
                                      cells[2].leftJustified(aWidth) + cells[3].leftJustified(bWidth) + "\n";
    }

    kvtest::TempDir Dir;
    // Where the evaluator of the models read into is bound; null: the equation library.
    const TEvaluateEquation* Evaluator = nullptr;
    // The file's bytes are also sent as another process sends them.
    bool AlsoSent = false;
    // The block keys of the last read.
    QStringList Keys;
    // Per data column, the values beyond the limit the blocks of the last read hold.
    std::vector<long long> Beyond;
    // Per data column, the numbers of the file equal to MissingValue and to SheetNoValue.
    std::vector<long long> Marks;
    std::vector<long long> SheetMarks;
    // The validity limit of the reads.
    double Limit = DefaultInvalidValueCheck;
};

double AnswersNine(const char16_t*, double)
{
    return 9;
}

TFormatSettings Settings(const char* locale)
{
    return FormatSettingsForLocale(QLocale(QString::fromLatin1(locale)));
}

} // namespace

// Times with a fraction of more than three digits, after "." or ",", and a year-first date with
// PM: the same values in every locale, line by line and in place.
TEST_F(ReadPaths, TimesReadAlikeOnEveryPathInEveryLocale)
{
    const QByteArray text = "A\t13:30:45.1234\t1\n"
                            "A\t13:30:45,5\t2\n"
                            "B\t2024/03/15 1:30 PM\t3\n"
                            "B\t2024-03-15 13:30:45.1234\t4\n"
                            "B\t1:30:45.25 PM\t5\n";
    TLayout layout;
    layout.Type = DataFileTypes::Tab;
    layout.Sources = {1, 2};
    const double day = EncodeDate(2024, 3, 15);
    const double at = EncodeTime(13, 30, 45, 0);
    const double second = 1.0 / SecsPerDay;
    const TRows expected = {{at + 0.1234 * second, 1},
                            {at + 0.5 * second, 2},
                            {day + EncodeTime(13, 30, 0, 0), 3},
                            {day + at + 0.1234 * second, 4},
                            {at + 0.25 * second, 5}};
    for (const char* locale : {"ja_JP", "en_US", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        ExpectOnEveryPath(text, layout, expected);
    }
}

// Zero bytes in a text file: a stray one is a character of its cell, which is no number then and
// goes to the equation library, which reads it up to the zero; the zeros of a file laid out ahead
// of its rows are no row.
TEST_F(ReadPaths, ZeroBytesReadAlikeOnEveryPath)
{
    TLayout layout;
    layout.Sources = {1, 2, 3};
    QByteArray stray = "North,1,7.8,1011.0\r\n"
                       "North,2,6.2,1010.9\r\n"
                       "South,3,6.0,1008.8";
    stray += QByteArray(1, '\0') + "\r\nSouth,4,5.5,1008.4\r\n";
    ExpectOnEveryPath(stray, layout,
                      {{1, 7.8, 1011.0}, {2, 6.2, 1010.9}, {3, 6.0, 1008.8}, {4, 5.5, 1008.4}});

    const QByteArray ahead = "North,1,7.8,1011.0\r\n"
                             "North,2,6.2,1010.9\r\n"
                             "South,3,6.0,1008.8\r\n" +
                             QByteArray(4096, '\0');
    ExpectOnEveryPath(ahead, layout, {{1, 7.8, 1011.0}, {2, 6.2, 1010.9}, {3, 6.0, 1008.8}});
}

// A cell that holds an expression is computed by the evaluator of the model read into, on every
// path, delimited or in fixed columns; a model without one has no value there, so the row
// keeps one valid value and is dropped.
TEST_F(ReadPaths, ExpressionCellsComputeWithTheModelsEvaluatorOnEveryPath)
{
    TLayout delimited;
    delimited.Sources = {1, 2};
    TLayout fixed;
    fixed.Type = DataFileTypes::FixedColumns;
    fixed.Fields = {{2, 5}, {6, 13}};
    const std::pair<const TLayout*, QByteArray> files[] = {
        {&delimited, "A,1,2*3\r\nA,2,5\r\nB,3,sqrt(4)\r\n"},
        {&fixed, "A   1 2*3\r\nA   2   5\r\nB   3 sqrt(4)\r\n"},
    };
    for (const auto& [layout, text] : files) {
        SCOPED_TRACE(layout->Type == DataFileTypes::FixedColumns ? "fixed columns" : "delimited");
        TEvaluateEquation nine = AnswersNine;
        Evaluator = &nine;
        ExpectOnEveryPath(text, *layout, {{1, 9}, {2, 5}, {3, 9}});
        TEvaluateEquation none = nullptr;
        Evaluator = &none;
        ExpectOnEveryPath(text, *layout, {{2, 5}});
    }
}

// Fixed columns under a header of Japanese names, at the columns an editor shows them in (each
// Japanese character two wide): the rows on every path, the file in UTF-8 or Shift_JIS, in every
// locale. Japanese names in the data lines take two columns each as well, so the fields after
// them and the block names are cut where the header shows them.
TEST_F(ReadPaths, FixedColumnsUnderJapaneseNamesReadAlikeOnEveryPath)
{
    const QString asciiLines = QStringLiteral("装置 [ 時間 ][ 電圧 ][ 温度 ]\r\n"
                                              "        s       V       C\r\n"
                                              "dev1        1     2.5   20.25\r\n"
                                              "dev1        2    2.75   20.5\r\n"
                                              "dev2        3       3   21\r\n");
    const QString japaneseLines = QStringLiteral("[ 地点 ][ 時間 ][ 電圧 ]\r\n"
                                                 "        s       V\r\n"
                                                 "東京    1234.56720.25000\r\n"
                                                 "東京    1235.56720.5\r\n"
                                                 "大阪    1236.567  21\r\n"
                                                 "ab      1237.567  22\r\n");
    TLayout ascii;
    ascii.Type = DataFileTypes::FixedColumns;
    ascii.Fields = {{5, 12}, {13, 20}, {21, 28}};
    ascii.DummyLine = 1;
    ascii.NameFirst = 1;
    ascii.NameLast = 5;
    TLayout japanese;
    japanese.Type = DataFileTypes::FixedColumns;
    japanese.Fields = {{8, 15}, {16, 23}};
    japanese.DummyLine = 1;
    japanese.NameFirst = 1;
    japanese.NameLast = 8;
    for (const char* locale : {"ja_JP", "en_US", "de_DE", "C"}) {
        SCOPED_TRACE(locale);
        TScopedFormatSettings settings(Settings(locale));
        SetAnsiCodePageOverride(std::string_view(locale) == "ja_JP" ? CodePages::ShiftJis : CodePages::Western);
        for (const bool shiftJis : {false, true}) {
            SCOPED_TRACE(shiftJis ? "Shift_JIS" : "UTF-8");
            // Sent text is decoded as the file is, whatever the locale's code page.
            AlsoSent = true;
            const auto bytes = [&](const QString& text) {
                return shiftJis ? EncodeText(text, CodePages::ShiftJis) : text.toUtf8();
            };
            ExpectOnEveryPath(bytes(asciiLines), ascii, {{1, 2.5, 20.25}, {2, 2.75, 20.5}, {3, 3, 21}});
            ExpectOnEveryPath(bytes(japaneseLines), japanese,
                              {{1234.567, 20.25}, {1235.567, 20.5}, {1236.567, 21}, {1237.567, 22}},
                              {QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("ab")});
        }
    }
    SetAnsiCodePageOverride(0);
}

// A file whose first KiB is plain ASCII, its later names in UTF-8, Shift_JIS, EUC-JP or
// ISO-2022-JP (whose 7-bit bytes hold a "," in 岡): they read as written on every path (sent by
// another process too), in every locale, so each block gets the same key wherever the bytes come
// from, and no row is lost.
TEST_F(ReadPaths, LateJapaneseNamesReadAlikeOnEveryPath)
{
    TLayout layout;
    layout.Sources = {1, 2};
    AlsoSent = true;
    for (const int codePage :
         {CodePages::Utf8, CodePages::ShiftJis, CodePages::EucJp, CodePages::Iso2022Jp}) {
        SCOPED_TRACE(codePage);
        // The names after about 2 KiB, and after more than the in-place read looks at first.
        for (const int asciiRows : {180, 450}) {
            SCOPED_TRACE(asciiRows);
            QByteArray text;
            TRows expected;
            for (int i = 0; i < asciiRows; ++i) {
                text += "North," + QByteArray::number(i) + ",1.5\r\n";
                expected.push_back({double(i), 1.5});
            }
            ASSERT_GT(text.size(), 2048);
            for (int i = asciiRows; i < asciiRows + 10; ++i) {
                text += EncodeText(QStringLiteral("福岡管区気象台,%1,2.5\r\n").arg(i), codePage);
                expected.push_back({double(i), 2.5});
            }
            for (const char* locale : {"ja_JP", "en_US", "de_DE", "C"}) {
                SCOPED_TRACE(locale);
                TScopedFormatSettings settings(Settings(locale));
                SetAnsiCodePageOverride(std::string_view(locale) == "ja_JP" ? CodePages::ShiftJis
                                                                            : CodePages::Western);
                ExpectOnEveryPath(text, layout, expected,
                                  {QStringLiteral("North"), QStringLiteral("福岡管区気象台")});
            }
        }
    }
    SetAnsiCodePageOverride(0);
}

namespace {

// The cells of comma text as the rows of one sheet: numbers as numbers, other text as text, an
// empty cell as none; read column by column, the sheet holds each line in a column.
QString BookOf(const kvtest::TempDir& dir, const QByteArray& text, bool reverse)
{
    const QList<QByteArray> lines = text.split('\n');
    QByteArray rows;
    const auto cell = [](int row, int col, const QByteArray& value) -> QByteArray {
        const QByteArray ref = QByteArray(1, char('A' + col)) + QByteArray::number(row + 1);
        if (value.isEmpty())
            return QByteArray();
        bool number = false;
        value.toDouble(&number);
        if (number)
            return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    std::vector<std::vector<QByteArray>> grid;
    for (const QByteArray& line : lines) {
        std::vector<QByteArray>& cells = grid.emplace_back();
        for (const QByteArray& c : line.trimmed().split(','))
            cells.push_back(c);
    }
    std::size_t width = 0;
    for (const auto& cells : grid)
        width = std::max(width, cells.size());
    const int outer = reverse ? int(width) : int(grid.size());
    const int inner = reverse ? int(grid.size()) : int(width);
    for (int r = 0; r < outer; ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < inner; ++c) {
            const auto& line = grid[std::size_t(reverse ? c : r)];
            const std::size_t at = std::size_t(reverse ? r : c);
            if (at < line.size())
                rows += cell(r, c, line[at]);
        }
        rows += "</row>";
    }
    const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>" +
                             rows + "</sheetData></worksheet>";
    return xlsxtest::MakeBook({{QStringLiteral("Data"), sheet}})
        .Save(dir, reverse ? QStringLiteral("columns.xlsx") : QStringLiteral("rows.xlsx"));
}

void ReadPaths::ForEveryRoute(const std::vector<TLaidOut>& texts, const TExpect& expect)
{
    for (const auto& [layout, text] : texts) {
        SCOPED_TRACE(layout->Type == DataFileTypes::FixedColumns ? "fixed columns" : "comma text");
        const QString path = Dir.Write(QStringLiteral("data.txt"), text);
        for (const TPath& way : TextPaths)
            expect(path, *layout, way);
    }
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "book by columns" : "book by rows");
        TLayout book = *texts.front().first;
        book.Type = DataFileTypes::Book;
        book.Reverse = reverse;
        const QString path = BookOf(Dir, texts.front().second, reverse);
        for (const bool blocks : {false, true})
            expect(path, book, TPath{"book", -1, 0, blocks});
    }
}

} // namespace

// A row with fewer than two values below the validity limit is no row on any path; its values
// beyond the limit are not drawn, and are counted as the cells beyond it of the rows kept are:
// in the block the row names, on every path alike (line by line, in place on one thread or
// several, sent, pasted, a member of an archive, a book by rows or by columns). The column names
// and a book's text or empty cells are no values; a row of a name that no row kept has no block
// to count it in.
TEST_F(ReadPaths, ValuesBeyondTheLimitCountAlikeOnEveryPath)
{
    const QByteArray delimited = "name,t,a,b\n"
                                 "North,1,1e25,5\n"
                                 "North,2,1e25,-1e21\n"
                                 "North,3,4,5\n"
                                 "South,,1e30,2e20\n"
                                 "South,4,6,7\n"
                                 "West,,1e22,1e22\n"
                                 "South,5,7,-1e40\n"
                                 "North,6,1e20,8\n"
                                 "\n"
                                 "South,1e25,1e25,1e25\n"
                                 "North,7,n/a,1e21\n";
    const double M = MissingValue;
    const TRows rows = {{1, M, 5}, {3, 4, 5}, {6, M, 8}, {4, 6, 7}, {5, 7, M}};
    const TRows unnamed = {{1, M, 5}, {3, 4, 5}, {4, 6, 7}, {5, 7, M}, {6, M, 8}};
    // t, a and b: in the cells kept (a: 1e25 and 1e20, b: -1e40) and in the rows left out
    // (t: the last South; a: North 2 and two of South; b: those and North 7); without block
    // names West's too.
    const std::vector<long long> named = {1, 2 + 3, 1 + 4};
    const std::vector<long long> single = {1, 2 + 4, 1 + 5};

    TLayout commas;
    commas.Sources = {1, 2, 3};
    TLayout fixed = FixedColumns(10, 10);
    fixed.SkipChar = QStringLiteral("#");
    // The same lines in fixed columns, with a comment line that is no row whatever it holds.
    QByteArray columns;
    for (const QByteArray& line : delimited.split('\n')) {
        columns += InColumns(line, 10, 10);
        // After a row kept with a value beyond the limit, whose values the comment leaves be.
        if (line.startsWith("North,1,"))
            columns += "#     1    1e25      1e25      \n";
    }

    const auto expect = [&](const QString& path, const TLayout& layout, const TPath& way) {
        SCOPED_TRACE(way.What);
        QStringList said;
        const TRows got = Read(path, layout, way, said);
        EXPECT_EQ(said, QStringList());
        EXPECT_EQ(Beyond, way.Named ? named : single);
        const TRows& expected = way.Named ? rows : unnamed;
        ASSERT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
        for (std::size_t r = 0; r < got.size(); ++r)
            EXPECT_EQ(got[r], expected[r]) << "row " << r;
    };
    ForEveryRoute({{&commas, delimited}, {&fixed, columns}}, expect);
}

// A number of the file equal to a mark of a cell without a number (1.343348e40, 1e308, of
// either sign, however written) is no value: a row needs two others to be kept. It is counted
// for its column and its block, in the cells of the rows kept and in the rows left out, on every
// path alike; the cell keeps the mark, as a cell without a number does. A text, a blank cell
// and a book's empty place count nothing. Here under the limit 1E300.
TEST_F(ReadPaths, NumbersEqualToAMarkCountAlikeOnEveryPath)
{
    Limit = 1e300;
    const QByteArray delimited = "name,t,a,b\n"
                                 "North,1,1.343348e40,5\n"
                                 "North,2,1e308,-1.343348E+40\n"
                                 "North,3,4,5\n"
                                 "South,,13433480000000000000000000000000000000000,1E+308\n"
                                 "South,4,6,7\n"
                                 "North,6,-1e308,8\n"
                                 "North,7,n/a,1.3433480e40\n"
                                 "North,8,,9\n";
    const double M = MissingValue;
    const TRows named = {{1, M, 5}, {3, 4, 5}, {6, M, 8}, {8, M, 9}, {4, 6, 7}};
    const TRows unnamed = {{1, M, 5}, {3, 4, 5}, {4, 6, 7}, {6, M, 8}, {8, M, 9}};
    // a: 1.343348e40 of North 1 and South, 1e308 of North 2 and North 6; b: -1.343348e40 of
    // North 2 and the one of North 7, 1e308 of South.
    const std::vector<long long> marks = {0, 2, 2};
    const std::vector<long long> sheetMarks = {0, 2, 1};
    const std::vector<long long> none = {0, 0, 0};

    TLayout commas;
    commas.Sources = {1, 2, 3};
    const TLayout fixed = FixedColumns(45, 20);
    QByteArray columns;
    for (const QByteArray& line : delimited.split('\n'))
        columns += InColumns(line, 45, 20);
    const auto expect = [&](const QString& path, const TLayout& layout, const TPath& way) {
        SCOPED_TRACE(way.What);
        QStringList said;
        const TRows got = Read(path, layout, way, said);
        EXPECT_EQ(said, QStringList());
        EXPECT_EQ(Marks, marks);
        EXPECT_EQ(SheetMarks, sheetMarks);
        EXPECT_EQ(Beyond, none);
        const TRows& expected = way.Named ? named : unnamed;
        ASSERT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
        for (std::size_t r = 0; r < got.size(); ++r)
            EXPECT_EQ(got[r], expected[r]) << "row " << r;
    };
    ForEveryRoute({{&commas, delimited}, {&fixed, columns}}, expect);
}
