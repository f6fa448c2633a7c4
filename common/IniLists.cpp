#include "common/IniLists.h"

#include "common/ProjectBounds.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StringGrid.h"

#include <QHeaderView>

#include <algorithm>
#include <climits>

namespace {

const QString kCount = QStringLiteral("Count");
const QChar kQuote = QLatin1Char('"');
constexpr int kMaxListEntries = 1000000;
constexpr int kMaxGridRows = 1000000;

QString QuoteAlways(const QString& text)
{
    QString doubled = text;
    doubled.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + doubled + kQuote;
}

} // namespace

QString ReadListEntry(const QString& value)
{
    // The rule of one quoted comma-text field: a doubled quote inside stands for one, and a
    // lone quote closes the field, so it must be the last character. A value of two quoted
    // parts ("a"b") or of a quote at one end only is not one field and stays as it is.
    if (value.size() < 2 || value.front() != kQuote || value.back() != kQuote)
        return value;
    QString entry;
    entry.reserve(value.size() - 2);
    const qsizetype n = value.size();
    for (qsizetype i = 1; i < n; ++i) {
        if (value[i] != kQuote) {
            entry += value[i];
        } else if (i + 1 < n && value[i + 1] == kQuote) {
            entry += kQuote;
            ++i;
        } else if (i != n - 1) {
            return value;
        }
    }
    return entry;
}

QString StoredListEntry(const QString& entry)
{
    // The ini reader trims the line's ends, then the list reader takes a quoted value for its
    // field: an entry that neither would change is written as it stands, as older programs
    // wrote it; any other one in quotes with its own quotes doubled, which both bring back.
    const bool blankEnds =
        !entry.isEmpty() && (entry.front().unicode() <= 32 || entry.back().unicode() <= 32);
    if (!blankEnds && ReadListEntry(entry) == entry)
        return entry;
    return QuoteAlways(entry);
}

namespace {

bool BlankAtAnEnd(const QString& text)
{
    return !text.isEmpty() && (text.front().unicode() <= 32 || text.back().unicode() <= 32);
}

bool ValueNeedsQuotes(const QString& value)
{
    return BlankAtAnEnd(value) || ReadStoredValue(value) != value;
}

} // namespace

QString ReadStoredValue(const QString& stored)
{
    // Each level of quoting doubles the quotes inside, so the depth stays at the logarithm of
    // the text's length.
    const QString inner = ReadListEntry(stored);
    return inner.size() != stored.size() && ValueNeedsQuotes(inner) ? inner : stored;
}

QString StoredValue(const QString& value)
{
    return ValueNeedsQuotes(value) ? QuoteAlways(value) : value;
}

QString ReadValueKey(const TMemIniFile& ini, const QString& section, const QString& key,
                     const QString& defaultValue)
{
    if (!ini.ValueExists(section, key))
        return defaultValue;
    return ReadStoredValue(ini.ReadString(section, key, QString()));
}

void WriteValueKey(TMemIniFile& ini, const QString& section, const QString& key, const QString& value)
{
    ini.WriteString(section, key, StoredValue(value));
}

namespace {

QString GridSection(const TStringGrid& grid, const QString& section)
{
    return section.isEmpty() ? grid.objectName() : section;
}

QString GridWidthsText(const TStringGrid& grid, int first)
{
    TStringList widths;
    for (int c = first; c < grid.ColCount(); ++c)
        widths.Add(QString::number(grid.ColWidths(c)));
    return widths.CommaText();
}

QString HeaderSection(const QHeaderView& header, const QString& section)
{
    return section.isEmpty() ? header.objectName() : section;
}

QString HeaderKey(const QHeaderView& header, const QString& key)
{
    return key.isEmpty() ? header.objectName() + QStringLiteral("Widths") : key;
}

QString HeaderWidthsText(const QHeaderView& header)
{
    TStringList widths;
    for (int i = 0; i < header.count(); ++i)
        widths.Add(QString::number(header.sectionSize(i)));
    return widths.CommaText();
}

// One past the highest entry key ("0", "1", ...) the section stores; 0 when it stores none.
// The program writes every entry up to its count, so a count beyond this end is damage: the
// entries behind the last stored one would all be empty.
int StoredEntryEnd(const TMemIniFile& ini, const QString& section)
{
    TStringList keys;
    ini.ReadSection(section, keys);
    qint64 end = 0;
    for (int i = 0; i < keys.Count(); ++i) {
        bool ok = false;
        const int number = keys[i].toInt(&ok);
        if (ok && number >= 0 && keys[i] == QString::number(number))
            end = std::max(end, qint64(number) + 1);
    }
    return static_cast<int>(std::min<qint64>(end, INT_MAX));
}

} // namespace

