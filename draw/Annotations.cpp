#include "draw/Annotations.h"

#include "common/TempPaths.h"
#include "platform/rtl/PathNames.h"
#include "draw/AxisDraw.h"
#include "draw/DrawContext.h"
#include "draw/RichText.h"
#include "draw/Series.h"
#include "platform/gfx/Images.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/Legend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString On = QStringLiteral("on");
constexpr TColor White = 0xFFFFFF;

QString Cell(const QStringList& cells, int col)
{
    return col < cells.size() ? cells[col] : QString();
}

bool IntCell(const QStringList& cells, int col, int& value)
{
    return ReadStrictIntCell(Cell(cells, col), value);
}

int IntCellDef(const QStringList& cells, int col, int fallback)
{
    int value = 0;
    return IntCell(cells, col, value) ? value : fallback;
}

// A row's switch: the one the view takes for it (a tab's own on-list), else the row's cell.
bool IsOn(const TGraphView& view, TLegendKind kind, const TStringGridModel& grid, int row)
{
    const QStringList& taken = view.LegendOn[static_cast<size_t>(kind)];
    return (row < taken.size() ? taken[row] : grid.Cells(0, row)) == On;
}

void NoteBadRow(TDrawPass& pass, const char* kind, int row)
{
    NoteSkippedElement(pass, QStringLiteral("%1 annotation row %2").arg(QLatin1String(kind)).arg(row));
}

} // namespace

bool DrawArrowRow(TDrawPass& pass, const QStringList& cells)
{
    int v[8] = {};
    for (int i = 0; i < 8; ++i) {
        if (!IntCell(cells, TLegendArrowRow::X0 + i, v[i]))
            return false;
    }
    DrawLineWithEnds(pass, QPoint(v[0], v[1]), QPoint(v[2], v[3]), v[4], v[5], v[6],
                     static_cast<TColor>(v[7]));
    return true;
}

bool DrawTextRow(TDrawPass& pass, const QStringList& cells, const TFont& font, TRect& rect)
{
    int x = 0, y = 0, origin = 0, frame = 0, frameWidth = 0, space = 0, backSw = 0, colour = 0;
    if (!IntCell(cells, TLegendTextRow::X1, x) || !IntCell(cells, TLegendTextRow::Y1, y) ||
        !IntCell(cells, TLegendTextRow::Pos, origin) || !IntCell(cells, TLegendTextRow::BackSW, backSw) ||
        !IntCell(cells, TLegendTextRow::color, colour) || !IntCell(cells, TLegendTextRow::Frame, frame) ||
        !IntCell(cells, TLegendTextRow::Width, frameWidth) || !IntCell(cells, TLegendTextRow::Space, space))
        return false;
    const int angle = IntCellDef(cells, TLegendTextRow::Angle, 0);
    rect = DrawRichText(pass, QPoint(x, y), origin, angle, Cell(cells, TLegendTextRow::Text), font,
                        backSw != 0, static_cast<TColor>(colour), frame != 0, frameWidth, space, -1);
    return true;
}

