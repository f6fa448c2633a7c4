#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A judge of a drawn page that reads it as its reader does: from the picture alone. The page is
// drawn as export draws it (the graph, then the block list over it) into a metafile, and that
// metafile is played back into a recording; from the recording the judge takes the frames of
// the panels, the label texts of every axis and where they stand, reads each label back into
// the value it names (decades, exponents, an offset written once beside the labels, dates and
// times) and checks that
//   (a) the labels of an axis are distinct, in order and evenly placed, and lie along the axis;
//   (b) every data point, mapped through its axes' printed labels, lies inside its panel and
//       has its mark drawn there;
//   (c) every text lies on the sheet at a readable size;
//   (d) every value not drawn is counted on the status bar, and what is left out of the sheet
//       is said there too: an axis shows two labels at least or its labels are said;
//   (e) no text lies over another (a page title over an axis label, a label over a title);
//   (f) the page drawn into a bitmap, as a PNG export draws it, leaves no ink on the sheet's
//       outermost pixels: nothing is cut at its edge;
// and that the next drawing of the same page, from the ranges the first one chose, gives the
// same labels at the same places.
namespace oracle {

// One axis of a page: its kind (the axis table's kinds), the values of its data column, a given
// pitch and given ends (none: automatic).
struct TAxisPlan
{
    int Kind = 0;
    std::vector<double> Values;
    std::optional<double> Pitch;
    std::optional<double> Min;
    std::optional<double> Max;
    // Its title; empty: "title" and the number of its data column.
    QString Title;
    // The given ends (one or both) are those of a zoom, the smaller the minimum: the values
    // beyond them lie off the panel, and only those inside are looked for.
    bool Zoomed = false;
};

struct TPagePlan
{
    QString Name;
    // The sheet, millimetres; the page layout is laid out on it.
    QSize PaperMm{210, 297};
    // A built-in layout (1..5, the A4 upright layouts of that many panels) instead of one laid
    // out on the sheet.
    int BuiltInLayout = 0;
    TAxisPlan X;
    // One Y axis per panel (1..5), and beside each an optional right-hand axis.
    std::vector<TAxisPlan> Y;
    std::vector<std::optional<TAxisPlan>> R;
    double Limit = 1e20;
    // The values are numbers a file holds, as its reader hands them on: one equal to a mark of a
    // cell without a number (1.343348e40, 1e308) is such a number, left out and said, not a
    // blank cell.
    bool FromFile = false;
    bool BlockList = false;
    // The page titles (empty: not shown) and the fonts of the scale labels, the axis titles
    // and the page titles in points (0: the drawing options' own).
    QString Title1 = QStringLiteral("Upper title of the page");
    QString Title2 = QStringLiteral("Lower title of the page");
    int ScalePt = 0;
    int AxisPt = 0;
    int TitlePt = 0;
    // The X axis' length and the height of every panel, millimetres, from the left end and the
    // top the layout on the sheet gives them; empty: laid out on the sheet.
    QSize PanelMm;
    // The blocks on the block list: the block of the data, and as many more that draw nothing.
    int ListedBlocks = 1;
    // Where the user put the block list, millimetres from the sheet's top left corner; none:
    // three quarters across and a twentieth down.
    std::optional<QPoint> ListAtMm;
};

struct TVerdict
{
    // One line per fault, naming the drawing, the axis and what is wrong; empty when none.
    QStringList Faults;
    // What the status bar said after the first drawing (the left-out note and the messages).
    QString Status;
    // The recording of the first drawing, for a failure to show, and its bitmap.
    QStringList Lines;
    QImage Bitmap;
    // The label texts of the first drawing by axis ("X", "Y1", "R1", ...), in order.
    std::vector<std::pair<QString, QStringList>> Labels;
    // The offsets written once beside the labels of an axis, by axis, where there is one.
    std::vector<std::pair<QString, QString>> Offsets;
};

TVerdict JudgePage(const TPagePlan& page);

// A seeded random page: linear, log and time axes, 1-5 panels, right-hand axes beside each kind
// of Y, given pitches and ends, magnitudes from 1e-300 to 1e300, constants, a single point,
// dates from the year 1600 to 9999, sheets from 50 x 50 mm to A3.
TPagePlan RandomPage(std::uint64_t seed);

// A random page widened beyond RandomPage(seed), whose pages stay as they were: titles of any
// length, fonts from 8 to 20 points, block lists, log axes with given ends and values of 0 or
// below among their data, drawn from a generator of their own.
TPagePlan RandomWidePage(std::uint64_t seed);

// A widened page cramped further: panels a few millimetres high beside long axis titles, block
// lists of many entries placed anywhere, down to the sheet's bottom edge, where no place may be
// clear for them.
TPagePlan RandomCrampedPage(std::uint64_t seed);

// A page as C++ source for a fixture, so that a failing seed can be kept.
QString PageSource(const TPagePlan& page);

// The value a label text names in its axis' space (a decade on a log axis, days on a time axis
// counted on without the negative fractions of date-times before 1900), given the offset and
// power written once beside the labels; the date of a label without one comes from the label
// before it. Exposed for the judge's own tests.
struct TLabelReading
{
    bool Ok = false;
    // Extended precision: a label and the offset it is written from add up to more digits
    // than a double holds.
    long double Value = 0;
};
// Continuous days from a date-time (days since 30 December 1899, the time of day as a fraction
// that is negative before then).
double ContinuousDays(double dateTime);
TLabelReading ReadTimeLabel(const QString& text, double& carriedDay);
TLabelReading ReadNumberLabel(const QString& text, double power, double offset);

} // namespace oracle
