#include "data/FormatDetect.h"

#include "common/IniLists.h"
#include "common/ProjectBounds.h"
#include "common/Quoting.h"
#include "common/TempPaths.h"
#include "data/BookSource.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/InPlaceReader.h"
#include "data/LineFields.h"
#include "data/ReadContext.h"
#include "data/ReadState.h"
#include "data/TextFile.h"
#include "encoding/TextEncoding.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

namespace {

// Header lines are looked for only near the top; a file with a longer preamble is read as
// delimited text.
constexpr int HeaderSearchLines = 200;
constexpr int BinaryTestBytes = 1000;
// How much of the end of a file is looked at for the zeros of a file laid out ahead of its data.
constexpr qint64 EndZerosLooked = 4096;
constexpr int CountedLines = 100;
// The lines loaded for the detection are all the rules look at, each whole.
static_assert(HeaderSearchLines + 1 <= FormatHeadLines && CountedLines <= FormatHeadLines);

void InitAxisGrid(const TReadContext& context)
{
    if (context.AxisTable != nullptr)
        context.AxisTable->InitAxisGrid();
}

void AddAxisColumn(const TReadContext& context, const QString& title, int a, int b)
{
    if (context.AxisTable != nullptr)
        context.AxisTable->AddAxisColumn(title, a, b);
}

// Whether a new project can take the file's columns: it keeps one entry per column in its
// format record, and a project of more would save but not open again. Said when it cannot.
bool ColumnsFit(const TReadContext& context, const QString& path, qint64 columns)
{
    if (columns <= MaxFormatListEntries)
        return true;
    context.Tell(QStringLiteral("Can't create Project file.\n") + path +
                     QStringLiteral("\nThe file has %1 columns; a project holds at most %2.")
                         .arg(columns)
                         .arg(MaxFormatListEntries),
                 mtError, mbOKOnly, TMessageOwner::Active);
    return false;
}

bool TitlesFit(const TReadContext& context, const QString& path, const QStringList& titles)
{
    // A title longer than a project keeps is kept cut (the axis table says so); what all of them
    // take together, cut as they will be kept, must still leave a project file room.
    qint64 total = 0;
    for (const QString& title : titles)
        total += KeptTitleText(title).toUtf8().size();
    if (total <= MaxColumnTitlesBytes)
        return true;
    context.Tell(QStringLiteral("Can't create Project file.\n") + path + QStringLiteral("\n") +
                     QStringLiteral("The column titles take %1 bytes together in a project file; a project keeps "
                                    "at most %2 bytes of them.")
                         .arg(total)
                         .arg(MaxColumnTitlesBytes),
                 mtError, mbOKOnly, TMessageOwner::Active);
    return false;
}

void ShowFormatDialog(const TReadContext& context)
{
    if (context.FormatDialog != nullptr)
        context.FormatDialog->ShowFormatDialog();
}

// Positions in a header line are columns as the user reads them off a fixed-pitch view: one
// for each character, two for a double-width one. A Japanese system counts the bytes of the
// line's ANSI form, which gives two for every Japanese character; the same characters take two
// columns under every other locale too (where the ANSI form would hold each as one "?"), and
// the titles keep them as written.

// A line's characters and the column each begins at.
struct TColumnLine
{
    QString Text;
    std::vector<qsizetype> Units; // where character i begins in Text; one more entry: Text's end
    std::vector<int> Columns;     // the column character i begins at; one more entry: the width
    std::vector<char32_t> Chars;
};

TColumnLine ColumnsOf(const QString& text, int codePage)
{
    TColumnLine line;
    line.Text = text;
    int column = 0;
    for (qsizetype i = 0; i < text.size();) {
        line.Units.push_back(i);
        const char32_t c = NextCharacter(text, i);
        line.Columns.push_back(column);
        line.Chars.push_back(c);
        column += ScreenColumns(c, codePage);
    }
    line.Units.push_back(text.size());
    line.Columns.push_back(column);
    return line;
}

// The text of the characters that begin in the columns first..last (both included).
QString TextInColumns(const TColumnLine& line, int first, int last)
{
    const auto begin = std::lower_bound(line.Columns.begin(), line.Columns.end() - 1, first);
    const auto end = std::upper_bound(begin, line.Columns.end() - 1, last);
    const qsizetype from = line.Units[static_cast<size_t>(begin - line.Columns.begin())];
    const qsizetype to = line.Units[static_cast<size_t>(end - line.Columns.begin())];
    return line.Text.mid(from, to - from);
}

// Whether a file is UTF-16 or UTF-32 text, by the same guess of its encoding the reader makes
// when it loads the file (so a file opened new reads as it does into a project or sent by
// another process): its zeros are then those of the encoding. `head` is the file's first bytes;
// `file` is read on from behind them. A byte-order mark is not needed; iconv and many programs
// write none. Records of numbers are seldom such text: their units read as control characters
// or as zero characters.
bool IsWideText(QFile& file, const QByteArray& head)
{
    bool hasBom = false;
    qsizetype markLength = 0;
    const std::int32_t encoding = ClassifyTextBytes(
        std::string_view(head.constData(), static_cast<size_t>(head.size())), hasBom, markLength);
    const auto enc = static_cast<TextEncoding>(encoding);
    const int unit = enc == TextEncoding::Utf16Le || enc == TextEncoding::Utf16Be   ? 2
                     : enc == TextEncoding::Utf32Le || enc == TextEncoding::Utf32Be ? 4
                                                                                    : 0;
    if (unit == 0)
        return false;
    const bool bigEndian = enc == TextEncoding::Utf16Be || enc == TextEncoding::Utf32Be;
    // As for narrow text, the first line is looked at whole: it ends in a line break, and no
    // character of it, nor of the rest of the head, is a wide zero. A title of a few hundred
    // characters fills the head on its own; the text then looked at is that line and as much
    // of the lines behind it as the head would hold. A first line longer than a read takes is
    // text too: loading it whole refuses it with that reason.
    const qint64 longest = LongestLineBytes();
    QByteArray bytes = head;
    qsizetype at = markLength;
    qint64 lineBytes = 0;
    bool lineEnded = false;
    bool lineFillsHead = false; // the first line runs past the head
    bool inHead = true;
    // Without a mark only the content speaks for the encoding. A data file is mostly digits
    // and delimiters: most of its characters are 7-bit ones (so its zeros fall in every second
    // or fourth byte), and none is a control character but the line and page breaks, tab and
    // end-of-file mark. Narrow bytes with a few zeros among them decode to other characters,
    // records to control characters. A long first line (a row of names in another script, say)
    // may hold few 7-bit characters; the lines behind it then speak too.
    qint64 units = 0;
    qint64 narrow = 0;
    qint64 unitsBehind = 0;
    qint64 narrowBehind = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (;;) {
        for (; at + unit <= bytes.size(); at += unit) {
            std::uint32_t value = 0;
            for (int k = 0; k < unit; ++k)
                value |= std::uint32_t(p[at + k]) << (8 * (bigEndian ? unit - 1 - k : k));
            if (value == 0)
                return false;
            ++units;
            narrow += value < 0x80;
            if (lineEnded) {
                ++unitsBehind;
                narrowBehind += value < 0x80;
            }
            if (value == '\n' || value == '\r') {
                lineEnded = true;
                continue;
            }
            if (!hasBom && value < 0x20 && !(value >= 0x09 && value <= 0x0D) && value != 0x1A)
                return false;
            lineBytes += lineEnded ? 0 : unit;
        }
        if (inHead) {
            lineFillsHead = !lineEnded;
            inHead = false;
        }
        if (lineEnded ? !lineFillsHead || unitsBehind * unit >= BinaryTestBytes : lineBytes > longest)
            break;
        // The rest of the first line, a piece at a time behind what was looked at, then a
        // head's worth of the lines behind it.
        bytes.remove(0, at);
        at = 0;
        const qint64 wanted = lineEnded ? BinaryTestBytes - unitsBehind * unit : 64 * 1024;
        const QByteArray more = file.read(wanted);
        if (more.isEmpty()) {
            if (!lineEnded)
                return false; // wide units without a line break are taken for records
            break;
        }
        bytes += more;
        p = reinterpret_cast<const unsigned char*>(bytes.constData());
    }
    if (!lineEnded)
        return true; // longer than a read takes
    return hasBom || narrow * 2 > units || (lineFillsHead && narrowBehind * 2 > unitsBehind);
}

void ReportUnreadable(const TReadContext& context, const QString& path, const QString& reason)
{
    // A missing file keeps its own message; anything else at the path says why it is refused.
    if (!QFileInfo::exists(path)) {
        context.Tell(QStringLiteral("Open file failed.\n") + path + NotAFileReason(path), mtError, mbOKOnly,
                     TMessageOwner::Active);
        return;
    }
    context.Tell(UnreadableFileText(path, reason), mtError, mbOKOnly, TMessageOwner::Active);
}

} // namespace

