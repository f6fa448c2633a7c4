/*
 * Checks three drawing helpers: copying a font into a TLogFont record, switching a tree of
 * controls on or off together with its caption colours, and stretching a bitmap onto a canvas. The
 * font tests compare single fields and then take a record back into a font. The widget and stretch
 * tests call EnsureApp first, since Qt widgets need an application object. The stretch tests
 * collect error messages through a sink that their fixture sets before a test and takes away after
 * it.
 */
#include "common/DrawHelpers.h"
#include "controls/KvStrGrid.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/support/TestSupport.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Degrees become tenths of a degree. Negative angles are brought into one turn, so -90 gives 2700
// and -450 gives -4500 + 7200 = 2700, while 450 stays 4500 and is not reduced.
TEST(FontToLogFont, EscapementAndStyleFields)
{
    const struct
    {
        int Angle;
        std::int32_t Escapement;
    } angles[] = {{0, 0},     {90, 900}, {-90, 2700},  {450, 4500},
                  {-1, 3590}, {-360, 0}, {-450, 2700}, {359, 3590}};
    TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetHeight(-17);
    font.SetStyle(fsBold | fsItalic);
    for (const auto& a : angles) {
        TLogFont lf;
        // A value other than 0, so that a field the helper left untouched would be noticed.
        lf.lfOrientation = 99;
        FontToLogFont(lf, font, a.Angle);
        EXPECT_EQ(lf.lfEscapement, a.Escapement) << a.Angle;
        EXPECT_EQ(lf.lfOrientation, 0);
    }
    TLogFont lf;
    FontToLogFont(lf, font, 30);
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfOutPrecision, 0);
    EXPECT_EQ(lf.lfClipPrecision, 16);
    EXPECT_EQ(lf.lfQuality, 0);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
    EXPECT_EQ(lf.FaceName(), QStringLiteral("DejaVu Sans"));

    // The record still holds the bold italic values from above, so weight and italic must be
    // written back to 0 and not merely left alone.
    font.SetStyle(fsUnderline | fsStrikeOut);
    font.SetHeight(25);
    FontToLogFont(lf, font, 0);
    EXPECT_EQ(lf.lfHeight, 25);
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);

    // The extreme angles must not overflow on the way.
    FontToLogFont(lf, font, INT_MIN);
    // Ten times INT_MIN does not fit into 32 bits; the result must still lie within one turn, 0 to
    // 3599.
    EXPECT_GE(lf.lfEscapement, 0);
    EXPECT_LT(lf.lfEscapement, 3600);
}

