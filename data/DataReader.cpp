#include "data/DataReader.h"

#include "platform/rtl/PathNames.h"
#include "common/TempPaths.h"
#include "data/Archive.h"
#include "data/BinaryRecords.h"
#include "data/BookSource.h"
#include "data/CellValue.h"
#include "data/DataFiles.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/InPlaceReader.h"
#include "data/LineFields.h"
#include "data/ReadYield.h"
#include "data/TextFile.h"
#include "model/AxisTable.h"
#include "model/OneLineTitle.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopedValueRollback>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <optional>
#include <type_traits>

namespace {

// What a file held as its read began: enough to tell afterwards whether another program
// rewrote it in place or cut it shorter meanwhile, when what was read is no one state of it.
// A file that only grew (a logger writing on) still holds what was read; one put in its place
// under the same name (a save that renames) left the file read whole.
class TSourceSnapshot
{
public:
    explicit TSourceSnapshot(const QString& path)
    {
        const int fd = OpenRegularFile(path);
        if (fd < 0)
            return;
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0) {
            m_taken = true;
            m_device = st.st_dev;
            m_inode = st.st_ino;
            m_size = st.st_size;
            m_modified = st.st_mtim;
            m_changed = st.st_ctim;
            m_head = ReadAt(fd, 0);
            m_tail = ReadAt(fd, std::max<qint64>(0, m_size - SampleBytes));
        }
        ::close(fd);
    }

    bool ChangedSince(const QString& path) const
    {
        if (!m_taken)
            return false;
        const int fd = OpenRegularFile(path);
        if (fd < 0)
            return false;
        struct stat st
        {
        };
        bool changed = false;
        if (::fstat(fd, &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode) {
            // Every write moves the change time, which no program can set back.
            const bool touched = !SameTime(st.st_mtim, m_modified) || !SameTime(st.st_ctim, m_changed);
            changed = st.st_size < m_size ||
                      (touched && (ReadAt(fd, 0) != m_head ||
                                   ReadAt(fd, std::max<qint64>(0, m_size - SampleBytes)) != m_tail));
        }
        ::close(fd);
        return changed;
    }

private:
    // The bytes looked at, at the start of the file and before its end as the read began.
    static constexpr qint64 SampleBytes = 4096;
    static bool SameTime(const timespec& a, const timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
    QByteArray ReadAt(int fd, qint64 at) const
    {
        QByteArray bytes(static_cast<qsizetype>(std::min(SampleBytes, m_size - at)), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got), at + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        return bytes;
    }

    bool m_taken = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    qint64 m_size = 0;
    timespec m_modified{}, m_changed{};
    QByteArray m_head, m_tail;
};

// Cell 11 or 12 of an axis-table data row as a column position. The read cannot place its
// values without it, so a cell that is no whole number (or points before the line) ends it.
int AxisPosition(SelectionServices* selection, int col, int row, int dataColumn)
{
    const QString cell = selection != nullptr ? selection->AxisCell(col, row) : QString();
    int value = 0;
    if (!TryStrToInt(cell, value))
        throw EReadError(QStringLiteral("The column setting \"%1\" of data column %2 is not a whole number.")
                             .arg(cell)
                             .arg(dataColumn + 1));
    return value;
}

void RequireNotNegative(int value, int dataColumn)
{
    if (value < 0)
        throw EReadError(QStringLiteral("The column setting %1 of data column %2 lies before the line.")
                             .arg(value)
                             .arg(dataColumn + 1));
}

void SetUpColumns(TReadState& s, SelectionServices* selection)
{
    const TDataFileType type = s.Format->Type;
    for (int i = 0; i < s.DataColumns; ++i) {
        const int row = TDoubleTbl::CalcColumns + i;
        const int first = AxisPosition(selection, TAxisRow::SourceCol, row, i);
        const int last = AxisPosition(selection, TAxisRow::SourceEnd, row, i);
        // Positions are read for every type, as a project of another type may hold anything
        // there; only the types that use them must find them in the line.
        if (type >= DataFileTypes::FixedColumns && type <= DataFileTypes::Space)
            RequireNotNegative(first, i);
        if (type == DataFileTypes::FixedColumns)
            RequireNotNegative(last, i);
        s.SourceColumns[static_cast<std::size_t>(i)] = first;
        s.LastChars[static_cast<std::size_t>(i)] = last;
        s.LargestSourceColumn = std::max(s.LargestSourceColumn, first);
    }
}

TDoubleTbl* RegisterSingleBlock(const TReadState& s)
{
    SelectionServices* selection = s.Context.Selection;
    return selection != nullptr ? selection->RegisterBlock(s.BaseName, s.BaseName, QString(), QString(), true)
                                : nullptr;
}

void AppendView(QString& to, QAnyStringView view)
{
    view.visit([&](auto v) {
        using View = decltype(v);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>)
            to.append(v);
        else
            to.append(v.toString());
    });
}

void AddRow(TReadState& s)
{
    if (s.Table != nullptr)
        s.Table->AddRow(s.ValueBuffer.data(), s.DataColumns);
}

// The characters in the columns first .. first + length - 1 of the line (0-based), cut at its
// end: the columns of the header, as the value fields are cut.
QString LinePart(QAnyStringView line, qint64 first, qint64 length)
{
    if (first >= line.size() || length <= 0)
        return QString();
    return line.visit([&](auto view) -> QString {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(length, view.size() - first));
            return view.mid(static_cast<qsizetype>(first), n).toString();
        } else if constexpr (std::is_same_v<View, QStringView>) {
            return ColumnPart(view, first, first + length - 1, AnsiCodePage()).toString();
        } else {
            // UTF-8 counts bytes: decode first.
            const QString text = view.toString();
            return ColumnPart(QStringView(text), first, first + length - 1, AnsiCodePage()).toString();
        }
    });
}

