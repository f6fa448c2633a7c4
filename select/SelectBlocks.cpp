#include "select/Select.h"

#include "common/IniLists.h"

#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

const QString HistorySection = QLatin1String(ProjectSection::BlockHistory);
const QString TemplateKey = QStringLiteral("default");
// What the data reader passes for a block whose name cell was empty.
const QString NullBlockName = QStringLiteral("NULL_STRING");

// Whether a loaded-file entry is the data file `fileName` (its name without folder and
// extension): the name and its extension's dot start the entry or follow a folder separator
// (project files written elsewhere use backslashes), so the end of a longer name is no match.
bool IsEntryOfFile(const QString& entry, const QString& fileName)
{
    const int at = entry.indexOf(fileName + u'.');
    return at == 0 || (at > 0 && (entry[at - 1] == u'\\' || entry[at - 1] == u'/'));
}

} // namespace

QString BlockHistoryKey(QString key)
{
    key.remove(u'=').remove(u'\r').remove(u'\n');
    // A key line that starts with ";" is a comment when read, and one that starts with "[" a
    // section header when its value ends with "]": such a name is kept behind a backslash.
    const QString lead = key.trimmed();
    if ((lead.startsWith(u';') || lead.startsWith(u'[')) && key.back().unicode() > 32)
        return u'\\' + key;
    // The reader trims a key line's ends: a name with blanks there is kept in quotes (so is a
    // name its quoted form could be taken for), as a value of a file name is. Any other name is
    // its own key, as older files hold it.
    return StoredValue(key);
}

namespace {

const QString KeyFormKey = QStringLiteral("BlockKeys");
const QString ExactKeyForm = QStringLiteral("exact");
// No key of the plain form starts so: a name that starts with a backslash takes the exact form.
const QString ExactKeyLead = QStringLiteral("\\~");

// Whether a character stands for itself in an exact key. A key line is matched by its case
// folding, trimmed at its ends and split at its first "=": only characters their folding keeps
// and none of those readings takes stand for themselves.
bool StandsInExactKey(char32_t c, bool last)
{
    if (c == u'\\' || c == u'=')
        return false;
    if (last && QChar::isSpace(c))
        return false;
    // Letters and signs of ASCII are judged without building a text for each: a name may be
    // megabytes long. Only controls and the capitals change under the rules below.
    if (c < 0x80)
        return c >= 0x20 && c != 0x7f && !(c >= u'A' && c <= u'Z');
    const auto judge = [](char32_t c) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
        const QString alone = QString::fromUcs4(&c, 1);
        return alone.toCaseFolded() == alone;
    };
    if (c > 0xFFFF)
        return judge(c);
    // A character of the basic plane is judged once a thread, then looked up: a name of
    // megabytes in another script repeats its few letters.
    thread_local std::unique_ptr<std::uint8_t[]> judged;
    if (!judged)
        judged = std::make_unique<std::uint8_t[]>(0x10000); // 0: not yet, 1: stands, 2: does not
    std::uint8_t& known = judged[c];
    if (known == 0)
        known = judge(c) ? 1 : 2;
    return known == 1;
}

// The line the document holds under exactly this key, letter case included.
bool HoldsKeyExactly(const TMemIniFile& ini, const QString& key)
{
    const QString name = ini.StoredKeyName(HistorySection, key);
    return !name.isNull() && name == key;
}

bool IsTemplateKey(const QString& key)
{
    return key.compare(TemplateKey, Qt::CaseInsensitive) == 0;
}

// Whether the plain key older versions read stands for this name alone: the name loses nothing
// in it, and it is not the template's.
bool OwnsPlainKey(const QString& blockKey)
{
    if (blockKey.contains(u'=') || blockKey.contains(u'\r') || blockKey.contains(u'\n') ||
        blockKey.startsWith(u'\\'))
        return false;
    return !IsTemplateKey(BlockHistoryKey(blockKey));
}

// Whether the block's record may stand under its plain key: the key is its own, and no line of
// another name is found by it.
bool TakesPlainKey(const TMemIniFile& ini, const QString& blockKey)
{
    if (!OwnsPlainKey(blockKey))
        return false;
    const QString plain = BlockHistoryKey(blockKey);
    const QString name = ini.StoredKeyName(HistorySection, plain);
    return name.isNull() || name == plain;
}

} // namespace

