#include "select/Select.h"

#include "common/IniLists.h"
#include "common/TextHelpers.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace {

const QString SelectFormSection = QLatin1String(ProjectSection::SelectForm);
const QString AxisSettingSection = QLatin1String(ProjectSection::AxisSetting);
const QString AxisSection = QLatin1String(ProjectSection::Axis);
const QString DrawFormatSection = QLatin1String(ProjectSection::DrawFormat);
const QString HistorySection = QLatin1String(ProjectSection::BlockHistory);
// The single user equation of files older than version 2.00.
const QString LegacyUserEquKey = QStringLiteral("UserEqu");
// Title of the equation rows that the pre-2.00 upgrade inserts; the row's letter follows.
const QString UserEquTitle = QStringLiteral("User Trans. Equ. ");
// The pages of the selection window.
constexpr int PageCount = 3;

// Time axes stored their range in hours before 3.11, in days since.
constexpr int TimeInDaysVersion = 311;
// Before 2.00 there was one user equation and no equation rows in the axis table.
constexpr int FiveEquationsVersion = 200;

constexpr int DefaultRowX = 5;
constexpr int DefaultRowY1 = 6;

// The style cells of a block row: a block whose cells all equal the template's (and whose
// names are its key) needs no record of its own.
constexpr std::array<int, 15> BlockStyleColumns = {
    TBlockRow::sw,     TBlockRow::Curve,     TBlockRow::Mk,       TBlockRow::Ln,        TBlockRow::MkSz,
    TBlockRow::LnW,    TBlockRow::MkW,       TBlockRow::LnP,      TBlockRow::dSW,       TBlockRow::color,
    TBlockRow::Rcolor, TBlockRow::TagOrigin, TBlockRow::TagAngle, TBlockRow::RMarkCode, TBlockRow::RLineCode};

// Two cells that read back alike: an empty cell and a blank one are both read back as a blank
// (a block made from the template's text holds blanks where the template's own cells, past its
// last field, are empty).
bool SameCell(const QString& a, const QString& b)
{
    const auto empty = [](const QString& s) { return s.isEmpty() || s == u" "; };
    return a == b || (empty(a) && empty(b));
}

bool BlockDiffersFromTemplate(const TStringGridModel& g, int row)
{
    for (int c : BlockStyleColumns) {
        if (!SameCell(g.Cells(c, row), g.Cells(c, TBlockRow::TemplateRow)))
            return true;
    }
    const QString& key = g.Cells(TBlockRow::defaultName, row);
    return g.Cells(TBlockRow::BlockName, row) != key || g.Cells(TBlockRow::TagName, row) != key;
}

QString AxisRowKey(const QString& prefix, int number)
{
    return prefix + QString::number(number);
}

// Rows that go unread keep nothing of the project before: a stored row shorter than the table
// is wide would otherwise leave that project's cells behind its last field.
void ClearRows(TStringGridModel& g, int firstRow)
{
    for (int r = std::max(firstRow, 0); r < g.RowCount(); ++r)
        g.ClearRowCells(r);
}

} // namespace

bool TimeAxesInHours(int version)
{
    return version < TimeInDaysVersion;
}

void UpgradeTimeAxisRow(TStringGridModel& g, int row)
{
    if (row < 0 || row >= g.RowCount() || StrToIntDef(g.Cells(TAxisRow::Kind, row), 0) != akTimeAuto)
        return;
    for (int c : {TAxisRow::Min, TAxisRow::Max, TAxisRow::Pitch}) {
        const double value = StrToFloatStrict(g.Cells(c, row), -1e30);
        if (value > -1e29)
            g.SetCells(c, row, FloatToStr(value / 24));
    }
}

QString UserEquKey(int index)
{
    return AxisRowKey(QStringLiteral("UserEqu"), index);
}