// The read the long way refuses the lines the in-place read refuses: a line longer than the
// longest that holds more than blanks and zero bytes. It is measured in bytes, as the in-place
// read and the look at a file's first lines measure it, whatever the encoding, before it is
// decoded: a huge line of encoded text would cost its decoded copy only to be refused.
void RequireShortLine(const TTextLines& lines, int index)
{
    if (lines.HeldBytes(index) > LongestLineBytes() && lines.HeldHasText(index))
        throw EReadError(LineTooLongText(LongestLineBytes()));
}

// How often the line-by-line read looks whether the window is due a turn (a mask: every
// 4096 lines, a few milliseconds of work).
constexpr int LinesBetweenProgress = 4095;

void ReadFixedColumns(TReadState& s, const TTextLines& lines, int index)
{
    const TDataFileFormat& format = *s.Format;
    const qint64 nameStart = std::max(format.BlockMin, 1) - 1;
    const qint64 nameLength = static_cast<qint64>(format.BlockMax) - format.BlockMin + 1;
    const int count = lines.Count();
    while (index < count) {
        if ((index & LinesBetweenProgress) == 0)
            ReadProgress();
        RequireShortLine(lines, index);
        const QAnyStringView line = lines.Line(index++);
        if (!ParseFixedRow(line, s.ValueBuffer.data(), s.DataColumns, s.SourceColumns.data(),
                           s.LastChars.data(), s.Limit, format.SkipChar, s.Evaluate, &s.Evaluated)) {
            if (!IsEmptyOrCommentLine(line, format.SkipChar))
                NoteLeftOutRow(s, s.ValueBuffer.data(),
                               [&] { return LinePart(line, nameStart, nameLength); });
            continue;
        }
        if (s.BlockNaming) {
            SwitchBlock(s, LinePart(line, nameStart, nameLength));
        }
        if (s.LineStep.Tick())
            AddRow(s);
    }
}

// ParseFieldRow by the read's column rules.
bool ParseRuledRow(TReadState& s, const TLineFields& fields)
{
    int valid = 0;
    for (int k = 0; k < s.DataColumns; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const int pick = s.SourceColumns[at];
        double& value = s.ValueBuffer[at];
        value = pick >= 0 && pick < fields.Count()
                    ? RuledCellValue(fields.Field(pick).toString(), s.ColumnRules[at], s.Evaluate, &s.Evaluated)
                    : MissingValue;
        valid += IsValidValue(value, s.Limit) ? 1 : 0;
    }
    return valid > 1;
}

void ReadDelimited(TReadState& s, const TTextLines& lines, int index)
{
    const TDataFileFormat& format = *s.Format;
    const std::vector<int> nameFields = s.BlockNaming ? BlockNameColumns(format) : std::vector<int>();
    // Only the fields up to the last one a column or a block name takes are cut: a line of
    // millions of fields costs no more than the few the read uses.
    int usedFields = s.LargestSourceColumn;
    for (const int k : nameFields)
        usedFields = std::max(usedFields, k);
    usedFields = usedFields < INT_MAX ? usedFields + 1 : INT_MAX;
    TLineFields fields;
    TStringList list;
    QString name;
    const int count = lines.Count();
    while (index < count) {
        if ((index & LinesBetweenProgress) == 0)
            ReadProgress();
        RequireShortLine(lines, index);
        const QAnyStringView line = lines.Line(index++);
        if (!fields.Split(line, format.Type, usedFields)) {
            SplitDataLine(format, line.toString(), list, usedFields);
            fields.Adopt(list);
        }
        const auto rowName = [&]() -> const QString& {
            name.resize(0); // keeps the buffer for the next row
            for (const int k : nameFields) {
                if (k >= 0 && k < fields.Count()) {
                    if (!name.isEmpty())
                        name += u',';
                    AppendView(name, fields.Field(k));
                }
            }
            return name;
        };
        const bool row = s.ColumnRules.empty() ? ParseFieldRow(fields, s.ValueBuffer.data(), s.DataColumns,
                                                               s.SourceColumns.data(), s.Limit, s.Evaluate,
                                                               &s.Evaluated)
                                               : ParseRuledRow(s, fields);
        if (!row) {
            NoteLeftOutRow(s, s.ValueBuffer.data(), rowName);
            continue;
        }
        if (s.BlockNaming)
            SwitchBlock(s, rowName());
        if (s.LineStep.Tick())
            AddRow(s);
    }
}

// The text lines of the source into the format record: the file, the clipboard's text, or
// the bytes sent, read from their start wherever the sender left the position.
void LoadLines(TReadState& s)
{
    TDataFileFormat& format = *s.Format;
    bool loaded = true;
    // A file or the bytes sent are loaded whole in one step, off the window's thread, which
    // meanwhile paints and takes in commands; the clipboard belongs to the window's thread.
    switch (s.Source) {
    case DataSources::File: {
        bool held = false;
        bool* const hold = s.Context.HoldUnfinishedLine ? &held : nullptr;
        RunYielding([&] { loaded = LoadFormatLines(format, s.Path, LineSources::File, nullptr, false, hold); });
        break;
    }
    case DataSources::Clipboard:
        loaded = LoadFormatLines(format, s.Path, LineSources::Clipboard);
        break;
    default:
        if (s.Stream != nullptr)
            s.Stream->SetPosition(0);
        RunYielding([&] { loaded = LoadFormatLines(format, s.Path, LineSources::Stream, s.Stream); });
        break;
    }
    if (!loaded || !format.Lines)
        throw EReadError(QStringLiteral("The file cannot be read."));
}