QString ExactBlockHistoryKey(const QString& blockKey)
{
    // Made in two passes over the name, its length first, then written where it is kept: a
    // name may be megabytes long with a capital every few letters.
    const QStringView name(blockKey);
    const qsizetype n = name.size();
    const auto each = [&](auto&& kept, auto&& other) {
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype at = i;
            char32_t c = name[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < n && name[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
                ++i;
            }
            if (StandsInExactKey(c, i + 1 == n))
                kept(at, i + 1 - at);
            else
                other(c);
        }
    };
    const auto hexDigits = [](char32_t c) {
        qsizetype digits = 1;
        for (; c >= 16; c >>= 4)
            ++digits;
        return digits;
    };
    qsizetype size = ExactKeyLead.size();
    each([&size](qsizetype, qsizetype units) { size += units; },
         [&](char32_t c) { size += c >= u'A' && c <= u'Z' ? 2 : 3 + hexDigits(c); });
    QString key(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    out = std::copy_n(reinterpret_cast<const char16_t*>(ExactKeyLead.constData()), ExactKeyLead.size(), out);
    const char16_t* in = reinterpret_cast<const char16_t*>(name.data());
    each(
        [&](qsizetype at, qsizetype units) {
            *out++ = in[at];
            if (units == 2)
                *out++ = in[at + 1];
        },
         [&](char32_t c) {
             *out++ = u'\\';
             if (c >= u'A' && c <= u'Z') {
                 *out++ = static_cast<char16_t>(c - u'A' + u'a');
                 return;
             }
             *out++ = u'{';
             const qsizetype digits = hexDigits(c);
             for (qsizetype d = digits - 1; d >= 0; --d)
                 *out++ = static_cast<char16_t>(u"0123456789abcdef"[(c >> (4 * d)) & 0xF]);
             *out++ = u'}';
         });
    return key;
}

bool HoldsExactBlockKeys(const TMemIniFile& ini)
{
    return ini.ReadString(QLatin1String(ProjectSection::SelectForm), KeyFormKey, QString()) == ExactKeyForm;
}

void MarkExactBlockKeys(TMemIniFile& ini)
{
    ini.WriteString(QLatin1String(ProjectSection::SelectForm), KeyFormKey, ExactKeyForm);
}

namespace {

// The units of a name every key of its record keeps: all but those a plain key leaves out.
qsizetype KeptKeyUnits(QStringView name)
{
    return name.size() - name.count(u'=') - name.count(u'\r') - name.count(u'\n');
}

} // namespace

QString StoredBlockRecordKey(const TMemIniFile& ini, const QString& blockKey)
{
    // Every key below holds the name's characters but those a plain key leaves out: where no
    // line of the section is that long, none is looked for, and no key is made to find that out
    // (a name may run to megabytes).
    if (!ini.MayHoldKeyOf(HistorySection, KeptKeyUnits(blockKey)))
        return QString();
    const QString exact = ExactBlockHistoryKey(blockKey);
    if (HoldsKeyExactly(ini, exact))
        return exact;
    const QString plain = BlockHistoryKey(blockKey);
    if (OwnsPlainKey(blockKey) && HoldsKeyExactly(ini, plain))
        return plain;
    if (HoldsExactBlockKeys(ini))
        return QString();
    // A project of an older version: its record is found as that version found it, in any
    // letter case and with "=" left out of the name.
    const QString older = ini.StoredKeyName(HistorySection, plain);
    return !older.isNull() ? older : ini.StoredKeyName(HistorySection, QString(blockKey).remove(u'='));
}

QString StoredBlockRecord(const TMemIniFile& ini, const TJoinedText& blockKey, const QString& otherwise)
{
    // Made whole only where a line of the section could be its.
    const qsizetype marks = (blockKey.Open != 0 ? 1 : 0) + (blockKey.Close != 0 ? 1 : 0);
    if (!ini.MayHoldKeyOf(HistorySection, KeptKeyUnits(blockKey.Lead) + KeptKeyUnits(blockKey.Part) + marks))
        return otherwise;
    return StoredBlockRecord(ini, blockKey.ToString(), otherwise);
}

QString StoredBlockRecord(const TMemIniFile& ini, const QString& blockKey, const QString& otherwise)
{
    const QString key = StoredBlockRecordKey(ini, blockKey);
    return key.isNull() ? otherwise : ini.ReadString(HistorySection, key, otherwise);
}

void CarryOlderBlockRecords(TMemIniFile& ini, const TMemIniFile& older, const QString& templateKey,
                            const QSet<QString>& written)
{
    TStringList keys;
    older.ReadSection(HistorySection, keys);
    const QString templateLine = older.StoredKeyName(HistorySection, templateKey);
    for (int i = 0; i < keys.Count(); ++i) {
        const QString& key = keys[i];
        if (key == templateLine)
            continue;
        const QString record = older.ReadString(HistorySection, key, QString());
        TStringList fields;
        fields.SetCommaText(record);
        if (fields.Count() <= TBlockRow::defaultName)
            continue;
        // The block the record is of: its row as that block last stored it names it.
        const QString block = fields[TBlockRow::defaultName];
        if (block.isEmpty() || written.contains(block) || StoredBlockRecordKey(older, block) != key)
            continue;
        // A block that finds a record of its own as the document stands keeps that one.
        if (!StoredBlockRecordKey(ini, block).isNull())
            continue;
        // The line goes with its record unless the save gave it to another block meanwhile.
        if (HoldsKeyExactly(ini, key) && ini.ReadString(HistorySection, key, QString()) == record)
            ini.DeleteKey(HistorySection, key);
        StoreBlockRecord(ini, block, &record);
    }
}

void StoreBlockRecord(TMemIniFile& ini, const QString& blockKey, const QString* record)
{
    // A block keeps the line it holds; a new one stands under the plain key unless that would
    // find another name's line or lose part of the name.
    const QString exact = ExactBlockHistoryKey(blockKey);
    QString key = exact;
    if (!HoldsKeyExactly(ini, exact) && TakesPlainKey(ini, blockKey))
        key = BlockHistoryKey(blockKey);
    if (record != nullptr)
        ini.WriteString(HistorySection, key, *record);
    else if (HoldsKeyExactly(ini, key))
        ini.DeleteKey(HistorySection, key);
    // One line a block: a plain line of its own name beside its exact one is found no more.
    if (key == exact && OwnsPlainKey(blockKey) && HoldsKeyExactly(ini, BlockHistoryKey(blockKey)))
        ini.DeleteKey(HistorySection, BlockHistoryKey(blockKey));
}

QString EscapeBlockName(const QString& text)
{
    // One pass, a run of plain characters at a time; a name with nothing to escape is the
    // name itself, shared (it may run to megabytes).
    const QStringView name(text);
    QString s;
    qsizetype run = 0; // where the characters not yet taken over begin
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c != u'^' && c != u'_' && c != u'@' && c != u'\n' && c != u'\r' && c != u'\t')
            continue;
        if (s.isNull())
            s.reserve(name.size() + 16);
        s.append(name.sliced(run, i - run));
        if (c == u'^' || c == u'_' || c == u'@') {
            s.append(u'\\');
            s.append(QChar(c));
        }
        run = i + 1;
    }
    if (run == 0)
        return text;
    s.append(name.sliced(run));
    return s;
}

