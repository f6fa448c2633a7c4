#pragma once

#include "common/ProjectLines.h"
#include "select/DocumentEdit.h"
#include "select/SettingHis.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TMemIniFile;
class TStringGridModel;

// The graph tabs of a project: an ordered list of named snapshots (what makes each tab's graph
// its own), one of them current. The list owns the snapshots; a snapshot keeps its address
// for as long as its tab exists, wherever the tab is moved. The window's tab bar is a view of
// this list: every change is told through OnChange, and what the user does on the bar is told
// back to the list.
class TProjectTabs
{
public:
    // The most tabs a project holds: a hand-edited count cannot make a heap of them.
    static constexpr int Limit = 1000;

    TProjectTabs() = default;
    TProjectTabs(const TProjectTabs&) = delete;
    TProjectTabs& operator=(const TProjectTabs&) = delete;

    int Count() const { return static_cast<int>(m_tabs.size()); }
    // The snapshot of tab `index`; null outside the tabs.
    TSettingHis* Setting(int index) const;
    // The tab's caption; empty outside the tabs.
    QString Name(int index) const;
    // The tab shown; -1 only while there is none.
    int Current() const { return m_current; }

    // A tab with a copy of `setting` at `index` (an index outside the list appends). The
    // current tab stays the same tab; the first tab of an empty list becomes current. The name
    // is taken as Rename takes it: the answer says what was done to it.
    TFittedText Insert(int index, const QString& name, const TSettingHis& setting);
    // The tab goes with its snapshot. When it was current, the tab that takes its place
    // becomes current, or the one before it when it was the last.
    void Remove(int index);
    // The tab goes to position `to`; the others close up. The current tab stays the same tab.
    void Move(int from, int to);
    // The name is taken as the line of the tab's record that holds it can hold it, judged at
    // the widest that line may come to be while the annotations stand as they do (line breaks
    // taken out, cut where it would make that line longer than a project's line may be): the
    // answer says what was done to it.
    TFittedText Rename(int index, const QString& name);
    // Why the tabs' records would be lines the save refuses were the annotation switches those
    // of `shown` (a new annotation's entry among them); empty when every record holds them.
    QString RecordsRefusal(const TLegendOnLists& shown) const;
    // Indexes outside the tabs are ignored.
    void SetCurrent(int index);
    void Clear();
    // Exactly `count` tabs, the first current: tabs go from the front, new ones (copies of
    // `fresh`, without a caption) come in at the front, the others keep their snapshots.
    void SetCount(int count, const TSettingHis& fresh);

    // Axis-table and layout rows of the graph model moved: every snapshot's references follow
    // (after an axis row went, `row` is the axis table's current row and only references
    // beyond it move; a deleted layout hands its tabs to the one before it).
    void AxisRowDeleted(int row);
    void AxisRowInserted(int row);
    void LayoutRowDeleted(int row);
    void LayoutRowInserted(int row);
    void LayoutRowMoved(int from, int to);

    // The tabs of a project file: the records of section "Tabs" first, then those an older
    // layout kept in the selection window's section; every tab starts as `fresh` (the tabs held
    // before go) and takes what its record holds. A missing split ratio takes splitRatio; the axis table
    // fills what the scale lists leave out. The tab shown at the save becomes current. Returns the X axis
    // switch the records ask for: 1 shown, 0 hidden, -1 as it is.
    int Read(const TMemIniFile& ini, const TSettingHis& fresh, int splitRatio, const TStringGridModel& axes,
             TEvaluateEquation evaluate);
    // Section "Tabs" written whole (the records of tabs deleted since the last save go); its
    // key lastTab, the tab shown, is the project file's to write (TProjectFile::Save), and is
    // left where that put it.
    void Write(TMemIniFile& ini) const;

    // Called after every change of the list, its names or its current tab.
    std::function<void()> OnChange;
    // The annotation switches a capture of the graph would give a tab now: every tab's record
    // comes to hold them once the tab is left. Unset: none.
    std::function<TLegendOnLists()> ShownOnLists;
    // The project's command, which makes a change the user makes to the tabs (a tab added,
    // deleted, moved, renamed or chosen), which the project keeps; not a read, a reset or a
    // clear.
    std::function<bool(const TDocumentEdit& edit)> Edit;

private:
    struct TTab
    {
        QString Name;
        std::unique_ptr<TSettingHis> Setting;
    };
    void Changed();
    // The name as a record under `setting` can hold it.
    TFittedText FitName(const TSettingHis& setting, const QString& name) const;
    // Makes a change of the user's through the project's command (when there is one and no
    // read holds the changes back), then tells OnChange.
    void Run(const QString& what, const std::function<void()>& change);
    template <class F> void ForEachSetting(F f)
    {
        for (TTab& tab : m_tabs)
            f(*tab.Setting);
    }

    std::vector<TTab> m_tabs;
    int m_current = -1;
    // Set while a read holds its changes back to tell them once.
    bool m_quiet = false;
};