// True when no line holds a character other than blanks, control characters and zero bytes.
// Looks no further than the first such character, which a data file has near its start.
bool HoldsNoText(const TTextLines& lines)
{
    for (int i = 0; i < lines.Count(); ++i) {
        if (lines.HeldHasText(i))
            return false;
    }
    return true;
}

// An archive member may still be inflated while the in-place read takes its bytes: every other
// read of it waits for the whole member, and one that could not be extracted whole is no read.
void FinishMember(const TReadState& s, bool wholeFile = true)
{
    if (s.MemberName.isEmpty() || s.Source != DataSources::File)
        return;
    QString reason;
    if (!FinishMemberExtraction(s.Path, &reason, wholeFile))
        throw EReadError(reason);
}

// The text types: the lines of the source, less the title line and the dummy lines.
void ReadTextSource(TReadState& s)
{
    // Most data files are plain ASCII and read straight from their bytes; an archive member is
    // whole once that read has ended.
    // Columns read by rules of their own are read the long way.
    const bool inPlace = s.ColumnRules.empty() && ReadTextFileInPlace(s);
    // A take-up stands on the blocks of the read before it: the long way reads from the start.
    if (!inPlace && s.Resume)
        throw EReadError(FileChangedText());
    // After a read in place only the head of the member is read again (the format dialog's
    // lines); any other read takes the whole file.
    FinishMember(s, !inPlace);
    if (inPlace) {
        // An extracted member goes right after the read, and the format dialog shows its lines
        // later: their start is kept while the copy is there, not the whole member again.
        if (!s.MemberName.isEmpty()) {
            LoadFormatLines(*s.Format, s.Path, LineSources::File, nullptr, true);
            // The copy may hold only the member's head, its last line cut short: never the whole.
            s.Format->LinesCut = true;
        }
        return;
    }
    TDataFileFormat& format = *s.Format;
    LoadLines(s);
    const TTextLines& lines = *format.Lines;
    // A file that holds nothing would otherwise read as a file without rows and no word said.
    if (s.Source == DataSources::File && HoldsNoText(lines))
        throw EReadError(
            QStringLiteral("The file holds no data: it is empty or holds only blanks and zero bytes."));

    int index = 0;
    if (format.Type != DataFileTypes::Book) {
        if (HasTitleLine(format)) {
            if (lines.IsEmpty())
                throw EReadError(QStringLiteral("The file has no line to take as its title."));
            RequireShortLine(lines, 0);
            if (MainWindowServices* main = s.Context.Main; main != nullptr && main->Title1Auto())
                main->SetTitle1(TitleLineText(lines.Line(0)));
        }
        index = FirstDataLine(format);
    }

    ReserveSingleBlock(s, static_cast<qint64>(lines.Count()) - index);
    if (format.Type == DataFileTypes::FixedColumns)
        ReadFixedColumns(s, lines, index);
    else
        ReadDelimited(s, lines, index);
}

void ReadByType(TReadState& s)
{
    if (!IsTextFileType(s.Format->Type))
        FinishMember(s);
    switch (s.Format->Type) {
    case DataFileTypes::FixedColumns:
    case DataFileTypes::Comma:
    case DataFileTypes::Tab:
    case DataFileTypes::Space:
        ReadTextSource(s);
        break;
    case DataFileTypes::Book:
        if (s.Source == DataSources::File)
            ReadBookSource(s);
        else
            ReadTextSource(s);
        break;
    case DataFileTypes::Binary:
        // The clipboard carries text only; binary records come from files and from the
        // bytes another process sends.
        if (s.Source != DataSources::Clipboard)
            ReadBinarySource(s);
        break;
    default:
        // An unknown type still loads its lines, as every text type does, and reads nothing.
        LoadLines(s);
        break;
    }
}

// How a read of text reads its lines, as one text: the format (what the project file keeps of
// it and the row the column names are on), the axis table's source columns and the validity
// limit. A take-up reads by the rule of the read it takes up, or not at all.
QString ReadRuleText(const TReadState& s, SelectionServices* selection)
{
    TMemIniFile ini;
    WriteFileFormat(*s.Format, ini, nullptr);
    TStringList lines;
    ini.GetStrings(lines);
    QString rule = lines.Text();
    rule += QStringLiteral("|%1|%2|%3|%4|")
                .arg(s.Format->NameRow)
                .arg(s.DataColumns)
                .arg(QString::number(s.Limit, 'g', 17))
                .arg(s.Evaluate != nullptr ? 1 : 0);
    for (int i = 0; selection != nullptr && i < s.DataColumns; ++i) {
        const int row = TDoubleTbl::CalcColumns + i;
        rule += selection->AxisCell(TAxisRow::SourceCol, row) + u',' +
                selection->AxisCell(TAxisRow::SourceEnd, row) + u';';
    }
    for (const TColumnRule& column : s.ColumnRules)
        rule += QStringLiteral("|%1,%2").arg(column.OtherDateOrder).arg(column.Zone ? *column.Zone : 0);
    return rule;
}

// The graph model as a take-up meets it: the tables it takes rows into are noted with the rows
// they held, so that a take-up that fails gives those rows back and leaves the blocks as the
// read before left them.
class TTakeUpSelection : public SelectionServices
{
public:
    explicit TTakeUpSelection(SelectionServices& model) : m_model(model) {}

