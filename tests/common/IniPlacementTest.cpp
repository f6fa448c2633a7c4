/*
 * Checks how a stored window rectangle is brought back onto the monitors present, and how form
 * bounds are saved to and loaded from an ini file. The fixture replaces the monitor list with a
 * fixed pair, so the expected positions do not depend on the machine. Tests feed rectangles
 * directly to the fitting functions or send them through a TMemIniFile with SaveFormBounds and
 * LoadFormBounds, then read the geometry of a real widget. The replaced monitor list is
 * process-wide and is cleared after each test.
 */
#include "common/IniPlacement.h"

#include "platform/rtl/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

namespace {

// Two monitors side by side; the first has a panel on its left and a task bar at its bottom.
std::vector<TMonitorInfo> TwoMonitors()
{
    // Each entry holds the full bounds, then the work area. The first work area spans x 64 to 1919
    // and y 0 to 1039; on the second monitor the two rectangles are equal.
    return {{QRect(0, 0, 1920, 1080), QRect(64, 0, 1856, 1040)},
            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
}

class PlacementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A QWidget cannot be created before the application object exists.
        kvtest::EnsureApp();
        SetMonitorSource(TwoMonitors);
    }
    void TearDown() override { SetMonitorSource({}); }
};

// Left and top edges belong to a monitor, the pixel after its last one does not: 1919 is still the
// first monitor and 1920 already the second. The second is only 1024 high, so y 1024 lies on none,
// and -1 is the answer.
TEST_F(PlacementTest, MonitorIndexAtEdges)
{
    const struct
    {
        int x, y, index;
    } cases[] = {
        {0, 0, 0},     {1919, 1079, 0}, {1920, 0, 1},     {3199, 1023, 1},
        {3200, 0, -1}, {-1, 0, -1},     {1920, 1024, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(MonitorIndexAt(c.x, c.y), c.index);
    }
}

// The window's centre picks the monitor. With x 1700 and width 400 the centre is near 1900, on the
// first monitor, and the right edge moves back to 1920, giving 1520. The bottom case gives 1040 -
// 300 = 740. A window starting left of the work area goes to the monitor's edge, 0, not to 64. A
// centre on no monitor gives 0, 0.
TEST_F(PlacementTest, FitKeepsWindowOnItsMonitor)
{
    const struct
    {
        const char* name;
        QRect stored; // left, top, width, height
        QPoint expected;
    } cases[] = {
        {"inside stays", QRect(100, 100, 400, 300), QPoint(100, 100)},
        {"right edge past work area", QRect(1700, 100, 400, 300), QPoint(1520, 100)},
        {"left of work area: monitor edge", QRect(10, 100, 400, 300), QPoint(0, 100)},
        {"below task bar", QRect(100, 900, 400, 300), QPoint(100, 740)},
        {"wider than work area", QRect(300, 100, 1900, 300), QPoint(0, 100)},
        {"on second monitor", QRect(2900, 800, 400, 300), QPoint(2800, 724)},
        {"centre on no monitor", QRect(3500, 100, 400, 300), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(c.stored.size());
        FitFormToMonitor(form, c.stored.left(), c.stored.top());
        EXPECT_EQ(form.pos(), c.expected);
    }
}

// The largest size a widget was given while it was shown.
class TLargestSize : public QObject
{
public:
    // Watches from construction on. Create it after the widget is shown at its starting size, so
    // that just the later resizes count.
    explicit TLargestSize(QWidget& w) { w.installEventFilter(this); }
    QSize Largest;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Keeps the maximum of width and height separately, so the two may stem from different
        // events. Without any resize it stays at the invalid size -1 by -1, which passes the
        // upper-limit checks.
        if (event->type() == QEvent::Resize)
            Largest = Largest.expandedTo(static_cast<QResizeEvent*>(event)->size());
        return false;
    }
};

// A stored size larger than the screen (a settings file edited by hand, or written beside a
// larger monitor) comes back no larger than the monitor the window lands on, and the window is
// never given the stored size on the way there: a side of a million pixels would cost
// gigabytes for its picture.
TEST_F(PlacementTest, AStoredSizeLargerThanTheScreenIsFittedToIt)
{
    // The size is cut to the monitor's full bounds, not to its work area: 1900 wide stays 1900
    // although the work area has 1856. The centre is taken from the uncut rectangle. From x 100
    // and width 5000 it lies near 2600, so the window lands on the second monitor and is cut to
    // 1280.
    const struct
    {
        const char* name;
        QRect stored;
        QRect expected;
    } cases[] = {
        {"a million pixels each way", QRect(0, 0, 1048576, 1048576), QRect(0, 0, 1920, 1080)},
        {"a million pixels high", QRect(100, 100, 400, 1000000), QRect(0, 0, 400, 1080)},
        {"far to the left and huge", QRect(-1048576, -1048576, 1048576, 1048576), QRect(0, 0, 1920, 1080)},
        {"wider than the second monitor", QRect(100, 100, 5000, 300), QRect(1920, 100, 1280, 300)},
        {"taller than its monitor", QRect(2000, -500, 400, 2000), QRect(2000, 0, 400, 1024)},
        {"wider than the work area, within the monitor", QRect(300, 100, 1900, 300), QRect(0, 100, 1900, 300)},
        {"the monitor's own size", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitRectToMonitor(c.stored), c.expected);

        TMemIniFile ini;
        ini.WriteInteger(u"main"_qs, u"Left"_qs, c.stored.left());
        ini.WriteInteger(u"main"_qs, u"Top"_qs, c.stored.top());
        ini.WriteInteger(u"main"_qs, u"Width"_qs, c.stored.width());
        ini.WriteInteger(u"main"_qs, u"Height"_qs, c.stored.height());
        QWidget form;
        // A modest size that fits either monitor, so any excessive resize seen later comes from
        // LoadFormBounds.
        form.setGeometry(50, 50, 300, 200);
        form.show();
        const TLargestSize seen(form);
        LoadFormBounds(ini, form, u"main"_qs, 0, 0, 520, 640);
        // Lets queued move and resize events arrive before the geometry and the recorded maximum
        // are read.
        QCoreApplication::processEvents();
        // The whole window, its frame too, lies on the monitor the rectangle lands on.
        const int monitor = MonitorIndexAt(c.expected.center().x(), c.expected.center().y());
        // Has to stop the test here: -1 would be turned into a huge index on the next line.
        ASSERT_GE(monitor, 0);
        EXPECT_TRUE(TwoMonitors()[size_t(monitor)].Bounds.contains(form.frameGeometry()));
        EXPECT_LE(form.width(), c.expected.width());
        EXPECT_LE(form.height(), c.expected.height());
        EXPECT_LE(seen.Largest.width(), c.expected.width());
        EXPECT_LE(seen.Largest.height(), c.expected.height());
    }
}

// A border that cannot be dragged keeps its designed size, so the size is neither written nor read
// back.
TEST_F(PlacementTest, FixedBorderStoresPositionOnly)
{
    for (TFormBorderStyle style :
         {TFormBorderStyle::bsSingle, TFormBorderStyle::bsNone, TFormBorderStyle::bsDialog}) {
        SCOPED_TRACE(int(style));
        QWidget form;
        form.setObjectName(u"FormAbout"_qs);
        SetFormBorderStyle(form, style);
        form.setGeometry(200, 150, 300, 200);
        TMemIniFile ini;
        SaveFormBounds(ini, form);
        EXPECT_EQ(ini.ReadInteger(u"FormAbout"_qs, u"Left"_qs, -1), 200);
        EXPECT_EQ(ini.ReadInteger(u"FormAbout"_qs, u"Top"_qs, -1), 150);
        EXPECT_FALSE(ini.ValueExists(u"FormAbout"_qs, u"Width"_qs));

        // Plants a width as if an older or hand-edited file had one. The form below must keep its
        // own 320 by 240.
        ini.WriteInteger(u"FormAbout"_qs, u"Width"_qs, 999);
        QWidget back;
        back.setObjectName(u"FormAbout"_qs);
        SetFormBorderStyle(back, style);
        back.resize(320, 240);
        // With an empty section name the widget's object name is used, which is why both forms are
        // called FormAbout.
        LoadFormBounds(ini, back, {}, 0, 0, 520, 640);
        EXPECT_EQ(back.geometry(), QRect(200, 150, 320, 240));
    }
}

TEST_F(PlacementTest, SizeableFormRoundTripsAndIsFitted)
{
    QWidget form;
    form.setObjectName(u"main"_qs);
    EXPECT_TRUE(IsSizeableBorder(form));
    // Lies wholly on the second monitor (x 2000 to 2799), so loading it must change nothing.
    form.setGeometry(2000, 50, 800, 600);
    TMemIniFile ini;
    SaveFormBounds(ini, form);
    EXPECT_EQ(ini.ReadInteger(u"main"_qs, u"Width"_qs, -1), 800);
    EXPECT_EQ(ini.ReadInteger(u"main"_qs, u"Height"_qs, -1), 600);

    QWidget back;
    back.resize(520, 640);
    LoadFormBounds(ini, back, u"main"_qs, 0, 0, 520, 640);
    EXPECT_EQ(back.geometry(), QRect(2000, 50, 800, 600));

    // A second monitor that has gone takes the window back to 0, 0.
    SetMonitorSource([] { return std::vector<TMonitorInfo>{TwoMonitors().front()}; });
    QWidget lost;
    // The stored centre, near x 2400, is on no monitor now. The position falls back to 0, 0, while
    // 800 by 600 still fits and is kept.
    LoadFormBounds(ini, lost, u"main"_qs, 0, 0, 520, 640);
    EXPECT_EQ(lost.pos(), QPoint(0, 0));
    EXPECT_EQ(lost.size(), QSize(800, 600));

    // Missing keys: the caller's position, the current size.
    TMemIniFile empty;
    QWidget fresh;
    fresh.resize(333, 222);
    // The last two arguments, 520 and 640, do not replace the size when the keys are missing: the
    // form keeps its 333 by 222.
    LoadFormBounds(empty, fresh, u"main"_qs, 70, 80, 520, 640);
    EXPECT_EQ(fresh.geometry(), QRect(70, 80, 333, 222));
}

TEST_F(PlacementTest, BorderStyleFromWindow)
{
    QWidget fixed;
    // No border style is set here. Equal minimum and maximum sizes are enough for the form to
    // count as not sizeable.
    fixed.setFixedSize(100, 100);
    EXPECT_FALSE(IsSizeableBorder(fixed));
    QWidget sized;
    EXPECT_TRUE(IsSizeableBorder(sized));
    SetFormBorderStyle(sized, TFormBorderStyle::bsToolWindow);
    EXPECT_TRUE(IsSizeableBorder(sized));
}

} // namespace
