// A right-hand axis drawn by the program, drawn again and reopened after a save: its automatic
// range holds its data every time.
#include "app/FileCommands.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

class RightAxis : public kvtest::ProjectRuns
{
protected:
    // The sample project over a data file of the test's own, its humidity column on the
    // right-hand axis of the first panel, every axis automatic from a new row (pitch and
    // sub-divisions 0) but for the Y axis' pitch of 0.2.
    void WriteProject(const QByteArray& data)
    {
        Dir.Write(QStringLiteral("right.csv"), data);
        QFile file(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        const struct
        {
            const char* from;
            const char* to;
        } edits[] = {
            {"weather.csv", "right.csv"},
            {"RowY2=8", "RowY2=-1"},
            {"RowR1=-1", "RowR1=8"},
            {"6=2,X,Time,1,0,15,45415.25,45412.75,0.25,6,2,", "6=2,X,Time,1,0,15,0,0,0,0,2,"},
            {"7=3,Y1,\"Temperature (deg C)\",1,0,15,22,6,2,4,0,", "7=3,Y1,Sine,1,0,11,0,0,0.2,0,0,"},
            {"8=4,Y2,\"Humidity (%)\",1,0,15,76,48,2,4,0,", "8=4,R1,Level,1,0,15,0,0,0,0,0,"},
        };
        for (const auto& e : edits) {
            ASSERT_TRUE(text.contains(QLatin1String(e.from))) << e.from;
            text.replace(QLatin1String(e.from), QLatin1String(e.to));
        }
        // No tab record: the project's axes are the ones above.
        text.remove(QRegularExpression(QStringLiteral("\\[Tabs\\][^\\[]*")));
        Dir.Write(QStringLiteral("right.kvx"), text.toUtf8());
    }

    // Drawn by the draw command; the right-hand axis of the first panel as drawn.
    TDrawAxis DrawnR()
    {
        Form->ActionDrawExecute(true);
        EXPECT_TRUE(Form->View.GraphValid) << DialogSeam::ShownTexts().join(u'|').toStdString();
        return Form->View.Axes.AxisR[0];
    }
};

// A sine on -1.2 .. 1 by 0.2 beside 200 levels from -62.2 to -15.4: the first drawing gave
// -70 .. -15, and every later one (the count it wrote made the next search accept nothing)
// -600 .. -50, with the 148 levels above -50 off the panel.
TEST_F(RightAxis, HoldsItsDataAtEveryDrawingAndAfterReopening)
{
    QByteArray data = "Station,Time,Temperature,Humidity,Pressure\r\n";
    for (int i = 0; i < 200; ++i)
        data += QStringLiteral("A,2024-05-01 %1:%2,%3,%4,1000\r\n")
                    .arg(i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(std::sin(i * 0.1), 0, 'g', 17)
                    .arg(-62.2 + 46.8 * i / 199, 0, 'g', 17)
                    .toLatin1();
    WriteProject(data);
    const auto holds = [](const TDrawAxis& r, const char* when) {
        EXPECT_LE(r.Min, -62.2) << when << ": " << r.Min << " .. " << r.Max;
        EXPECT_GE(r.Max, -15.4) << when << ": " << r.Min << " .. " << r.Max;
        EXPECT_LT(r.Max - r.Min, 100) << when << ": " << r.Min << " .. " << r.Max << " by " << r.Pitch;
    };
    Start(Dir.File(QStringLiteral("right.kvx")));
    ASSERT_EQ(Form->Project.File.DataFiles.Count(), 1);
    ASSERT_EQ(Models->Model.RowR[0], 8);
    holds(DrawnR(), "first drawing");
    EXPECT_DOUBLE_EQ(Form->View.Axes.AxisY[0].Min, -1.2);
    EXPECT_DOUBLE_EQ(Form->View.Axes.AxisY[0].Pitch, 0.2);
    holds(DrawnR(), "drawn again");
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(false));
    Stop();

    Start(Dir.File(QStringLiteral("right.kvx")));
    holds(DrawnR(), "reopened");
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
}

} // namespace
