#pragma once

#include "draw/DrawContext.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "scale/AxisRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace drawtest {

// X and Y1 from 0 to 100 over the page square 100..1900: x = 100 + 18 v, y = 1900 - 18 v.
inline void PlainPanelAxes(TDrawPass& pass, int kind = akNormalAuto)
{
    for (TDrawAxis* a : {&pass.AxisX, &pass.AxisY[0]}) {
        *a = TDrawAxis();
        a->Factor = 1;
        a->Min = 0;
        a->Max = 100;
        a->Pitch = 10;
        a->Kind = kind;
        SetAxisGeometry(*a, 100, 1800);
    }
}

// A recording canvas made the drawing context's canvas for the length of a test, at a given
// scale and origin. Each test draws in a pass of its own, so the values one drawing leaves for
// the next start from their program-start state and nothing is left behind for the next test.
class RecordingContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text layout needs the application's font database.
        kvtest::EnsureApp();
        Use(1.0, QPoint(0, 0));
    }

    void Use(double scale, QPoint origin)
    {
        Pass.DrawCanvas = &Canvas;
        Pass.DrawScale = scale;
        Pass.DrawOrigin = origin;
        Pass.LastPenPoint = QPoint(-100, -100);
        Pass.PageAxisTextBoxes.clear();
        Pass.AutoTagOrigin = 0;
        Pass.AutoTagAngle = 0;
        Pass.AutoTagStepPending = false;
        Pass.MinPenStep = 1;
        Canvas.Pen = TPen();
        Canvas.Brush = TBrush();
        Canvas.MoveTo(0, 0);
        Device.Clear();
    }

    // The recorded lines that start with a call name ("LineTo", "Polygon", ...).
    QStringList Calls(const QString& name) const
    {
        QStringList out;
        for (const QString& line : Device.Lines())
            if (line.startsWith(name + QLatin1Char(' ')))
                out.append(line);
        return out;
    }

    // First, so that members of the tests' fixtures that draw find it.
    TDrawPass Pass;
    TRecordingDevice Device{QSize(2000, 1500)};
    TCanvas Canvas{&Device};
};

} // namespace drawtest