    TDoubleTbl* RegisterBlock(const QString& fileText, const QString& fileName, const QString& sheetName,
                              const QString& blockName, bool newToRead) override
    {
        TDoubleTbl* table = m_model.RegisterBlock(fileText, fileName, sheetName, blockName, newToRead);
        if (table != nullptr && !m_rows.contains(table))
            m_rows.insert(table, table->GetRowCount());
        return table;
    }
    // The rows each table held before the take-up, for the recalculation of the rows after.
    const QHash<TDoubleTbl*, int>& RowsBefore() const { return m_rows; }
    // The rows taken since, given back.
    void GiveBack()
    {
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (it.key()->GetRowCount() > it.value()) {
                it.key()->DropRows(it.value());
                RecalcTable(it.key());
            }
        }
        m_rows.clear();
    }

    void WriteBlockTemplate(TMemIniFile& ini) override { m_model.WriteBlockTemplate(ini); }
    void ResetBlockTemplate(TMemIniFile& ini) override { m_model.ResetBlockTemplate(ini); }
    void PurgeBlocks(int firstRow) override { m_model.PurgeBlocks(firstRow); }
    void EmptyBlocks(int firstRow) override { m_model.EmptyBlocks(firstRow); }
    void BeginKeptRead(const QString& wholeFile) override { m_model.BeginKeptRead(wholeFile); }
    bool EndKeptRead(bool failed, bool noRowRestores) override { return m_model.EndKeptRead(failed, noRowRestores); }
    bool HasBlocksOfFile(const QString& fileName) const override { return m_model.HasBlocksOfFile(fileName); }
    bool HasUnreadBlocksOfFile(const QString& fileName) const override
    {
        return m_model.HasUnreadBlocksOfFile(fileName);
    }
    TEvaluateEquation Evaluator() const override { return m_model.Evaluator(); }
    int BlockRowCount() const override { return m_model.BlockRowCount(); }
    int AxisRowCount() const override { return m_model.AxisRowCount(); }
    QString AxisCell(int col, int row) const override { return m_model.AxisCell(col, row); }
    QString ExpandUserEquation(int index) override { return m_model.ExpandUserEquation(index); }
    QStringList ExpandUserEquationParts(int index) override { return m_model.ExpandUserEquationParts(index); }

private:
    SelectionServices& m_model;
    QHash<TDoubleTbl*, int> m_rows;
};

// Puts the read where the resume says the read before it ended: its names, its line step, the
// values it left out of blocks not met yet, and its current table, asked of the graph model as
// the read before left it. False when that table is not as the read left it (the user changed
// the blocks meanwhile): the file is then read whole.
bool TakeUpState(TReadState& s, TReadResume& resume)
{
    s.PreviousName = resume.PreviousName;
    s.SeenNames = std::move(resume.SeenNames);
    s.LineStep.Count = resume.StepCount;
    s.LeftOut = std::move(resume.LeftOut);
    SelectionServices* selection = s.Context.Selection;
    if (resume.CurrentRows < 0)
        s.Table = nullptr;
    else if (s.BlockNaming)
        s.Table = selection->RegisterBlock(s.BaseName, s.BaseName, QString(), s.PreviousName, false);
    else
        s.Table = selection->RegisterBlock(s.BaseName, s.BaseName, QString(), QString(), false);
    if (resume.CurrentRows < 0)
        return s.BlockNaming && s.PreviousName == QStringLiteral(" ");
    return s.Table != nullptr && s.Table->GetRowCount() == resume.CurrentRows;
}

// What the read ended in, for a take-up by the next watched read of the file.
void RenewResume(TReadState& s, TReadResume& resume, const QString& rule)
{
    resume.Rule = rule;
    resume.PreviousName = s.PreviousName;
    resume.SeenNames = std::move(s.SeenNames);
    resume.StepCount = s.LineStep.Count;
    resume.CurrentRows = s.Table != nullptr ? s.Table->GetRowCount() : -1;
}

// Whether no other loaded file gives its blocks the file name of this read's: only then are the
// blocks of that name all this file's.
bool SoleFileOfItsName(const TReadState& s)
{
    if (s.Context.Files == nullptr)
        return false;
    const TStringList& files = s.Context.Files->DataFiles();
    int found = 0;
    for (int i = 0; i < files.Count(); ++i) {
        // A member's blocks are named after the file its extraction makes.
        const QStringList parts = ReferenceParts(files[i]);
        const QString file = parts.size() > 1 ? MemberFileName(parts[1], parts[0]) : parts.front();
        if (SamePath(ExtractFileBaseName(file), s.BaseName))
            ++found;
    }
    return found == 1;
}

// Whether the read gave no row to any block: a read without block names fills the one table it
// registered afresh, a read with names starts a block only for a row it keeps.
bool GaveNoRow(const TReadState& s)
{
    if (s.BlockNaming)
        return s.SeenNames.isEmpty();
    return s.Table != nullptr && s.Table->GetRowCount() == 0;
}

// A data column as the user knows it from the axis table: its title and its number.
QString ColumnName(SelectionServices& selection, int dataColumn)
{
    const int row = TDoubleTbl::CalcColumns + dataColumn;
    const QString title = OneLineTitle(selection.AxisCell(TAxisRow::Title, row));
    QString number = Trim(selection.AxisCell(TAxisRow::Tag, row));
    if (number.isEmpty())
        number = QString::number(dataColumn + 1);
    const QString column = QStringLiteral("column ") + number;
    return title.isEmpty() ? column : QStringLiteral("\"%1\" (%2)").arg(title, column);
}

// How much of a file the look for why it gave no row goes through: a file that gave none holds
// nothing worth its whole size again.
constexpr qint64 NoRowLookBytes = qint64(16) << 20;