TBinaryTest TestBinaryFile(const QString& path, QString* reason)
{
    QFile file;
    if (!OpenRegularFile(file, path, reason))
        return TBinaryTest::Unreadable;
    const QByteArray head = file.read(BinaryTestBytes);
    return head.contains('\0') ? TBinaryTest::Binary : TBinaryTest::Text;
}

bool IsBinaryFile(const QString& path)
{
    return TestBinaryFile(path) == TBinaryTest::Binary;
}

bool IsTextDespiteZeros(const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    const QByteArray head = file.read(BinaryTestBytes);
    if (IsWideText(file, head))
        return true;
    std::string text;
    if (!TextAroundZeros(std::string_view(head.constData(), static_cast<size_t>(head.size())), text) ||
        text.find('\0') != std::string::npos)
        return false;
    // Lines of text end within their first thousand bytes; records of numbers that happen to be
    // printable hold no line break.
    if (text.find_first_of("\r\n") == std::string::npos)
        return false;
    // Zeros to the end of the bytes looked at: the file ends in zeros too when its data is yet
    // to come. A binary file may begin with a text header padded by zeros; its end is data.
    const qint64 size = file.size();
    if (head.endsWith('\0') && size > head.size()) {
        const qint64 tail = std::min<qint64>(size - head.size(), EndZerosLooked);
        if (!file.seek(size - tail))
            return false;
        const QByteArray end = file.read(tail);
        if (end.size() != tail || end.count('\0') != tail)
            return false;
    }
    return true;
}

