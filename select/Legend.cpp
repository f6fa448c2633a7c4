/*
 * Keeps a page's texts, arrows and images as rows of three grids whose cells are the model itself,
 * and adds, deletes, saves and loads those rows. An addition first asks whether the row may go in,
 * then runs as one edit: a row is made or reused, filled, and handed to the parameter editor, and
 * a refusal deletes it again. Row 0 holds headings and a table keeps at least one data row, so
 * emptiness is judged by an identifying cell rather than by the row count. A text row also owns a
 * font object, which has to be released or recreated in step with its row.
 */
#include "select/Legend.h"

#include "common/IniFonts.h"
#include "common/IniLists.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"

#include <array>
#include <cmath>

namespace {

const QString TextSection = QLatin1String(ProjectSection::LegendText);
const QString FontSection = QLatin1String(ProjectSection::LegendTextFont);
const QString ArrowSection = QLatin1String(ProjectSection::LegendArrow);
const QString FileSection = QLatin1String(ProjectSection::LegendFile);

const QString On = QStringLiteral("on");
// 16777215 is 0xFFFFFF, all three colour bytes full; colour cells hold the decimal text.
const QString White = QString::number(16777215);

// The style cells a new row copies from the row above.
constexpr std::array<int, 7> TextStyleCols = {
    TLegendTextRow::Pos,   TLegendTextRow::Frame,  TLegendTextRow::Width, TLegendTextRow::Space,
    TLegendTextRow::Angle, TLegendTextRow::BackSW, TLegendTextRow::color};
constexpr std::array<int, 4> ArrowStyleCols = {TLegendArrowRow::color, TLegendArrowRow::Type0,
                                               TLegendArrowRow::Type1, TLegendArrowRow::Width};
constexpr std::array<int, 3> FileStyleCols = {TLegendFileRow::scale, TLegendFileRow::Pos,
                                              TLegendFileRow::AtLast};

// What a text row holds beside its texts: its font, owned by the row.
struct TTextRowFont final : TRowObject
{
    TFont Font;
};

// Gives a writable font even from a const grid, because the font belongs to the row's object and
// not to the cells. The pointer is good only while the row keeps that object, so ReleaseFont ends
// it.
TFont* FontOf(const TStringGridModel& grid, int row)
{
    auto* held = grid.RowObject<TTextRowFont>(row);
    return held != nullptr ? &held->Font : nullptr;
}

template <size_t N> void CopyCells(TStringGridModel& grid, const std::array<int, N>& cols, int from, int to)
{
    for (int c : cols)
        grid.SetCells(c, to, grid.Cells(c, from));
}

} // namespace

int LegendIdentifyingCol(TLegendKind kind)
{
    return kind == TLegendKind::File ? TLegendFileRow::path : TLegendTextRow::X1;
}

// The point is tried first: "0.5" succeeds at once, while "0,5" fails there and is read as 0.5 by
// the second attempt. Surrounding blanks are ignored.
bool ReadLegendScale(const QString& cell, double& scale)
{
    const QString text = cell.trimmed();
    return TryStrToFloat(QStringView(text), scale, QLatin1Char('.')) ||
           TryStrToFloat(QStringView(text), scale, QLatin1Char(','));
}

QString LegendScaleText(double scale)
{
    // Fifteen digits where they read back as the scale, else all seventeen.
    const QString usual = QString::number(scale, 'g', 15);
    // For 0.1, fifteen digits give "0.1", which reads back equal and is kept. One third gives
    // 0.333333333333333, which reads back as a different double, so seventeen digits are written.
    // Infinities and NaN skip the test, since more digits would not help them.
    double back = 0;
    if (!std::isfinite(scale) || (ReadLegendScale(usual, back) && back == scale))
        return usual;
    return QString::number(scale, 'g', 17);
}

// The public const pointers are declared before the owning members and so are initialised first;
// m_text, m_arrow and m_file then take ownership of those same objects. Declaring them the other
// way round would make the owners adopt uninitialised pointers.
TAnnotations::TAnnotations()
    : StrGridText(new TStringGridModel), StrGridArrow(new TStringGridModel), StrGridFile(new TStringGridModel),
      m_text(const_cast<TStringGridModel*>(StrGridText)), m_arrow(const_cast<TStringGridModel*>(StrGridArrow)),
      m_file(const_cast<TStringGridModel*>(StrGridFile))
{
    // The kind's enum value is the array index here and in CurrentRow and SetCurrentRow, so the
    // three kinds must stay within 0 to 2. Cursors and move watchers are declared after the tables
    // they refer to and are therefore destroyed before them.
    for (const TLegendKind k : {TLegendKind::Text, TLegendKind::Arrow, TLegendKind::File}) {
        m_current[static_cast<size_t>(k)] = std::make_unique<TTableRowCursor>(Grid(k));
        m_rowMoves[static_cast<size_t>(k)] =
            std::make_unique<TTableRowMoves>(Grid(k), [this, k](int from, int to) { LegendRowMoved(k, from, to); });
    }
    SetupGrid(*m_text, TLegendTextRow::ColCount,
              {"sw", "Text", "Pos", "X1", "Y1", "Frame", "Space", "Width", "", "", "", "", "Angle", "BackSW",
               "color"});
    SetupGrid(*m_arrow, TLegendArrowRow::ColCount,
              {"sw", "X0", "Y0", "X1", "Y1", "Type0", "Type1", "Width", "color"});
    SetupGrid(*m_file, TLegendFileRow::ColCount,
              {"sw", "path", "Pos", "X1", "Y1", "scale", "", "", "top", "left", "bottom", "right"});
    // The writer and the copy command need a font for every text row, also before any read.
    TextFont(1);
}