// Why a text file gave no row. A row needs numbers in two data columns, so a column whose cells
// never convert (dates written in a form the reading does not take, words) leaves lines with
// one number each, and every line is dropped. The lines are gone through again for this (the
// lines the read held, else the start of the file), and only after such a read. A file that
// holds no more than its column names yet (a logger just started) is said as that.
QString NoRowReason(TReadState& s, SelectionServices& selection)
{
    const TDataFileFormat& format = *s.Format;
    TTextLines head;
    // Text handed over (pasted or sent) is looked through as it was read; its size is bounded
    // by the caller. A file is looked at from its start only.
    const bool handed = s.Source != DataSources::File;
    if (handed)
        LoadLines(s);
    const bool held = handed || (format.Lines && format.LinesSource == s.Path && !format.LinesCut);
    if (!held && !LoadTextFile(&head, s.Path, nullptr, NoRowLookBytes))
        return QString();
    if (held && !format.Lines)
        return QString();
    const TTextLines& lines = held ? *format.Lines : head;
    const bool fixed = format.Type == DataFileTypes::FixedColumns;
    const int usedFields = s.LargestSourceColumn < INT_MAX ? s.LargestSourceColumn + 1 : INT_MAX;
    std::vector<char> hasNumber(static_cast<std::size_t>(s.DataColumns), 0);
    int columnsWithNumbers = 0;
    // Numbers whose magnitude reaches the validity limit are numbers all the same: a column of
    // only those is said as such, not as one without numbers.
    std::vector<char> beyondLimit(static_cast<std::size_t>(s.DataColumns), 0);
    // So are numbers that equal a mark of a cell without a number: left out at any limit.
    std::vector<char> asMark(static_cast<std::size_t>(s.DataColumns), 0);
    TLineFields fields;
    TStringList list;
    TEvaluatedTexts evaluated;
    for (int i = FirstDataLine(format); i < lines.Count() && columnsWithNumbers < s.DataColumns; ++i) {
        const QAnyStringView line = lines.Line(i);
        std::fill(s.ValueBuffer.begin(), s.ValueBuffer.end(), MissingValue);
        if (fixed) {
            ParseFixedRow(line, s.ValueBuffer.data(), s.DataColumns, s.SourceColumns.data(),
                          s.LastChars.data(), s.Limit, format.SkipChar, s.Evaluate, &evaluated);
        } else {
            if (!fields.Split(line, format.Type, usedFields)) {
                SplitDataLine(format, line.toString(), list, usedFields);
                fields.Adopt(list);
            }
            ParseFieldRow(fields, s.ValueBuffer.data(), s.DataColumns, s.SourceColumns.data(), s.Limit,
                          s.Evaluate, &evaluated);
        }
        for (int k = 0; k < s.DataColumns; ++k) {
            char& seen = hasNumber[static_cast<std::size_t>(k)];
            const double value = s.ValueBuffer[static_cast<std::size_t>(k)];
            if (!seen && IsValidValue(value, s.Limit)) {
                seen = 1;
                ++columnsWithNumbers;
            } else if (IsBeyondLimit(value, s.Limit) || (IsFileMark(value) && LimitReachesMark(FileMarkOf(value), s.Limit))) {
                beyondLimit[static_cast<std::size_t>(k)] = 1;
            } else if (IsFileMark(value)) {
                asMark[static_cast<std::size_t>(k)] = 1;
            }
        }
    }
    const QString limit =
        QStringLiteral("the validity limit \u00b1%1 (Option \u203a Else)").arg(FloatToStrExact(s.Limit));
    // "is beyond the validity limit ..." and "equals a no-number mark ...", as the numbers met.
    const auto leftOutAs = [&](bool beyond, bool mark) {
        QStringList why;
        if (beyond)
            why.append(QStringLiteral("is beyond ") + limit);
        if (mark)
            why.append(QStringLiteral("equals a no-number mark (%1), which stands for a cell without a number")
                           .arg(NoNumberMarksText(s.Limit)));
        return why.join(QStringLiteral(" or "));
    };
    const bool anyBeyond = std::find(beyondLimit.begin(), beyondLimit.end(), 1) != beyondLimit.end();
    const bool anyMark = std::find(asMark.begin(), asMark.end(), 1) != asMark.end();
    // Named as the user knows what was read: text pasted or sent is no file.
    const QString what = s.Source == DataSources::Clipboard ? QStringLiteral("the pasted text")
                         : s.Source == DataSources::Message ? QStringLiteral("the text sent")
                                                            : QStringLiteral("the file");
    const QString dataColumns = s.Source == DataSources::File ? QStringLiteral("the file's data columns")
                                                              : QStringLiteral("the data columns of ") + what;
    if (columnsWithNumbers == 0 && (anyBeyond || anyMark))
        return QStringLiteral("No row of data was read: every number in ") + dataColumns + u' ' +
               leftOutAs(anyBeyond, anyMark) + u'.';
    if (columnsWithNumbers == 0)
        return QStringLiteral("No row of data was read: no line of %1 holds a number in its data columns.")
            .arg(what);
    QString reason = QStringLiteral("No row of data was read: a row needs numbers in two columns or more");
    if (columnsWithNumbers == s.DataColumns)
        return reason + QStringLiteral(", and no line has numbers in two of them.");
    reason += u'.';
    for (int k = 0; k < s.DataColumns; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if ((beyondLimit[at] || asMark[at]) && !hasNumber[at])
            reason += u'\n' + ColumnName(selection, k) + QStringLiteral(": every number in this column ") +
                      leftOutAs(beyondLimit[at], asMark[at]) + u'.';
        else if (!hasNumber[static_cast<std::size_t>(k)])
            reason +=
                u'\n' + ColumnName(selection, k) + QStringLiteral(": no line has a number in this column.");
    }
    return reason;
}