int CountColumns(const TDataFileFormat& f, const QString& delimiter)
{
    if (!f.Lines)
        return 0;
    // The cells are counted, not kept: a line of a mebibyte or more holds hundreds of
    // thousands of them.
    const auto any = [](const auto&) { return true; };
    qsizetype most = 0;
    TStringList cells;
    const int count = std::min(f.Lines->Count(), CountedLines);
    for (int i = 0; i < count; ++i) {
        const QString line = f.Lines->Strings(i);
        qsizetype found = 0;
        if (delimiter == QStringLiteral(" ")) {
            found = TStringList::ForEachCommaTextEntry(line, any);
        } else if (delimiter.size() == 1) {
            found = ForEachQuotedField(line, delimiter.front(), any); // the reader's rule: quotes keep delimiters
        } else {
            SplitDelimited(line, cells, delimiter, QChar());
            found = cells.Count();
        }
        most = std::max(most, found);
    }
    return static_cast<int>(std::min<qsizetype>(most, INT_MAX));
}

THeaderLine FindHeaderLine(const TDataFileFormat& f)
{
    THeaderLine found;
    if (!f.Lines)
        return found;
    const int codePage = AnsiCodePage();
    // The last line is never a header: the line under a header carries the units.
    for (int n = 1; n < f.Lines->Count() && n <= HeaderSearchLines; ++n) {
        // Walked a character at a time: a line may be megabytes long.
        const QString text = f.Lines->Strings(n - 1);
        int squareOpen = 0, squareClose = 0, angleOpen = 0, angleClose = 0;
        bool tab = false;
        int nameEnd = -1;
        int column = 0;
        for (qsizetype i = 0; i < text.size();) {
            const char32_t c = NextCharacter(text, i);
            const int at = column;
            if (nameEnd < 0)
                column += ScreenColumns(c, codePage);
            const bool opening = c == '[' || c == '<';
            if (opening && nameEnd < 0)
                nameEnd = at; // 1-based position just before the bracket
            switch (c) {
            case '[':
                ++squareOpen;
                break;
            case ']':
                ++squareClose;
                break;
            case '<':
                ++angleOpen;
                break;
            case '>':
                ++angleClose;
                break;
            case '\t':
                tab = true;
                break;
            default:
                break;
            }
        }
        const bool angle = squareOpen < angleOpen;
        const int opens = angle ? angleOpen : squareOpen;
        const int closes = angle ? angleClose : squareClose;
        if (opens == closes && opens >= 2) {
            found.Number = n;
            found.HasTab = tab;
            found.Open = angle ? '<' : '[';
            found.Close = angle ? '>' : ']';
            found.NameEnd = nameEnd;
            return found;
        }
    }
    return found;
}

