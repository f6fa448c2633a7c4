#include "select/Select.h"

#include "common/GridHelpers.h"
#include "common/IniLists.h"
#include "common/ProjectLines.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <cmath>

namespace {

// Title of the equation rows; the letter of the row follows (the space belongs to the text).
const QString UserEquTitle = QStringLiteral("User Trans. Equ. ");
// Shown in the status bar while a committed equation is recomputed.
const QString RecalcStatusText = QStringLiteral("Now calcurate User Trans. equ");

} // namespace

QString AxisRowTag(int row)
{
    if (row < TAxisRow::EquationRows)
        return QString(QChar(u'A' + row));
    return QString::number(row - TAxisRow::EquationRows + 1);
}

TGraphModel::TGraphModel(ProjectServices* project, MainWindowServices* main)
    : StrGridAxis(new TStringGridModel), StrGridBlock(new TStringGridModel), StrGridPos(new TStringGridModel),
      m_project(project), m_main(main), m_axis(const_cast<TStringGridModel*>(StrGridAxis)),
      m_block(const_cast<TStringGridModel*>(StrGridBlock)), m_pos(const_cast<TStringGridModel*>(StrGridPos))
{
    for (const TGraphTable t : {TGraphTable::Axis, TGraphTable::Block, TGraphTable::Pos})
        m_current[static_cast<size_t>(t)] = std::make_unique<TTableRowCursor>(Table(t));
    m_layoutMoves = std::make_unique<TTableRowMoves>(*m_pos, [this](int from, int to) { LayoutRowMoved(from, to); });
    SetupGrids();
}

TGraphModel::~TGraphModel()
{
    // The rows own their data tables (taking one frees it); the tree nodes belong to the tree.
    for (int r = 1; r < m_block->RowCount(); ++r)
        TakeBlockTable(r);
}

void TGraphModel::SetupGrids()
{
    m_axis->SetColCount(TAxisRow::ColCount);
    m_axis->SetFixedRows(0);
    m_axis->SetFixedCols(TAxisRow::FixedCols);
    InitAxisGrid();

    m_block->SetColCount(TBlockRow::ColCount);
    m_block->SetFixedRows(0);
    m_block->SetFixedCols(TBlockRow::FixedCols);
    m_block->SetRowCount(1);
    SetRowCommaText(*m_block, TBlockRow::TemplateRow, DefaultBlockTemplate);

    m_pos->SetColCount(TDrawFormatRow::ColCount);
    m_pos->SetFixedCols(0);
    m_pos->SetRowCount(2);
    m_pos->SetFixedRows(TDrawFormatRow::FixedRows);
    for (int c = 0; c < TDrawFormatRow::ColCount; ++c)
        m_pos->SetCells(c, 0, DrawFormatColumnNames[static_cast<size_t>(c)]);
}

int TGraphModel::CurrentRow(TGraphTable table) const
{
    return m_current[static_cast<size_t>(table)]->Row();
}

void TGraphModel::SetCurrentRow(TGraphTable table, int row, TRowReveal reveal)
{
    TTableRowCursor& cursor = *m_current[static_cast<size_t>(table)];
    const auto move = [&] {
        const int before = cursor.Row();
        cursor.SetRow(row);
        if (Hooks.CurrentRowChanged)
            Hooks.CurrentRowChanged(table, reveal);
        return cursor.Row() != before;
    };
    // The current layout is the layout drawn, saved with the project: another one chosen (a
    // click, a key, the editor's row step, a tab's snapshot) is a change of the document. A
    // row restored while a project is read is none, and the other tables' rows are view state.
    if (table == TGraphTable::Pos && reveal != TRowReveal::Restored)
        Run(QStringLiteral("set current row"), move);
    else
        move();
}

const TStringGridModel& TGraphModel::Table(TGraphTable table) const
{
    return Writable(table);
}

TStringGridModel& TGraphModel::Writable(TGraphTable table) const
{
    switch (table) {
    case TGraphTable::Axis:
        return *m_axis;
    case TGraphTable::Pos:
        return *m_pos;
    case TGraphTable::Block:
        break;
    }
    return *m_block;
}

