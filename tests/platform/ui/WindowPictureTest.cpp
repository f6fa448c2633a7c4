#include "platform/ui/WindowPicture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A shown window's picture is sized and in memory before anything paints it, and the first
// paint then draws into that same picture.
TEST(WindowPicture, IsReadyBeforeTheFirstPaintAndPaintedAfter)
{
    kvtest::EnsureApp();
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    window.setPalette(palette);
    window.resize(900, 700);
    window.show();
    QBackingStore* store = window.backingStore();
    ASSERT_NE(store, nullptr);

    ReadyWindowPicture(window);
    EXPECT_EQ(store->size(), window.size());
    ASSERT_NE(store->paintDevice(), nullptr);
    ASSERT_EQ(store->paintDevice()->devType(), QInternal::Image);
    const auto* picture = static_cast<const QImage*>(store->paintDevice());
    ASSERT_FALSE(picture->isNull());
    const uchar* bits = picture->constBits();
    const auto [resident, pages] = kvtest::ResidentPages(bits, std::size_t(picture->sizeInBytes()));
    EXPECT_GT(pages, 100u);
    EXPECT_EQ(resident, pages);

    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(static_cast<const QImage*>(store->paintDevice())->constBits(), bits);
    EXPECT_EQ(static_cast<const QImage*>(store->paintDevice())->pixelColor(450, 350), QColor(200, 30, 40));

    // A child widget shares its window's picture and leaves it at the window's size; a window not
    // yet shown gets no picture of its own.
    QWidget child(&window);
    child.resize(50, 40);
    ReadyWindowPicture(child);
    EXPECT_EQ(store->size(), window.size());
    QWidget empty;
    ReadyWindowPicture(empty);
    EXPECT_EQ(empty.backingStore(), nullptr);
}

} // namespace
