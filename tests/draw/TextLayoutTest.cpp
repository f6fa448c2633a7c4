// No text of a page wipes out another or the frame: axis texts are drawn on white boxes, so a
// box over another text or a frame line hides what lies beneath. Every golden page is read
// back through the same check (the zoomed page, two drawings in one listing, checks its own),
// and each way a page used to get it wrong has its own case.
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The listing of a golden file cut into its drawings: each "# ..." line starts a new one.
std::vector<std::pair<QString, QStringList>> GoldenDrawings(const QString& name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("draw"), name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    std::vector<std::pair<QString, QStringList>> drawings{{name, {}}};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("# ")))
            drawings.push_back({name + QStringLiteral(": ") + line.mid(2), {}});
        else
            drawings.back().second.append(line);
    }
    return drawings;
}

TEST(TextLayout, NoGoldenPageHasATextOverAnotherOrOverTheFrame)
{
    for (const char* name : {"page_one_panel.txt", "page_three_panels.txt", "page_log_panel.txt",
                             "page_time_axis.txt", "page_tags.txt", "page_fits.txt", "annotations_page.txt",
                             "axes_grid.txt"}) {
        for (const auto& [drawing, lines] : GoldenDrawings(QString::fromLatin1(name))) {
            // The block list of the fit page is drawn in its own picture.
            if (drawing.endsWith(QLatin1String("block list")))
                continue;
            const QStringList faults = kvtest::TextLayoutFaults(lines);
            EXPECT_TRUE(faults.isEmpty()) << drawing.toStdString() << ":\n"
                                          << faults.join(u'\n').toStdString();
        }
    }
}

} // namespace