void TGraphModel::TellBlockRowsRenumbered() const
{
    if (Hooks.BlockRowsRenumbered)
        Hooks.BlockRowsRenumbered();
}

bool TGraphModel::Edit(const TDocumentEdit& edit)
{
    if (m_project != nullptr)
        return m_project->Edit(edit);
    const bool changed = ApplyDocumentEdit(edit);
    if (changed && edit.Table != nullptr)
        CellsWritten(*edit.Table, DocumentEditBounds(edit));
    return changed;
}

namespace {

// What the program writes into an axis row itself: the axis' marker, the scale a drawing, a zoom
// or a tab puts there (numbers), and the keys of the data column.
qsizetype AxisCellWidest(int col)
{
    switch (col) {
    case TAxisRow::AxisMark:
        return 2;
    case TAxisRow::Factor:
    case TAxisRow::Offset:
    case TAxisRow::Max:
    case TAxisRow::Min:
    case TAxisRow::Pitch:
        return WidestNumberChars;
    case TAxisRow::Title:
        return 0;
    default:
        return WidestIntegerChars;
    }
}

} // namespace

TSavedRows TGraphModel::SavedRows(const TStringGridModel& table) const
{
    if (&table == m_axis.get())
        return TSavedRows{QStringLiteral("axis table"), StoredRowLine,
                          [](int col) { return col == TAxisRow::Title ? QStringLiteral("Title") : QString(); },
                          AxisCellWidest};
    if (&table == m_pos.get())
        return TSavedRows{QStringLiteral("page layout table"), StoredRowLine};
    if (&table != m_block.get())
        return TSavedRows{};
    // A block's row is its record, under its key (the template's under its own name): the
    // longer of the two forms a key may take.
    return TSavedRows{QStringLiteral("block table"), [](int row, const TStringList& cells) {
                          const QString name = cells[TBlockRow::defaultName];
                          QString key = name;
                          if (row != TBlockRow::TemplateRow) {
                              key = ExactBlockHistoryKey(name);
                              if (const QString plain = BlockHistoryKey(name); plain.size() > key.size())
                                  key = plain;
                          }
                          return key + u'=' + cells.CommaText();
                      }};
}

bool TGraphModel::Run(const QString& what, const std::function<bool()>& apply)
{
    return Edit(TDocumentEdit::Operation(what, apply));
}

TMemIniFile* TGraphModel::BoundProjectIni() const
{
    return m_project != nullptr ? m_project->BoundProjectIni() : nullptr;
}

TDataFileFormat* TGraphModel::DataFileFormat() const
{
    return m_main != nullptr ? m_main->DataFileFormat() : nullptr;
}

int& TGraphModel::AxisField(TAxisId axis)
{
    const int i = static_cast<int>(axis);
    if (axis == TAxisId::X)
        return RowX;
    if (axis == TAxisId::Z)
        return RowZ;
    if (axis <= TAxisId::Y5)
        return RowY[static_cast<size_t>(i - 1)];
    return RowR[static_cast<size_t>(i - static_cast<int>(TAxisId::R1))];
}

int TGraphModel::AxisField(TAxisId axis) const
{
    return const_cast<TGraphModel*>(this)->AxisField(axis);
}

// ---- axis table -------------------------------------------------------------------------------

void TGraphModel::InitAxisRow(int row, const QString& title)
{
    TStringGridModel& g = *m_axis;
    g.SetCells(TAxisRow::Tag, row, AxisRowTag(row));
    g.SetCells(TAxisRow::AxisMark, row, QString());
    g.SetCells(TAxisRow::Title, row, title);
    g.SetCells(TAxisRow::Factor, row, QStringLiteral("1"));
    g.SetCells(TAxisRow::Offset, row, QStringLiteral("0"));
    for (int c : {TAxisRow::Min, TAxisRow::Max, TAxisRow::Pitch, TAxisRow::SubCount, TAxisRow::Kind})
        g.SetCells(c, row, QStringLiteral("0"));
    g.SetCells(TAxisRow::AutoFlags, row, QString::number(TAxisAuto::All));
    for (int c : {TAxisRow::SourceCol, TAxisRow::SourceEnd, TAxisRow::MeanCount})
        g.SetCells(c, row, QStringLiteral("0"));
}