QString BlockNameAsRead(const QString& stored)
{
    // A name without an escape is shared as it stands: the windows ask for it at every paint,
    // and it may run to megabytes.
    qsizetype at = stored.indexOf(u'\\');
    if (at < 0)
        return stored;
    const QStringView view(stored);
    QString s;
    s.reserve(stored.size());
    qsizetype from = 0;
    while (at >= 0) {
        if (at + 1 < view.size() && (view[at + 1] == u'^' || view[at + 1] == u'_' || view[at + 1] == u'@')) {
            // The backslash goes; the character it escapes starts the next run.
            s.append(view.mid(from, at - from));
            from = at + 1;
            at = stored.indexOf(u'\\', at + 2);
        } else {
            at = stored.indexOf(u'\\', at + 1);
        }
    }
    s.append(view.mid(from));
    return s;
}

void SetRowCommaText(TStringGridModel& grid, int row, const QString& text)
{
    // A read may register a million blocks from one template text: it is cut once, and every
    // row's cells share the texts of its fields rather than hold copies of their own.
    thread_local QString lastText;
    thread_local std::vector<QString> lastFields;
    if (lastFields.empty() || text != lastText) {
        TStringList fields;
        fields.SetCommaText(text);
        lastFields.clear();
        for (int c = 0; c < fields.Count(); ++c)
            lastFields.push_back(fields[c].isEmpty() ? QStringLiteral(" ") : fields[c]);
        // An empty text cuts into no field: the marker keeps the list from looking uncut.
        lastFields.push_back(QString());
        lastText = text;
    }
    // Each cell is written once: a field, or empty beyond the last one.
    const int last = std::min(static_cast<int>(lastFields.size()) - 1, grid.ColCount());
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCells(c, row, c < last ? lastFields[static_cast<std::size_t>(c)] : QString());
}

