/*
 * Gives the project's annotation rows two callbacks that change a single annotation on the view's
 * picture without redrawing the page. DrawRow paints a row from its current cells and, for texts
 * and images, records the box it covered in that row. EraseRow works from the cells handed to it,
 * so whitening a text or image relies on a box recorded earlier. Both do nothing while the picture
 * is null.
 */
#include "app/MainLegend.h"

#include "app/Main.h"
#include "controls/KvTabControl.h"
#include "draw/Annotations.h"
#include "draw/DrawContext.h"
#include "draw/RectCells.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/DocumentEdit.h"
#include "select/Legend.h"
#include "select/SettingHis.h"

#include <QAction>

// The hooks keep references to the window and its project's annotations, so both must outlive
// them.
void JoinLegendModel(TFormMain& main)
{
    TAnnotations& legend = main.Project.Annotations();
    TAnnotations::THooks& hooks = legend.Hooks;
    hooks.DrawRow = [&main, &legend](TLegendKind kind, int row) {
        if (main.Image1->Picture.isNull())
            return;
        const TStringGridModel& grid = legend.Grid(kind);
        const QStringList cells = grid.RowCells(row);
        TPainterDevice device(&main.Image1->Picture, TColorScheme::Page);
        TCanvas canvas(&device);
        // On the view's picture as its last drawing placed the page.
        TDrawPass pass = ViewPass(main.View, main.Project.DrawOption);
        TRect rect;
        switch (kind) {
        case TLegendKind::Arrow:
            DrawArrowRowOn(pass, canvas, main.View.Zoom, cells);
            break;
        case TLegendKind::Text:
            rect = DrawTextRowOn(pass, canvas, main.View.Zoom, cells, legend.TextFont(row));
            break;
        case TLegendKind::File:
            rect = DrawImageRowOn(pass, canvas, main.View.Zoom, cells, main.Project.File.Format.DataDir,
                                  main.logicalDpiY(), &legend.Images);
            break;
        }
        // Arrows leave rect unset and are erased by redrawing, so they record no box.
        if (kind != TLegendKind::Arrow) {
            // Where the row was drawn goes into its rectangle cells as the page drawing puts it
            // there: through the document's command, as cells the drawing sets.
            TStringList list = grid.Rows(row);
            // This fills a copy of the row; the grid changes only through the edit below.
            WriteRectCells(list, rect.Left, rect.Top, rect.Right, rect.Bottom, 0);
            TDocumentEdit placed = TDocumentEdit::CellTexts(QStringLiteral("annotation place drawn"), grid);
            // Image rows use the text row's column index too, so both layouts must keep their box
            // in the same four columns.
            for (int col = TLegendTextRow::RectTop; col < TLegendTextRow::RectTop + 4 && col < grid.ColCount(); ++col)
                placed.SetDrawn(col, row, col < list.Count() ? list.Strings(col) : QString());
            legend.Edit(placed);
        }
        main.Image1->update();
    };
    // Texts and images: their last box painted white; arrows: drawn in white.
    hooks.EraseRow = [&main](TLegendKind kind, const QStringList& cells) {
        if (main.Image1->Picture.isNull())
            return;
        TPainterDevice device(&main.Image1->Picture, TColorScheme::Page);
        TCanvas canvas(&device);
        if (kind == TLegendKind::Arrow) {
            TDrawPass pass = ViewPass(main.View, main.Project.DrawOption);
            QStringList white = cells;
            // Pads a short row so that the colour index below exists.
            while (white.size() <= TLegendArrowRow::color)
                white.append(QString());
            // Cells hold text, so white is stored as "16777215".
            white[TLegendArrowRow::color] = QString::number(0xFFFFFF);
            DrawArrowRowOn(pass, canvas, main.View.Zoom, white);
        } else {
            TRect rect;
            ReadRectCells(cells, rect, 0);
            canvas.Brush.Color = 0xFFFFFF;
            // Whatever else lay inside the box is whitened too; nothing beneath is restored here.
            canvas.FillRect(rect);
        }
        main.Image1->update();
    };
}
