// The tab bar's close button in the program started on the sample project, with the pointer
// resting on the bar while the tabs change under it: the button follows every change (a tab
// opened, renamed, closed, a project of one tab), never stands on the only tab, and never
// covers a caption.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvTabControl.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using kvtest::ProgramRun;

// How many dark pixels of the bar's captions lie where the close button stands (the bar drawn
// without it).
int CaptionPixelsUnderButton(TKvTabControl& bar)
{
    QToolButton* button = bar.CloseButtonWidget();
    const QRect place = button->geometry();
    button->hide();
    const QImage image = bar.grab().toImage();
    button->show();
    int dark = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

TEST_F(ProgramRun, TheTabCloseButtonFollowsTheTabsAndSparesTheLastOne)
{
    ASSERT_TRUE(QFile::copy(Dir.File(QStringLiteral("sample.kvx")), Dir.File(QStringLiteral("one tab.kvx"))));
    Run([&](TFormMain& main) {
        TKvTabControl& bar = *main.TabControl1;
        QToolButton& button = *bar.CloseButtonWidget();
        ASSERT_EQ(bar.TabCount(), 1);
        // Where the button must stand: over the active tab's place beside its caption.
        const auto standsOnActiveTab = [&] {
            const QWidget* room = bar.tabButton(bar.currentIndex(), QTabBar::RightSide);
            return !button.isHidden() && room != nullptr && button.geometry() == room->geometry() &&
                   bar.tabRect(bar.currentIndex()).contains(button.geometry());
        };

        // A second tab, then back to the first with the pointer over it.
        main.Actions.ActionInsTabAfter->trigger();
        ASSERT_EQ(bar.TabCount(), 2);
        ASSERT_EQ(bar.currentIndex(), 1);
        QTest::mouseMove(&bar, bar.tabRect(0).center());
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(0).center());
        ASSERT_EQ(bar.currentIndex(), 0);
        EXPECT_TRUE(standsOnActiveTab());
        EXPECT_EQ(CaptionPixelsUnderButton(bar), 0);

        // A long name widens the tab: the button moves along, clear of the caption.
        bar.TabRename(0, QStringLiteral("Temperature and humidity, North"));
        QApplication::processEvents();
        EXPECT_TRUE(standsOnActiveTab());
        EXPECT_EQ(CaptionPixelsUnderButton(bar), 0);

        // A tab opened before it, under the pointer that rests where it was: the button is on
        // the active tab when the pointer is over that tab, else gone.
        const QPoint pointer = bar.tabRect(0).center();
        bar.SetTabIndex(0);
        main.Actions.ActionInsertTab->trigger();
        ASSERT_EQ(bar.TabCount(), 3);
        ASSERT_EQ(bar.currentIndex(), 0);
        QApplication::processEvents();
        if (bar.tabAt(pointer) == bar.currentIndex())
            EXPECT_TRUE(standsOnActiveTab());
        else
            EXPECT_TRUE(button.isHidden());

        // A project of one tab: no button, and none that deletes the last tab.
        QTest::mouseMove(&bar, bar.tabRect(0).center());
        EXPECT_TRUE(standsOnActiveTab());
        FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("one tab.kvx"))});
        DialogSeam::PushAnswer(mrNo); // the modified project is not saved
        main.Actions.ActionOpenKVX->trigger();
        ASSERT_EQ(main.windowTitle(), QStringLiteral("Kurvex - one tab.kvx"));
        ASSERT_EQ(bar.TabCount(), 1);
        EXPECT_TRUE(button.isHidden());
        QTest::mouseMove(&bar, bar.tabRect(0).center() + QPoint(1, 0));
        EXPECT_TRUE(button.isHidden());
        DialogSeam::Reset();
        button.click();
        EXPECT_EQ(bar.TabCount(), 1);
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    });
}

} // namespace
