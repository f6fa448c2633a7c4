#pragma once

#include "platform/gfx/Canvas.h"
#include "platform/gfx/GraphicsTypes.h"
#include "scale/AxisRecord.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The drawing context every drawing function of the graph works through, and the primitives
// that turn page coordinates into device coordinates and draw clipped, dashed and
// end-decorated lines.
//
// Page units are integers in 0.01 mm from the page's left top corner, x to the right and y
// downwards; angles are degrees counter-clockwise as seen on the page. A device coordinate is
// trunc(page x DrawScale - DrawOrigin). Every conversion of a computed length or position to
// an integer truncates towards zero unless a function says otherwise.
//
// Everything one drawing works through lives in a TDrawPass, made for that drawing and gone
// with it: the canvas, scale and origin, the pen state, the facts of the page being drawn, the
// axis records, where the hit rectangles, tags and fit text of the drawing go and the notes on
// skipped elements. What a page drawing chose for the model comes back in its result
// (DrawResult.h), and so does the page's geometry (TViewAxes), which is all the view keeps of a
// drawing for its cursor readout, its picking and the next zoom. Every drawing function takes
// the pass it works in as its first parameter. Nothing mutable is shared between passes, so two
// threads can draw two pages at once, each in a pass of its own.

struct TDrawOption;
struct TGraphHitRects;
struct TPreparedLineSet;
class TStringList;

// Where the page stands on the canvas of a drawing and how its axes are laid out: what the
// cursor readout turns pixels back into values with, what picking measures against, and what
// a zoom drawing or a drawing at a relative scale builds on. A pass is laid out in one; the
// drawing hands a copy back in its result.
struct TViewAxes
{
    // Device pixels per page unit.
    double DrawScale = 0;
    // Device offset, itself a scaled page position.
    QPoint DrawOrigin{0, 0};
    // The number of Y panels of the page (1 to 5; PanelCount of the graph tables is the most
    // there can be), and whether any panel had a right-hand axis with a valid range.
    int DrawPanelCount = 0;
    bool AnyPanelHasRight = false;
    // The sheet the page is laid out on, page units (0.01 mm) from the page's origin; empty
    // while no layout has been read. Axis texts keep on it.
    QSize PageSize;
    // The eleven axis records: X, the Y axis of each stacked panel and the right-hand axis of
    // each panel.
    TDrawAxis AxisX;
    std::array<TDrawAxis, 5> AxisY{};
    std::array<TDrawAxis, 5> AxisR{};
    // Why each panel of the page was left out (empty: drawn). A zoom of another axis keeps the
    // panels as they were, so a panel left out stays out with its reason, and the readout says
    // it instead of reading a range that was never drawn.
    std::array<QString, 5> PanelLeftOut{};
};

// The point buffers of the line drawers. Whoever draws the same large pages again and again
// (the main window) keeps a set and hands it to each pass: fresh pages for millions of points
// cost more than drawing them. One set serves one drawing at a time.
struct TDrawScratch
{
    std::vector<QPoint> PolylinePoints;
    std::vector<double> CurveXs;
    std::vector<double> CurveYs;
};

struct TDrawPass : TViewAxes
{
    // The current canvas (not owned); null draws nothing.
    TCanvas* DrawCanvas = nullptr;
    // Smallest distance in page units between successive pen points LineToTracked draws; set
    // with the pen width.
    int MinPenStep = 0;
    // Where LineToTracked last put the pen, page units; (-100, -100) before any drawing.
    QPoint LastPenPoint{-100, -100};
    // Tag origin code (0..8) and angle (degrees) left by the last drawn segment of a block line;
    // while AutoTagStepPending they are still to be worked out from that segment (SettleAutoTag).
    int AutoTagOrigin = 0;
    int AutoTagAngle = 0;
    bool AutoTagStepPending = false;
    QPoint AutoTagStepFrom, AutoTagStepTo;
    // Whether the panel being drawn has a right-hand axis with a valid range.
    bool PanelHasRight = false;
    // The Y row a panel without one of its own shows while the panels are drawn: the row of the
    // nearest panel above; -1 outside that time. The model's own assignment stays as it is.
    std::array<int, 5> BorrowedRowY{-1, -1, -1, -1, -1};
    // Whether the bottom panel gets the X labels and title; the page drawing takes it from the
    // view.
    bool ShowXAxisTexts = true;
    // The device boxes of the axis texts (labels, offsets, titles) of the panels drawn so far on
    // this page: the texts of the next panel keep clear of those of the panels above. Emptied at
    // the start of every drawing.
    std::vector<TRect> PageAxisTextBoxes;
    // Where the page drawing collects the device boxes of the texts drawn while it is set (the
    // axes' labels and titles), which the block list keeps clear of; null collects nothing.
    std::vector<TRect>* TextBoxSink = nullptr;
    // The rectangle of the last text, title or image drawing, device pixels.
    TRect LastTextRect;
    // Vertex list of polygons (device points); filled right before each use.
    std::array<QPoint, 10> PointBuffer{};