void TGraphModel::InitAxisGrid()
{
    m_axis->SetRowCount(TAxisRow::EquationRows);
    ClearAxisAssignment(RowX);
    ClearAxisAssignment(RowZ);
    for (int i = 0; i < PanelCount; ++i) {
        ClearAxisAssignment(RowY[static_cast<size_t>(i)]);
        ClearAxisAssignment(RowR[static_cast<size_t>(i)]);
    }
    // A field left pointing past the cut table would name whatever data column the next format
    // happens to put there, with no marker to show it; such an axis starts over unassigned.
    for (int i = 0; i < AxisIdCount; ++i) {
        int& field = AxisField(static_cast<TAxisId>(i));
        if (field >= m_axis->RowCount())
            field = -1;
    }
    for (int i = 0; i < TAxisRow::EquationRows; ++i)
        InitAxisRow(i, UserEquTitle + QChar(u'A' + i));
    if (Hooks.AxisTableReset)
        Hooks.AxisTableReset();
}

TGraphModel::TTitleKept TGraphModel::AddAxisColumn(const QString& title, int key1, int key2)
{
    TStringGridModel& g = *m_axis;
    const int n = g.RowCount();
    g.SetRowCount(n + 1);
    if (g.RowCount() != n + 1)
        return {}; // the grid is at its size limit
    TTitleKept kept;
    InitAxisRow(n, KeptTitleText(title, &kept.Replaced, &kept.Cut));
    const QString k1 = QString::number(key1);
    const QString k2 = QString::number(key2);
    g.SetCells(TAxisRow::SourceCol, n, k1);
    g.SetCells(TAxisRow::SourceEnd, n, k2);

    TStringList saved;
    ReadAxisSection(saved);
    TStringList fields;
    for (int i = TAxisRow::EquationRows; i < saved.Count(); ++i) {
        fields.SetCommaText(saved[i]);
        if (fields.Count() <= TAxisRow::SourceEnd || fields[TAxisRow::SourceCol] != k1 ||
            fields[TAxisRow::SourceEnd] != k2)
            continue;
        // The saved settings, but the row keeps its own Tag and an empty marker.
        const int last = std::min(fields.Count(), TAxisRow::ColCount);
        for (int c = TAxisRow::Title; c < last; ++c)
            g.SetCells(c, n, fields[c]);
        // A project older than time ranges in days stored this row in hours.
        const TMemIniFile* source = m_project != nullptr ? m_project->SavedAxisRowsIni() : nullptr;
        if (source != nullptr && TimeAxesInHours(ReadFileVersion(*source)))
            UpgradeTimeAxisRow(g, n);
        break;
    }
    return kept;
}

void TGraphModel::ReadAxisSection(TStringList& list) const
{
    list.Clear();
    // Without a bound project there is nothing saved to restore.
    TMemIniFile* ini = m_project != nullptr ? m_project->SavedAxisRowsIni() : nullptr;
    if (ini != nullptr)
        LoadStringList(*ini, list, QStringLiteral("Axis"));
}

std::vector<QStringList> TGraphModel::AxisRows() const
{
    std::vector<QStringList> rows;
    const TStringGridModel& g = *m_axis;
    rows.reserve(static_cast<size_t>(g.RowCount()));
    for (int r = 0; r < g.RowCount(); ++r)
        rows.push_back(g.RowCells(r));
    return rows;
}

void TGraphModel::SetAxisRows(const std::vector<QStringList>& rows)
{
    TStringGridModel& g = *m_axis;
    g.SetRowCount(std::max(static_cast<int>(rows.size()), TAxisRow::EquationRows));
    for (int r = 0; r < g.RowCount(); ++r) {
        const QStringList* cells =
            r < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(r)] : nullptr;
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, cells != nullptr && c < cells->size() ? cells->at(c) : QString());
    }
}

