#include "data/FormatDetect.h"

#include "common/Quoting.h"
#include "common/TempPaths.h"
#include "data/BookSource.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/LineFields.h"
#include "data/ReadContext.h"
#include "data/ReadState.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "sheet/Workbook.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Header lines are looked for only near the top; a file with a longer preamble is read as
// delimited text.
constexpr int HeaderSearchLines = 200;
constexpr int BinaryTestBytes = 1000;
constexpr int CountedLines = 100;
// Fields of a line looked at for a name row; a row of names is never longer.
constexpr int CountedFieldsLimit = 10000;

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

void ShowFormatDialog(const TReadContext& context)
{
    if (context.FormatDialog != nullptr)
        context.FormatDialog->ShowFormatDialog();
}

// Positions in a header line count bytes of its ANSI form, as the user reads them off a
// fixed-pitch view; a double-byte character is stepped over whole (IsLeadByte).

QString DecodeAnsi(const QByteArray& bytes)
{
    return DecodeBytes(bytes, AnsiCodePage());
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

int CountColumns(const TDataFileFormat& f, const QString& delimiter)
{
    if (!f.Lines)
        return 0;
    int most = 0;
    TStringList cells;
    const int count = std::min(f.Lines->Count(), CountedLines);
    for (int i = 0; i < count; ++i) {
        const QString line = f.Lines->Strings(i);
        if (delimiter == QStringLiteral(" "))
            cells.SetCommaText(line);
        else if (delimiter.size() == 1)
            SplitQuotedFields(line, delimiter.front(), cells); // the reader's rule: quotes keep delimiters
        else
            SplitDelimited(line, cells, delimiter, QChar());
        most = std::max(most, cells.Count());
    }
    return most;
}

THeaderLine FindHeaderLine(const TDataFileFormat& f)
{
    THeaderLine found;
    if (!f.Lines)
        return found;
    const int codePage = AnsiCodePage();
    // The last line is never a header: the line under a header carries the units.
    for (int n = 1; n < f.Lines->Count() && n <= HeaderSearchLines; ++n) {
        const QByteArray line = EncodeText(f.Lines->Strings(n - 1), codePage);
        int squareOpen = 0, squareClose = 0, angleOpen = 0, angleClose = 0;
        bool tab = false;
        int nameEnd = -1;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto byte = static_cast<unsigned char>(line[i]);
            if (IsLeadByte(byte, codePage)) {
                ++i;
                continue;
            }
            const bool opening = byte == '[' || byte == '<';
            if (opening && nameEnd < 0)
                nameEnd = static_cast<int>(i); // 1-based position just before the bracket
            switch (byte) {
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
    const QByteArray head = EncodeText(header, codePage);
    QByteArray under = EncodeText(nextLine, codePage);
    if (under.size() < head.size())
        under.append(QByteArray(head.size() - under.size(), ' '));

    std::vector<THeaderColumn> columns;
    qsizetype openAt = -1;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const auto byte = static_cast<unsigned char>(head[i]);
        if (IsLeadByte(byte, codePage)) {
            ++i;
            continue;
        }
        if (byte == static_cast<unsigned char>(open)) {
            openAt = i;
        } else if (byte == static_cast<unsigned char>(close) && openAt >= 0) {
            // A closing bracket with no opening one before it marks no field; it is ignored.
            const QString name = Trim(DecodeAnsi(head.mid(openAt + 1, i - openAt - 1)));
            const QString unit = Trim(DecodeAnsi(under.mid(openAt, i - openAt + 1)));
            columns.push_back({name + unit, static_cast<int>(openAt), static_cast<int>(i)});
        }
    }
    return columns;
}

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
    BuildColumnNames(context, f);
    return true;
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
bool HasDataLineWithoutTab(const TDataFileFormat& f, double limit)
{
    if (!f.Lines)
        return false;
    TStringList cells;
    const int count = std::min(f.Lines->Count(), CountedLines);
    for (int i = 0; i < count; ++i) {
        const QString line = f.Lines->Strings(i);
        if (line.contains(u'\t'))
            continue;
        cells.SetCommaText(line);
        int values = 0;
        for (int k = 0; k < cells.Count() && values < 2; ++k)
            if (IsValidValue(CellValue(QStringView(cells.Strings(k))), limit))
                ++values;
        if (values >= 2)
            return true;
    }
    return false;
}

// Whether every field of the line is a number (a date or a time counts; empty fields are
// gaps): such a line is data, never the columns' names. A line without a number is not.
bool IsNumbersLine(const TDataFileFormat& f, const QString& line, double limit)
{
    TStringList fields;
    SplitDataLine(f, line, fields, CountedFieldsLimit);
    int numbers = 0;
    for (int k = 0; k < fields.Count(); ++k) {
        const QString field = Trim(fields.Strings(k));
        if (field.isEmpty())
            continue;
        double value = 0;
        const bool number = TryStrToFloat(QStringView(field), value, FormatSettings.DecimalSeparator) ||
                            ((field.contains(u':') || field.contains(u'/')) &&
                             IsValidValue(StrToValue(field, MissingValue), limit));
        if (!number)
            return false;
        ++numbers;
    }
    return numbers > 0;
}

} // namespace

bool DetectCsvFormat(const TReadContext& context, TDataFileFormat& f, const QString& path)
{
    const TDataFileType typeBefore = f.Type;
    const int dummyBefore = f.DummyLine;
    f.Type = DataFileTypes::Comma;
    int cells = CountColumns(f, QStringLiteral(","));
    if (cells < 2) {
        f.Type = DataFileTypes::Tab;
        cells = CountColumns(f, QStringLiteral("\t"));
        if (cells >= 2 && HasDataLineWithoutTab(f, context.InvalidValueCheck()))
            cells = 0;
    }
    if (cells < 2) {
        f.Type = DataFileTypes::Space;
        cells = CountColumns(f, QStringLiteral(" "));
    }
    if (cells >= 2) {
        const TDataFileType found = f.Type;
        InitFileFormatFromPath(f, path);
        f.Type = found;
        // A file that starts with data has no name row.
        const bool startsWithData = f.Lines && f.Lines->Count() > 0 &&
                                    IsNumbersLine(f, f.Lines->Strings(0), context.InvalidValueCheck());
        if (startsWithData)
            f.NameRow = 0;
        f.valueType->Add(QString());
        ShowFormatDialog(context);
        BuildColumnNames(context, f);
        // Delimited text uses the name row for the names above only; the record keeps it, and a
        // fixed-column project read next would take its first line for a title line.
        if (startsWithData && f.NameRow == 0)
            f.NameRow = 1;
        return true;
    }
    f.Type = typeBefore;
    f.DummyLine = dummyBefore;
    const int answer = context.Tell(QStringLiteral("Can't create Project file.\nBinary file?"), mtWarning,
                                    mbYesNo, TMessageOwner::Active);
    if (answer == mrYes)
        return SetBinaryFormat(context, f, path);
    return false;
}

void BuildColumnNames(const TReadContext& context, TDataFileFormat& f)
{
    QStringList names;
    FormatDialogServices* const dialog = context.FormatDialog;
    const TStringGridModel* grid = dialog != nullptr ? dialog->FormatPreviewGrid() : nullptr;
    if (f.NameRow >= 1 && grid) {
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
    InitAxisGrid(context);
    for (int i = 0; i < f.valueType->Count(); ++i) {
        if (StrToIntDef(Trim(f.valueType->Strings(i)), 0) == 0)
            AddAxisColumn(context, names[i], i, 0);
    }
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
        return SetBinaryFormat(context, f, path);
    case TBinaryTest::Unreadable:
        ReportUnreadable(context, path, reason);
        return false;
    case TBinaryTest::Text:
        break;
    }

    if (!LoadFormatLines(f, path, LineSources::File, nullptr, true)) {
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
    InitAxisGrid(context);
    for (const THeaderColumn& column : HeaderColumns(
             f.Lines->Strings(header.Number - 1), f.Lines->Strings(header.Number), header.Open, header.Close))
        AddAxisColumn(context, column.Title, column.First, column.Last);
    f.DataFileName = path;
    ShowFormatDialog(context);
    return true;
}