    // The canvas of the graph view when this drawing is on it; drawers record hit rectangles
    // only while they draw on it.
    TCanvas* ScreenCanvas = nullptr;
    // Where the hit rectangles of a drawing on the view are recorded (AxisDraw.h): the page
    // drawing points it at its result's for the length of the drawing; without them nothing is
    // recorded.
    TGraphHitRects* GraphHitRects = nullptr;
    // The list QueueTag appends to while a page is drawn (Tags.h; the page drawing's result);
    // null queues nothing.
    TStringList* TagQueue = nullptr;
    // The text least-squares curves append their coefficients to (the page drawing's result);
    // null writes none.
    QStringList* FitText = nullptr;
    // The lines prepared for the drawing under way (Series.h), or null.
    TPreparedLineSet* PreparedLines = nullptr;
    // How many threads a drawing may spread its longest walks over (the marks of a block's
    // points); 0 lets it choose by the cores and the work. The picture is the same either way.
    int Threads = 0;
    // The drawing options (not owned); null: the default options.
    const TDrawOption* DrawOptionPtr = nullptr;
    // The canvas text is measured on: one without a device (text layout is the same on every
    // device).
    TCanvas TextMeasure;
    // Elements skipped for a bad cell since the notes were last taken.
    QStringList SkippedElements;
    // Texts of the page left out because the sheet has no room for them, since last taken.
    QStringList NoRoomOnSheet;
    // The panel the X labels and title are drawn under: the lowest panel drawn, for a page
    // whose last panel is left out; -1: the page's last panel.
    int XLabelsPanel = -1;
    // Axes whose labels are left out for another reason than room, each with it ("Y1 labels:
    // ..."), since last taken.
    QStringList Unlabelled;
    // The caller's point buffers (not owned), or null for the pass's own.
    TDrawScratch* Scratch = nullptr;
    TDrawScratch OwnScratch;
    // Called now and then while the page walks its blocks, with the share of the walks done (0 to
    // 1): a drawing of a million blocks lasts long enough for the view to hand the window its
    // turns there. It must leave the model, the canvas and this pass alone. Empty: never called.
    std::function<void(double)> Progress;
    // The page's walks over the block rows: how many steps in all, and how many are done.
    std::int64_t ProgressSteps = 0;
    std::int64_t ProgressDone = 0;
};

// Tells Progress how far the page's walks over the blocks have come.
inline void ReportDrawProgress(TDrawPass& pass)
{
    pass.Progress(pass.ProgressSteps > 0 ? std::min(1.0, double(pass.ProgressDone) / double(pass.ProgressSteps))
                                         : 0.0);
}

// One step of the page's walks over its block rows; every so many steps Progress is told.
inline void StepDrawProgress(TDrawPass& pass)
{
    // A call a few hundred blocks: the steps themselves cost a few microseconds each.
    constexpr std::int64_t StepsACall = 512;
    if (++pass.ProgressDone % StepsACall != 0 || !pass.Progress)
        return;
    ReportDrawProgress(pass);
}

// One step of a long walk within a block (its rows read, its line's segments drawn): a block of
// millions of rows takes seconds on its own, so every so many steps (counted in `steps`)
// Progress is told how far the page's walks over the blocks have come.
inline void TickDrawProgress(TDrawPass& pass, std::int64_t& steps)
{
    constexpr std::int64_t StepsACall = 4096;
    if (++steps % StepsACall != 0 || !pass.Progress)
        return;
    ReportDrawProgress(pass);
}

// The point buffers a pass's line drawers fill.
TDrawScratch& LineBuffers(TDrawPass& pass);

// The canvas text is measured on, whatever is being drawn on (the pass's TextMeasure).
TCanvas& MeasureCanvas(TDrawPass& pass);

// The drawing options of the pass; the main window points its passes at the project's record.
// Without one the defaults apply.
const TDrawOption& CurrentDrawOption(const TDrawPass& pass);
void SetCurrentDrawOption(TDrawPass& pass, const TDrawOption* option);

// A pass for a drawing that builds on an earlier one (the view's next drawing, printing,
// export): it starts with that drawing's scale and origin (a relative scale multiplies them),
// its panel facts and its axis records (a zoom drawing keeps the last layout), and draws with
// the given options (null: the defaults).
TDrawPass PassFollowing(const TViewAxes& last, const TDrawOption* option);

// Saves canvas, scale and origin of a pass and puts them back when it goes.
class TDrawContextSaver
{
public:
    explicit TDrawContextSaver(TDrawPass& pass);
    ~TDrawContextSaver();
    TDrawContextSaver(const TDrawContextSaver&) = delete;
    TDrawContextSaver& operator=(const TDrawContextSaver&) = delete;

private:
    TDrawPass& m_pass;
    TCanvas* m_canvas;
    double m_scale;
    QPoint m_origin;
};