TEST(FontToLogFont, LongFaceNamesAreCutTo31Units)
{
    TFont font;
    // The name field has 32 units and the last is the closing zero, so 31 of the 40 letters
    // remain.
    font.SetName(QString(40, QLatin1Char('a')));
    TLogFont lf;
    FontToLogFont(lf, font, 0);
    EXPECT_EQ(lf.FaceName(), QString(31, QLatin1Char('a')));
    EXPECT_EQ(lf.lfFaceName[31], 0);

    // A character outside the basic plane is kept whole or dropped whole.
    font.SetName(QString(30, QLatin1Char('b')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cc"));
    FontToLogFont(lf, font, 0);
    // After 30 letters one unit is free, but the character needs a surrogate pair of two. It is
    // dropped, and the letters behind it do not move up.
    EXPECT_EQ(lf.FaceName(), QString(30, QLatin1Char('b')));

    // A canvas font takes the record back.
    TFont back;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetStyle(fsBold);
    font.SetHeight(-21);
    FontToLogFont(lf, font, -90);
    back.AssignLogFont(lf);
    EXPECT_EQ(back.Name(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.Height(), -21);
    EXPECT_EQ(back.Style(), TFontStyles(fsBold));
    // The record's lfOrientation is 0, so the font's orientation has to come from the escapement:
    // -90 degrees gives 2700.
    EXPECT_EQ(back.Orientation(), 2700);
}

TEST(EnableControlTree, DisablesTheWholeTreeAndGreysCaptions)
{
    kvtest::EnsureApp();
    QWidget panel;
    auto* group = new QGroupBox(QStringLiteral("Axis"), &panel);
    auto* grid = new TKvStrGrid(group);
    grid->SetCells(1, 1, QStringLiteral("cell"));
    auto* button = new QPushButton(QStringLiteral("OK"), group);
    auto* radios = new QGroupBox(QStringLiteral("Kind"), &panel);
    auto* radio = new QRadioButton(QStringLiteral("Log"), radios);
    auto* outside = new QPushButton(QStringLiteral("Close"), &panel);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(grid);
    layout->addWidget(button);
    const QColor windowText = ColorToQColor(clWindowText, TColorScheme::Desktop);
    const QColor grayText = ColorToQColor(clGrayText, TColorScheme::Desktop);
    // If the desktop showed both texts in the same colour, the checks below could not tell grey
    // from normal.
    ASSERT_NE(windowText, grayText);

    EnableControlTree(&panel, false, false);
    for (QWidget* w : std::initializer_list<QWidget*>{&panel, group, grid, button, radios, radio, outside}) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        // Qt sets this attribute on a widget that was disabled by its own call, not on one that is
        // merely inside a disabled parent.
        EXPECT_TRUE(w->testAttribute(Qt::WA_ForceDisabled)) << "each is disabled itself";
    }
    // The flag governs only the control passed in; everything inside is coloured.
    EXPECT_EQ(group->palette().color(QPalette::WindowText), grayText);
    EXPECT_EQ(radios->palette().color(QPalette::WindowText), grayText);
    EXPECT_EQ(grid->Font.Color(), clGrayText) << "the grid draws its cells in its font's colour";

    EnableControlTree(&panel, true, false);
    for (QWidget* w : std::initializer_list<QWidget*>{&panel, group, grid, button, radios, radio, outside})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_EQ(group->palette().color(QPalette::WindowText), windowText);
    EXPECT_EQ(grid->Font.Color(), clWindowText);

    // With the flag clear the control passed in keeps its colour.
    QGroupBox alone(QStringLiteral("Alone"));
    // The Active group is named because a disabled widget otherwise answers from its Disabled
    // group, whose colour can differ without any change by the helper.
    const QColor before = alone.palette().color(QPalette::Active, QPalette::WindowText);
    EnableControlTree(&alone, false, false);
    EXPECT_FALSE(alone.isEnabled());
    EXPECT_EQ(alone.palette().color(QPalette::Active, QPalette::WindowText), before);
    EnableControlTree(&alone, false, true);
    EXPECT_EQ(alone.palette().color(QPalette::Active, QPalette::WindowText), grayText);
    // A null control must be accepted; the test passes if the call returns.
    EnableControlTree(nullptr, true, true);
}

class StretchDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the object
        // is destroyed.
        SetStretchDrawErrorSink([this](const QString& message) { m_messages.append(message); });
    }
    void TearDown() override { SetStretchDrawErrorSink(nullptr); }

    QStringList m_messages;
};

TEST_F(StretchDraw, DoublesEveryPixelWithoutSkewOrSmoothing)
{
    // Five pixels wide: rows of 15 bytes that a 24-bit copy pads to 16.
    TBitmap source(5, 3, TPixelFormat::pf32bit);
    // The 15 pixels all have different colours, so a shifted row or a mixed-up column cannot go
    // unseen.
    QImage pattern(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pattern.setPixel(x, y, qRgb(x * 50, y * 100, 200 - x * 20 - y * 10));
    source.Assign(pattern);
    TBitmap target(20, 10);
    // The right and bottom edges are exclusive: the target is 10 by 6 pixels, exactly twice the
    // source.
    ASSERT_TRUE(StretchDrawBitmap(target.Canvas(), TRect(2, 1, 12, 7), source));
    const QImage& out = target.Image();
    // Halving the target position finds the source pixel: columns 0 and 1 come from 0, columns 8
    // and 9 from 4. Exact equality rules out smoothing.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(out.pixel(2 + x, 1 + y), pattern.pixel(x / 2, y / 2)) << x << ',' << y;
    // One pixel just left of the target and one just right of it must still be white; the mask
    // leaves the alpha byte out.
    EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(out.pixel(12, 6) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(m_messages.isEmpty());
}

// A device that refuses to draw images, as a printer does when its job has failed.
class TRefusingDevice : public TRecordingDevice
{
public:
    bool DrawImage(const TRect&, const QImage&, const TRect&) override { return false; }
};

TEST_F(StretchDraw, ReportsAFailedDrawing)
{
    TBitmap source(4, 4);
    TRefusingDevice device;
    TCanvas canvas(&device);
    EXPECT_FALSE(StretchDrawBitmap(canvas, TRect(0, 0, 8, 8), source));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("StretchDrawBitmap error!!\n")));
    // The heading with its line break is 26 characters long, so a longer message means that a
    // reason follows it.
    EXPECT_GT(m_messages[0].size(), 26);

    m_messages.clear();
    // A bitmap without a size fails as well and must also give exactly one message.
    TBitmap empty;
    TBitmap target(4, 4);
    EXPECT_FALSE(StretchDrawBitmap(target.Canvas(), TRect(0, 0, 4, 4), empty));
    EXPECT_EQ(m_messages.size(), 1);
}

} // namespace