TAnnotations::~TAnnotations()
{
    for (int r = 1; r < m_text->RowCount(); ++r)
        ReleaseFont(r);
}

// Leaves one heading row and one empty data row, the smallest size a table has here. Headings fill
// row 0 from column 0, and columns beyond the list stay without one.
void TAnnotations::SetupGrid(TStringGridModel& grid, int colCount,
                             std::initializer_list<const char*> headings)
{
    grid.SetColCount(colCount);
    grid.SetFixedCols(1);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    int c = 0;
    for (const char* heading : headings)
        grid.SetCells(c++, 0, QString::fromLatin1(heading));
}

const TStringGridModel& TAnnotations::Grid(TLegendKind kind) const
{
    return Writable(kind);
}

// Const, yet it returns a writable table: constness of the object does not reach through the
// owning pointers. The const Grid shares this one mapping from kind to table.
TStringGridModel& TAnnotations::Writable(TLegendKind kind) const
{
    switch (kind) {
    case TLegendKind::Arrow:
        return *m_arrow;
    case TLegendKind::File:
        return *m_file;
    case TLegendKind::Text:
        break;
    }
    return *m_text;
}

int TAnnotations::CurrentRow(TLegendKind kind) const
{
    return m_current[static_cast<size_t>(kind)]->Row();
}

void TAnnotations::CloseCellEditors(bool keep)
{
    if (Hooks.CloseCellEditors)
        Hooks.CloseCellEditors(keep);
}

// The hook is called even when the cursor already stood on that row, so a listener can also bring
// an unchanged row into sight.
void TAnnotations::SetCurrentRow(TLegendKind kind, int row, TRowReveal reveal)
{
    m_current[static_cast<size_t>(kind)]->SetRow(row);
    if (Hooks.CurrentRowChanged)
        Hooks.CurrentRowChanged(kind, reveal);
}

void TAnnotations::RestoreCurrentRow(TLegendKind kind, int row)
{
    if (row >= 0)
        SetCurrentRow(kind, row, TRowReveal::Restored);
}

TFont& TAnnotations::TextFont(int row)
{
    // The heading row is refused as well, as data rows begin at 1. All such calls share one static
    // font that is reset each time, so anything written to it is lost at the next one, and two
    // references obtained this way are the same font.
    if (row < 1 || row >= m_text->RowCount()) {
        // A row outside the table keeps no object: a default font that nothing keeps.
        static TFont outside;
        outside = TFont();
        return outside;
    }
    TFont* font = FontOf(*m_text, row);
    if (font == nullptr) {
        auto made = std::make_unique<TTextRowFont>();
        font = &made->Font;
        m_text->SetRowObject(row, std::move(made));
    }
    return *font;
}

const TFont& TAnnotations::TextFontOrDefault(int row) const
{
    static const TFont fallback;
    const TFont* font = row >= 1 && row < m_text->RowCount() ? FontOf(*m_text, row) : nullptr;
    return font ? *font : fallback;
}

void TAnnotations::ReleaseFont(int row)
{
    m_text->SetRowObject(row, nullptr);
}

TFont* TextRowFont(const TStringGridModel& grid, int row)
{
    return FontOf(grid, row);
}

// With a single data row, the identifying cell decides: a filled X1 (or path, for an image) means
// that the row is in use and another is needed. An image row without a path therefore counts as
// empty.
bool TAnnotations::NewRowAdds(TLegendKind kind) const
{
    const TStringGridModel& grid = Grid(kind);
    return grid.RowCount() > 2 || !grid.Cells(LegendIdentifyingCol(kind), 1).isEmpty();
}