TRect DrawImageRow(TDrawPass& pass, const QStringList& cells, const QString& dataDir, int screenPpi,
                   const TAnnotationImages* images)
{
    int x = 0, y = 0;
    double scale = 0;
    if (!IntCell(cells, TLegendFileRow::X1, x) || !IntCell(cells, TLegendFileRow::Y1, y) ||
        !ReadLegendScale(Cell(cells, TLegendFileRow::scale), scale) || !std::isfinite(scale) ||
        screenPpi <= 0)
        return {};
    const QString path = Cell(cells, TLegendFileRow::path);
    if (path.trimmed().isEmpty())
        return {};
    const QString file = ResolveStoredPath(path, dataDir);
    std::shared_ptr<const TPicture> kept;
    if (images) {
        kept = images->Picture(file);
    } else {
        auto read = std::make_shared<TPicture>();
        if (read->LoadFromFile(file))
            kept = std::move(read);
    }
    if (!kept || kept->Graphic() == nullptr)
        return {};
    const TPicture& picture = *kept;
    // At scale 1 the image has the size it has on the screen: 2540 / ppi page units per pixel.
    // The page size is formed first, so whole sizes (96 pixels at 96 ppi: 2540) stay whole.
    const int w = TruncToInt(picture.Width() * scale * 2540 / screenPpi * pass.DrawScale);
    const int h = TruncToInt(picture.Height() * scale * 2540 / screenPpi * pass.DrawScale);
    if (w <= 0 || h <= 0)
        return {};
    // The anchor and size may each stand at an end of the int range (a project's extreme
    // position or scale): the corners are placed in a wider type and clamped where they become
    // the device rectangle, so an image never wraps round to the other end of the range.
    long long top = ToDeviceY(pass, y);
    long long left = ToDeviceX(pass, x);
    switch (IntCellDef(cells, TLegendFileRow::Pos, 0)) {
    case 0:
        top -= h;
        break;
    case 1:
        top -= h;
        left -= w / 2;
        break;
    case 2:
        top -= h;
        left -= w;
        break;
    case 3:
        top -= h / 2;
        break;
    case 4:
        top -= h / 2;
        left -= w / 2;
        break;
    case 5:
        top -= h / 2;
        left -= w;
        break;
    case 7:
        left -= w / 2;
        break;
    case 8:
        left -= w;
        break;
    default:
        break;
    }
    const TRect rect(TruncToInt(double(left)), TruncToInt(double(top)), TruncToInt(double(left + w)),
                     TruncToInt(double(top + h)));
    if (!pass.DrawCanvas || !pass.DrawCanvas->StretchDraw(rect, *picture.Graphic()))
        return {};
    return rect;
}