// NoRowReason for a read that has gone through: a file whose lines cannot be held again for
// the look is still said to have given no row.
QString TellNoRow(TReadState& s, SelectionServices& selection)
{
    QString reason;
    try {
        reason = NoRowReason(s, selection);
    } catch (const Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return reason.isEmpty() ? QStringLiteral("No row of data was read.") : reason;
}

// Why the clipboard's or another process's text gave no row.
QString SourceNoRowReason(TReadState& s, SelectionServices* selection)
{
    const TDataFileFormat& format = *s.Format;
    if (s.Source == DataSources::Clipboard && format.Type == DataFileTypes::Binary)
        return QStringLiteral("This project reads binary records, and the clipboard carries text only.");
    if (format.Type < DataFileTypes::FixedColumns || format.Type > DataFileTypes::Binary)
        return QStringLiteral("The project's data-file type %1 is none the program reads.").arg(format.Type);
    // Which columns lacked numbers is looked for in text of a size people paste or send by
    // hand; in more (a file's worth of junk) a second pass would only say it holds no rows.
    constexpr qint64 LookedThrough = qint64(1) << 20;
    qint64 size = s.Stream != nullptr ? s.Stream->Size() : 0;
    if (s.Source == DataSources::Clipboard) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            size = app->clipboard()->text().size();
    }
    const QString reason = selection != nullptr && IsTextFileType(format.Type) && size <= LookedThrough
                               ? TellNoRow(s, *selection)
                               : QString();
    if (!reason.isEmpty())
        return reason;
    if (format.Type == DataFileTypes::Binary)
        return QStringLiteral("The bytes hold no whole record of the project's binary layout.");
    return QStringLiteral(
        "No row of data was read: the text holds no numbers in the project's data columns.");
}

// The main window's hourglass and status text for the whole read, whatever ends it.
class TReadFrame
{
public:
    TReadFrame(MainWindowServices* main, int source, const QString& path) : m_main(main)
    {
        if (m_main == nullptr)
            return;
        // Said while the read runs: the window paints meanwhile.
        if (source == DataSources::File)
            m_main->SetStatusText(QStringLiteral("Now DataFile reading - ") + path);
        m_main->BeginHourglass();
        m_main->SetSplashPath(path);
    }
    ~TReadFrame() { Close(); }
    TReadFrame(const TReadFrame&) = delete;
    TReadFrame& operator=(const TReadFrame&) = delete;

    void Close()
    {
        if (m_main == nullptr)
            return;
        m_main->EndHourglass();
        m_main->SetStatusText(QString());
        m_main = nullptr;
    }

private:
    MainWindowServices* m_main;
};

// The cells of a delimited file's data columns, looked at one column at a time after a read
// whose cells showed a sign that a column reads better by a rule of its own: a column of dates
// one of which cannot be in the locale's order while every one reads in the other is read in
// that other order, and a column of times written in more than one zone is put on the clock
// of its first. Per data column, empty when no column takes a rule; `otherOrder` names the
// columns read in the other order.
std::vector<TColumnRule> LookAtColumns(TReadState& s, SelectionServices* selection, QStringList& otherOrder)
{
    TDataFileFormat& format = *s.Format;
    LoadLines(s);
    const TTextLines& lines = *format.Lines;
    struct TColumnLook
    {
        bool OnlyOther = false; // a date reads in the other order alone
        bool AllOther = true;   // every date reads in the other order
        std::optional<int> First;
        bool Differ = false;
    };
    std::vector<TColumnLook> looks(static_cast<std::size_t>(s.DataColumns));
    TLineFields fields;
    TStringList list;
    const int usedFields = s.LargestSourceColumn < INT_MAX ? s.LargestSourceColumn + 1 : INT_MAX;
    for (int i = FirstDataLine(format); i < lines.Count(); ++i) {
        const QAnyStringView line = lines.Line(i);
        if (!fields.Split(line, format.Type, usedFields)) {
            SplitDataLine(format, line.toString(), list, usedFields);
            fields.Adopt(list);
        }
        for (int k = 0; k < s.DataColumns; ++k) {
            const int pick = s.SourceColumns[static_cast<std::size_t>(k)];
            if (pick < 0 || pick >= fields.Count())
                continue;
            const QString cell = fields.Field(pick).toString();
            if (!cell.contains(u'/') && !cell.contains(u':'))
                continue;
            const TCellWriting writing = CellWriting(cell);
            TColumnLook& look = looks[static_cast<std::size_t>(k)];
            if (writing.SlashDate) {
                look.OnlyOther = look.OnlyOther || (!writing.LocaleOrder && writing.OtherOrder);
                look.AllOther = look.AllOther && writing.OtherOrder;
            }
            if (writing.Zone && !look.First)
                look.First = writing.Zone;
            else if (writing.Zone && *writing.Zone != *look.First)
                look.Differ = true;
        }
    }
    std::vector<TColumnRule> rules(looks.size());
    bool any = false;
    for (std::size_t k = 0; k < looks.size(); ++k) {
        rules[k].OtherDateOrder = looks[k].OnlyOther && looks[k].AllOther;
        if (looks[k].Differ)
            rules[k].Zone = looks[k].First;
        if (rules[k].OtherDateOrder && selection != nullptr)
            otherOrder.append(ColumnName(*selection, static_cast<int>(k)));
        any = any || !rules[k].IsPlain();
    }
    if (!any)
        rules.clear();
    return rules;
}

// What a read has to say when it has ended, said by its starter.
struct TReadSaying
{
    bool Failed = false;
    bool NoRowFailed = false;
    QString Failure;
    QString NoRow;
    QString Shown;
};

