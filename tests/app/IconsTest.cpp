#include "app/Icons.h"

#include "app/Main.h"
#include "tests/app/MainFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QToolButton>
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

// Where the desktop's icon theme has a standard picture for a command, the window's tool bar
// shows it; where the theme has none, and for the commands that ask no theme, it shows the
// program's own. The fallback theme, which the toolkit names where the desktop has no theme, is
// no desktop's look: its pictures are not taken.
TEST(Icons, TheToolBarTakesTheThemesPicturesWhereItHasThem)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const std::pair<const char*, bool> themes[] = {{"kvtest", true}, {"hicolor", false}};
    for (const auto& [theme, taken] : themes) {
        SCOPED_TRACE(theme);
        kvtest::TempDir dir;
        kvtest::ProgramEnvironment program(dir);
        const QString name = QString::fromLatin1(theme);
        const QString folder = dir.File(QStringLiteral("icons/") + name + QStringLiteral("/22x22/actions"));
        ASSERT_TRUE(QDir().mkpath(folder));
        dir.Write(QStringLiteral("icons/") + name + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=" + name.toLatin1() +
                      "\nDirectories=22x22/actions\n\n"
                      "[22x22/actions]\nSize=22\nContext=Actions\nType=Fixed\n");
        const std::pair<const char*, QColor> themed[] = {{"document-open", Qt::red},
                                                         {"document-save", Qt::blue}};
        for (const auto& [icon, colour] : themed) {
            QImage picture(22, 22, QImage::Format_ARGB32);
            picture.fill(colour);
            ASSERT_TRUE(picture.save(folder + u'/' + QString::fromLatin1(icon) + QStringLiteral(".png")));
        }
        QIcon::setThemeSearchPaths({dir.File(QStringLiteral("icons"))});
        QIcon::setThemeName(name);
        {
            TFormMain form(program.Settings.get());
            const auto shown = [](const QIcon& icon) {
                return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
            };
            if (taken) {
                EXPECT_EQ(shown(form.ToolButtonOpenKVX->icon()).pixelColor(11, 11), QColor(Qt::red));
                EXPECT_EQ(shown(form.Actions.ActionSaveKVX->icon()).pixelColor(11, 11), QColor(Qt::blue));
            } else {
                EXPECT_EQ(shown(form.ToolButtonOpenKVX->icon()), shown(CommandIcon("open-project")));
                EXPECT_EQ(shown(form.Actions.ActionSaveKVX->icon()), shown(CommandIcon("save")));
            }
            EXPECT_EQ(shown(form.Actions.ActionPasteFromClip->icon()), shown(CommandIcon("paste")));
            EXPECT_EQ(shown(form.ToolButtonOpen->icon()), shown(CommandIcon("open-data")));
        }
        QIcon::setThemeName(themeName);
        QIcon::setThemeSearchPaths(searchPaths);
    }
}

} // namespace