QString RowCommaText(const TStringGridModel& grid, int row)
{
    return grid.Rows(row).CommaText();
}

namespace {

// A block row of a drawing copy: the data table stays the row's of the model copied, which
// owns it; the copy only reads it.
class TBorrowedBlockTable final : public TRowObject
{
public:
    explicit TBorrowedBlockTable(TDoubleTbl* table) : Table(table) {}
    TDoubleTbl* const Table;
};

} // namespace

TDoubleTbl* TGraphModel::BlockTable(int row) const
{
    if (row < 1)
        return nullptr;
    // A block row holds nothing but its table, so the object's type is compared exactly rather
    // than searched for: a page of many small blocks asks for every block's table several times.
    TRowObject* held = m_block->RowObject(row);
    if (held == nullptr)
        return nullptr;
    if (typeid(*held) == typeid(TDoubleTbl))
        return static_cast<TDoubleTbl*>(held);
    if (typeid(*held) == typeid(TBorrowedBlockTable))
        return static_cast<TBorrowedBlockTable*>(held)->Table;
    return nullptr;
}

std::unique_ptr<TGraphModel> TGraphModel::DrawingCopy() const
{
    // No project and no window: what is done to the copy marks nothing and tells nobody.
    auto copy = std::make_unique<TGraphModel>();
    for (const TGraphTable t : {TGraphTable::Axis, TGraphTable::Block, TGraphTable::Pos}) {
        const TStringGridModel& from = Table(t);
        TStringGridModel& to = copy->Writable(t);
        to.SetColCount(from.ColCount());
        to.SetFixedCols(from.FixedCols());
        to.SetRowCount(from.RowCount());
        to.SetFixedRows(from.FixedRows());
        to.SetRowCount(from.RowCount());
        // Cell by cell as the model keeps them: a block's key and names stay joined to their
        // file's text, which the copy too holds once.
        for (int r = 0; r < from.RowCount(); ++r)
            for (int c = 0; c < from.ColCount(); ++c)
                to.CopyCell(c, r, from, c, r);
    }
    for (int r = 1; r < m_block->RowCount(); ++r)
        if (TDoubleTbl* table = BlockTable(r))
            copy->m_block->SetRowObject(r, std::make_unique<TBorrowedBlockTable>(table));
    for (const TGraphTable t : {TGraphTable::Axis, TGraphTable::Block, TGraphTable::Pos})
        copy->SetCurrentRow(t, CurrentRow(t), TRowReveal::Restored);
    copy->RowX = RowX;
    copy->RowY = RowY;
    copy->RowR = RowR;
    copy->RowZ = RowZ;
    copy->UserEqu = UserEqu;
    copy->StoredPage = StoredPage;
    copy->m_limit = m_limit;
    copy->m_evaluator = m_evaluator;
    return copy;
}

void TGraphModel::SetBlockTable(int row, std::unique_ptr<TDoubleTbl> table)
{
    if (row < 1 || row >= m_block->RowCount())
        return;
    // The table is the row's object: the former one goes.
    m_block->SetRowObject(row, std::move(table));
}

std::unique_ptr<TDoubleTbl> TGraphModel::TakeBlockTable(int row)
{
    // Only a table the row owns is handed out; a borrowed one stays its owner's.
    TRowObject* held = row >= 1 ? m_block->RowObject(row) : nullptr;
    if (held == nullptr || typeid(*held) != typeid(TDoubleTbl))
        return nullptr;
    return std::unique_ptr<TDoubleTbl>(static_cast<TDoubleTbl*>(m_block->TakeRowObject(row).release()));
}

