// Both shipped samples, opened from the command line as the program does: no text of their
// page wipes out another text or the frame, leaves the sheet or crosses out of its panel (in the weather
// sample the "48" of the lowest Y label used to cut the first date, "4/30/2024", and the dates ran into one
// another).
#include "app/Main.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct TSample
{
    const char* Project;
    // The tags at the ends of its series.
    std::vector<QString> Tags;
};

class SampleTexts : public ::testing::TestWithParam<TSample>
{
};

TEST_P(SampleTexts, NoTextOfThePageWipesOutAnotherOrTheFrame)
{
    const QString project = QString::fromLatin1(GetParam().Project);
    kvtest::TempDir dir;
    // The project with every data file beside it.
    ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
    kvtest::ProgramEnvironment program{dir};
    program.LoadEquations();
    auto form = program.NewForm();
    kvtest::ProgramModels models(*form);
    form->CommandLine = QStringList{dir.File(project)};
    form->FormShow();
    for (const TShownDialog& shown : DialogSeam::Shown())
        EXPECT_NE(shown.Kind, mtError) << shown.Text.toStdString();

    // The page at 10 pixels a millimetre, as a print at 254 dots an inch would have it.
    TRecordingDevice device(QSize(2100, 2970));
    TCanvas canvas(&device);
    ASSERT_TRUE(form->DrawViewGraph(canvas, 0.1)) << project.toStdString();
    ASSERT_GT(kvtest::RecordedTexts(device.Lines()).size(), 10u);
    EXPECT_TRUE(kvtest::TextsKeepApart(device.Lines(), kvtest::A4Page())) << project.toStdString();

    // Each tag lies inside a panel, clear of its frame line and the 3 mm ticks along it (3.3 mm
    // in all, 33 pixels here).
    const std::vector<QRect> frames = kvtest::RecordedFrames(device.Lines());
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(device.Lines());
    for (const QString& tag : GetParam().Tags) {
        const auto it =
            std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.Text == tag; });
        ASSERT_NE(it, texts.end()) << tag.toStdString();
        EXPECT_TRUE(
            std::any_of(frames.begin(), frames.end(),
                        [&](const QRect& f) { return f.adjusted(33, 33, -33, -33).contains(it->Box); }))
            << tag.toStdString() << " at " << it->Box.left() << "," << it->Box.top() << " " << it->Box.width()
            << "x" << it->Box.height();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleTexts,
    ::testing::Values(TSample{"sample.kvx", {QStringLiteral("North"), QStringLiteral("South")}},
                      TSample{"sensors.kvx", {QStringLiteral("NTC 10k"), QStringLiteral("Pt100")}}));

// The weather sample with its times written as epoch microseconds on a plain number axis, drawn
// on the view at the screen's scale as the program opens it: the labels such as
// "1700000000020*10^3" were squeezed to 8 pixels of 18. They are now written as differences from
// an offset shown once, and none is drawn below three quarters of its size.
TEST(SampleTextsEpoch, XLabelsOfEpochMicrosecondsStayReadable)
{
    kvtest::TempDir dir;
    ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
    QFile weather(dir.File(QStringLiteral("weather.csv")));
    ASSERT_TRUE(weather.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(weather.readAll()).split(u'\n');
    weather.close();
    int row = 0;
    for (QString& line : lines) {
        QStringList cells = line.split(u',');
        if (cells.size() < 5 || cells[0] == QLatin1String("Station"))
            continue;
        cells[1] = QString::number(1700000000000000LL + (row++ % 25) * 10000LL);
        line = cells.join(u',');
    }
    dir.Write(QStringLiteral("weather.csv"), lines.join(u'\n').toLatin1());
    QFile file(dir.File(QStringLiteral("sample.kvx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString project = QString::fromUtf8(file.readAll());
    file.close();
    // The X row and the tab's copy of it as a plain number axis, ranged anew.
    for (const auto& [from, to] :
         {std::pair{"6=2,X,Time,1,0,15,45415.25,45412.75,0.25,6,2,1,0,0",
                    "6=2,X,Time,1,0,15,0,0,0,0,0,1,0,0"},
          std::pair{"Scale0=1,0,15,45415.25,45412.75,0.25,6,2,0,", "Scale0=1,0,15,0,0,0,0,0,0,"}}) {
        ASSERT_TRUE(project.contains(QString::fromLatin1(from))) << from;
        project.replace(QString::fromLatin1(from), QString::fromLatin1(to));
    }
    dir.Write(QStringLiteral("sample.kvx"), project.toUtf8());

    kvtest::ProgramEnvironment program{dir};
    program.LoadEquations();
    auto form = program.NewForm();
    kvtest::ProgramModels models(*form);
    form->CommandLine = QStringList{dir.File(QStringLiteral("sample.kvx"))};
    form->FormShow();
    for (const TShownDialog& shown : DialogSeam::Shown())
        EXPECT_NE(shown.Kind, mtError) << shown.Text.toStdString();

    // The labels' 14 points are 18 pixels at this scale.
    const double scale = 0.037;
    TRecordingDevice device(QSize(800, 1100));
    TCanvas canvas(&device);
    ASSERT_TRUE(form->DrawViewGraph(canvas, scale));
    const std::vector<QRect> frames = kvtest::RecordedFrames(device.Lines());
    ASSERT_EQ(frames.size(), 2u);
    // The texts under the lower panel but the title: the labels and their offset.
    QStringList below;
    for (const auto& t : kvtest::RecordedTexts(device.Lines())) {
        if (t.Box.top() <= frames[1].bottom() || t.Text == QLatin1String("Time") ||
            t.Text == QLatin1String("(background)"))
            continue;
        below.append(t.Text);
        // Raised runs (the offset's powers) are smaller by design.
        if (t.Text.size() > 2) {
            EXPECT_GE(t.Box.height() * 4, 18 * 3) << t.Text.toStdString() << " " << t.Box.height();
        }
    }
    EXPECT_TRUE(below.contains(QStringLiteral("100"))) << below.join(u'|').toStdString();
    EXPECT_TRUE(below.contains(QStringLiteral(" +17*10"))) << below.join(u'|').toStdString();
}

} // namespace