void TGraphModel::WriteSelection(TMemIniFile& ini)
{
    // Taken before the section that notes the form of the block records is emptied.
    const bool olderRecords = !HoldsExactBlockKeys(ini);
    // The records of an older version as they stand before this save writes any.
    TMemIniFile older;
    if (olderRecords) {
        TStringList keys;
        ini.ReadSection(HistorySection, keys);
        for (int i = 0; i < keys.Count(); ++i)
            older.WriteString(HistorySection, keys[i], ini.ReadString(HistorySection, keys[i], QString()));
    }
    ini.EmptySection(SelectFormSection);
    ini.WriteInteger(SelectFormSection, QStringLiteral("ActivePage"), StoredPage);
    MarkExactBlockKeys(ini);

    ini.WriteInteger(AxisSettingSection, QStringLiteral("RowX"), RowX);
    ini.WriteInteger(AxisSettingSection, QStringLiteral("RowZ"), RowZ);
    for (int i = 0; i < PanelCount; ++i)
        ini.WriteInteger(AxisSettingSection, AxisRowKey(QStringLiteral("RowY"), i + 1),
                         RowY[static_cast<size_t>(i)]);
    for (int i = 0; i < PanelCount; ++i)
        ini.WriteInteger(AxisSettingSection, AxisRowKey(QStringLiteral("RowR"), i + 1),
                         RowR[static_cast<size_t>(i)]);
    // The equations as typed, blanks at their ends kept.
    for (size_t i = 0; i < UserEqu.size(); ++i)
        WriteValueKey(ini, AxisSettingSection, UserEquKey(static_cast<int>(i)), UserEqu[i]);
    if (ini.ValueExists(AxisSettingSection, LegacyUserEquKey))
        ini.DeleteKey(AxisSettingSection, LegacyUserEquKey);

    SaveGridCells(ini, *m_axis, AxisSection, 0, -1, false, CurrentRow(TGraphTable::Axis));
    SaveGridCells(ini, *m_pos, DrawFormatSection, TDrawFormatRow::FixedRows, -1, false,
                  CurrentRow(TGraphTable::Pos));

    // Blocks that are not loaded keep their records for the next time they are registered.
    const TStringGridModel& g = *m_block;
    ini.WriteString(HistorySection, g.Cells(TBlockRow::defaultName, TBlockRow::TemplateRow), StoredTemplateText());
    // A record an older version kept for a name with "=" under the name without it goes with
    // the block's own record, unless that is a loaded block's own key.
    QSet<QString> loaded;
    if (olderRecords) {
        for (int r = TBlockRow::TemplateRow + 1; r < g.RowCount(); ++r)
            loaded.insert(g.Cells(TBlockRow::defaultName, r));
    }
    for (int r = TBlockRow::TemplateRow + 1; r < g.RowCount(); ++r) {
        const QString& key = g.Cells(TBlockRow::defaultName, r);
        if (olderRecords && key.contains(u'=')) {
            const QString older = QString(key).remove(u'=');
            if (!older.isEmpty() && !loaded.contains(older) && ini.StoredKeyName(HistorySection, older) == older)
                ini.DeleteKey(HistorySection, older);
        }
        if (BlockDiffersFromTemplate(g, r)) {
            const QString record = RowCommaText(g, r);
            StoreBlockRecord(ini, key, &record);
        } else {
            StoreBlockRecord(ini, key, nullptr);
        }
    }
    // The mark just written turns the older lookup off, for the blocks not loaded too: each
    // record it alone found goes to its block's key now, whether the data were read or not, so
    // no record is lost to a save made before its block came back.
    if (olderRecords)
        CarryOlderBlockRecords(ini, older, g.Cells(TBlockRow::defaultName, TBlockRow::TemplateRow), loaded);
}