TGraphModel::TAxisTableState TGraphModel::AxisTableState() const
{
    TAxisTableState state;
    state.Rows = AxisRows();
    for (int i = 0; i < AxisIdCount; ++i)
        state.Fields[static_cast<size_t>(i)] = AxisField(static_cast<TAxisId>(i));
    return state;
}

void TGraphModel::RestoreAxisTable(const TAxisTableState& state)
{
    SetAxisRows(state.Rows);
    for (int i = 0; i < AxisIdCount; ++i)
        AxisField(static_cast<TAxisId>(i)) = state.Fields[static_cast<size_t>(i)];
    if (Hooks.EquationsRead)
        Hooks.EquationsRead();
}

void TGraphModel::ClearAxisAssignment(int& field)
{
    if (field < 0 || field >= m_axis->RowCount())
        return;
    Run(QStringLiteral("clear axis assignment"), [&] {
        m_axis->SetCells(TAxisRow::AxisMark, field, QString());
        field = -1;
        return true;
    });
}

void TGraphModel::AssignAxis(int row, int& field, const QString& marker)
{
    // The axis given to the row that feeds it already changes nothing.
    if (row >= 0 && row == field && row < m_axis->RowCount() &&
        m_axis->Cells(TAxisRow::AxisMark, row) == marker)
        return;
    Run(QStringLiteral("assign axis"), [&] {
        // The row leaves the axis it fed.
        if (row == RowX) {
            ClearAxisAssignment(RowX);
        } else if (row == RowZ) {
            ClearAxisAssignment(RowZ);
        } else {
            for (int i = 0; i < PanelCount; ++i) {
                if (row == RowY[static_cast<size_t>(i)]) {
                    ClearAxisAssignment(RowY[static_cast<size_t>(i)]);
                    break;
                }
                if (row == RowR[static_cast<size_t>(i)]) {
                    ClearAxisAssignment(RowR[static_cast<size_t>(i)]);
                    break;
                }
            }
        }
        TStringGridModel& g = *m_axis;
        if (row >= g.RowCount() || row < 0)
            row = -1;
        const int before = field;
        bool changed = false;
        if (row >= 0) {
            changed = g.Cells(TAxisRow::AxisMark, row) != marker;
            g.SetCells(TAxisRow::AxisMark, row, marker);
        }
        // The axis leaves its previous row; only rows of the table carry markers.
        if (field >= 0 && field < g.RowCount())
            g.SetCells(TAxisRow::AxisMark, field, QString());
        field = row;
        return changed || field != before;
    });
}

bool TGraphModel::AxisOfRow(int row, TAxisId& axis) const
{
    for (int i = 0; i < AxisIdCount; ++i) {
        if (AxisField(static_cast<TAxisId>(i)) == row) {
            axis = static_cast<TAxisId>(i);
            return true;
        }
    }
    return false;
}

void TGraphModel::ClearAxisOfRow(int row)
{
    for (int i = 0; i < PanelCount; ++i) {
        if (RowY[static_cast<size_t>(i)] == row) {
            ClearAxisAssignment(RowY[static_cast<size_t>(i)]);
            return;
        }
        if (RowR[static_cast<size_t>(i)] == row) {
            ClearAxisAssignment(RowR[static_cast<size_t>(i)]);
            return;
        }
    }
    if (RowZ == row)
        ClearAxisAssignment(RowZ);
}

// ---- user equations ---------------------------------------------------------------------------

namespace {

// A comma of the user's own while an equation is expanded: the commas the expansion puts
// around a column number are then the only "," of the text, so the text can be cut into its
// parts, after which the user's commas are commas again. A character of the private use area,
// which no equation holds.
constexpr char16_t UserComma = u'\uE000';

} // namespace

QString TGraphModel::ExpandUserEquation(int index)
{
    QString s = ExpandedEquation(index);
    s.replace(QChar(UserComma), QChar(u','));
    return s;
}

QStringList TGraphModel::ExpandUserEquationParts(int index)
{
    return ExpandedEquationParts(index);
}

