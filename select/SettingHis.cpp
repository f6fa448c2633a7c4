#include "select/SettingHis.h"

#include "common/IniLists.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The History list a tab without a record of its own reads.
const QString DefaultHistory = QStringLiteral("test,-1,1,-1,-1,-1,-1,-1,-1,0,0,-1,-1,0,0");
const QString EndOfHistory = QStringLiteral("eos");
// The version from which tab records hold five panels.

QString Key(const char* name, int n)
{
    return QString::fromLatin1(name) + QString::number(n);
}

// A range or factor of a tab reads back as the value the tab holds.
QString ValueText(double value)
{
    return FloatToStrExact(value, InvariantFormatSettings());
}

int IntOr(const QString& text, int fallback)
{
    int value = 0;
    return TryStrToInt(text.trimmed(), value) ? value : fallback;
}

// A value truncated toward zero, kept inside the 32-bit range (an empty flags cell reads as the
// missing value, far outside it).
int TruncToInt(double value)
{
    if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(value));
}

// The front item of the list, removed.
QString TakeFront(TStringList& list)
{
    const QString item = list[0];
    list.Delete(0);
    return item;
}

} // namespace

std::array<TAxisScaleRec*, 11> TSettingHis::FileOrder()
{
    std::array<TAxisScaleRec*, 11> order{};
    order[0] = &ScaleX;
    for (int k = 0; k < PanelCount; ++k) {
        order[static_cast<size_t>(1 + 2 * k)] = &ScaleY[static_cast<size_t>(k)];
        order[static_cast<size_t>(2 + 2 * k)] = &ScaleR[static_cast<size_t>(k)];
    }
    return order;
}

void ReadAxisScaleFromGrid(TAxisScaleRec& rec, const TStringGridModel& g, TEvaluateEquation evaluate)
{
    if (rec.Row < 0)
        return;
    const int row = rec.Row % HiddenAxisMarker;
    // A row beyond the table reads as empty cells.
    const auto cell = [&](int col) { return row < g.RowCount() ? g.Cells(col, row) : QString(); };
    rec.Factor = StrToValue(cell(TAxisRow::Factor), 1.0, evaluate);
    rec.Offset = StrToValue(cell(TAxisRow::Offset), 0.0, evaluate);
    rec.AutoFlags = TruncToInt(StrToValue(cell(TAxisRow::AutoFlags), MissingValue, evaluate));
    rec.Max = StrToValue(cell(TAxisRow::Max), MissingValue, evaluate);
    rec.Min = StrToValue(cell(TAxisRow::Min), MissingValue, evaluate);
    rec.Pitch = StrToValue(cell(TAxisRow::Pitch), MissingValue, evaluate);
    rec.SubCount = IntOr(cell(TAxisRow::SubCount), 5);
    rec.Kind = IntOr(cell(TAxisRow::Kind), 0);
    rec.MeanCount = IntOr(cell(TAxisRow::MeanCount), 0);
}

void WriteAxisScaleToGrid(const TAxisScaleRec& rec, TStringGridModel& g)
{
    if (rec.Row < 0)
        return;
    const int row = rec.Row % HiddenAxisMarker;
    if (row >= g.RowCount())
        return;
    g.SetCells(TAxisRow::Factor, row, ValueText(rec.Factor));
    g.SetCells(TAxisRow::Offset, row, ValueText(rec.Offset));
    g.SetCells(TAxisRow::AutoFlags, row, QString::number(rec.AutoFlags));
    g.SetCells(TAxisRow::Max, row, ValueText(rec.Max));
    g.SetCells(TAxisRow::Min, row, ValueText(rec.Min));
    g.SetCells(TAxisRow::Pitch, row, ValueText(rec.Pitch));
    g.SetCells(TAxisRow::SubCount, row, QString::number(rec.SubCount));
    g.SetCells(TAxisRow::Kind, row, QString::number(rec.Kind));
    g.SetCells(TAxisRow::MeanCount, row, QString::number(rec.MeanCount));
}

void AxisScaleToList(const TAxisScaleRec& rec, TStringList& list)
{
    if (rec.Row < 0)
        return;
    for (double v : {rec.Factor, rec.Offset})
        list.Add(ValueText(v));
    list.Add(QString::number(rec.AutoFlags));
    for (double v : {rec.Max, rec.Min, rec.Pitch})
        list.Add(ValueText(v));
    for (int v : {rec.SubCount, rec.Kind, rec.MeanCount})
        list.Add(QString::number(v));
}