void TGraphModel::ReadSelection(TMemIniFile& ini, bool loadAxisTable)
{
    // Files written before the equation rows (2.00) and before time ranges in days (3.11) are
    // upgraded; this program's own version counts above both, so its files never are.
    const int version = ReadFileVersion(ini);

    // A page the window does not have keeps the current one.
    const int page = ini.ReadInteger(SelectFormSection, QStringLiteral("ActivePage"), 0);
    if (page >= 0 && page < PageCount)
        StoredPage = page;
    // An undo kept for the rows of the project before belongs to rows that go.
    TellBlockRowsRenumbered();

    TStringGridModel& axes = *m_axis;
    // The rows that came from a file are upgraded by that file's version: the rows a new
    // project keeps were built for this program and are never in hours.
    if (loadAxisTable) {
        ClearRows(axes, 0);
        // A title breaks its lines at "\n": taken as real line breaks, the page would draw them as
        // one line and the editor show them as blanks.
        if (const int current = LoadGridCells(ini, axes, AxisSection, 0, false, {TAxisRow::Title}); current >= 0)
            SetCurrentRow(TGraphTable::Axis, current, TRowReveal::Restored);
        if (TimeAxesInHours(version)) {
            for (int r = 0; r < axes.RowCount(); ++r)
                UpgradeTimeAxisRow(axes, r);
        }
    } else {
        TStringList saved;
        ReadAxisSection(saved);
        if (saved.Count() > TAxisRow::EquationRows) {
            const TMemIniFile* bound = BoundProjectIni();
            const bool hours = bound != nullptr && TimeAxesInHours(ReadFileVersion(*bound));
            for (int r = 0; r < TAxisRow::EquationRows; ++r) {
                SetRowCommaText(axes, r, saved[r]);
                if (hours)
                    UpgradeTimeAxisRow(axes, r);
            }
        }
    }
    // The rows the file stored, before the equation rows are made good below.
    int storedAxisRows = 0;
    while (loadAxisTable && storedAxisRows < axes.RowCount() &&
           ini.ValueExists(AxisSection, QString::number(storedAxisRows)))
        ++storedAxisRows;

    TStringGridModel& pos = *m_pos;
    ClearRows(pos, TDrawFormatRow::FixedRows);
    if (const int current = LoadGridCells(ini, pos, DrawFormatSection, TDrawFormatRow::FixedRows, false);
        current >= 0)
        SetCurrentRow(TGraphTable::Pos, current, TRowReveal::Restored);
    if (pos.RowCount() < 2 || StrToIntDef(pos.Cells(TDrawFormatRow::type, 1), 0) < 1)
        SetDefaultDrawFormats();
    if (pos.Cells(TDrawFormatRow::dy4, 1).trimmed().isEmpty()) {
        for (int r = 1; r < pos.RowCount(); ++r) {
            pos.SetCells(TDrawFormatRow::dy4, r, QStringLiteral("50"));
            pos.SetCells(TDrawFormatRow::dy5, r, QStringLiteral("50"));
        }
    }
    if (pos.Cells(TDrawFormatRow::width, 1).trimmed().isEmpty()) {
        for (int r = 1; r < pos.RowCount(); ++r) {
            pos.SetCells(TDrawFormatRow::width, r, QStringLiteral("210"));
            pos.SetCells(TDrawFormatRow::height, r, QStringLiteral("297"));
        }
    }

    for (int i = 0; i < PanelCount; ++i)
        RowR[static_cast<size_t>(i)] =
            ini.ReadInteger(AxisSettingSection, AxisRowKey(QStringLiteral("RowR"), i + 1), -1);
    for (int i = 0; i < PanelCount; ++i)
        RowY[static_cast<size_t>(i)] =
            ini.ReadInteger(AxisSettingSection, AxisRowKey(QStringLiteral("RowY"), i + 1), DefaultRowY1 + i);
    RowX = ini.ReadInteger(AxisSettingSection, QStringLiteral("RowX"), DefaultRowX);
    RowZ = ini.ReadInteger(AxisSettingSection, QStringLiteral("RowZ"), -1);
    for (size_t i = 0; i < UserEqu.size(); ++i)
        UserEqu[i] = ReadValueKey(ini, AxisSettingSection,
                                  AxisRowKey(QStringLiteral("UserEqu"), static_cast<int>(i)), QString());

    if (version < FiveEquationsVersion && loadAxisTable) {
        // The stored rows from 1 on are data columns: four equation rows go in front of them.
        for (int* field : {&RowX, &RowY[0], &RowR[0], &RowY[1], &RowR[1], &RowY[2], &RowR[2]}) {
            if (*field > 0)
                *field += 4;
        }
        axes.SetRowCount(axes.RowCount() + 4);
        for (int r = axes.RowCount() - 5; r >= 1; --r) {
            for (int c = 0; c < axes.ColCount(); ++c)
                axes.SetCells(c, r + 4, axes.Cells(c, r));
        }
        axes.SetCells(TAxisRow::Tag, 0, QStringLiteral("A"));
        for (int r = 1; r < TAxisRow::EquationRows; ++r)
            InitAxisRow(r, UserEquTitle + QChar(u'A' + r));
        UserEqu[0] = ini.ReadString(AxisSettingSection, LegacyUserEquKey, QString());
    }
    if (loadAxisTable && axes.RowCount() < TAxisRow::EquationRows) {
        // The equations A to E live in rows 0 to 4 whatever the file held: rows it did not
        // store start as fresh equation rows (a table without them would shift every data
        // column onto an equation's place).
        const int first = version < FiveEquationsVersion ? axes.RowCount() : storedAxisRows;
        axes.SetRowCount(TAxisRow::EquationRows);
        for (int r = first; r < TAxisRow::EquationRows; ++r)
            InitAxisRow(r, UserEquTitle + QChar(u'A' + r));
    }

    if (Hooks.EquationsRead)
        Hooks.EquationsRead();

    for (int r = 0; r < axes.RowCount(); ++r)
        axes.SetCells(TAxisRow::AxisMark, r, QString());
    // Each axis takes the row its field holds at the moment of its call: a row named twice ends
    // with the later axis.
    for (TAxisId axis : {TAxisId::R1, TAxisId::R2, TAxisId::R3, TAxisId::R4, TAxisId::R5, TAxisId::Y1,
                         TAxisId::Y2, TAxisId::Y3, TAxisId::Y4, TAxisId::Y5, TAxisId::X, TAxisId::Z})
        AssignAxis(AxisField(axis), axis);

    // Blocks still registered give back their tables and nodes before the table is emptied.
    if (m_block->RowCount() > 1)
        ClearBlocks();
    m_block->SetRowCount(1);
    ResetBlockTemplate(ini);

    ApplyPaperSize();
    if (Hooks.SelectionRead)
        Hooks.SelectionRead();
}