QStringList TGraphModel::ExpandedEquationParts(int index) const
{
    const QString s = ExpandedEquation(index);
    if (s.isEmpty())
        return QStringList();
    QStringList parts = s.split(u',');
    for (QString& part : parts)
        part.replace(QChar(UserComma), QChar(u','));
    return parts;
}

QString TGraphModel::ExpandedEquation(int index) const
{
    if (index < 0 || index >= static_cast<int>(UserEqu.size()))
        return QString();
    QString s = UserEqu[static_cast<size_t>(index)];
    s.replace(u',', QChar(UserComma));
    if (!s.contains(u'%'))
        return s;
    s.replace(QStringLiteral("%x"), u',' + QString::number(RowX) + u',', Qt::CaseInsensitive);
    // From the highest row down, so "%12" is replaced before "%1", which is its prefix. A
    // replacement holds no "%", so replaced text never forms a new token.
    for (int r = m_axis->RowCount() - 1; r >= 0 && s.contains(u'%'); --r)
        s.replace(u'%' + AxisRowTag(r), u',' + QString::number(r) + u',', Qt::CaseInsensitive);
    return s;
}

void TGraphModel::CommitUserEquation(int index, const QString& typed)
{
    if (index < 0 || index >= static_cast<int>(UserEqu.size()))
        return;
    // Taken as its line in the project file can hold it.
    const TFittedText fit =
        FitTypedText(typed, [index](const QString& t) { return ValueKeyLine(UserEquKey(index), t); });
    const QString& text = fit.Text;
    // The column is computed anew even for the text it holds already (the editor's text typed
    // back to what it was): only a new text is a change of the document.
    Run(QStringLiteral("commit user equation"), [&] {
        const bool newText = UserEqu[static_cast<size_t>(index)] != text;
        MainWindowServices* main = m_main;
        if (main != nullptr) {
            main->BeginHourglass();
            main->SetStatusText(RecalcStatusText);
        }
        UserEqu[static_cast<size_t>(index)] = text;
        const auto recalc = [this](int equation) {
            for (int r = 1; r < m_block->RowCount(); ++r) {
                if (TDoubleTbl* table = BlockTable(r))
                    table->Recalc(equation);
            }
        };
        recalc(index);
        // An equation that reads another ("%B" in A) is computed again after the one it reads,
        // and so on down the chain; a chain runs through at most every equation once a round, so
        // five rounds settle it (and end a circle).
        std::array<bool, 5> changed{};
        changed[static_cast<size_t>(index)] = true;
        for (int round = 0; round < static_cast<int>(UserEqu.size()); ++round) {
            std::array<bool, 5> next{};
            bool any = false;
            for (int j = 0; j < static_cast<int>(UserEqu.size()); ++j) {
                for (int k = 0; k < static_cast<int>(UserEqu.size()); ++k) {
                    const QString token = QStringLiteral("%") + QChar(u'A' + k);
                    if (changed[static_cast<size_t>(k)] && j != k &&
                        UserEqu[static_cast<size_t>(j)].contains(token, Qt::CaseInsensitive)) {
                        next[static_cast<size_t>(j)] = true;
                        any = true;
                    }
                }
            }
            if (!any)
                break;
            for (int j = 0; j < static_cast<int>(UserEqu.size()); ++j) {
                if (next[static_cast<size_t>(j)])
                    recalc(j);
            }
            changed = next;
        }
        if (main != nullptr) {
            main->EndHourglass();
            // An equation that gives no number says why, where the user looks after typing it,
            // after what was done to its text.
            QStringList said{FittedTextNote(QStringLiteral("The equation %1").arg(QChar(u'A' + index)), fit),
                             WhyEquationFails(index)};
            said.removeAll(QString());
            main->SetStatusText(said.join(u' '));
        }
        return newText;
    });
}

void TGraphModel::TakePendingEdits()
{
    if (Hooks.TakePendingEdits)
        Hooks.TakePendingEdits();
}

void TGraphModel::CloseCellEditors(bool keep)
{
    if (Hooks.CloseCellEditors)
        Hooks.CloseCellEditors(keep);
}