int TGraphModel::FindBlock(const QString& key) const
{
    // A file may bring a new block on every line: the grid's index keeps this from a scan.
    return m_block->FindInColumn(TBlockRow::defaultName, key, 1);
}

int TGraphModel::FindBlock(const TJoinedText& key) const
{
    return m_block->FindInColumn(TBlockRow::defaultName, key, 1);
}

void TGraphModel::OrderLoadedFiles(const QStringList& fileNames)
{
    if (m_project == nullptr)
        return;
    Run(QStringLiteral("order loaded files"), [&] {
        QStringList files = m_project->LoadedDataFiles();
        bool moved = false;
        for (int i = 0; i < fileNames.size() && i < files.size(); ++i) {
            for (int j = i; j < files.size(); ++j) {
                if (!IsEntryOfFile(files[j], fileNames[i]))
                    continue;
                if (j != i) {
                    m_project->ExchangeLoadedDataFiles(i, j);
                    files.swapItemsAt(i, j);
                    moved = true;
                }
                break;
            }
        }
        return moved;
    });
}

int TGraphModel::BlockRowCount() const
{
    return m_block->RowCount();
}

const TGraphModel::TBlockLeads& TGraphModel::BlockLeads(const QString& sourceKey, const QString& fileName,
                                                        const QString& sheetName)
{
    const TDataFileFormat* format = DataFileFormat();
    const QString display = format != nullptr ? format->iniBlockName : QStringLiteral("%FILE%");
    TBlockLeads& leads = m_blockLeads;
    if (!leads.Made || leads.SourceKey != sourceKey || leads.FileName != fileName ||
        leads.SheetName != sheetName || leads.Display != display) {
        leads.SourceKey = sourceKey;
        leads.FileName = fileName;
        leads.SheetName = sheetName;
        leads.Display = display;
        leads.Made = true;
        leads.Key = sourceKey;
        QString shown = display;
        shown.replace(QStringLiteral("%FILE%"), fileName, Qt::CaseInsensitive);
        shown.replace(QStringLiteral("%SHEET%"), sheetName, Qt::CaseInsensitive);
        leads.Shown = EscapeBlockName(shown);
    }
    return leads;
}

TDoubleTbl* TGraphModel::RegisterBlock(const QString& sourceText, const QString& fileText,
                                       const QString& sheetText, const QString& blockText, bool fresh)
{
    // The names a file gives enter the project here, each held as its records can keep it: the
    // row stores them, and its key is made of them.
    bool changed = false;
    const auto held = [&changed](const QString& text) {
        bool one = false;
        QString kept = HeldNameText(text, &one);
        changed = changed || one;
        return kept;
    };
    const QString sourceKey = held(sourceText);
    const QString fileName = held(fileText);
    const QString sheetName = held(sheetText);
    const QString blockName = held(blockText);
    const QString name = blockName == NullBlockName ? QString() : blockName;
    // A file may bring a new block on every line. Its key and shown name are its file's texts
    // followed by its own name in brackets: the rows keep the two apart, so that a long file
    // name is held once for the file rather than once a block.
    const TBlockLeads& leads = BlockLeads(sourceKey, fileName, sheetName);
    TJoinedText key{leads.Key, 0, QString(), 0};
    TJoinedText display{leads.Shown, 0, QString(), 0};
    if (!name.isEmpty()) {
        key = TJoinedText{leads.Key, u'(', name, u')'};
        display = display.Lead.isEmpty() ? TJoinedText{QString(), 0, EscapeBlockName(name), 0}
                                         : TJoinedText{display.Lead, u'(', EscapeBlockName(name), u')'};
    }
    TStringGridModel& g = *m_block;
    const int found = FindBlock(key);
    if (found > 0) {
        TDoubleTbl* table = BlockTable(found);
        if (fresh || table == nullptr) {
            const bool keep = m_kept.Active && found < m_kept.FirstNewRow && table != nullptr &&
                              !m_kept.ReplacedRows.contains(found);
            if (keep) {
                m_kept.Replaced.emplace_back(found, TakeBlockTable(found));
                m_kept.ReplacedRows.insert(found);
            }
            SetBlockTable(found, std::make_unique<TDoubleTbl>(AxisRowCount(), TableRules()));
            table = BlockTable(found);
        }
        if (m_kept.Active)
            m_kept.Handed.insert(found);
        return table;
    }

    if (changed)
        ++m_namesHeld;
    const int row = g.RowCount();
    TellBlockRowsRenumbered();
    g.SetRowCount(row + 1);
    // The stored style of this block, else the template's. Without a bound project nothing is
    // stored yet.
    QString text = TemplateCommaText();
    if (TMemIniFile* ini = BoundProjectIni())
        text = StoredBlockRecord(*ini, key, text);
    SetRowCommaText(g, row, text);
    if (g.Cells(TBlockRow::BlockName, row).trimmed().isEmpty())
        g.SetCells(TBlockRow::BlockName, row, display);
    if (g.Cells(TBlockRow::TagName, row).trimmed().isEmpty())
        g.SetCells(TBlockRow::TagName, row, display);
    g.SetCells(TBlockRow::defaultName, row, key);
    g.SetCells(TBlockRow::FileName, row, fileName);
    g.SetCells(TBlockRow::SheetName, row, sheetName);
    g.SetCells(TBlockRow::SourceName, row, blockName);
    SetBlockTable(row, std::make_unique<TDoubleTbl>(AxisRowCount(), TableRules()));
    TDoubleTbl* table = BlockTable(row);
    if (g.RowCount() == 2)
        g.SetFixedRows(1);
    if (m_kept.Active)
        m_kept.Handed.insert(row);
    return table;
}

