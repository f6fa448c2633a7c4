// The tool bar's size box as a user types into it, in the program started on the sample
// project: a size typed and confirmed with Enter sizes the view; one out of range, or no number,
// leaves the view as it was.
#include "tests/app/ProgramRun.h"

#include "app/GraphImage.h"
#include "app/Main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

using kvtest::ProgramRun;

TEST_F(ProgramRun, ASizeTypedIntoTheSizeBoxSizesTheView)
{
    Run([&](TFormMain& main) {
        QComboBox& box = *main.ComboBoxSize;
        QLineEdit& edit = *box.lineEdit();
        // The paper's width at `percent` of the screen's resolution.
        const auto widthAt = [&](double percent) {
            return int(std::trunc(percent / 100 * main.logicalDpiX() / 25.4 * main.Project.PaperWidth));
        };
        const struct
        {
            const char* Typed;
            double Percent; // 0: the view stays at 100 %
        } cases[] = {
            {"300", 300}, {"10", 10}, {"42.5", 42.5}, {"301", 0}, {"9", 0}, {"abc", 0}, {"", 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Typed);
            // From 100 %, chosen in the list.
            box.setCurrentIndex(3);
            emit box.activated(3);
            ASSERT_EQ(main.Image1->width(), widthAt(100));

            edit.setFocus();
            edit.selectAll();
            QTest::keyClick(&edit, Qt::Key_Delete);
            QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
            QTest::keyClick(&edit, Qt::Key_Return);
            QApplication::processEvents();

            EXPECT_EQ(box.currentText(), QString::fromLatin1(c.Typed)) << "the box keeps what was typed";
            EXPECT_EQ(main.Image1->width(), widthAt(c.Percent != 0 ? c.Percent : 100));
            EXPECT_TRUE(main.View.GraphValid);
        }
        // A typed text that is an item of the list is that item.
        edit.selectAll();
        QTest::keyClicks(&edit, QStringLiteral("50%"));
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(box.currentIndex(), 5);
        EXPECT_EQ(main.Image1->width(), widthAt(50));
        EXPECT_TRUE(main.Actions.NSize[5]->isChecked());
    });
}

} // namespace
