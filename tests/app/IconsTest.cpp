#include "app/Icons.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cstdlib>

namespace {

// The program's icon as its SVG drawing gives it at `side`, as the build draws it.
QImage DrawnIcon(int side)
{
    QSvgRenderer renderer(QStringLiteral(":/icons/kurvex.svg"));
    const QSize size = renderer.defaultSize().scaled(side, side, Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The pictures built into the program are the SVG drawing's pixels, row for row, at each size
// it was drawn in (a size between two of them is scaled, and not compared here).
TEST(Icons, TheStoredPicturesAreTheDrawingsPixels)
{
    kvtest::EnsureApp();
    const QIcon icon = ProgramIcon();
    for (int side : {16, 44, 49, 256}) {
        SCOPED_TRACE(side);
        const QImage expected = DrawnIcon(side);
        const QImage shown =
            icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                for (int shift : {0, 8, 16, 24})
                    worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
            }
        EXPECT_LE(worst, 1);
    }
}

} // namespace