const QString& TGraphModel::TemplateCommaText() const
{
    const TStringGridModel& g = *m_block;
    bool same = static_cast<int>(m_templateCells.size()) == g.ColCount();
    for (int c = 0; same && c < g.ColCount(); ++c)
        same = m_templateCells[static_cast<std::size_t>(c)] == g.Cells(c, TBlockRow::TemplateRow);
    if (!same) {
        m_templateCells.clear();
        for (int c = 0; c < g.ColCount(); ++c)
            m_templateCells.push_back(g.Cells(c, TBlockRow::TemplateRow));
        m_templateText = RowCommaText(g, TBlockRow::TemplateRow);
    }
    return m_templateText;
}

void TGraphModel::BeginKeptRead(const QString& wholeFile)
{
    EndKeptRead(false);
    m_kept.Active = true;
    m_kept.FirstNewRow = m_block->RowCount();
    m_kept.WholeFile = wholeFile;
}

bool TGraphModel::EndKeptRead(bool failed, bool noRowRestores)
{
    if (!m_kept.Active)
        return failed;
    TStringGridModel& g = *m_block;
    bool rows = false;
    for (const int row : m_kept.Handed) {
        const TDoubleTbl* table = row < g.RowCount() ? BlockTable(row) : nullptr;
        rows = rows || (table != nullptr && table->GetRowCount() > 0);
    }
    const bool restore = failed || (noRowRestores && !rows);
    // A restored row takes its former table back; the others let it go with the list.
    for (auto& [row, former] : m_kept.Replaced) {
        if (restore && row < g.RowCount())
            SetBlockTable(row, std::move(former));
    }
    // The blocks such a read added go with the purge that follows it.
    if (restore)
        EmptyBlocks(m_kept.FirstNewRow);
    // A read of the whole file that went through leaves the file's blocks as opening it afresh
    // would: a block it no longer met (one named by a line read half-written) goes too.
    if (!restore && !m_kept.WholeFile.isEmpty()) {
        const QSet<int>& handed = m_kept.Handed;
        for (int row = 1; row < m_kept.FirstNewRow && row < g.RowCount(); ++row) {
            if (!handed.contains(row) && BlockTable(row) != nullptr &&
                g.Cells(TBlockRow::FileName, row) == m_kept.WholeFile)
                m_unmetRows.push_back(row);
        }
    }
    m_kept = TKeptRead();
    return restore;
}