namespace {

// How far a title keeps inside the sheet's edges, device pixels: the ink of a first or last
// glyph reaches a little past its cell (a title flush with the sheet's edge lost a sliver of
// its last letter in a bitmap, one moved down to the bottom edge the feet of its brackets).
int TitleInset(const TRect& box)
{
    return std::max(1, box.Height() / 12);
}

// The smallest cell height, page units, a shrunk title may keep: 1.2 mm on paper.
constexpr int SmallestTitleHeight = 120;

// Where a title goes so that it lies whole on the page's sheet: a title wider than the sheet
// is given its width (maxWidth, page units; the font shrinks to it), and one that reaches past
// an edge moves in just far enough. Without a sheet, the anchor as it is. readable turns false
// for a title that would shrink below the smallest height a reader reads.
QPoint TitleOnSheet(TDrawPass& pass, QPoint anchor, int origin, const QString& text, const TFont& font,
                    int& maxWidth, bool* readable = nullptr)
{
    maxWidth = -1;
    if (readable)
        *readable = true;
    if (pass.PageSize.isEmpty() || !(pass.DrawScale > 0))
        return anchor;
    TRect sheet(ToDeviceX(pass, 0), ToDeviceY(pass, 0), ToDeviceX(pass, pass.PageSize.width()),
                ToDeviceY(pass, pass.PageSize.height()));
    TRect box = RichTextBounds(pass, anchor, origin, 0, text, font, false, 0, maxWidth);
    if (box.IsEmpty())
        return anchor;
    const int inset = TitleInset(box);
    sheet = TRect(sheet.Left + inset, sheet.Top + inset, sheet.Right - inset, sheet.Bottom - inset);
    if (box.Width() > sheet.Width()) {
        // Less the pixel the box has on each side beyond its text.
        maxWidth = std::max(1, TruncToInt((sheet.Width() - 2) / pass.DrawScale) - 1);
        box = RichTextBounds(pass, anchor, origin, 0, text, font, false, 0, maxWidth);
        if (readable)
            *readable = RichTextCellHeight(pass, text, font, maxWidth) >= SmallestTitleHeight * pass.DrawScale;
    }
    const auto shift = [&](int low, int high, int from, int to) {
        const int by = from < low ? low - from : to > high ? high - to : 0;
        return by > 0 ? int(std::ceil(by / pass.DrawScale)) : int(std::floor(by / pass.DrawScale));
    };
    return anchor + QPoint(shift(sheet.Left, sheet.Right, box.Left, box.Right),
                           shift(sheet.Top, sheet.Bottom, box.Top, box.Bottom));
}

// A title that lies over a box moves up (upper: first) or down just clear of it, the first way
// that keeps it whole on the sheet; where neither does it stays.
QPoint TitleClearOf(TDrawPass& pass, QPoint anchor, int origin, const QString& text, const TFont& font,
                    int maxWidth, const TRect& box, bool upFirst)
{
    if (!(pass.DrawScale > 0))
        return anchor;
    const TRect at = RichTextBounds(pass, anchor, origin, 0, text, font, false, 0, maxWidth);
    const bool overlaps =
        at.Left < box.Right && box.Left < at.Right && at.Top < box.Bottom && box.Top < at.Bottom;
    if (at.IsEmpty() || !overlaps)
        return anchor;
    const bool sheet = !pass.PageSize.isEmpty();
    const int top = ToDeviceY(pass, 0);
    const int bottom = ToDeviceY(pass, pass.PageSize.height());
    const QPoint up = anchor - QPoint(0, int(std::ceil((at.Bottom - box.Top) / pass.DrawScale)));
    const QPoint down = anchor + QPoint(0, int(std::ceil((box.Bottom - at.Top) / pass.DrawScale)));
    for (const QPoint& to : upFirst ? std::array{up, down} : std::array{down, up}) {
        const TRect moved = RichTextBounds(pass, to, origin, 0, text, font, false, 0, maxWidth);
        if (!sheet || (moved.Top >= top && moved.Bottom <= bottom))
            return to;
    }
    return anchor;
}

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Where a title keeps clear of the axis texts (labels, offsets, titles of the axes): moved
// away from the panels (up: the upper title) past every text it would cover, no further than
// needed. None when it would leave the sheet on the way: a title over an axis text hides what
// the reader takes the scale from.
std::optional<QPoint> TitleClearOfTexts(TDrawPass& pass, QPoint anchor, int origin, const QString& text,
                                        const TFont& font, int maxWidth, const std::vector<TRect>& texts, bool up)
{
    if (texts.empty() || !(pass.DrawScale > 0))
        return anchor;
    const bool sheet = !pass.PageSize.isEmpty();
    const int top = ToDeviceY(pass, 0);
    const int bottom = ToDeviceY(pass, pass.PageSize.height());
    QPoint at = anchor;
    // Each step passes at least one more text; a title can pass no more than there are.
    for (std::size_t step = 0; step <= texts.size(); ++step) {
        const TRect box = RichTextBounds(pass, at, origin, 0, text, font, false, 0, maxWidth);
        if (box.IsEmpty())
            return at;
        if (sheet && (box.Top < top + TitleInset(box) || box.Bottom > bottom - TitleInset(box)))
            return std::nullopt;
        int by = 0;
        for (const TRect& t : texts) {
            if (t.IsEmpty() || !Overlap(box, t))
                continue;
            by = std::max(by, up ? box.Bottom - t.Top : t.Bottom - box.Top);
        }
        if (by == 0)
            return at;
        const int units = std::max(1, int(std::ceil(by / pass.DrawScale)));
        at += QPoint(0, up ? -units : units);
    }
    return std::nullopt;
}

} // namespace

namespace {

// An enabled or disabled title with where it stands before anything else is taken into account.
struct TTitle
{
    bool Enabled;
    const QString& Text;
    const TFont& Font;
    QPoint Anchor;
    int Origin;
};

std::array<TTitle, 2> PageTitles(TDrawPass& pass)
{
    const TDrawOption& option = CurrentDrawOption(pass);
    const int last = std::clamp(pass.DrawPanelCount, 1, static_cast<int>(pass.AxisY.size())) - 1;
    return {TTitle{option.Title1Enabled, option.Title1, option.Title1Font,
                   QPoint(AxisCenter(pass.AxisX) + option.Title1dx, pass.AxisY[0].PixelOrigin - option.Title1dy), 1},
            TTitle{option.Title2Enabled, option.Title2, option.Title2Font,
                   QPoint(AxisCenter(pass.AxisX) + option.Title2dx,
                          pass.AxisY[static_cast<size_t>(last)].PixelOrigin +
                              AxisLength(pass.AxisY[static_cast<size_t>(last)]) - option.Title2dy),
                   7}};
}

} // namespace