// The new row is the last one in either case: a table with one used row grows from 2 to 3 rows and
// gives row 2, an empty one stays at 2 and gives row 1.
int TAnnotations::NewRow(TLegendKind kind)
{
    TStringGridModel& grid = Writable(kind);
    if (NewRowAdds(kind))
        grid.SetRowCount(grid.RowCount() + 1);
    const int row = grid.RowCount() - 1;
    // A reused row may still hold cells of an earlier annotation (a stale rectangle above all).
    if (kind == TLegendKind::Text)
        ReleaseFont(row);
    grid.ClearRowCells(row);
    SetCurrentRow(kind, row);
    grid.SetCells(0, row, On);
    return row;
}

bool TAnnotations::AddRow(TLegendKind kind, const std::function<void(TStringGridModel& grid, int row)>& fill)
{
    if (Hooks.MayAddRow) {
        // The only, empty row is reused (NewRow): then the column keeps its length.
        const QString list = LegendOnList(kind);
        // The list includes the heading, so one used row that is on gives "sw,on" and the question
        // is put for "sw,on,on". It is asked before anything changes, so a refusal has nothing to
        // undo.
        if (!Hooks.MayAddRow(kind, NewRowAdds(kind) ? list + QStringLiteral(",on") : list))
            return false;
    }
    // The row and its editing are one change: a cancelled addition leaves no trace, the
    // modified mark included.
    return Edit(TDocumentEdit::Operation(QStringLiteral("annotation added"), [&] {
        // This body captures the arguments and `fill` by reference, so the edit has to run before
        // AddRow returns. Its result tells the command whether the row stayed.
        const int row = NewRow(kind);
        fill(Writable(kind), row);
        return EditNewLegendRow(kind, row);
    }));
}

bool TAnnotations::AddLegendText(int x, int y)
{
    return AddRow(TLegendKind::Text, [&](TStringGridModel& g, int row) {
        g.SetCells(TLegendTextRow::X1, row, QString::number(x));
        g.SetCells(TLegendTextRow::Y1, row, QString::number(y));
        TFont& font = TextFont(row);
        // Row 1 has only the headings above it, so it takes fixed defaults. Later rows copy the
        // style of the row above, including its font, but not its text or position.
        if (row == 1) {
            g.SetCells(TLegendTextRow::Pos, row, QStringLiteral("0"));
            g.SetCells(TLegendTextRow::Frame, row, QStringLiteral("0"));
            g.SetCells(TLegendTextRow::Space, row, QStringLiteral("50"));
            g.SetCells(TLegendTextRow::Width, row, QStringLiteral("10"));
            g.SetCells(TLegendTextRow::Angle, row, QStringLiteral("0"));
            g.SetCells(TLegendTextRow::BackSW, row, QStringLiteral("0"));
            g.SetCells(TLegendTextRow::color, row, White);
        } else {
            CopyCells(g, TextStyleCols, row - 1, row);
            font.Assign(TextFont(row - 1));
        }
    });
}

bool TAnnotations::AddLegendArrow(int x0, int y0, int x1, int y1)
{
    return AddRow(TLegendKind::Arrow, [&](TStringGridModel& g, int row) {
        g.SetCells(TLegendArrowRow::X0, row, QString::number(x0));
        g.SetCells(TLegendArrowRow::Y0, row, QString::number(y0));
        g.SetCells(TLegendArrowRow::X1, row, QString::number(x1));
        g.SetCells(TLegendArrowRow::Y1, row, QString::number(y1));
        if (row == 1) {
            g.SetCells(TLegendArrowRow::Type0, row, QStringLiteral("0"));
            g.SetCells(TLegendArrowRow::Type1, row, QStringLiteral("2"));
            g.SetCells(TLegendArrowRow::Width, row, QStringLiteral("50"));
            g.SetCells(TLegendArrowRow::color, row, QStringLiteral("0"));
        } else {
            CopyCells(g, ArrowStyleCols, row - 1, row);
        }
    });
}

bool TAnnotations::AddLegendFile(int x, int y, const QString& path)
{
    return AddRow(TLegendKind::File, [&](TStringGridModel& g, int row) {
        g.SetCells(TLegendFileRow::path, row, path);
        g.SetCells(TLegendFileRow::X1, row, QString::number(x));
        g.SetCells(TLegendFileRow::Y1, row, QString::number(y));
        if (row == 1) {
            g.SetCells(TLegendFileRow::scale, row, LegendScaleText(1));
            g.SetCells(TLegendFileRow::Pos, row, QStringLiteral("6"));
            g.SetCells(TLegendFileRow::AtLast, row, QStringLiteral("1"));
        } else {
            CopyCells(g, FileStyleCols, row - 1, row);
        }
    });
}

// The flag covers just the editor call, so AddingRow is already false when the row is drawn or
// deleted. Without an EditRow hook the row counts as accepted.
bool TAnnotations::EditNewLegendRow(TLegendKind kind, int row)
{
    m_addingRow = true;
    const bool accepted = Hooks.EditRow ? Hooks.EditRow(kind) : true;
    m_addingRow = false;
    if (accepted) {
        if (Hooks.DrawRow)
            Hooks.DrawRow(kind, row);
        return true;
    }
    DeleteLegendRow(kind, row);
    return false;
}

