#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace kvtest {

// A text cell as a recording canvas wrote it: the text, its device box (turned texts by the
// box around the turned cell) and whether its background was filled. The background laid
// under a whole block of several lines (a filled polygon without a pen) is one more entry,
// "(background)"; the runs written on it share its group, every other cell has its own.
struct TRecordedText
{
    QString Text;
    QRect Box;
    bool Opaque = false;
    int Group = 0;
    // The font's cell height (device pixels, as the recording gives it, negative for a
    // character height) and its orientation (tenths of a degree, counter-clockwise).
    int Height = 0;
    int Orientation = 0;
};

// The texts of a recording listing (its "TextOut" lines and block backgrounds), in drawing
// order; empty cells are left out.
std::vector<TRecordedText> RecordedTexts(const QStringList& lines);

// The frames of a recording listing: every closed four-sided path along the device axes (a
// "MoveTo" followed by four "LineTo" lines), as the band each side's pen covers.
std::vector<QRect> RecordedFrameLines(const QStringList& lines);
// The frames themselves, each the rectangle along the middle of its lines, in drawing order.
std::vector<QRect> RecordedFrames(const QStringList& lines);

// The sheet of paper (millimetres) in device pixels, drawn at a scale (pixels per 0.01 mm) with
// a device origin: where a page drawing must keep every text.
QRect PageRect(QSize paperMm, double scale, QPoint origin = QPoint());
// A4 upright at 10 pixels a millimetre, the page of most drawing tests.
QRect A4Page();

// What a reader would find unreadable on a drawn page, anywhere on it (labels of two panels as
// well as of one): two texts whose boxes overlap or come within a pixel of each other (the runs
// of one label, written side by side, and the runs of one block on its common background
// excepted), a text on a filled box that lies across a frame line (and wipes out a piece of
// it), and a text that does not lie whole on the page. One line a fault, naming the texts;
// empty when none.
QStringList TextLayoutFaults(const QStringList& lines, const QRect& page);

// Success when a listing has none of those faults; else a failure that lists them.
::testing::AssertionResult TextsKeepApart(const QStringList& lines, const QRect& page);

} // namespace kvtest
