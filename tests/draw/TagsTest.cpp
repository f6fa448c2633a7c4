// Block tags: where a queued tag is anchored, what drawing on the view keeps for picking, and
// which tag a click finds.
#include "draw/Tags.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"

namespace {

class Tags : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
    }

    QStringList Entry(int i) const
    {
        TStringList fields;
        fields.SetCommaText(List[i]);
        QStringList out;
        for (int f = 0; f < fields.Count(); ++f)
            out.append(fields[f]);
        return out;
    }
    // A tag queued after a series that ended at a page point with the automatic origin and
    // angle it left.
    void Queue(QPoint last, int autoOrigin, int autoAngle, const QString& text, int size, int origin = -1,
               int angle = INT_MIN, int row = 1)
    {
        Pass.LastPenPoint = last;
        Pass.AutoTagOrigin = autoOrigin;
        Pass.AutoTagAngle = autoAngle;
        QueueTag(Pass, text, size, origin < 0, origin, angle == INT_MIN, angle, row);
    }

    TDrawOption Option;
    TStringList List;
    TTagQueueScope Scope{Pass, &List};
};

TEST_F(Tags, TheAnchorLiesBesideTheLastPointByOriginAngleAndSize)
{
    Canvas.Pen.Color = 0x123456;
    struct TCase
    {
        const char* what;
        int autoOrigin, autoAngle, size, origin, angle;
        QString text;
        QStringList expected; // x, y, origin, colour, text, angle
    };
    const int colour = 0x123456;
    auto fields = [&](int x, int y, int origin, const QString& text, int angle) {
        return QStringList{QString::number(x),
                           QString::number(y),
                           QString::number(origin),
                           QString::number(colour),
                           text,
                           QString::number(angle),
                           QStringLiteral("1")};
    };
    const std::vector<TCase> cases = {
        {"marks, automatic", 3, 0, 120, -1, INT_MIN, "A", fields(1170, 1000, 3, "A", 0)},
        {"origin fixed to C/B", 3, 30, 120, 1, INT_MIN, "A", fields(1000, 950, 1, "A", 0)},
        {"origin C/T after a line", 7, 0, 0, -1, INT_MIN, "A", fields(1000, 1050, 7, "A", 0)},
        {"R/C turned to 90", 3, 0, 120, 5, 90, "A", fields(1000, 1170, 5, "A", 90)},
        {"L/B along 45", 0, 45, 120, -1, INT_MIN, "A", fields(1120, 880, 0, "A", 45)},
        // sin -30 degrees is a hair above -0.5: the offset truncates to -24.
        {"R/T against -30", 8, -30, 0, -1, INT_MIN, "A", fields(957, 976, 8, "A", -30)},
        {"centre", 4, 10, 120, -1, INT_MIN, "A", fields(1000, 1000, 4, "A", 10)},
        {"comment dropped", 3, 0, 0, -1, INT_MIN, "run 2//raw", fields(1050, 1000, 3, "run 2", 0)},
        {"only a comment", 3, 0, 120, 6, 45, "//hidden", fields(1000, 1000, 4, "", 120)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        Queue(QPoint(1000, 1000), c.autoOrigin, c.autoAngle, c.text, c.size, c.origin, c.angle);
        ASSERT_EQ(List.Count(), static_cast<int>(i) + 1) << c.what;
        EXPECT_EQ(Entry(static_cast<int>(i)).join(u'|').toStdString(), c.expected.join(u'|').toStdString())
            << c.what;
        // The anchor is where the next tag of the same series would start from.
        EXPECT_EQ(Pass.LastPenPoint, QPoint(c.expected[0].toInt(), c.expected[1].toInt())) << c.what;
    }
}

TEST_F(Tags, ASeriesThatDrewNothingQueuesNoTag)
{
    Queue(QPoint(-100, -100), 3, 0, QStringLiteral("A"), 120);
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(Tags, OnTheViewTheEntriesKeepTheirRectanglesAndAClickFindsTheFirst)
{
    Use(0.1, QPoint(0, 0));
    Queue(QPoint(5000, 5000), 3, 0, QStringLiteral("first"), 0, -1, INT_MIN, 7);
    Queue(QPoint(5000, 5000), 3, 0, QStringLiteral("second, on top"), 0, -1, INT_MIN, 9);
    Queue(QPoint(2000, 3000), 3, 0, QString(), 150, -1, INT_MIN, 11);
    const QString queued = List.Text();

    // Printing: drawn, entries untouched, and picking is off.
    DrawTags(Pass, List);
    EXPECT_EQ(List.Text(), queued);
    TRect rect;
    EXPECT_EQ(HitTestTags(Pass, List, QPoint(510, 500), rect), -1);

    Pass.ScreenCanvas = &Canvas;
    DrawTags(Pass, List);
    // Rectangle of the first: top, left, bottom, right in device pixels, one pixel left of the
    // anchor.
    const QStringList first = Entry(0);
    EXPECT_EQ(first[1].toInt(), 504);
    EXPECT_LT(first[0].toInt(), 500);
    EXPECT_GT(first[2].toInt(), 500);
    EXPECT_EQ(first.mid(4).join(u'|'), QStringLiteral("first|0|7"));
    // The empty tag is the square of its mark size around the anchor: 15 pixels each way.
    EXPECT_EQ(Entry(2).mid(0, 4).join(u','), QStringLiteral("285,185,315,215"));

    EXPECT_EQ(HitTestTags(Pass, List, QPoint(510, 500), rect), 7);
    EXPECT_EQ(HitTestTags(Pass, List, QPoint(200, 300), rect), 11);
    EXPECT_EQ(HitTestTags(Pass, List, QPoint(186, 286), rect), 11);
    EXPECT_EQ(HitTestTags(Pass, List, QPoint(150, 300), rect), -1);
    EXPECT_EQ(HitTestTags(Pass, List, QPoint(1900, 1400), rect), -1);
}

TEST_F(Tags, AnEntryWithAFieldThatIsNoIntegerIsSkipped)
{
    Pass.ScreenCanvas = &Canvas;
    List.Add(QStringLiteral("1000,x,3,0,bad,0,4"));
    Queue(QPoint(1000, 1000), 3, 0, QStringLiteral("good"), 0, -1, INT_MIN, 5);
    TakeSkippedElements(Pass);
    DrawTags(Pass, List);
    EXPECT_EQ(List[0], QStringLiteral("1000,x,3,0,bad,0,4"));
    EXPECT_NE(Entry(1)[0], QStringLiteral("1050"));
    EXPECT_FALSE(TakeSkippedElements(Pass).isEmpty());
}

} // namespace