TStringList& LoadStringList(const TMemIniFile& ini, TStringList& list, const QString& section)
{
    list.Clear();
    int n = ini.ReadInteger(section, kCount, -1);
    if (n < 0) {
        // Hand-edited or very old files carry no count: the entries run up to the first gap.
        n = 0;
        while (!ini.ReadString(section, QString::number(n), QString()).isEmpty())
            ++n;
    }
    // A damaged file may claim billions of entries; no list the program keeps comes near this.
    n = std::min({n, StoredEntryEnd(ini, section), kMaxListEntries});
    for (int i = 0; i < n; ++i)
        list.Add(ReadListEntry(ini.ReadString(section, QString::number(i), QString())));
    return list;
}

void SaveStringList(TMemIniFile& ini, const TStringList* list, const QString& section, bool quote)
{
    if (!list)
        return;
    ini.WriteInteger(section, kCount, list->Count());
    for (int i = 0; i < list->Count(); ++i) {
        const QString& entry = list->Strings(i);
        ini.WriteString(section, QString::number(i), quote ? QuoteAlways(entry) : StoredListEntry(entry));
    }
}

void LoadHeaderWidths(const TMemIniFile& ini, QHeaderView& header, const QString& section, const QString& key)
{
    TStringList entries;
    entries.SetCommaText(
        ini.ReadString(HeaderSection(header, section), HeaderKey(header, key), HeaderWidthsText(header)));
    for (int i = 0; i < entries.Count() && i < header.count(); ++i) {
        int width = 0;
        if (TryStrToInt(entries[i], width))
            header.resizeSection(i, width);
    }
}

void SaveHeaderWidths(TMemIniFile& ini, const QHeaderView& header, const QString& section, const QString& key)
{
    ini.WriteString(HeaderSection(header, section), HeaderKey(header, key), HeaderWidthsText(header));
}

