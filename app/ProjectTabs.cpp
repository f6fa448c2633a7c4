#include "app/ProjectTabs.h"

#include "common/ProjectBounds.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "select/Select.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

const QString SectionTabs = QLatin1String(ProjectSection::Tabs);
const QString SectionOlderTabs = QLatin1String(ProjectSection::SelectForm);

// A snapshot's row after an axis row was deleted, `row` being the table's current row
// afterwards: rows beyond it move up by one, the others keep their number (the hidden-axis
// marker stays on the lowered value).
void LowerRow(int& field, int row)
{
    if (field < 0)
        return;
    const int marker = field >= HiddenAxisMarker ? HiddenAxisMarker : 0;
    const int plain = field - marker;
    if (plain > row)
        field = plain - 1 + marker;
}

// A row inserted after `row`: references beyond it move down by one; the hidden-axis marker
// stays on the moved value.
void RaiseRow(int& field, int row)
{
    if (field < 0)
        return;
    const int marker = field >= HiddenAxisMarker ? HiddenAxisMarker : 0;
    const int plain = field - marker;
    if (plain > row)
        field = plain + 1 + marker;
}

// The tabs a section holds: its count, as the program writes it. A count past what the program
// ever holds was not written by it: then only the tabs up to the last stored record are made,
// so a damaged count makes no heap of empty tabs.
int StoredTabCount(const TMemIniFile& ini, const QString& section, int fallback)
{
    const int declared = ini.ReadInteger(section, QStringLiteral("HistoryCount"), fallback);
    if (declared <= TProjectTabs::Limit)
        return std::max(declared, 0);
    for (int n = TProjectTabs::Limit - 1; n >= 0; --n) {
        if (ini.ValueExists(section, QStringLiteral("History") + QString::number(n)))
            return n + 1;
    }
    return std::min(fallback, TProjectTabs::Limit);
}

// A tab's name as a message names it: its start, where it is long.
QString ShortTabName(const QString& name)
{
    const QString start = LeftCharacters(name, 40);
    return start.size() < name.size() ? start + QStringLiteral("...") : name;
}

} // namespace

void TProjectTabs::Changed()
{
    if (OnChange && !m_quiet)
        OnChange();
}

void TProjectTabs::Run(const QString& what, const std::function<void()>& change)
{
    if (Edit && !m_quiet)
        Edit(TDocumentEdit::Operation(what, [&] {
            change();
            return true;
        }));
    else
        change();
    Changed();
}

TSettingHis* TProjectTabs::Setting(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_tabs[static_cast<size_t>(index)].Setting.get();
}

QString TProjectTabs::Name(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return m_tabs[static_cast<size_t>(index)].Name;
}

TFittedText TProjectTabs::FitName(const TSettingHis& setting, const QString& name) const
{
    // Judged under the widest key the record may come to stand under (a tab moved further on
    // keeps a name that fits), with the annotations' switches it comes to hold when it is left.
    const TLegendOnLists shown = ShownOnLists ? ShownOnLists() : TLegendOnLists{};
    return FitTypedText(name, [&](const QString& text) {
        return SettingHisWidestHistoryLine(setting, Limit - 1, text, shown);
    });
}

TFittedText TProjectTabs::Insert(int index, const QString& name, const TSettingHis& setting)
{
    if (index < 0 || index > Count())
        index = Count();
    const TFittedText fit = FitName(setting, name);
    Run(QStringLiteral("tab added"), [&] {
        m_tabs.insert(m_tabs.begin() + index, TTab{fit.Text, std::make_unique<TSettingHis>(setting)});
        if (m_current < 0)
            m_current = index;
        else if (index <= m_current)
            ++m_current;
    });
    return fit;
}

void TProjectTabs::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    Run(QStringLiteral("tab deleted"), [&] {
        m_tabs.erase(m_tabs.begin() + index);
        if (index < m_current || m_current >= Count())
            --m_current;
    });
}

void TProjectTabs::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    Run(QStringLiteral("tab moved"), [&] {
        TTab tab = std::move(m_tabs[static_cast<size_t>(from)]);
        m_tabs.erase(m_tabs.begin() + from);
        m_tabs.insert(m_tabs.begin() + to, std::move(tab));
        m_current = MovedRowIndex(m_current, from, to);
    });
}

TFittedText TProjectTabs::Rename(int index, const QString& name)
{
    if (index < 0 || index >= Count())
        return TFittedText{};
    const TFittedText fit = FitName(*m_tabs[static_cast<size_t>(index)].Setting, name);
    if (m_tabs[static_cast<size_t>(index)].Name != fit.Text)
        Run(QStringLiteral("tab renamed"), [&] { m_tabs[static_cast<size_t>(index)].Name = fit.Text; });
    return fit;
}

