#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QString>

#include <array>
#include <cstdint>

class ProjectServices;
class TDataFileFormat;
class TMemIniFile;

// The drawing options of a project, which holds one instance for its life; the renderer, the
// axis scaling, the dialogs and data reading are handed it (or the fields they need) and read
// its fields by these names. Lengths and offsets are page units of 0.01 mm; colours are 0x00BBGGRR.
//
// Stored in seven ini sections, "Option(Block)", "Option(Grid)", "Option(Scale)",
// "Option(Axis)", "Option(Title1)", "Option(Title2)" and "Option", both in the project file
// and (as the user's defaults) in the settings file. Read and Write walk the same keys in the
// same order; seven of the keys hold main-window state (menu checks and the timer interval),
// which they move through the ProjectServices of the project the caller reads or writes for.
struct TDrawOption
{
    TDrawOption();

    // Upper and lower title texts; may hold the two characters "\n" and rich-text markup.
    QString Title1;
    QString Title2;
    // Block list: each name in the colour of its line sample.
    bool AutoColor = true;
    bool Title1Enabled = true;
    // Data reading replaces Title1 from the last data file read.
    bool Title1Auto = false;
    bool Title2Enabled = true;
    // Background cleared to white instead of painted with BackColor.
    bool bBackClear = false;
    // The main timer re-reads data files whose file time grew.
    bool bAutoRead = false;
    // Block tags in the colour of their block, with a frame.
    bool AutoColorTag = true;
    bool FrameTag = false;
    std::int32_t ShiftTag = 50;
    std::int32_t FrameWTag = 10;
    std::int32_t FrameSpaceTag = 50;
    // Tag background left clear instead of painted with BackColorT.
    bool BackClearTag = true;
    TColor BackColorT = 16777215;
    TColor ShadowC = 0;
    TColor GridColor = 8421504;
    TColor BackColor = 16777215;
    TColor BackColorB = 16777215;
    TColor FrameColor = 0;
    // Block-list frame: 0 none, 1 frame, 2 shadow, 3 three-dimensional.
    std::int32_t Frame = 2;
    // Grid and frame: 0 "None", 1 "Line", 2 "Dot", 3 "No Frame" (no grid, frame, ticks, tick
    // labels or axis titles), 4 "Line+Line", 5 "Line+Dot".
    std::int32_t GridType = 1;
    // Block list: shadow width, frame width, line-sample length, inner space, line pitch.
    std::int32_t Shadow = 200;
    std::int32_t FrameW = 40;
    std::int32_t LineLen = 1800;
    std::int32_t Space = 200;
    std::int32_t Space2 = 40;
    std::int32_t GridW = 20;
    std::int32_t SubGridW = 16;
    // Dot pitch of dotted grids.
    std::int32_t GridP = 100;
    // Plotting-area frame width.
    std::int32_t GridFrameW = 60;
    // Tick marks: line width, long and short length.
    std::int32_t ScaleW = 60;
    std::int32_t ScaleLL = 300;
    std::int32_t ScaleSL = 150;
    // Title offsets from their anchors: dx to the right, dy upwards.
    std::int32_t Title1dx = 0;
    std::int32_t Title1dy = 500;
    std::int32_t Title2dx = 0;
    std::int32_t Title2dy = -2000;
    // Tick-label offsets of the X, Y and R axes.
    std::int32_t ScaleXdy = -100;
    std::int32_t ScaleY0dx = -100;
    std::int32_t ScaleR0dx = 100;
    // Axis-title offsets: X, then the Y and R axes of panels 1 to 5.
    std::int32_t AxisXdx = 0;
    std::int32_t AxisXdy = -1000;
    std::array<std::int32_t, 5> AxisYdx{-1800, -1800, -1800, -1800, -1800};
    std::array<std::int32_t, 5> AxisYdy{};
    std::array<std::int32_t, 5> AxisRdx{1800, 1800, 1800, 1800, 1800};
    std::array<std::int32_t, 5> AxisRdy{};
    // Distance tolerance of the adaptive sampling of fitted curves.
    std::int32_t delta = 10;
    // Image export: JPEG quality 1..100, PNG compression 0..9.
    std::int32_t JPEGquality = 80;
    std::int32_t PNGcompress = 9;
    // Percent of the data range by which least-squares curves reach beyond each end.
    std::int32_t LSQcrv = 0;
    // Rich text: line feed, super/subscript size and shift, relative to the text height.
    double LFratio = 0.12;
    double SmallRatio = 0.58;
    double ShiftRatio = 0.5;
    // A value counts only when its magnitude is below this limit.
    double InvalidValueCheck = 1e20;
    TFont Title1Font;
    TFont Title2Font;
    TFont BlockFont;
    TFont TagFont;
    TFont AxisFont;
    TFont ScaleFont;
    // Tick labels of time axes of kind 5 ("Time(user format)").
    QString TimeFormat;

    // Every key of the seven sections with its default when absent or unreadable, and the
    // main-window state. Each read starts the fonts from their defaults, so a project without
    // font keys does not inherit the previous project's fonts. The timer interval is at least
    // one second and the export levels are kept to their ranges. Floats are read with ".".
    // The main-window state goes to `project` (none: it is not kept); `format` is the project's
    // data-file format, whose fixed-column files make the automatic upper title the default.
    void Read(const TMemIniFile& ini, ProjectServices* project, const TDataFileFormat* format);
    // Sets the keys only; keys of other origin in these sections stay. Floats with ".". The
    // main-window state comes from `project`; without one its keys get their defaults.
    void Write(TMemIniFile& ini, const ProjectServices* project) const;
    // White when bBackClear is set, else BackColor.
    TColor BackgroundColor() const;

    // The constructor's fonts: the default face, bold, 18/18/14/10/18/14 points.
    void ResetFonts();
};

// The lines the options write for the upper or lower page title and for the time format.
QString DrawOptionTitleLine(bool upper, const QString& title);
QString DrawOptionTimeFormatLine(const QString& format);