void TAnnotations::DeleteLegendRow(TLegendKind kind, int row)
{
    TStringGridModel& grid = Writable(kind);
    if (row < 1 || row >= grid.RowCount())
        return;
    // Erasing comes first because the view needs the cells as they were drawn, rectangle included;
    // after DeleteRow the index would mean the row that moved up.
    Erase(kind, row);
    if (kind == TLegendKind::Text)
        ReleaseFont(row);
    if (grid.RowCount() > 2) {
        grid.DeleteRow(row);
        return;
    }
    // The only data row is emptied instead of removed, and a text row gets a fresh default font in
    // place of the one just released.
    grid.ClearRowCells(row);
    if (kind == TLegendKind::Text)
        TextFont(row);
}

void TAnnotations::ClearLegends()
{
    // Fonts go while the rows still exist, before the tables shrink to two rows.
    for (int r = 1; r < m_text->RowCount(); ++r)
        ReleaseFont(r);
    for (TStringGridModel* grid : {m_text.get(), m_arrow.get(), m_file.get()}) {
        grid->SetRowCount(2);
        grid->ClearRowCells(1);
    }
    TextFont(1);
}

void TAnnotations::WriteLegends(TMemIniFile& ini)
{
    ini.WriteString(TextSection, QStringLiteral("NoShow"),
                    NoShow ? QStringLiteral("1") : QStringLiteral("0"));
    SaveGridCells(ini, *m_text, TextSection, 1, -1, false, CurrentRow(TLegendKind::Text));
    // Font keys are numbered by row, matching the saved text rows. TextFont gives a row without a
    // font a default one, so saving can add font objects to the table.
    for (int r = 1; r < m_text->RowCount(); ++r)
        WriteFontKeys(ini, FontSection, TextFont(r), r);
    SaveGridCells(ini, *m_arrow, ArrowSection, 1, -1, false, CurrentRow(TLegendKind::Arrow));
    SaveGridCells(ini, *m_file, FileSection, 1, -1, false, CurrentRow(TLegendKind::File));
}

void TAnnotations::ReadLegends(const TMemIniFile& ini)
{
    // Whatever the caller did before, no font of the rows being replaced may stay behind.
    ClearLegends();
    // Drops the font ClearLegends has just given row 1, so that the loaded rows start without any.
    ReleaseFont(1);
    const bool noShow = NoShow;
    NoShow = ini.ReadBool(TextSection, QStringLiteral("NoShow"), false);
    if (NoShow != noShow && Hooks.NoShowChanged)
        Hooks.NoShowChanged();
    TStringGridModel& text = *m_text;
    // The text's line break is "\n": taken as a real line break, the renderer would draw one line.
    RestoreCurrentRow(TLegendKind::Text, LoadGridCells(ini, text, TextSection, 1, false, {TLegendTextRow::Text}));
    // Runs after the load, which settles the number of rows. TextFont makes a default font for a
    // row that has none, and keys absent from the file leave its values standing.
    for (int r = 1; r < text.RowCount(); ++r) {
        ReadFontKeys(ini, FontSection, TextFont(r), r);
        if (text.Cells(TLegendTextRow::BackSW, r).trimmed().isEmpty())
            text.SetCells(TLegendTextRow::BackSW, r, QStringLiteral("0"));
        if (text.Cells(TLegendTextRow::color, r).trimmed().isEmpty())
            text.SetCells(TLegendTextRow::color, r, White);
    }
    RestoreCurrentRow(TLegendKind::Arrow, LoadGridCells(ini, *m_arrow, ArrowSection, 1, false));
    TStringGridModel& files = *m_file;
    // A file name holds no line break: its "\n" is a "\" between two names, the first beginning
    // with n (a name written on Windows, "pics\north.png").
    RestoreCurrentRow(TLegendKind::File, LoadGridCells(ini, files, FileSection, 1, false, {TLegendFileRow::path}));
    // Older files wrote the scale with the user's decimal comma; it is taken over with a point,
    // the form every save writes.
    for (int r = 1; r < files.RowCount(); ++r) {
        const QString cell = files.Cells(TLegendFileRow::scale, r);
        double scale = 0;
        // Only the separator is exchanged, so "0,50" becomes "0.50" with its digits kept. A cell
        // with a comma that does not read as a number stays as it was.
        if (cell.contains(QLatin1Char(',')) && ReadLegendScale(cell, scale))
            files.SetCells(TLegendFileRow::scale, r,
                           QString(cell).replace(QLatin1Char(','), QLatin1Char('.')));
    }
}
