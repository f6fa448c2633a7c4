// The sensor calibration sample, whose page is the picture samples/sensors.png: it opens
// without a question, reads both sensors, draws the two panels with a spline and a
// least-squares line, and the fit its text annotation quotes is the one the drawing reports.
// Its one tab is named, and its block records read field for field.
#include "app/FitResult.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <memory>

namespace {

class SensorsSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"sensors.kvx", "sensors.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                    Dir.File(QString::fromLatin1(name))));
        Program.LoadEquations();
        Form = Program.NewForm();
        Model = &Form->Project.Model();
        Legend = &Form->Project.Annotations();
        Form->CommandLine = QStringList{Dir.File(QStringLiteral("sensors.kvx"))};
        Form->FormShow();
    }
    void TearDown() override
    {
        Model = nullptr;
        Legend = nullptr;
        Form.reset();
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    // The window's own document.
    TGraphModel* Model = nullptr;
    TAnnotations* Legend = nullptr;
    std::unique_ptr<TFormMain> Form;
};

// The value after the tab of the fit text line that starts with the key.
double FitValue(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines)
        if (line.startsWith(key))
            return line.section(u'\t', 1).toDouble();
    ADD_FAILURE() << "no " << key.toStdString();
    return 0;
}

TEST_F(SensorsSample, DrawsBothSensorsAndQuotesTheFitItDraws)
{
    // Only the start's offer of the file type may have asked; nothing went wrong.
    for (const TShownDialog& shown : DialogSeam::Shown())
        EXPECT_NE(shown.Kind, mtError) << shown.Text.toStdString();
    ASSERT_EQ(Model->StrGridBlock->RowCount(), 3);
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::BlockName, 1), QStringLiteral("NTC 10k thermistor"));
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::Curve, 1), QString::number(ckSplineOpen));
    EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::Curve, 2), QString::number(ckLsq1));
    EXPECT_EQ(Model->StrGridPos->Cells(TDrawFormatRow::type, Model->CurrentRow(TGraphTable::Pos)),
              QStringLiteral("2"));

    Form->FormLSQ->Memo1->clear();
    TRecordingDevice device(QSize(1100, 1200));
    TCanvas canvas(&device);
    ASSERT_TRUE(Form->DrawViewGraph(canvas));
    // Both tags, the arrow's text and the fit text are on the page.
    for (const char* text : {"\"NTC 10k\"", "\"Pt100\"", "10 kΩ at 25 °C", "least squares:"})
        EXPECT_EQ(device.Lines().filter(QString::fromUtf8(text)).size(), 1) << text;

    // The fit works on X = x / 100 and Y = y / 1000; the annotation gives R = a + b T.
    const QStringList fit = Form->FormLSQ->Memo1->toPlainText().split(u'\n');
    ASSERT_TRUE(fit.contains(QStringLiteral("X = x /\t100"))) << fit.join(u'|').toStdString();
    ASSERT_TRUE(fit.contains(QStringLiteral("Y = y /\t1000")));
    const double slope = FitValue(fit, QStringLiteral("u[L0]")) * 1000 / 100;
    const double intercept = FitValue(fit, QStringLiteral("u[L1]")) * 1000;
    const QString quoted = Legend->StrGridText->Cells(TLegendTextRow::Text, 1);
    EXPECT_TRUE(
        quoted.contains(QStringLiteral("R = %1 Ω + %2 Ω/°C").arg(intercept, 0, 'f', 2).arg(slope, 0, 'f', 4)))
        << quoted.toStdString() << " slope " << slope << " intercept " << intercept;
}

TEST_F(SensorsSample, NamesItsTabAndReadsEachBlockRecordWhole)
{
    ASSERT_EQ(Form->TabControl1->TabCount(), 1);
    EXPECT_EQ(Form->TabControl1->TabText(0), QStringLiteral("Sensors"));
    // A name with a space left unquoted in a record splits in two and moves every later field
    // by one: the tag then takes the origin's place as its angle and is drawn tilted.
    ASSERT_EQ(Model->StrGridBlock->RowCount(), 3);
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::TagOrigin, row), QStringLiteral("3")) << row;
        EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::TagAngle, row), QStringLiteral("0")) << row;
    }
}

} // namespace