void TGraphModel::PurgeBlocks(int firstRow)
{
    TStringGridModel& g = *m_block;
    firstRow = std::max(firstRow, 1);
    TellBlockRowsRenumbered();
    // A read may leave thousands of empty blocks: they go in one pass over the table, not one
    // row delete (and one scan of the table) each.
    std::vector<int> purged;
    // Blocks a kept read of their whole file no longer met go with the read's own.
    for (const int row : std::exchange(m_unmetRows, {}))
        if (row >= 1 && row < firstRow && row < g.RowCount())
            purged.push_back(row);
    std::sort(purged.begin(), purged.end());
    purged.erase(std::unique(purged.begin(), purged.end()), purged.end());
    for (int row = firstRow; row < g.RowCount(); ++row) {
        const TDoubleTbl* table = BlockTable(row);
        const bool empty = table == nullptr || table->GetRowCount() == 0;
        if (empty || g.Cells(TBlockRow::sw, row) == QLatin1String("erase"))
            purged.push_back(row);
    }
    if (!purged.empty())
        firstRow = std::min(firstRow, purged.front());
    if (!purged.empty()) {
        Run(QStringLiteral("purge blocks"), [&] {
            QSet<QString> files;
            for (const int row : purged) {
                files.insert(g.Cells(TBlockRow::FileName, row));
                TakeBlockTable(row);
            }
            // With every block gone only the caption row is left, which then scrolls.
            if (g.RowCount() - static_cast<int>(purged.size()) == 1 && g.FixedRows() == 1)
                g.SetFixedRows(0);
            g.DeleteRows(firstRow,
                         [&](int row) { return std::binary_search(purged.begin(), purged.end(), row); });
            // The current row ends where the deletes one by one left it: on the first purged row.
            if (purged.front() >= g.FixedRows())
                SetCurrentRow(TGraphTable::Block, std::min(purged.front(), g.RowCount() - 1));
            files.remove(QString());
            for (int row = 0; row < g.RowCount() && !files.isEmpty(); ++row)
                files.remove(g.Cells(TBlockRow::FileName, row));
            // The last block of a data file takes the file off the loaded list.
            for (const QString& fileName : std::as_const(files))
                RemoveLoadedFileOf(fileName);
            return true;
        });
    }
    if (Hooks.BlocksAdded)
        Hooks.BlocksAdded(firstRow);
}

void TGraphModel::RemoveLoadedFileOf(const QString& fileName)
{
    if (m_main == nullptr || m_project == nullptr)
        return;
    Run(QStringLiteral("remove loaded file of"), [&] {
        const QStringList files = m_project->LoadedDataFiles();
        for (int i = 0; i < files.size(); ++i) {
            if (IsEntryOfFile(files[i], fileName)) {
                m_main->RemoveLoadedDataFile(i);
                return true;
            }
        }
        return false;
    });
}

bool TGraphModel::HasBlocksOfFile(const QString& fileName) const
{
    const TStringGridModel& g = *m_block;
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.Cells(TBlockRow::FileName, r) == fileName)
            return true;
    return false;
}

bool TGraphModel::HasUnreadBlocksOfFile(const QString& fileName) const
{
    const TStringGridModel& g = *m_block;
    const QString held = HeldNameText(fileName);
    for (int r = 1; r < g.RowCount(); ++r)
        if (BlockTable(r) == nullptr && g.Cells(TBlockRow::FileName, r) == held)
            return true;
    return false;
}

void TGraphModel::EmptyBlocks(int firstRow)
{
    TStringGridModel& g = *m_block;
    for (int row = std::max(firstRow, 1); row < g.RowCount(); ++row) {
        const TDoubleTbl* table = BlockTable(row);
        if (table == nullptr || table->GetRowCount() == 0)
            continue;
        SetBlockTable(row, std::make_unique<TDoubleTbl>(AxisRowCount(), TableRules()));
    }
}

void TGraphModel::DeleteRow(TGraphTable table, int row, TDeleteCommand command)
{
    switch (table) {
    case TGraphTable::Axis:
        DeleteAxisRow(row);
        break;
    case TGraphTable::Block:
        DeleteBlockRow(row, command);
        break;
    case TGraphTable::Pos:
        DeleteLayoutRow(row);
        break;
    }
}

