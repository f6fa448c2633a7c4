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
    auto form = std::make_unique<TFormMain>(program.Settings.get());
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

} // namespace