// One read of the source by the column rules `rules` (none: every cell as it is written).
// With `found`, a read whose cells showed a sign of a column that reads better by a rule
// leaves the rules of the columns there, and the columns read in the other order of dates in
// `otherOrder`.
TReadSaying ReadSourceOnce(const TReadContext& context, int source, TStream* stream, int fileIndex,
                           const QString& path, const QString& memberName, const std::vector<TColumnRule>& rules,
                           std::vector<TColumnRule>* found, QStringList* otherOrder)
{
    MainWindowServices* main = context.Main;
    SelectionServices* selection = context.Selection;

    TReadState s;
    s.Context = context;
    s.Format = context.Format();
    s.Limit = context.InvalidValueCheck();
    s.Evaluate = context.Evaluator();
    s.Source = source;
    s.Stream = source == DataSources::Message ? stream : nullptr;
    s.FileIndex = fileIndex;
    s.Path = source == DataSources::Clipboard ? QLatin1String(DataSources::ClipboardName)
             : source == DataSources::Message ? QLatin1String(DataSources::MessageName)
                                              : path;
    s.MemberName = memberName;
    s.ColumnRules = rules;

    // The loaded-file entry of the file read, and the rule it is read by: the read may take it
    // up where the last read of it ended, and leaves where it ended itself for the next.
    QString reference;
    QString rule;
    std::shared_ptr<TReadResume> renewed;

    bool failed = false;
    // The read failed for giving no row.
    bool noRowFailed = false;
    QString failure;
    // Why a read that went through gave nothing to draw. Said, and nothing more: the purge of
    // its empty blocks below takes the file off the loaded list.
    QString noRow;
    const bool watched = source == DataSources::File && context.Way == TReadWay::Watched;
    {
        // The window keeps painting while the read runs, and what would touch the project or
        // the tables (a command of another process, a drawing) waits until it ends. Under way
        // before the frame: the window then knows the hourglass is a read's.
        std::optional<TReadUnderWay> reading(std::in_place);
        TReadFrame frame(main, source, s.Path);
        const int firstRow = selection != nullptr ? selection->BlockRowCount() : 1;
        s.BaseName = ExtractFileBaseName(s.Path);
        if (source == DataSources::File && main != nullptr && main->Title1Auto())
            main->SetTitle1(s.BaseName);

        if (s.Format != nullptr) {
            const TDataFileFormat& format = *s.Format;
            s.LineStep = {0, format.LineStep};
            s.DataColumns =
                std::max(0, (selection != nullptr ? selection->AxisRowCount() : 0) - TDoubleTbl::CalcColumns);
            s.ValueBuffer.assign(static_cast<std::size_t>(s.DataColumns) + 1, MissingValue);
            s.SourceColumns.assign(static_cast<std::size_t>(s.DataColumns) + 1, 0);
            s.LastChars.assign(static_cast<std::size_t>(s.DataColumns) + 1, 0);
            s.BlockNaming = format.Type == DataFileTypes::FixedColumns ? format.BlockMax >= format.BlockMin
                                                                       : format.csvBlockCol->Count() > 0;
            // A read of a file keeps what the blocks held until it has ended: one that fails
            // (a member found damaged once it is inflated whole, a file rewritten while it is
            // read) leaves the blocks as they were. Only a watched re-read of the whole file
            // drops the blocks of it that it no longer met.
            const bool kept = source == DataSources::File && selection != nullptr;
            // An extracted member is the program's own copy, written while it is read.
            std::optional<TSourceSnapshot> snapshot;
            if (source == DataSources::File && memberName.isEmpty())
                snapshot.emplace(s.Path);
            // A watched re-read of a file that only grew since its last read takes it up where
            // that read ended, when nothing casts doubt on the rows it gave: the file's bytes
            // read then, the rule they were read by, and the blocks as the read left them.
            if (kept && memberName.isEmpty() && context.Files != nullptr && IsTextFileType(format.Type)) {
                if (const int entry = context.Files->FindLoadedEntry(format, s.Path, QString()); entry >= 0) {
                    reference = context.Files->DataFiles()[entry];
                    rule = ReadRuleText(s, selection);
                    std::shared_ptr<TReadResume> taken = context.Files->TakeReadResume(reference);
                    if (watched && taken != nullptr && taken->Rule == rule &&
                        taken->BlockRows == selection->BlockRowCount() &&
                        !selection->HasUnreadBlocksOfFile(s.BaseName) && CanTakeUpRead(s, *taken))
                        s.Resume = std::move(taken);
                }
            }
            // A watched re-read of the whole file drops the blocks of it that it no longer met; a
            // take-up meets only the new rows, and keeps every block.
            const QString wholeFile = watched && SoleFileOfItsName(s) ? s.BaseName : QString();
            if (kept)
                selection->BeginKeptRead(s.Resume ? QString() : wholeFile);
            s.Context.KeptRead = s.Context.KeptRead || kept;
            std::optional<TTakeUpSelection> takeUp;
            if (s.Resume) {
                takeUp.emplace(*selection);
                s.Context.Selection = &*takeUp;
                s.TakenUpRows = &takeUp->RowsBefore();
            }
            try {
                SetUpColumns(s, selection);
                if (s.Resume && !TakeUpState(s, *s.Resume)) {
                    // The blocks changed since: the file is read whole after all.
                    s.Resume.reset();
                    s.Context.Selection = selection;
                    s.TakenUpRows = nullptr;
                    takeUp.reset();
                    selection->BeginKeptRead(wholeFile);
                    s.SeenNames.clear();
                    s.PreviousName = QStringLiteral(" ");
                    s.LineStep.Count = 0;
                    s.LeftOut.clear();
                    s.Table = nullptr;
                }
                if (!s.BlockNaming && !s.Resume)
                    s.Table = RegisterSingleBlock(s);
                ReadByType(s);
                if (snapshot && snapshot->ChangedSince(s.Path))
                    throw EReadError(FileChangedText());
                const TDataFileType type = format.Type;
                if (found != nullptr && ColumnSignsSeen() && source == DataSources::File && memberName.isEmpty() &&
                    (type == DataFileTypes::Comma || type == DataFileTypes::Tab || type == DataFileTypes::Space))
                    *found = LookAtColumns(s, selection, *otherOrder);
                // Values left out of blocks no row was kept for yet wait for a take-up that may
                // meet one.
                SettleLeftOut(s, s.BaseName, QString(), s.Renewed ? &s.Renewed->LeftOut : nullptr);
                s.Unsettled.remove(s.Table);
                SettleTables(s);
                SettleTable(s, s.Table);
                // A watched re-read that gives no row keeps its last data and says so below.
                if (!watched && source == DataSources::File && selection != nullptr &&
                    IsTextFileType(format.Type) && GaveNoRow(s))
                    noRow = TellNoRow(s, *selection);
                else if (!watched && source == DataSources::File)
                    noRow = s.NoRow;
                // Text handed over gives rows or is told why not, whatever it holds: nobody
                // waits for it to be written, as for a logger's file.
                if (source != DataSources::File && GaveNoRow(s))
                    noRow = SourceNoRowReason(s, selection);
            } catch (const Exception& e) {
                failed = true;
                failure = e.Message();
            } catch (const std::bad_alloc&) {
                failed = true;
                failure = QStringLiteral("There is not enough memory for the data.");
            } catch (const std::exception& e) {
                failed = true;
                failure = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failed = true;
            }
            if (failed && failure.isEmpty())
                failure = QStringLiteral("An unexpected error stopped the reading.");
            // A take-up that fails gives back the rows it added to the blocks it took up.
            if (takeUp && (failed || s.GivenUp))
                takeUp->GiveBack();
            s.TakenUpRows = nullptr;
            // A watched file caught half-written keeps the data of its last good read, and so
            // does a file whose open fails when it gives no row; a read asked for that went
            // through and found no row stands, and says so below.
            if (kept && selection->EndKeptRead(failed || s.GivenUp, watched || context.NoRowFails) && !failed &&
                !s.GivenUp) {
                failed = true;
                noRowFailed = true;
                failure = noRow.isEmpty() ? QStringLiteral("The file holds no rows of data.") : noRow;
                noRow.clear();
            }
        }

        if (!failed && !s.GivenUp && s.Renewed && !reference.isEmpty()) {
            RenewResume(s, *s.Renewed, rule);
            renewed = std::move(s.Renewed);
        }
        if (selection != nullptr) {
            // A read that failed gives back what it took: the rows read before the failure
            // (a file too large for the memory) would otherwise stay for nothing.
            if (failed)
                selection->EmptyBlocks(firstRow);
            selection->PurgeBlocks(firstRow);
            if (renewed)
                renewed->BlockRows = selection->BlockRowCount();
        }
        // Whatever the read came to, the file's next read takes up from here or reads whole.
        if (!reference.isEmpty())
            context.Files->KeepReadResume(reference, std::move(renewed));
        reading.reset();
        frame.Close();
        // An extracted member goes together with the private folder it was extracted into.
        if (!memberName.isEmpty())
            DeleteExtractedMember(s.Path);
    }

    TReadSaying saying;
    saying.Failed = failed;
    saying.NoRowFailed = noRowFailed;
    saying.Failure = failure;
    saying.NoRow = noRow;
    saying.Shown = memberName.isEmpty() ? ExtractFileName(s.Path) : memberName;
    return saying;
}

} // namespace