QString EscapeCellLineBreaks(const QString& cell)
{
    // Any line break, also a lone CR or LF (text pasted from other systems), would split the
    // ini line; all of them are kept as "\n" and come back as CR LF.
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\n");
            if (i + 1 < cell.size() && cell[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The title held as a project keeps it, with where (in UTF-16 units of the held text) the first
// character that could not be kept was replaced; -1 when none was. The characters kept as they
// are go over a run at a time, and a title that needs nothing changed is the text given (a
// header cell may run to megabytes).
QString HeldTitle(QStringView title, const QString* whole, qsizetype& firstReplaced)
{
    QString out;
    firstReplaced = -1;
    const qsizetype n = title.size();
    qsizetype run = 0; // where the characters not yet taken over begin
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = title[i].unicode();
        if (c != u'\r' && c != u'\n' && c != 0 && !QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && title[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        out.append(title.sliced(run, i - run));
        if (c == u'\r' || c == u'\n') {
            out.append(QStringLiteral("\\n"));
            if (c == u'\r' && i + 1 < n && title[i + 1] == u'\n')
                ++i;
        } else {
            if (firstReplaced < 0)
                firstReplaced = out.size();
            out.append(QChar(QChar::ReplacementCharacter));
        }
        run = i + 1;
    }
    if (run == 0)
        return whole != nullptr ? *whole : title.toString();
    out.append(title.sliced(run));
    return out;
}

} // namespace

QString HeldTitleText(const QString& title, bool* replaced)
{
    qsizetype firstReplaced = -1;
    QString out = HeldTitle(title, &title, firstReplaced);
    if (replaced != nullptr)
        *replaced = firstReplaced >= 0;
    return out;
}

QString KeptTitleText(const QString& title, bool* replaced, bool* cut)
{
    // Every character of a title is at least one character of the held one, so what lies past
    // the first characters a project keeps (and one more, with the LF after a CR) changes
    // nothing kept: only those are held.
    const qsizetype head = FirstCharactersUnits(title, MaxColumnTitleChars + 2);
    qsizetype firstReplaced = -1;
    QString held = head == title.size() ? HeldTitle(title, &title, firstReplaced)
                                        : HeldTitle(QStringView(title).first(head), nullptr, firstReplaced);
    // A title of a data file longer than a project's line would make a project that draws but
    // never saves; it is kept cut between characters.
    const bool longer = head < title.size() || CharacterCount(held) > MaxColumnTitleChars;
    if (longer) {
        QString left = LeftCharacters(held, MaxColumnTitleChars);
        // Not between the two characters that stand for a line break.
        if (left.endsWith(u'\\') && held.at(left.size()) == u'n')
            left.chop(1);
        held = left;
    }
    // Only a character the kept title shows as replaced counts: one past the cut is not there.
    if (replaced != nullptr)
        *replaced = firstReplaced >= 0 && firstReplaced < held.size();
    if (cut != nullptr)
        *cut = longer;
    return held;
}

bool NameHeldOtherwise(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'\r' || c == u'\n' || c == u'\t' || c.unicode() == 0)
            return true;
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString HeldNameText(const QString& name, bool* changed)
{
    const bool other = NameHeldOtherwise(name);
    if (changed != nullptr)
        *changed = other;
    if (!other)
        return name;
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const char32_t c = NextCharacter(name, i);
        if (c == u'\r' || c == u'\n' || c == u'\t')
            continue;
        if (c == 0 || QChar::isSurrogate(c))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += QChar::fromUcs4(c);
    }
    return out;
}

QString UnescapeCellLineBreaks(const QString& field)
{
    QString out = field;
    out.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return out;
}

void LoadGridCells(const TMemIniFile& ini, TStringGrid& grid, const QString& section, int firstRow,
                   bool restoreCurrent, bool fitColumns)
{
    if (grid.WritableTable() == nullptr)
        return;
    LoadGridCells(ini, *grid.WritableTable(), GridSection(grid, section), firstRow, fitColumns);
    if (restoreCurrent && grid.RowCount() > firstRow)
        ShowGridRow(grid, ini.ReadInteger(GridSection(grid, section), QStringLiteral("Current"), firstRow));
}

int LoadGridCells(const TMemIniFile& ini, TStringGridModel& grid, const QString& sec, int firstRow,
                  bool fitColumns, const std::vector<int>& storedColumns)
{
    const int fixedRows = grid.FixedRows();
    int target = fitColumns ? grid.FixedCols() + 1 : grid.ColCount();
    int n = ini.ReadInteger(sec, kCount, -1);
    if (n == -1) {
        // Without a count the stored rows are those whose keys exist (an empty value counts).
        n = ini.ValueExists(sec, QStringLiteral("1")) ? 1 : 0;
        while (ini.ValueExists(sec, QString::number(n)))
            ++n;
    }
    // A damaged count must not make a grid of billions of rows, nor of rows it never stored.
    n = std::min({n, StoredEntryEnd(ini, sec), kMaxGridRows});
    grid.SetRowCount(n > fixedRows ? n : fixedRows + 1);
    if (fixedRows >= 0 && fixedRows < grid.RowCount()) {
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, fixedRows, QString());
    }
    TStringList fields;
    for (int r = std::max(firstRow, 0); r < grid.RowCount(); ++r) {
        fields.SetCommaText(ini.ReadString(sec, QString::number(r), QString()));
        if (fitColumns) {
            if (fields.Count() > grid.ColCount())
                grid.SetColCount(fields.Count());
            target = std::max(target, fields.Count());
        }
        // The cell after the last stored field is emptied; those behind it keep their text.
        fields.Add(QString());
        // Fields past the last column have no cell and are dropped.
        const int last = std::min(fields.Count(), grid.ColCount());
        for (int k = 0; k < last; ++k) {
            const bool stored = std::find(storedColumns.begin(), storedColumns.end(), k) != storedColumns.end();
            grid.SetCells(k, r, stored ? fields[k] : UnescapeCellLineBreaks(fields[k]));
        }
    }
    if (fitColumns && grid.ColCount() != target)
        grid.SetColCount(target);
    if (grid.RowCount() > firstRow) {
        grid.SetFixedRows(firstRow);
        const int current = ini.ReadInteger(sec, QStringLiteral("Current"), firstRow);
        if (current >= grid.FixedRows() && current < grid.RowCount())
            return current;
    }
    return -1;
}

void SaveGridCells(TMemIniFile& ini, TStringGrid& grid, const QString& section, int firstRow, int columnLimit,
                   bool trim)
{
    // The grid shows what it saves: its own cells are trimmed as they go.
    if (trim && grid.WritableTable() != nullptr)
        TrimGridCells(*grid.WritableTable());
    SaveGridCells(ini, grid.Table(), GridSection(grid, section), firstRow, columnLimit, false, grid.Row());
}

void SaveGridCells(TMemIniFile& ini, const TStringGridModel& grid, const QString& sec, int firstRow,
                   int columnLimit, bool trim, int currentRow)
{
    if (columnLimit < 0)
        columnLimit = grid.ColCount();
    ini.WriteInteger(sec, kCount, grid.RowCount());
    ini.WriteInteger(sec, QStringLiteral("Current"), currentRow);
    TStringList cells;
    for (int r = std::max(firstRow, 0); r < grid.RowCount(); ++r) {
        cells.Clear();
        const int n = std::min(grid.ColCount(), columnLimit);
        for (int c = 0; c < n; ++c) {
            const bool trimmed = trim && c >= grid.FixedCols() && r >= grid.FixedRows();
            cells.Add(trimmed ? Trim(grid.Cells(c, r)) : grid.Cells(c, r));
        }
        ini.WriteString(sec, QString::number(r), StoredRowText(cells));
    }
}

QString StoredRowText(const TStringList& cells)
{
    TStringList stored;
    for (int c = 0; c < cells.Count(); ++c)
        stored.Add(EscapeCellLineBreaks(cells[c]));
    return stored.CommaText();
}

QString StoredRowLine(int row, const TStringList& cells)
{
    return QString::number(row) + u'=' + StoredRowText(cells);
}

QString ValueKeyLine(const QString& key, const QString& value)
{
    return key + u'=' + StoredValue(value);
}

void ShowGridRow(TStringGrid& grid, int row)
{
    if (grid.isEnabled())
        ShowGridRow(static_cast<TStringGridView&>(grid), row);
}

void ShowCurrentRow(TStringGrid& grid, int row, TRowReveal reveal)
{
    if (reveal == TRowReveal::Restored && grid.isEnabled())
        ShowGridRow(grid, row);
    else
        grid.SetRow(row);
}

void ShowGridRow(TStringGridView& grid, int row)
{
    if (row < grid.FixedRows() || row >= grid.RowCount())
        return;
    try {
        grid.SetRow(row);
        const int fixed = grid.FixedRows();
        const int visible = grid.VisibleRowCount();
        if (row < fixed + visible)
            grid.SetTopRow(fixed);
        else
            grid.SetTopRow(std::max(fixed, (row - fixed) - visible / 2));
    } catch (...) {
        // The grid may refuse the row (its cell selection handler); showing a row is a
        // courtesy, so the refusal is not passed on.
    }
}

void TrimGridCells(TStringGridModel& grid)
{
    for (int c = grid.FixedCols(); c < grid.ColCount(); ++c) {
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            const QString& text = grid.Cells(c, r);
            const QString trimmed = Trim(text);
            if (trimmed.size() != text.size())
                grid.SetCells(c, r, trimmed);
        }
    }
}

void LoadGridColWidths(const TMemIniFile& ini, TStringGrid& grid, const QString& section, const QString& key,
                       bool includeFixed)
{
    const QString sec = GridSection(grid, section);
    const QString k = key.isEmpty() ? grid.objectName() + QStringLiteral("ColWidths") : key;
    const int first = includeFixed ? 0 : grid.FixedCols();
    TStringList entries;
    entries.SetCommaText(ini.ReadString(sec, k, GridWidthsText(grid, first)));
    for (int c = first; c < grid.ColCount() && c - first < entries.Count(); ++c)
        grid.SetColWidths(c, StrToIntDef(entries[c - first], 0));
}

QString SaveGridColWidths(TMemIniFile& ini, const TStringGrid& grid, const QString& section,
                          const QString& key, bool includeFixed)
{
    const QString sec = GridSection(grid, section);
    const QString k = key.isEmpty() ? grid.objectName() + QStringLiteral("ColWidths") : key;
    const QString text = GridWidthsText(grid, includeFixed ? 0 : grid.FixedCols());
    ini.WriteString(sec, k, text);
    return text;
}
