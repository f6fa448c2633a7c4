#pragma once

#include "platform/ui/GridTypes.h"
#include "select/Legend.h"

#include <QDockWidget>

#include <array>

class QAction;
class QCheckBox;
class QMenu;
class QTabWidget;
class TKvStrGrid;
class TMemIniFile;
class TStringGrid;

// The annotation window "Text/Arrow/Image File Select Form": the annotation model's three
// tables on the pages "Text", "Arrow" and "Image File", where the user switches annotations on
// and off, opens the parameter editor on a row, deletes and reorders rows, passes one row's
// style to another and hides all annotations at once. The rows and every command on them live
// in the model (TAnnotations); the window adopts its tables, reads the gestures and keeps the
// page, the press row and the menu states.
class TLegendWindow : public QDockWidget
{
public:
    // Adopts the model's tables; column widths come from the settings (may be null).
    TLegendWindow(TAnnotations& model, TMemIniFile* settings, QWidget* parent = nullptr);
    // Stores the column widths in the settings and hands the tables back to the model.
    ~TLegendWindow() override;
    TLegendWindow(const TLegendWindow&) = delete;
    TLegendWindow& operator=(const TLegendWindow&) = delete;

    TAnnotations& Model;

    QTabWidget* PageControl1 = nullptr;
    // Text, arrow and image grids, in page order.
    std::array<TKvStrGrid*, 3> Grids{};
    QCheckBox* CheckBoxNoShowLg = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* K2 = nullptr;      // "&Copy"
    QAction* KPaste = nullptr;  // "Paste(&V)"
    QAction* Delete1 = nullptr; // "Delete"
    QAction* K1 = nullptr;      // "P&roperties..."

    // The kind of the active page and its grid; every command acts on its current row.
    TLegendKind CurrentKind() const;
    TKvStrGrid& CurrentGrid() const;
    // Follows a page change: row selection, and the grid is disabled while it holds no
    // annotation.
    void FormActivate();
    void SetActivePage(TLegendKind kind);

    void KeditClick();
    void KdeleteClick();
    void KCopyClick();
    void KPasteClick();

    // The grids' gestures (client coordinates of the grid).
    void StrGridMouseDown(TStringGrid* grid, TMouseButton button, int x, int y);
    void StrGridMouseUp(TStringGrid* grid, TMouseButton button, int x, int y);
    void StrGridKeyDown(TStringGrid* grid, int& key, TShiftState shift);
    // The row under the last press; -1 before any.
    int PressRow() const { return m_pressRow; }

private:
    void BuildGrid(int index, const QString& caption);
    void DrawCell(TStringGrid* grid, int col, int row, const TRect& rect, TGridDrawState state);
    bool IsDataRow(int row) const;

    TMemIniFile* m_settings;
    int m_pressRow = -1;
    // The row copied last, for pasting its style onto others.
    TLegendRowCopy m_copy;
};