void ListToAxisScale(TAxisScaleRec& rec, TStringList& list, const TStringGridModel& axisGrid,
                     TEvaluateEquation evaluate, int valuesPerAxis)
{
    if (rec.Row < 0)
        return;
    ReadAxisScaleFromGrid(rec, axisGrid, evaluate);
    if (list.Count() < 8)
        return;
    // Lists of older versions carry eight values per axis, without the flags. Where the caller
    // could not tell the layout from the number of axes, what is left of the list decides.
    const bool old = valuesPerAxis == 8 || (valuesPerAxis != 9 && list.Count() % 9 != 0);
    rec.Factor = StrToValue(TakeFront(list), 1.0, evaluate);
    rec.Offset = StrToValue(TakeFront(list), 0.0, evaluate);
    const int flags = IntOr(list[0], 65535);
    if (old || flags > TAxisAuto::All) {
        // Not flags: the item is the maximum.
        rec.AutoFlags = TAxisAuto::All;
    } else {
        rec.AutoFlags = flags;
        list.Delete(0);
    }
    // A list cut short leaves the rest of the record as it is.
    for (double* v : {&rec.Max, &rec.Min, &rec.Pitch}) {
        if (list.Count() == 0)
            return;
        *v = StrToValue(TakeFront(list), MissingValue, evaluate);
    }
    const std::array<std::pair<int*, int>, 3> ints{{{&rec.SubCount, 5}, {&rec.Kind, 0}, {&rec.MeanCount, 0}}};
    for (const auto& [field, fallback] : ints) {
        if (list.Count() == 0)
            return;
        *field = IntOr(TakeFront(list), fallback);
    }
}

namespace {

// The tab's History list: its caption, the rows it shows and the annotations it switches on.
QString HistoryText(const TSettingHis& his, const QString& caption)
{
    TStringList history;
    history.Add(caption);
    history.Add(QString::number(his.ScaleX.Row));
    history.Add(QString::number(his.DrawFormat));
    for (int k = 0; k < PanelCount; ++k) {
        history.Add(QString::number(his.ScaleY[static_cast<size_t>(k)].Row));
        history.Add(QString::number(his.ScaleR[static_cast<size_t>(k)].Row));
    }
    history.Add(QString::number(his.BlockLeft));
    history.Add(QString::number(his.BlockTop));
    if (!his.LegendOnText.isEmpty() || !his.LegendOnArrow.isEmpty() || !his.LegendOnFile.isEmpty()) {
        history.Add(his.LegendOnText);
        history.Add(his.LegendOnArrow);
        history.Add(his.LegendOnFile);
    }
    history.Add(EndOfHistory);
    return history.CommaText();
}

} // namespace

QString SettingHisTitleLine(bool upper, int n, const QString& title)
{
    return ValueKeyLine(Key(upper ? "TitleU" : "TitleL", n), title);
}

QString SettingHisHistoryLine(const TSettingHis& his, int n, const QString& caption)
{
    return Key("History", n) + u'=' + HistoryText(his, caption);
}

namespace {

// Entry by entry the longer of two switch lists, each entry at least as wide as "off".
QString WidestOnList(const QString& own, const QString& shown)
{
    TStringList a;
    TStringList b;
    a.SetCommaText(own);
    b.SetCommaText(shown);
    TStringList widest;
    const QString off = QStringLiteral("off");
    for (int i = 0; i < std::max(a.Count(), b.Count()); ++i) {
        QString entry = i < a.Count() ? a[i] : QString();
        if (i < b.Count() && b[i].size() > entry.size())
            entry = b[i];
        widest.Add(entry.size() < off.size() ? off : entry);
    }
    return widest.CommaText();
}

} // namespace

QString SettingHisWidestHistoryLine(const TSettingHis& his, int n, const QString& caption,
                                    const TLegendOnLists& shown)
{
    TSettingHis widest;
    constexpr int wide = std::numeric_limits<int>::min();
    widest.ScaleX.Row = wide;
    for (int k = 0; k < PanelCount; ++k) {
        widest.ScaleY[static_cast<size_t>(k)].Row = wide;
        widest.ScaleR[static_cast<size_t>(k)].Row = wide;
    }
    widest.DrawFormat = wide;
    widest.BlockLeft = wide;
    widest.BlockTop = wide;
    widest.LegendOnText = WidestOnList(his.LegendOnText, shown[0]);
    widest.LegendOnArrow = WidestOnList(his.LegendOnArrow, shown[1]);
    widest.LegendOnFile = WidestOnList(his.LegendOnFile, shown[2]);
    return SettingHisHistoryLine(widest, n, caption);
}