std::vector<THeaderColumn> HeaderColumns(const QString& header, const QString& nextLine, char open,
                                         char close)
{
    const int codePage = AnsiCodePage();
    const TColumnLine head = ColumnsOf(header, codePage);
    const TColumnLine under = ColumnsOf(nextLine, codePage);

    std::vector<THeaderColumn> columns;
    int openAt = -1;
    std::size_t openChar = 0;
    for (std::size_t i = 0; i < head.Chars.size(); ++i) {
        const char32_t c = head.Chars[i];
        const int at = head.Columns[i];
        if (c == static_cast<unsigned char>(open)) {
            openAt = at;
            openChar = i;
        } else if (c == static_cast<unsigned char>(close) && openAt >= 0) {
            // A closing bracket with no opening one before it marks no field; it is ignored.
            const qsizetype from = head.Units[openChar + 1];
            const QString name = Trim(header.mid(from, head.Units[i] - from));
            const QString unit = Trim(TextInColumns(under, openAt, at));
            columns.push_back({name + unit, openAt, at});
        }
    }
    return columns;
}

namespace {

// Whether record `record` of a sheet (a row, or a column when rows and columns are exchanged)
// holds a text: such a record names the columns, and is no record of data.
bool RecordHoldsText(const TWorksheet& sheet, int record, bool reverse)
{
    // A record outside the sheet has no cells: no texts and no values.
    const int cells = reverse ? sheet.GetRowCount() : sheet.GetColCount();
    QStringList texts;
    std::vector<double> values(static_cast<std::size_t>(std::max(cells, 0)), SheetNoValue);
    if (reverse) {
        sheet.GetColStrings(texts, record);
        sheet.GetColValues(values.data(), cells, record);
    } else {
        sheet.GetRowStrings(texts, record);
        sheet.GetRowValues(values.data(), cells, record);
    }
    const qsizetype shown = std::min<qsizetype>(texts.size(), cells);
    for (qsizetype k = 0; k < shown; ++k) {
        if (values[static_cast<std::size_t>(k)] == SheetNoValue && !Trim(texts[k]).isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool OpenBookFormat(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    f.VisibleOnly = false;
    f.ReverseCell = false;
    QString reason;
    if (!OpenBook(*f.Workbook, path, false, reason, TBookOpening::Lean)) {
        context.Tell(BookReadErrorText(path, reason), mtError, mbOKOnly, TMessageOwner::Active);
        return false;
    }
    f.Type = DataFileTypes::Book;
    InitFileFormatFromPath(f, path);
    f.valueType->Add(QString());
    ShowFormatDialog(context);
    // A name row of the sheet shown (years among its names or not) is no row of data, nor is
    // the units row under it; a row of numbers alone stays data, as a sheet without names has.
    const TWorksheet* sheet = f.Workbook->GetCurrentSheet();
    if (sheet != nullptr && RecordHoldsText(*sheet, f.NameRow - 1, f.ReverseCell)) {
        const bool units = context.FormatDialog != nullptr && context.FormatDialog->FormatNextLineChecked();
        f.DummyLine = std::max(f.DummyLine, f.NameRow + (units ? 1 : 0));
    }
    if (!ColumnsFit(context, path, f.valueType->Count()))
        return false;
    return BuildColumnNames(context, f, path);
}

bool SetBinaryFormat(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    AxisTableServices* const axisTable = context.AxisTable;
    const std::vector<QStringList> axisBefore =
        axisTable != nullptr ? axisTable->AxisRows() : std::vector<QStringList>();
    f.Type = DataFileTypes::Binary;
    InitFileFormatFromPath(f, path);
    f.valueType->Add(QStringLiteral("0"));
    InitAxisGrid(context);
    f.DataFileName = path;
    ShowFormatDialog(context);

    std::vector<std::pair<QString, int>> columns;
    for (int i = 0; i < f.valueType->Count(); ++i) {
        // The dialog writes only codes; anything else would be a skipped field of unknown size,
        // so it adds no column.
        const int code = StrToIntDef(Trim(f.valueType->Strings(i)), -1);
        if (code >= 0)
            columns.emplace_back(QStringLiteral("Value") + QString::number(columns.size() + 1), code);
    }
    if (columns.size() < 2) {
        if (axisTable != nullptr)
            axisTable->SetAxisRows(axisBefore);
        // Else the OK the user just gave would end in nothing at all, and the way on unsaid.
        context.Tell(ExtractFileName(path) + QStringLiteral(" was not opened: its records, as laid out, hold "
                                                            "fewer than two values, and a graph needs an X and "
                                                            "a Y.\nSet \"Value Count / Record\" to 2 or more."),
                     mtWarning, mbOKOnly, TMessageOwner::Active);
        return false;
    }
    for (const auto& [title, code] : columns)
        AddAxisColumn(context, title, code, 0);
    return true;
}

namespace {

// Whether some examined line without a tab still holds a row of data (two values or more)
// when blanks separate its fields. Such a file is whitespace-separated with some tabs among
// the blanks; read as tab-separated, those rows would each be one field and be dropped.
bool HasDataLineWithoutTab(const TDataFileFormat& f, double limit, TEvaluateEquation evaluate)
{
    if (!f.Lines)
        return false;
    const int count = std::min(f.Lines->Count(), CountedLines);
    for (int i = 0; i < count; ++i) {
        const QString line = f.Lines->Strings(i);
        if (line.contains(u'\t'))
            continue;
        int values = 0;
        TStringList::ForEachCommaTextEntry(line, [&](const QString& cell) {
            if (IsValidValue(CellValue(QStringView(cell), evaluate), limit))
                ++values;
            return values < 2;
        });
        if (values >= 2)
            return true;
    }
    return false;
}

// Whether the examined lines are tab-separated with commas inside their cells, as a program
// writes numbers with a decimal comma ("0<TAB>1011,75<TAB>-3,5"): every line that holds text
// holds a tab, and cut at commas some cell holds a tab between its characters. Read as comma
// text, such cells would be values the file does not hold. Tabs that only pad comma-separated
// cells ("1,<TAB>2") leave the file to the comma.
bool IsTabTextWithCommas(const TDataFileFormat& f)
{
    if (!f.Lines)
        return false;
    bool tabInCell = false;
    bool anyLine = false;
    const int count = std::min(f.Lines->Count(), CountedLines);
    for (int i = 0; i < count; ++i) {
        const QString line = f.Lines->Strings(i);
        if (Trim(line).isEmpty())
            continue;
        if (!line.contains(u'\t'))
            return false;
        anyLine = true;
        if (tabInCell || !line.contains(u','))
            continue;
        // A quoted text may hold tabs of its own: only cells without quotes speak.
        for (qsizetype from = 0; from <= line.size();) {
            qsizetype end = line.indexOf(u',', from);
            if (end < 0)
                end = line.size();
            const QStringView text = QStringView(line).mid(from, end - from).trimmed();
            if (text.contains(u'\t') && !text.contains(u'"')) {
                tabInCell = true;
                break;
            }
            from = end + 1;
        }
    }
    return anyLine && tabInCell;
}

// Whether a field (blanks around it taken off) is a number; a date or a time counts.
bool IsNumberField(QStringView field, double limit, TEvaluateEquation evaluate)
{
    double value = 0;
    return TryStrToFloat(field, value, FormatSettings.DecimalSeparator) ||
           ((field.contains(u':') || field.contains(u'/')) &&
            IsValidValue(StrToValue(field.toString(), MissingValue, evaluate), limit));
}

// Whether every field of the line is a number (a date or a time counts; empty fields are
// gaps): such a line is data, never the columns' names. A line without a number is not.
bool IsNumbersLine(const TDataFileFormat& f, const QString& line, double limit, TEvaluateEquation evaluate)
{
    // The fields are looked at one by one and the first that is no number ends the look: a
    // header's cell may be megabytes long. Every field of a line of numbers is looked at: a
    // name in the last makes the line a name row however many numbers stand before it. A file
    // whose lines hold more fields than a file may have columns is refused before this look.
    int numbers = 0;
    bool allNumbers = true;
    const auto look = [&](QStringView raw) {
        const QStringView field = TrimView(raw);
        if (!field.isEmpty()) {
            if (!IsNumberField(field, limit, evaluate)) {
                allNumbers = false;
                return false;
            }
            ++numbers;
        }
        return true;
    };
    ForEachDataLineField(f, line, look);
    return allNumbers && numbers > 0;
}

// The marks that begin a comment line in the data files plotting, logging and system programs
// write ("# logger 7, room B", "! colour names").
bool IsCommentMark(QChar c)
{
    return c == u'#' || c == u'!' || c == u'%' || c == u';';
}

// A line that holds neither data nor names: blank, or a comment.
bool IsBlankOrComment(QStringView line)
{
    const QStringView text = TrimView(line);
    return text.isEmpty() || IsCommentMark(text.front());
}

// The cells of a line that holds data (two numbers or more among them); 0 for any other line.
int DataCells(const TDataFileFormat& f, const QString& line, double limit, TEvaluateEquation evaluate)
{
    int cells = 0;
    int numbers = 0;
    ForEachDataLineField(f, line, [&](QStringView raw) {
        ++cells;
        const QStringView field = TrimView(raw);
        if (numbers < 2 && !field.isEmpty() && IsNumberField(field, limit, evaluate))
            ++numbers;
        return true;
    });
    return numbers >= 2 ? cells : 0;
}

// The widest of the lines from..to (of at most the examined many) that hold data when cut by
// the record's type; 0 when none does. Comment and title lines, which may hold a comma or a tab
// among their words, neither decide the delimiter nor widen the table this way.
int WidestDataLine(const TDataFileFormat& f, int from, double limit, TEvaluateEquation evaluate)
{
    if (!f.Lines)
        return 0;
    const int to = static_cast<int>(std::min<qint64>(qint64(from) + CountedLines, f.Lines->Count()));
    int most = 0;
    for (int i = from; i < to; ++i)
        most = std::max(most, DataCells(f, f.Lines->Strings(i), limit, evaluate));
    return most;
}

// Where a delimited file's column names and its data begin. Data under comment lines (as
// plotting and logging programs write it) takes its names from the last of them when, its mark
// taken off, it holds as many fields as the first line below the comments and that line holds
// data ("# x y type" over " 0  0  i"). Otherwise the first line that is no blank and no comment
// names the columns, unless it is a line of numbers. The lines above the data are skipped.
struct TNameRowGuess
{
    int NameRow = 1;
    int Skipped = 0;
};

int FieldCount(const TDataFileFormat& f, QStringView line)
{
    int fields = 0;
    ForEachDataLineField(f, line, [&fields](QStringView) {
        ++fields;
        return true;
    });
    return fields;
}

// The line without the comment mark it starts with.
QString WithoutCommentMark(const QString& line)
{
    const QStringView text = TrimView(line);
    return !text.isEmpty() && IsCommentMark(text.front()) ? text.mid(1).toString() : line;
}

TNameRowGuess GuessNameRow(const TDataFileFormat& f, double limit, TEvaluateEquation evaluate)
{
    TNameRowGuess guess;
    if (!f.Lines)
        return guess;
    const int count = std::min(f.Lines->Count(), CountedLines);
    int first = 0;
    while (first < count && IsBlankOrComment(f.Lines->Strings(first)))
        ++first;
    if (first == count)
        return guess; // nothing but comments: the first line as the names, as ever
    const QString line = f.Lines->Strings(first);
    int above = first - 1;
    while (above >= 0 && TrimView(f.Lines->Strings(above)).isEmpty())
        --above;
    if (above >= 0 && DataCells(f, line, limit, evaluate) > 0 &&
        FieldCount(f, WithoutCommentMark(f.Lines->Strings(above))) == FieldCount(f, line)) {
        guess.NameRow = above + 1;
        guess.Skipped = first;
    } else if (IsNumbersLine(f, line, limit, evaluate)) {
        guess.NameRow = 0;
        guess.Skipped = first;
    } else {
        guess.NameRow = first + 1;
        guess.Skipped = first + 1;
    }
    return guess;
}

// The names of a name row of delimited text, from the loaded lines: a comment mark in front
// of them is none of them.
QStringList NameRowFields(const TDataFileFormat& f, int index)
{
    QStringList names;
    if (index < 0 || index >= f.Lines->Count())
        return names;
    ForEachDataLineField(f, WithoutCommentMark(f.Lines->Strings(index)), [&names](QStringView field) {
        names.append(TrimView(field).toString());
        return true;
    });
    return names;
}

// Whether a name row of `names` fields names a table with row names: every line of data of
// the look holds one field more, the row names, which the name row leaves unnamed (as
// statistics packages write a table with row names, and a data frame is printed with its
// index).
bool NamesLeaveRowNames(const TDataFileFormat& f, qsizetype names)
{
    const int from = FirstDataLine(f);
    const int to = static_cast<int>(std::min<qint64>(qint64(from) + CountedLines, f.Lines->Count()));
    int lines = 0;
    for (int i = from; i < to; ++i) {
        const QString line = f.Lines->Strings(i);
        if (IsBlankOrComment(line))
            continue;
        if (FieldCount(f, line) != names + 1)
            return false;
        ++lines;
    }
    return lines > 0;
}

} // namespace

bool DetectCsvFormat(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    const TDataFileType typeBefore = f.Type;
    const int dummyBefore = f.DummyLine;
    const double limit = context.InvalidValueCheck();
    const TEvaluateEquation evaluate = context.Evaluator();
    // The delimiter is judged on the lines that hold data, when some line holds data by one of
    // them; a file of names alone (a logger just started) by all its lines.
    bool byData = false;
    for (const TDataFileType type : {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space}) {
        f.Type = type;
        byData = byData || WidestDataLine(f, 0, limit, evaluate) >= 2;
    }
    const auto count = [&](TDataFileType type, const QString& delimiter) {
        f.Type = type;
        return byData ? WidestDataLine(f, 0, limit, evaluate) : CountColumns(f, delimiter);
    };
    f.Type = DataFileTypes::Comma;
    int cells = 0;
    // Tab text whose values hold decimal commas is told by its tabs and commas, whatever the
    // locale reads of its numbers.
    if (IsTabTextWithCommas(f)) {
        f.Type = DataFileTypes::Tab;
        cells = CountColumns(f, QStringLiteral("\t"));
    }
    if (cells < 2)
        cells = count(DataFileTypes::Comma, QStringLiteral(","));
    if (cells < 2) {
        cells = count(DataFileTypes::Tab, QStringLiteral("\t"));
        if (cells >= 2 && HasDataLineWithoutTab(f, limit, evaluate))
            cells = 0;
    }
    if (cells < 2)
        cells = count(DataFileTypes::Space, QStringLiteral(" "));
    if (cells > MaxFormatListEntries) {
        f.Type = typeBefore;
        f.DummyLine = dummyBefore;
        return ColumnsFit(context, path, cells);
    }
    if (cells >= 2) {
        const TDataFileType found = f.Type;
        InitFileFormatFromPath(f, path);
        f.Type = found;
        // The name row and every line above it are no data: the dialog shows them skipped.
        const TNameRowGuess guess = GuessNameRow(f, limit, evaluate);
        f.NameRow = guess.NameRow;
        f.DummyLine = guess.Skipped;
        f.valueType->Add(QString());
        ShowFormatDialog(context);
        // Whichever row the user named, it (and the units row under it) stays out of the data.
        if (f.NameRow >= 1) {
            const bool units = context.FormatDialog != nullptr && context.FormatDialog->FormatNextLineChecked();
            f.DummyLine = std::max(f.DummyLine, f.NameRow + (units ? 1 : 0));
        }
        // A comment line wider than the data widens the preview, not the table.
        const int width = f.Lines ? WidestDataLine(f, FirstDataLine(f), limit, evaluate) : 0;
        while (width >= 2 && f.valueType->Count() > width)
            f.valueType->Delete(f.valueType->Count() - 1);
        if (!ColumnsFit(context, path, f.valueType->Count()))
            return false;
        if (!BuildColumnNames(context, f, path))
            return false;
        // Delimited text uses the name row for the names above only, and the skipped lines keep
        // it out of the data; a fixed-column project read next would take its first line for a
        // title line by any other.
        f.NameRow = 1;
        return true;
    }
    f.Type = typeBefore;
    f.DummyLine = dummyBefore;
    const int answer = context.Tell(QStringLiteral("Can't create Project file.\nBinary file?"), mtWarning,
                                    mbYesNo, TMessageOwner::Active);
    if (answer == mrYes)
        return SetBinaryFormat(context, f, path);
    // The question said what failed; whoever waits for the outcome (another process) learns why.
    context.Say(QStringLiteral("Can't create Project file: ") + path +
                QStringLiteral(" has no line that a comma, tab or blank parts into two columns or more (an empty or "
                               "blank file has none), and it was not read as binary records."));
    return false;
}

bool BuildColumnNames(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    QStringList names;
    FormatDialogServices* const dialog = context.FormatDialog;
    const TStringGridModel* grid = dialog != nullptr ? dialog->FormatPreviewGrid() : nullptr;
    // Delimited text names its columns from its lines; a book from the sheet the dialog shows.
    const bool fromLines = f.Type != DataFileTypes::Book && f.Lines;
    if (f.NameRow >= 1 && fromLines) {
        // The names as the name row holds them, without a comment mark in front.
        names = NameRowFields(f, f.NameRow - 1);
        if (dialog != nullptr && dialog->FormatNextLineChecked()) {
            const QStringList units = NameRowFields(f, f.NameRow);
            for (qsizetype c = 0; c < names.size(); ++c)
                names[c] += QStringLiteral("\\n") + (c < units.size() ? units[c] : QString());
        }
        // A table with row names: its names belong to the columns right of them.
        if (NamesLeaveRowNames(f, names.size()))
            names.prepend(QString());
    } else if (f.NameRow >= 1 && grid) {
        const bool nextLine = dialog->FormatNextLineChecked();
        const int row = f.NameRow + grid->FixedRows() - 1;
        for (int c = grid->FixedCols(); c < grid->ColCount(); ++c) {
            QString name = row < grid->RowCount() ? Trim(grid->Cells(c, row)) : QString();
            if (nextLine)
                name += QStringLiteral("\\n") +
                        (row + 1 < grid->RowCount() ? Trim(grid->Cells(c, row + 1)) : QString());
            names.append(name);
        }
    }
    while (names.size() < f.valueType->Count())
        names.append(QString());
    QStringList titles;
    for (int i = 0; i < f.valueType->Count(); ++i) {
        if (StrToIntDef(Trim(f.valueType->Strings(i)), 0) == 0)
            titles.append(names[i]);
    }
    if (!TitlesFit(context, path, titles))
        return false;
    InitAxisGrid(context);
    for (int i = 0, t = 0; i < f.valueType->Count(); ++i) {
        if (StrToIntDef(Trim(f.valueType->Strings(i)), 0) == 0)
            AddAxisColumn(context, titles[t++], i, 0);
    }
    return true;
}

bool OpenDataFileAuto(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    const QString ext = ExtractFileExt(path).toLower();
    if (ext == QStringLiteral(".xls") || ext == QStringLiteral(".xlsx") || ext == QStringLiteral(".xlsm") ||
        ext == QStringLiteral(".ods"))
        return OpenBookFormat(context, f, path);

    if (ext == QStringLiteral(".bin"))
        return SetBinaryFormat(context, f, path);
    QString reason;
    switch (TestBinaryFile(path, &reason)) {
    case TBinaryTest::Binary:
        if (!IsTextDespiteZeros(path))
            return SetBinaryFormat(context, f, path);
        break;
    case TBinaryTest::Unreadable:
        ReportUnreadable(context, path, reason);
        return false;
    case TBinaryTest::Text:
        break;
    }

    // The rules look at whole lines, however long: a part of a line would give a guess.
    QString refusal;
    if (!LoadFormatLines(f, path, LineSources::File, nullptr, true, nullptr, &refusal)) {
        if (!refusal.isEmpty())
            context.Tell(ReadErrorText(ExtractFileName(path), refusal), mtError, mbOKOnly, TMessageOwner::Active);
        else
            ReportUnreadable(context, path, QString());
        return false;
    }
    if (ext == QStringLiteral(".csv"))
        return DetectCsvFormat(context, f, path);

    const THeaderLine header = FindHeaderLine(f);
    if (header.Number == 0 || header.HasTab)
        return DetectCsvFormat(context, f, path);

    f.Type = DataFileTypes::FixedColumns;
    InitFileFormatFromPath(f, path);
    f.BlockMin = 1;
    f.BlockMax = std::max(header.NameEnd, 0);
    f.DummyLine = header.Number;
    f.NameRow = header.Number;
    const std::vector<THeaderColumn> columns = HeaderColumns(
        f.Lines->Strings(header.Number - 1), f.Lines->Strings(header.Number), header.Open, header.Close);
    QStringList titles;
    for (const THeaderColumn& column : columns)
        titles.append(column.Title);
    if (!TitlesFit(context, path, titles))
        return false;
    InitAxisGrid(context);
    for (const THeaderColumn& column : columns)
        AddAxisColumn(context, column.Title, column.First, column.Last);
    f.DataFileName = path;
    ShowFormatDialog(context);
    return true;
}
