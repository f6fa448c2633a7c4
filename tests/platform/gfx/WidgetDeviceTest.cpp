/*
 * Draws one scene twice through TCanvas, on a widget inside its paint event and on a bitmap's own
 * canvas, and requires both 160 by 100 images to match pixel for pixel. DrawScene is shared by
 * both, so a difference points to what lies beneath the canvas.
 */
#include "platform/gfx/Images.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

void DrawScene(TCanvas& canvas)
{
    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect(0, 0, 160, 100));
    canvas.Pen.Color = clNavy;
    canvas.MoveTo(5, 90);
    canvas.LineTo(150, 10);
    canvas.Pen.Width = 3;
    canvas.Brush.Color = clYellow;
    canvas.Rectangle(20, 20, 70, 60);
    canvas.Ellipse(80, 30, 120, 80);
    canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font.SetHeight(-14);
    canvas.Font.SetColor(clMaroon);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(10, 5, QStringLiteral("Voltage [mV]"));
    canvas.Font.SetOrientation(900);
    canvas.TextOut(140, 95, QStringLiteral("Time"));
}

// A widget that paints itself through a canvas in its paint event, as the graph view does.
class TCanvasWidget : public QWidget
{
public:
    explicit TCanvasWidget(std::function<void(TCanvas&)> draw) : m_draw(std::move(draw)) { resize(160, 100); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Qt allows painting on a widget only while its paint event runs, so the painter, device
        // and canvas are built here, each on the one before, and destroyed in reverse.
        QPainter painter(this);
        TPainterDevice device(&painter, TColorScheme::Desktop);
        TCanvas canvas(&device);
        m_draw(canvas);
    }

private:
    std::function<void(TCanvas&)> m_draw;
};

TEST(WidgetDevice, PaintsTheSamePixelsAsABitmap)
{
    kvtest::EnsureApp();
    TCanvasWidget widget(DrawScene);
    // QImage equality also compares the pixel format, hence RGB32 on both sides.
    const QImage onWidget = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onWidget.size(), QSize(160, 100));

    TBitmap bitmap(160, 100);
    DrawScene(bitmap.Canvas());
    EXPECT_EQ(onWidget, bitmap.Image().convertToFormat(QImage::Format_RGB32));
}

} // namespace