void WriteSettingHis(const TSettingHis& his, TMemIniFile& ini, const QString& section, int n,
                     const QString& caption)
{
    TStringList scale;
    TSettingHis& rw = const_cast<TSettingHis&>(his);
    for (const TAxisScaleRec* rec : rw.FileOrder())
        AxisScaleToList(*rec, scale);

    ini.WriteString(section, Key("History", n), HistoryText(his, caption));
    ini.WriteString(section, Key("Scale", n), scale.CommaText());
    WriteValueKey(ini, section, Key("TitleU", n), his.TitleU);
    WriteValueKey(ini, section, Key("TitleL", n), his.TitleL);
    ini.WriteString(section, Key("onList", n), his.onList);
    ini.WriteString(section, Key("offList", n), his.offList);
    ini.WriteInteger(section, Key("splitRatio", n), his.splitRatio);
    ini.WriteInteger(section, Key("ShowBlock", n), his.ShowBlock);
}

TSettingHisRead ReadSettingHis(TSettingHis& his, const TMemIniFile& ini, const QString& section, int n,
                               int currentSplitRatio, const TStringGridModel& axisGrid,
                               TEvaluateEquation evaluate)
{
    TSettingHisRead result;
    // Files before 3.00 kept the list in another form; this program's version counts above.
    const int version = ReadFileVersion(ini);
    const QString historyText = ini.ReadString(section, Key("History", n), DefaultHistory);
    TStringList list;
    list.SetCommaText(historyText);
    if (version < 300 && list.Count() > 13 && list[13] != EndOfHistory)
        list.SetCommaText(u'"' + historyText + u'"');

    his.TitleU = ReadValueKey(ini, section, Key("TitleU", n), QString());
    his.TitleL = ReadValueKey(ini, section, Key("TitleL", n), QString());
    his.splitRatio = ini.ReadInteger(section, Key("splitRatio", n), currentSplitRatio);
    his.ShowBlock = ini.ReadInteger(section, Key("ShowBlock", n), -1);

    // Items of the History list are strict integers: a missing or broken one ends the read.
    const auto item = [&list](int i) -> std::optional<int> {
        int value = 0;
        if (i >= list.Count() || !TryStrToInt(list[i], value))
            return std::nullopt;
        return value;
    };
    const auto x = item(1);
    if (!x)
        return result;
    if (*x < 0) {
        his.ScaleX.Row = -1;
    } else {
        // The tab keeps its own marker (a doubled one, written by older saves, counts once), so
        // a tab that is not shown before the next save writes it back unchanged.
        const bool hidden = *x >= HiddenAxisMarker;
        his.ScaleX.Row = *x % HiddenAxisMarker + (hidden ? HiddenAxisMarker : 0);
        result.ShowXAxis = hidden ? 0 : 1;
    }
    const auto layout = item(2);
    if (!layout)
        return result;
    his.DrawFormat = *layout;
    // Items 3.. in the order Y1, R1, Y2, R2, ...
    const auto panelRow = [&his](int i) -> int& {
        const auto k = static_cast<size_t>(i / 2);
        return i % 2 == 0 ? his.ScaleY[k].Row : his.ScaleR[k].Row;
    };
    const int panelItems = version >= 300 ? 10 : 6;
    for (int i = 0; i < panelItems; ++i) {
        const auto row = item(3 + i);
        if (!row)
            return result;
        panelRow(i) = *row;
    }
    int s = 4;
    if (version < 300) {
        for (int i = panelItems; i < 10; ++i)
            panelRow(i) = -1;
        s = 0;
        if (version < 200) {
            // Before 2.00 the axis table had no equation rows.
            if (his.ScaleX.Row > 0)
                his.ScaleX.Row += TAxisRow::EquationRows - 1;
            for (int i = 0; i < 6; ++i)
                if (panelRow(i) > 0)
                    panelRow(i) += TAxisRow::EquationRows - 1;
        }
    }
    const auto left = item(9 + s);
    if (!left)
        return result;
    his.BlockLeft = *left;
    const auto top = item(10 + s);
    if (!top)
        return result;
    his.BlockTop = *top;
    if (list.Count() > 12 + s) {
        his.LegendOnText = list[11 + s];
        his.LegendOnArrow = list[12 + s];
    }
    if (list.Count() > 13 + s)
        his.LegendOnFile = list[13 + s];
    his.onList = ini.ReadString(section, Key("onList", n), QString());
    his.offList = ini.ReadString(section, Key("offList", n), QString());
    result.Caption = list[0];

    TStringList scale;
    scale.SetCommaText(ini.ReadString(section, Key("Scale", n), QString()));
    // The axes that have a row take the values in turn: their number tells a list of eight
    // values per axis from one of nine, which the list's length alone cannot (nine axes of
    // eight values make a multiple of nine).
    int axes = 0;
    for (const TAxisScaleRec* rec : his.FileOrder())
        if (rec->Row >= 0)
            ++axes;
    int perAxis = 0;
    if (axes > 0 && scale.Count() == 8 * axes)
        perAxis = 8;
    else if (axes > 0 && scale.Count() == 9 * axes)
        perAxis = 9;
    for (TAxisScaleRec* rec : his.FileOrder())
        ListToAxisScale(*rec, scale, axisGrid, evaluate, perAxis);
    return result;
}