void ReadDataSource(const TReadContext& context, int source, TStream* stream, int fileIndex,
                    const QString& path, const QString& memberName)
{
    ResetColumnSigns();
    std::vector<TColumnRule> rules;
    QStringList otherOrder;
    TReadSaying said = ReadSourceOnce(context, source, stream, fileIndex, path, memberName, {}, &rules, &otherOrder);
    // Read again, whole, by the rules its columns take: the rows the first read gave are
    // replaced, and the rows it dropped for a date it could not read come back.
    if (!rules.empty())
        said = ReadSourceOnce(context, source, stream, fileIndex, path, memberName, rules, nullptr, nullptr);

    // The user learns which file failed and why where the read's way says it: a box for a read
    // asked for, the status bar for a watched one, the answer for text another process sent.
    if (said.Failed) {
        context.FailRead(said.Failure, ReadErrorText(said.Shown, said.Failure));
        if (said.NoRowFailed && context.Outcome != nullptr)
            context.Outcome->NoRow = true;
    } else if (!said.NoRow.isEmpty()) {
        context.SayNoRow(said.NoRow, ReadErrorText(said.Shown, said.NoRow));
    } else if (!otherOrder.isEmpty() && context.Way == TReadWay::Asked && context.Main != nullptr) {
        // Said once, when the user opens the file; the watched re-reads after it read the same.
        const char order = ShortDateOrder(FormatSettings);
        context.Main->SetStatusText(
            QStringLiteral("%1: the dates of %2 cannot be %3 first, and were read %4 first.")
                .arg(said.Shown, otherOrder.join(QStringLiteral(", ")),
                     order == 'D' ? QStringLiteral("day") : QStringLiteral("month"),
                     order == 'D' ? QStringLiteral("month") : QStringLiteral("day")));
    }
}