// The plot area a line is clipped to, page units, edges inside: x from Left to Right, y from
// Top to Bottom. A panel's area is the span of the X axis times the span of its Y or R axis.
struct TClipArea
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Line-end shapes of arrow annotations; any other value is drawn as a triangle.
enum TLineEnd : int
{
    leNone = 0,
    leDot = 1,
    leArrow = 2,
    leTriangle = 3
};

// A double truncated towards zero into the int32 range (NaN gives 0), so coordinates far off
// the page never overflow.
int TruncToInt(double value);

// Conversions and geometry.
int ToDeviceX(TDrawPass& pass, int x);
int ToDeviceY(TDrawPass& pass, int y);
QPoint ToDevicePoint(TDrawPass& pass, QPoint page);
// Clip code of a page point: 1 left of the area, 2 right, 4 above, 8 below.
std::uint8_t OutCode(QPoint p, const TClipArea& area);
QPoint RotatePoint(QPoint p, QPoint centre, double degrees);
// The point at fraction t of the segment, rounded half up; t is clamped to 0..1.
QPoint PointOnSegment(QPoint p0, QPoint p1, double t);
// trunc of the Euclidean distance; computed in doubles, so any two points give a result.
int Distance(QPoint p, QPoint q);
// Distance of m from the line through p and q (from p when p and q are the same point),
// truncated; products are formed in doubles, so points far off the page give true distances.
int PointLineDistance(QPoint p, QPoint q, QPoint m);
bool IsScreenCanvas(TDrawPass& pass);

// Pen and lines, all on DrawCanvas.
// Pen width trunc(w x DrawScale), at least one pixel; MinPenStep half of it in page units, at
// least 1.
void SetPenWidth(TDrawPass& pass, int width);
// Moves the canvas pen to the device point of a page point unless it is there; returns it.
QPoint MoveToPage(TDrawPass& pass, QPoint p);
// A line from p by (dx, dy) page units, the offsets scaled and rounded up.
void LineByOffset(TDrawPass& pass, QPoint p, double dx, double dy);
// A line drawn through LastPenPoint, skipping pen steps not longer than MinPenStep; records
// the automatic tag origin and angle of the segment.
void LineToTracked(TDrawPass& pass, QPoint p0, QPoint p1, bool start);
// Works out AutoTagOrigin and AutoTagAngle from the last segment LineToTracked drew, when that is
// still to be done; whoever reads or sets them after a line calls this first.
void SettleAutoTag(TDrawPass& pass);
// LineToTracked clipped to the area (Cohen-Sutherland in page units); without an area or
// with clip off the segment is drawn whole. A segment leaving the area leaves the tag origin
// pointing outwards across the edge it crossed.
void DrawClippedLine(TDrawPass& pass, QPoint p0, QPoint p1, const TClipArea* area, bool clip, bool start);
// One segment of a line of type 0..9 (the pattern of type mod 5) and pitch in page units;
// phase is how much of the pattern's period was used before p0 and the result is the phase
// after p1. A negative type only starts a new line at p0. A dashed type with a pitch below 1
// draws solid.
double DrawDashedSegment(TDrawPass& pass, QPoint p0, QPoint p1, int type, int pitch, const TClipArea* area,
                         double phase, bool clip);
// One dash of a pattern at pos..pos + d along the segment of length len; returns pos + d.
double DrawDashPiece(TDrawPass& pass, QPoint p0, QPoint p1, double pos, double len, double d,
                     const TClipArea* area, bool clip);
// The arrow annotation's line from p0 to p1 (page units) with its two end shapes.
void DrawLineWithEnds(TDrawPass& pass, QPoint p0, QPoint p1, int startShape, int endShape, int width,
                      TColor colour);
// The end shape at e of a line coming from q (device points); returns where the line itself
// ends.
QPoint DrawLineEnd(TDrawPass& pass, QPoint e, QPoint q, int shape);

// The dash pattern of a line type (taken mod 5) in units of the pitch: dash, gap, dash, ...;
// empty for solid.
struct TDashPattern
{
    std::array<int, 6> Lengths{};
    int Count = 0;
    // Sum of the lengths, in units of the pitch.
    int Period = 0;
};
TDashPattern DashPatternOf(int type);

// Grid cells the drawing reads strictly (layout, mark, line and arrow cells). A cell that is
// not an integer makes the drawing skip the element that needs it and note it here; the page
// drawing shows the notes once, in the status text, after the page is drawn.
bool ReadStrictIntCell(const QString& cell, int& value);
// Each Note keeps a text once; each Take gives the notes since its last call, joined, and forgets them.
void NoteSkippedElement(TDrawPass& pass, const QString& what);
QString TakeSkippedElements(TDrawPass& pass); // joined with "; "
// An axis whose labels are left out for another reason than room ("Y1 labels: ...").
void NoteUnlabelled(TDrawPass& pass, const QString& what);
QString TakeUnlabelled(TDrawPass& pass); // joined with "; "
// A text of the page (the X labels, a title) left out because it has no room on the sheet.
void NoteNoRoomOnSheet(TDrawPass& pass, const QString& what);
QString TakeNoRoomOnSheet(TDrawPass& pass); // joined with ", "