void TGraphModel::DeleteAxisRow(int row)
{
    TStringGridModel& g = *m_axis;
    // The equation rows are columns 0 to 4 of every data table; they are never deleted.
    if (row < TAxisRow::EquationRows || row >= g.RowCount())
        return;
    Run(QStringLiteral("delete axis row"), [&] {
        g.DeleteRow(row);
        for (int i = row; i < g.RowCount(); ++i)
            g.SetCells(TAxisRow::Tag, i, AxisRowTag(i));
        // Axes keep their number up to the deleted row's place (or the new last row when the
        // last went); only those beyond it move up with their columns. An axis that loses its
        // row must not become "none": a tab whose X row reads as none counts as empty and would
        // take another tab's graph on the next switch.
        const int r = std::min(row, g.RowCount() - 1);
        for (int i = 0; i < AxisIdCount; ++i) {
            int& field = AxisField(static_cast<TAxisId>(i));
            if (field > r)
                --field;
        }
        if (Hooks.AxisRowDeleted)
            Hooks.AxisRowDeleted(r);
        return true;
    });
    TellUser(Messages, TUserMessage{QStringLiteral("You must reload data files."), mtWarning, mbOKOnly,
                                    TMessageOwner::Main, TMessageWay::Box});
}

void TGraphModel::DeleteBlockRow(int row, TDeleteCommand command)
{
    TStringGridModel& g = *m_block;
    if (row < 1 || row >= g.RowCount())
        return;
    Run(QStringLiteral("delete block row"), [&] {
        TellBlockRowsRenumbered();
        const QString fileName = g.Cells(TBlockRow::FileName, row);
        if (command == TDeleteCommand::CompleteDelete) {
            g.SetCells(TBlockRow::sw, row, QStringLiteral("erase"));
            // Nothing to keep the mark in while no project is bound.
            if (TMemIniFile* ini = BoundProjectIni()) {
                const QString record = RowCommaText(g, row);
                StoreBlockRecord(*ini, g.Cells(TBlockRow::defaultName, row), &record);
            }
        }
        if (command != TDeleteCommand::NoSender && Hooks.BlockRowRemoving)
            Hooks.BlockRowRemoving(row);
        TakeBlockTable(row);

        if (g.RowCount() == g.FixedRows() + 1)
            g.SetFixedRows(g.FixedRows() - 1);
        g.DeleteRow(row);

        // The last block of a data file takes the file off the loaded list.
        if (fileName.isEmpty())
            return true;
        for (int r = 0; r < g.RowCount(); ++r) {
            if (g.Cells(TBlockRow::FileName, r) == fileName)
                return true;
        }
        RemoveLoadedFileOf(fileName);
        return true;
    });
}

void TGraphModel::DeleteLayoutRow(int row)
{
    TStringGridModel& g = *m_pos;
    // Every graph is drawn in some layout: the last one stays, so that the caption row never
    // becomes the table's only row (and the layout of every tab).
    if (row < TDrawFormatRow::FixedRows || row >= g.RowCount() || g.RowCount() <= TDrawFormatRow::FixedRows + 1)
        return;
    Run(QStringLiteral("delete layout row"), [&] {
        const int current = CurrentRow(TGraphTable::Pos);
        g.DeleteRow(row);
        // The graph shown goes the way of the tabs: from the deleted layout to the one before
        // it; a layout below the deleted one stays the one shown.
        if (current >= row && current > TDrawFormatRow::FixedRows)
            SetCurrentRow(TGraphTable::Pos, current - 1);
        ApplyPaperSize();
        if (Hooks.LayoutRowDeleted)
            Hooks.LayoutRowDeleted(row);
        return true;
    });
}

void TGraphModel::ClearBlocks()
{
    TStringGridModel& g = *m_block;
    TellBlockRowsRenumbered();
    g.SetFixedRows(0);
    // The rows go in one resize: one a time resized the grid and its scroll bars once a block.
    for (int row = g.RowCount() - 1; row >= 1; --row)
        TakeBlockTable(row);
    g.SetRowCount(1);
    if (Hooks.BlocksCleared)
        Hooks.BlocksCleared();
}

QString TGraphModel::StoredTemplateText() const
{
    TStringList cells = m_block->Rows(TBlockRow::TemplateRow);
    while (cells.Count() > 0 && cells[cells.Count() - 1].isEmpty())
        cells.Delete(cells.Count() - 1);
    return cells.CommaText();
}

void TGraphModel::ResetBlockTemplate(TMemIniFile& ini)
{
    if (m_block->RowCount() > 1)
        ClearBlocks();
    SetRowCommaText(*m_block, TBlockRow::TemplateRow,
                    ini.ReadString(HistorySection, TemplateKey, DefaultBlockTemplate));
}

void TGraphModel::WriteBlockTemplate(TMemIniFile& ini)
{
    ini.WriteString(HistorySection, TemplateKey, StoredTemplateText());
}
