// Not a check of its own: a recorded run of mouse events on the real main window with the
// sample project (a text and an arrow added, the title moved, a zoom by rectangle and back),
// with a picture of the screen after each stage. Runs only when KURVEX_SCREENSHOT names the
// stem of the PNG files, under a real display (xvfb-run and the xcb platform).
#include "app/Main.h"
#include "app/MainLegend.h"
#include "app/MainMouse.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QThread>

namespace {

void Pump(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The whole screen as the window system shows it.
void Shoot(const QString& stem, const char* stage)
{
    Pump();
    const QString path = stem + u'-' + QString::fromLatin1(stage) + QStringLiteral(".png");
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

void Drag(QWidget* w, Qt::MouseButton button, QPoint a, QPoint b)
{
    QTest::mousePress(w, button, {}, a);
    for (int i = 1; i <= 5; ++i) {
        const QPoint p = a + (b - a) * i / 5;
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
        Pump(2);
    }
    QTest::mouseRelease(w, button, {}, b);
}

TEST(MouseScreenshot, RecordedRunOnTheSampleProject)
{
    const QString stem = qEnvironmentVariable("KURVEX_SCREENSHOT");
    if (stem.isEmpty())
        GTEST_SKIP() << "set KURVEX_SCREENSHOT to a file stem and run under a display";
    kvtest::EnsureApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a display (QT_QPA_PLATFORM=xcb)";
    kvtest::TempDir dir;
    const kvtest::ProgramEnvironment program(dir);
    const QString samples = kvtest::SamplesDir();
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(
            QFile::copy(samples + u'/' + QString::fromLatin1(name), dir.File(QString::fromLatin1(name))));
    program.RegistrationOffered();
    {
        {
            TFormMain form(program.Settings.get());
            TAnnotations& legend = form.Project.Annotations();
            JoinLegendModel(form);
            // The user writes the new text into the editor and accepts every new row.
            legend.Hooks.EditRow = [&legend](TLegendKind kind) {
                if (kind == TLegendKind::Text)
                    kvtest::Writable(legend, TLegendKind::Text).SetCells(TLegendTextRow::Text, legend.CurrentRow(TLegendKind::Text),
                                                 QStringLiteral("Added by mouse"));
                return true;
            };
            form.CommandLine = {dir.File(QStringLiteral("sample.kvx"))};
            form.move(0, 0);
            form.resize(1200, 900);
            form.show();
            for (int i = 0; i < 100 && !form.View.GraphValid; ++i)
                Pump(1);
            ASSERT_TRUE(form.View.GraphValid);
            Shoot(stem, "1-before");

            // A text by a click, an arrow by a drag.
            form.Actions.ActionAddText->trigger();
            QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(830, 560));
            form.Actions.ActionAddArrow->trigger();
            Drag(form.Image1, Qt::LeftButton, QPoint(650, 470), QPoint(820, 555));
            ASSERT_EQ(legend.StrGridText->Cells(TLegendTextRow::Text, 1), QStringLiteral("Added by mouse"));
            ASSERT_FALSE(legend.StrGridArrow->Cells(TLegendArrowRow::X0, 1).isEmpty());

            // The upper title lifted and put down 60 pixels lower and 80 to the right.
            const TRect title = form.View.HitRects.TitleRect[0];
            ASSERT_FALSE(title.IsEmpty());
            const QPoint grab(title.Left + title.Width() / 2, title.Top + title.Height() / 2);
            Drag(form.Image1, Qt::RightButton, grab, grab + QPoint(80, 60));
            Shoot(stem, "2-added-and-moved");

            // A zoom frame round the new text and arrow.
            Drag(form.Image1, Qt::LeftButton, QPoint(600, 420), QPoint(1000, 640));
            EXPECT_TRUE(form.View.RestoreView);
            Shoot(stem, "3-zoomed");

            // Back: a double click on empty page redraws the whole view.
            QTest::mouseDClick(form.Image1, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_FALSE(form.View.RestoreView);
            Shoot(stem, "4-back");
            form.Project.DiscardChanges();
        }
    }
}

} // namespace