QString TGraphModel::WhyEquationFails(int index) const
{
    const QStringList expanded = ExpandedEquationParts(index);
    if (expanded.isEmpty())
        return QString();
    QString why;
    for (int r = 1; r < m_block->RowCount(); ++r) {
        TDoubleTbl* table = BlockTable(r);
        if (table == nullptr || table->GetRowCount() == 0 || index >= table->ColCount)
            continue;
        // A maximum not below the minimum: the column holds a number.
        if (table->GetMax(index) >= table->GetMin(index))
            return QString();
        const QString reason = table->WhyNoValue(expanded);
        if (reason.isEmpty())
            return QString();
        if (why.isEmpty())
            why = reason;
    }
    if (why.isEmpty())
        return QString();
    return QStringLiteral("Equation %1 \"%2\" gives no number: %3")
        .arg(QChar(u'A' + index), UserEqu[static_cast<size_t>(index)], why);
}

void TGraphModel::SetAxisRange(int row, double newMin, double newMax)
{
    if (row < 0 || row >= m_axis->RowCount())
        return;
    TStringGridModel& g = *m_axis;
    int flags = StrToIntDef(g.Cells(TAxisRow::AutoFlags, row), 0);
    flags &= ~(TAxisAuto::Min | TAxisAuto::Max);
    const double pitch = StrToValue(g.Cells(TAxisRow::Pitch, row), 0.0, Evaluator());
    const int sub = StrToIntDef(g.Cells(TAxisRow::SubCount, row), 0);
    const bool log = StrToIntDef(g.Cells(TAxisRow::Kind, row), 0) == akLog;
    // A logarithmic axis steps in decades (its pitch counts them): the ends go out to whole
    // steps of decades. A linear one goes out to whole sub-divisions.
    const double unit = log ? (pitch > 0 ? pitch : 1.0) : pitch != 0.0 && sub > 0 ? pitch / sub : 0.0;
    const double limit = *m_limit;
    // An end moved out to the grid, or as it came where the grid's step lies beyond the
    // validity limit or what a double holds (an end near the largest double), or the end is no
    // value of the axis.
    const auto outward = [&](double v, bool up) {
        if (unit == 0.0 || (log && !(v > 0)))
            return v;
        const long double at = log ? std::log10(static_cast<long double>(v)) / unit : v / unit;
        // An end already on the grid but for the last bits of its conversion stays there.
        const long double steps = up ? std::ceil(at - 1e-9L) : std::floor(at + 1e-9L);
        const long double moved = log ? std::pow(10.0L, steps * unit) : steps * unit;
        return IsValidValue(double(moved), limit) && (!log || double(moved) > 0) ? double(moved) : v;
    };
    // The usual fifteen digits, or all seventeen where those read back as no number (an end
    // near the largest double rounds past it).
    const auto text = [](double v) {
        const QString usual = FloatToStr(v);
        double back = 0;
        return TryStrToFloat(usual, back) && std::isfinite(back) ? usual : FloatToStrF(v, ffGeneral, 17, 0);
    };
    // A range the user zoomed to is stored with the project. An end left open comes as
    // MissingValue and keeps the cell as it is, whatever the limit.
    Run(QStringLiteral("axis range stored"), [&] {
        const QStringList before = g.RowCells(row);
        if (newMin < limit && !IsNoNumber(newMin) && std::isfinite(newMin)) {
            newMin = outward(newMin, false);
            g.SetCells(TAxisRow::Min, row, text(newMin));
        }
        if (newMax < limit && !IsNoNumber(newMax) && std::isfinite(newMax)) {
            newMax = outward(newMax, true);
            g.SetCells(TAxisRow::Max, row, text(newMax));
        }
        g.SetCells(TAxisRow::AutoFlags, row, QString::number(flags));
        return g.RowCells(row) != before;
    });
}

int TGraphModel::AxisRowCount() const
{
    return m_axis->RowCount();
}

QString TGraphModel::AxisCell(int col, int row) const
{
    return m_axis->Cells(col, row);
}