// ---- the model's side --------------------------------------------------------------------------

void TGraphModel::CaptureSettingHis(TSettingHis& his, bool showXAxis) const
{
    his.ScaleX.Row = RowX >= 0 && !showXAxis ? RowX + HiddenAxisMarker : RowX;
    ReadAxisScaleFromGrid(his.ScaleX, *m_axis, Evaluator());
    his.DrawFormat = CurrentRow(TGraphTable::Pos);
    for (size_t k = 0; k < PanelCount; ++k) {
        his.ScaleY[k].Row = RowY[k];
        ReadAxisScaleFromGrid(his.ScaleY[k], *m_axis, Evaluator());
        his.ScaleR[k].Row = RowR[k];
        ReadAxisScaleFromGrid(his.ScaleR[k], *m_axis, Evaluator());
    }
    TStringList on;
    TStringList off;
    for (int r = 1; r < m_block->RowCount(); ++r) {
        const QString& key = m_block->Cells(TBlockRow::defaultName, r);
        if (IsBlockOn(m_block->Cells(TBlockRow::sw, r)))
            on.Add(key);
        else
            off.Add(key);
    }
    his.onList = on.CommaText();
    his.offList = off.CommaText();
}

bool TGraphModel::ApplySettingHis(TSettingHis& his, bool blocks, bool writeScales)
{
    if (his.IsEmpty())
        return false;
    // One step of the project's command: the axis set, the layout and the switches are edits
    // of their own inside it, and scales written into the table are a change of it too.
    Run(QStringLiteral("tab applied"), [&] {
        bool scalesChanged = false;
        const auto assign = [&](const TAxisScaleRec& rec, TAxisId axis) {
            const int row = rec.Row < 0 ? -1 : rec.Row % HiddenAxisMarker;
            AssignAxis(row, axis);
            if (!writeScales)
                return;
            const QStringList before = m_axis->RowCells(row);
            WriteAxisScaleToGrid(rec, *m_axis);
            scalesChanged = scalesChanged || m_axis->RowCells(row) != before;
        };
        assign(his.ScaleX, TAxisId::X);
        // A row beyond the table becomes the last layout, one above the first (a hand-edited
        // file) the first: the header is no layout, and the rest of the snapshot still applies.
        if (his.DrawFormat >= m_pos->RowCount())
            his.DrawFormat = m_pos->RowCount() - 1;
        if (his.DrawFormat < m_pos->FixedRows() && m_pos->FixedRows() < m_pos->RowCount())
            his.DrawFormat = m_pos->FixedRows();
        if (his.DrawFormat >= m_pos->FixedRows())
            SetCurrentRow(TGraphTable::Pos, his.DrawFormat);
        for (int k = 0; k < PanelCount; ++k) {
            assign(his.ScaleY[static_cast<size_t>(k)], static_cast<TAxisId>(static_cast<int>(TAxisId::Y1) + k));
            assign(his.ScaleR[static_cast<size_t>(k)], static_cast<TAxisId>(static_cast<int>(TAxisId::R1) + k));
        }
        if (blocks) {
            TStringList on;
            TStringList off;
            on.SetCommaText(his.onList);
            off.SetCommaText(his.offList);
            const auto holds = [](const TStringList& list, const QString& key, Qt::CaseSensitivity cs) {
                for (int i = 0; i < list.Count(); ++i)
                    if (list[i].compare(key, cs) == 0)
                        return true;
                return false;
            };
            // Through the one switch of the model: the tree's check follows, and a block that
            // draws nothing stays off whatever the tab recorded. A block listed under its own
            // key takes its own switch; one listed only in another letter case takes that
            // entry's, as older versions matched them.
            for (int r = 1; r < m_block->RowCount(); ++r) {
                const QString key = m_block->Cells(TBlockRow::defaultName, r);
                if (holds(on, key, Qt::CaseSensitive))
                    SetBlockSwitch(r, true);
                else if (holds(off, key, Qt::CaseSensitive))
                    SetBlockSwitch(r, false);
                else if (holds(on, key, Qt::CaseInsensitive))
                    SetBlockSwitch(r, true);
                else if (holds(off, key, Qt::CaseInsensitive))
                    SetBlockSwitch(r, false);
            }
        }
        return scalesChanged;
    });
    if (Hooks.SelectionRead)
        Hooks.SelectionRead();
    return true;
}
