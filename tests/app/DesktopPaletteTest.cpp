// The page is the user's document: its system colours (the sample's fonts are window text) are
// drawn as on a light desktop whatever palette the desktop runs, on the screen and in an export,
// while the windows around it follow the desktop.
#include "tests/app/ProgramRun.h"

#include "app/AboutBox.h"
#include "app/Main.h"
#include "controls/KvTabControl.h"
#include "platform/gfx/Color.h"
#include "tests/support/RemoteClient.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

namespace {

using kvtest::ProgramRun;

// A dark colour scheme as a desktop gives it: light grey text on dark grey windows.
QPalette DarkPalette()
{
    QPalette dark = QApplication::palette();
    const QColor text(239, 240, 241);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(49, 54, 59));
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, QColor(35, 38, 41));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(49, 54, 59));
        dark.setColor(group, QPalette::ButtonText, text);
    }
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 113, 116));
    return dark;
}

// Pixels of the picture that are (nearly) black: the page's ink.
int DarkPixels(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += qRed(line[x]) < 64 && qGreen(line[x]) < 64 && qBlue(line[x]) < 64;
    }
    return count;
}

class DesktopPalette : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        m_saved = QApplication::palette();
    }
    void TearDown() override
    {
        QApplication::setPalette(m_saved);
        ProgramRun::TearDown();
    }
    QPalette m_saved;
};

TEST_F(DesktopPalette, TheSampleDrawsTheSameInkOnADarkDesktopAsOnALightOne)
{
    Run([&](TFormMain& main) {
        const int tab = main.TabControl1->TabIndex();
        // Exported and shown on the light desktop the tests run on.
        const QString lightFile = Dir.File(QStringLiteral("light.png"));
        ASSERT_TRUE(main.Remote.HandleCopyData(1100 + tab, kvtest::Utf16(lightFile)));
        const QImage light(lightFile);
        ASSERT_FALSE(light.isNull());
        // The title, axis titles and tick labels are window text: black on the white paper.
        ASSERT_GT(DarkPixels(light), 500);
        const QImage lightView = main.Image1->Picture;

        QApplication::setPalette(DarkPalette());
        // The windows follow the desktop ...
        EXPECT_EQ(ColorToQColor(clWindowText, TColorScheme::Desktop), QColor(239, 240, 241));
        const QString darkFile = Dir.File(QStringLiteral("dark.png"));
        ASSERT_TRUE(main.Remote.HandleCopyData(1100 + tab, kvtest::Utf16(darkFile)));
        const QImage dark(darkFile);
        ASSERT_FALSE(dark.isNull());
        // ... the page does not: the export holds the very pixels of the light desktop's.
        EXPECT_EQ(dark.convertToFormat(QImage::Format_RGB32), light.convertToFormat(QImage::Format_RGB32))
            << "dark ink " << DarkPixels(dark) << " pixels against " << DarkPixels(light);

        // The view draws the page again on the dark desktop, as on the light one.
        main.ActionDrawExecute(true);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return main.View.GraphValid; }));
        EXPECT_EQ(main.Image1->Picture.convertToFormat(QImage::Format_RGB32),
                  lightView.convertToFormat(QImage::Format_RGB32));
    });
}

// The about box's name and version are navy on a light window; on a dark one they stay readable.
TEST_F(DesktopPalette, TheAboutBoxTitlesReadOnEitherPalette)
{
    for (const bool darkDesktop : {false, true}) {
        SCOPED_TRACE(darkDesktop ? "dark desktop" : "light desktop");
        QApplication::setPalette(darkDesktop ? DarkPalette() : m_saved);
        TAboutBox box(nullptr);
        for (QLabel* label : {box.LabelProductName, box.Version, box.LabelDescription}) {
            const QPalette palette = label->palette();
            const QColor ink = palette.color(QPalette::WindowText);
            EXPECT_GE(ContrastRatio(ink, palette.color(QPalette::Window)), 4.5)
                << label->objectName().toStdString() << " " << ink.name().toStdString();
            if (!darkDesktop)
                EXPECT_EQ(ink, QColor(0, 0, 128));
            else
                EXPECT_GT(ink.blue(), ink.red()) << "keeps navy's hue";
        }
    }
}

} // namespace