QString TProjectTabs::RecordsRefusal(const TLegendOnLists& shown) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString line = SettingHisWidestHistoryLine(*m_tabs[static_cast<size_t>(i)].Setting, Limit - 1, Name(i), shown);
        if (ProjectLineFault(line) == TLineFault::TooLong)
            return QStringLiteral("the record of the tab \"%1\", which keeps a switch for every annotation, would "
                                  "become a line of %L2 characters in the project file, more than the %L3 a line "
                                  "may hold. A shorter tab name makes room.")
                .arg(ShortTabName(Name(i)))
                .arg(line.size())
                .arg(MaxProjectLineChars);
    }
    return QString();
}

void TProjectTabs::SetCurrent(int index)
{
    if (index < 0 || index >= Count() || index == m_current)
        return;
    Run(QStringLiteral("tab chosen"), [&] { m_current = index; });
}

void TProjectTabs::Clear()
{
    if (m_tabs.empty())
        return;
    m_tabs.clear();
    m_current = -1;
    Changed();
}

void TProjectTabs::SetCount(int count, const TSettingHis& fresh)
{
    count = std::clamp(count, 0, Limit);
    if (Count() > count)
        m_tabs.erase(m_tabs.begin(), m_tabs.begin() + (Count() - count));
    while (Count() < count)
        m_tabs.insert(m_tabs.begin(), TTab{QString(), std::make_unique<TSettingHis>(fresh)});
    m_current = count > 0 ? 0 : -1;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// The model's rows

void TProjectTabs::AxisRowDeleted(int row)
{
    ForEachSetting([row](TSettingHis& his) {
        for (TAxisScaleRec* rec : his.FileOrder())
            LowerRow(rec->Row, row);
    });
}

void TProjectTabs::AxisRowInserted(int row)
{
    ForEachSetting([row](TSettingHis& his) {
        for (TAxisScaleRec* rec : his.FileOrder())
            RaiseRow(rec->Row, row);
    });
}

void TProjectTabs::LayoutRowDeleted(int row)
{
    // The tabs drawn in the deleted layout take the one before it; the first layout has none
    // before it and hands its tabs to the one that moves into its place.
    ForEachSetting([row](TSettingHis& his) {
        if (his.DrawFormat >= row && his.DrawFormat > 1)
            --his.DrawFormat;
    });
}

void TProjectTabs::LayoutRowInserted(int row)
{
    ForEachSetting([row](TSettingHis& his) {
        if (his.DrawFormat > row)
            ++his.DrawFormat;
    });
}

void TProjectTabs::LayoutRowMoved(int from, int to)
{
    ForEachSetting(
        [from, to](TSettingHis& his) { his.DrawFormat = MovedRowIndex(his.DrawFormat, from, to); });
}

// ---------------------------------------------------------------------------------------------
// The project file

int TProjectTabs::Read(const TMemIniFile& ini, const TSettingHis& fresh, int splitRatio,
                       const TStringGridModel& axes, TEvaluateEquation evaluate)
{
    const int older = StoredTabCount(ini, SectionOlderTabs, 0);
    const int count = StoredTabCount(ini, SectionTabs, 1);
    int showXAxis = -1;
    {
        // One change told at the end: the bar is not laid out again for every record.
        const QScopedValueRollback quiet(m_quiet, true);
        // Every tab starts anew: a record that breaks off must not leave it with the rest of a
        // snapshot of the project read before.
        m_tabs.clear();
        SetCount(std::min(older + count, Limit), fresh);
        for (int i = 0; i < Count(); ++i) {
            const bool newer = i < count;
            TTab& tab = m_tabs[static_cast<size_t>(i)];
            const TSettingHisRead read =
                ReadSettingHis(*tab.Setting, ini, newer ? SectionTabs : SectionOlderTabs,
                               newer ? i : i - count, splitRatio, axes, evaluate);
            if (read.ShowXAxis >= 0)
                showXAxis = read.ShowXAxis;
            tab.Name = tab.Setting->IsEmpty() ? QString() : read.Caption;
        }
        const int last = ini.ReadInteger(SectionTabs, QStringLiteral("lastTab"), 0);
        if (last >= 0 && last < Count())
            m_current = last;
    }
    Changed();
    return showXAxis;
}

void TProjectTabs::Write(TMemIniFile& ini) const
{
    // The section is written whole, so the records of tabs deleted since the last save go. Its
    // key lastTab, the tab shown, is the project file's own, written before the tabs: it stays
    // as it is, first in the section.
    const QString lastTab = QStringLiteral("lastTab");
    TStringList keys;
    ini.ReadSection(SectionTabs, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        if (keys[i].compare(lastTab, Qt::CaseInsensitive) != 0)
            ini.DeleteKey(SectionTabs, keys[i]);
    }
    ini.WriteInteger(SectionTabs, QStringLiteral("HistoryCount"), Count());
    for (int i = 0; i < Count(); ++i)
        WriteSettingHis(*m_tabs[static_cast<size_t>(i)].Setting, ini, SectionTabs, i, Name(i));
}