std::vector<TRect> TitleBoxes(TDrawPass& pass, const std::vector<TRect>& axisTexts)
{
    std::vector<TRect> boxes;
    const std::array<TTitle, 2> titles = PageTitles(pass);
    for (std::size_t i = 0; i < 2; ++i) {
        const TTitle& t = titles[i];
        if (!t.Enabled)
            continue;
        int maxWidth = -1;
        bool readable = true;
        const QPoint anchor = TitleOnSheet(pass, t.Anchor, t.Origin, t.Text, t.Font, maxWidth, &readable);
        const std::optional<QPoint> clear =
            TitleClearOfTexts(pass, anchor, t.Origin, t.Text, t.Font, maxWidth, axisTexts, i == 0);
        if (!clear || !readable)
            continue;
        const TRect box = RichTextBounds(pass, *clear, t.Origin, 0, t.Text, t.Font, false, 0, maxWidth);
        if (!box.IsEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

void DrawTitles(TDrawPass& pass, const TRect* keepClearOf, const std::vector<TRect>& axisTexts)
{
    TRect* hit = IsScreenCanvas(pass) && pass.GraphHitRects ? pass.GraphHitRects->TitleRect.data() : nullptr;
    const std::array<TTitle, 2> titles = PageTitles(pass);
    for (int i = 0; i < 2; ++i) {
        const TTitle& t = titles[static_cast<size_t>(i)];
        // A hidden title cannot be picked where it was last drawn.
        TRect rect;
        if (t.Enabled) {
            int maxWidth = -1;
            bool readable = true;
            QPoint anchor = TitleOnSheet(pass, t.Anchor, t.Origin, t.Text, t.Font, maxWidth, &readable);
            const std::optional<QPoint> clear =
                TitleClearOfTexts(pass, anchor, t.Origin, t.Text, t.Font, maxWidth, axisTexts, i == 0);
            if (clear && readable) {
                anchor = *clear;
                if (keepClearOf) {
                    // Clear of the block list too, where that leaves it clear of the axis texts.
                    const QPoint moved =
                        TitleClearOf(pass, anchor, t.Origin, t.Text, t.Font, maxWidth, *keepClearOf, i == 0);
                    const TRect box = RichTextBounds(pass, moved, t.Origin, 0, t.Text, t.Font, false, 0, maxWidth);
                    if (std::none_of(axisTexts.begin(), axisTexts.end(),
                                     [&](const TRect& r) { return !r.IsEmpty() && Overlap(box, r); }))
                        anchor = moved;
                }
                rect = DrawRichText(pass, anchor, t.Origin, 0, t.Text, t.Font, true, White, false, 0, 0,
                                    maxWidth);
                pass.LastTextRect = rect;
            } else if (!StripComment(t.Text).isEmpty()) {
                NoteNoRoomOnSheet(pass, i == 0 ? QStringLiteral("the upper title") : QStringLiteral("the lower title"));
            }
        }
        if (hit)
            hit[i] = rect;
    }
}

void DrawArrowRows(TDrawPass& pass, const TGraphView& view)
{
    if (!view.Legend)
        return;
    const TStringGridModel& grid = *view.Legend->StrGridArrow;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (IsOn(view, TLegendKind::Arrow, grid, r) && !DrawArrowRow(pass, grid.RowCells(r)))
            NoteBadRow(pass, "arrow", r);
    }
}

void DrawTextRows(TDrawPass& pass, const TGraphView& view, std::vector<TAnnotationRect>* rects)
{
    if (!view.Legend)
        return;
    const TAnnotations& legend = *view.Legend;
    const TStringGridModel& grid = *legend.StrGridText;
    const bool screen = IsScreenCanvas(pass);
    for (int r = 1; r < grid.RowCount(); ++r) {
        TRect rect;
        const bool drawn =
            IsOn(view, TLegendKind::Text, grid, r) && DrawTextRow(pass, grid.RowCells(r), legend.TextFontOrDefault(r), rect);
        if (IsOn(view, TLegendKind::Text, grid, r) && !drawn)
            NoteBadRow(pass, "text", r);
        if (drawn)
            pass.LastTextRect = rect;
        if (screen && rects)
            rects->push_back(TAnnotationRect{false, r, drawn, drawn ? rect : TRect()});
    }
}

void DrawImageRows(TDrawPass& pass, const TGraphView& view, bool atLast, std::vector<TAnnotationRect>* rects)
{
    if (!view.Legend)
        return;
    const TStringGridModel& grid = *view.Legend->StrGridFile;
    const bool screen = IsScreenCanvas(pass);
    for (int r = 1; r < grid.RowCount(); ++r) {
        const QStringList cells = grid.RowCells(r);
        if ((IntCellDef(cells, TLegendFileRow::AtLast, 1) != 0) != atLast)
            continue;
        TRect rect;
        if (IsOn(view, TLegendKind::File, grid, r)) {
            rect = DrawImageRow(pass, cells, view.DataDir, view.ScreenPixelsPerInch, &view.Legend->Images);
            if (!rect.IsEmpty())
                pass.LastTextRect = rect;
        }
        if (screen && rects)
            rects->push_back(TAnnotationRect{true, r, !rect.IsEmpty(), rect.IsEmpty() ? TRect() : rect});
    }
}

void KeepRowImages(const TGraphView& view)
{
    if (!view.Legend)
        return;
    const TStringGridModel& grid = *view.Legend->StrGridFile;
    QStringList files;
    for (int r = 1; r < grid.RowCount(); ++r) {
        const QString path = grid.Cells(TLegendFileRow::path, r);
        if (!path.trimmed().isEmpty())
            files.append(ResolveStoredPath(path, view.DataDir));
    }
    view.Legend->Images.KeepOnly(files);
}

void ClearAnnotationRects(const TAnnotations& legend, std::vector<TAnnotationRect>& rects)
{
    for (const bool image : {false, true}) {
        const TStringGridModel& grid = image ? *legend.StrGridFile : *legend.StrGridText;
        for (int r = 1; r < grid.RowCount(); ++r)
            rects.push_back(TAnnotationRect{image, r, false, TRect()});
    }
}

QPoint OffsetPoint(QPoint& p, int dx, int dy)
{
    p = QPoint(p.x() - dx, p.y() - dy);
    return p;
}

namespace {

// Canvas and scale for one call; the origin stays as it is.
class TCanvasSwap
{
public:
    TCanvasSwap(TDrawPass& pass, TCanvas& canvas, double scale)
        : m_pass(pass), m_canvas(pass.DrawCanvas), m_scale(pass.DrawScale)
    {
        pass.DrawCanvas = &canvas;
        pass.DrawScale = scale;
    }
    ~TCanvasSwap()
    {
        m_pass.DrawCanvas = m_canvas;
        m_pass.DrawScale = m_scale;
    }
    TCanvasSwap(const TCanvasSwap&) = delete;
    TCanvasSwap& operator=(const TCanvasSwap&) = delete;

private:
    TDrawPass& m_pass;
    TCanvas* m_canvas;
    double m_scale;
};

} // namespace

bool DrawArrowRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells)
{
    TCanvasSwap swap(pass, canvas, scale);
    return DrawArrowRow(pass, cells);
}

TRect DrawTextRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells,
                    const TFont& font)
{
    TCanvasSwap swap(pass, canvas, scale);
    TRect rect;
    return DrawTextRow(pass, cells, font, rect) ? rect : TRect();
}

TRect DrawImageRowOn(TDrawPass& pass, TCanvas& canvas, double scale, const QStringList& cells,
                     const QString& dataDir, int screenPpi, const TAnnotationImages* images)
{
    TCanvasSwap swap(pass, canvas, scale);
    return DrawImageRow(pass, cells, dataDir, screenPpi, images);
}
