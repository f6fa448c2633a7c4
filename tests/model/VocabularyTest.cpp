// The model's vocabulary: the pick codes made from their kinds are told apart again, and the
// folders below the graph model include nothing from above it.
#include "tests/support/TestSupport.h"
#include "model/PickCodes.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

// Each element the view can pick: its code as the hit test makes it, the code the program has
// always stored for it, and what the code says back.
TEST(PickCodes, EveryKindIsToldApartAndKeepsItsNumber)
{
    struct Case
    {
        const char* What;
        TPickCode Made;
        TPickCode Stored;
        bool Axis, Arrow, ArrowEnd, Image, Tag, Title;
        int YPanel, RPanel;
    };
    const Case cases[] = {
        {"text row 3", PickText(3), 3, false, false, false, false, false, false, -1, -1},
        {"arrow row 2 at its start", PickArrow(2, false), 10002, false, true, false, false, false, false, -1, -1},
        {"arrow row 2 at its end", PickArrow(2, true), 20002, false, true, true, false, false, false, -1, -1},
        {"image row 9", PickImage(9), 100009, false, false, false, true, false, false, -1, -1},
        {"tag of block 12", PickTag(12), 1000012, false, false, false, false, true, false, -1, -1},
        {"upper title", PickTitle(0), -1, false, false, false, false, false, true, -1, -1},
        {"lower title", PickTitle(1), -2, false, false, false, false, false, true, -1, -1},
        {"X axis title", pkXAxisTitle, -3, false, false, false, false, false, false, -1, -1},
        {"Y axis title of panel 1", PickYAxisTitle(0), -4, false, false, false, false, false, false, 0, -1},
        {"Y axis title of panel 5", PickYAxisTitle(4), -8, false, false, false, false, false, false, 4, -1},
        {"R axis title of panel 1", PickRAxisTitle(0), -9, false, false, false, false, false, false, -1, 0},
        {"R axis title of panel 5", PickRAxisTitle(4), -13, false, false, false, false, false, false, -1, 4},
        {"X axis", PickAxis(pkXAxisTitle), -10003, true, false, false, false, false, false, -1, -1},
        {"Y axis of panel 3", PickAxis(PickYAxisTitle(2)), -10006, true, false, false, false, false, false, -1, -1},
        {"R axis of panel 5", PickAxis(PickRAxisTitle(4)), -10013, true, false, false, false, false, false, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Made, c.Stored);
        EXPECT_EQ(IsAxisPick(c.Made), c.Axis);
        EXPECT_EQ(IsArrowPick(c.Made), c.Arrow);
        EXPECT_EQ(IsArrowEndPick(c.Made), c.ArrowEnd);
        EXPECT_EQ(IsImagePick(c.Made), c.Image);
        EXPECT_EQ(IsTagPick(c.Made), c.Tag);
        EXPECT_EQ(IsTitlePick(c.Made), c.Title);
        EXPECT_EQ(YAxisTitlePanel(c.Made), c.Axis ? -1 : c.YPanel);
        EXPECT_EQ(RAxisTitlePanel(c.Made), c.Axis ? -1 : c.RPanel);
    }
    EXPECT_EQ(PickRow(PickArrow(7, true)), 7);
    EXPECT_EQ(PickRow(PickImage(7)), 7);
    EXPECT_EQ(PickTagRow(PickTag(7)), 7);
    // An axis is edited as its title is.
    EXPECT_EQ(PickAxisTitleOf(PickAxis(pkXAxisTitle)), pkXAxisTitle);
    EXPECT_EQ(YAxisTitlePanel(PickAxisTitleOf(PickAxis(PickYAxisTitle(2)))), 2);
    EXPECT_EQ(RAxisTitlePanel(PickAxisTitleOf(PickAxis(PickRAxisTitle(3)))), 3);
}

// The "#include" lines of the headers and sources of a folder (recursively) that name a
// header of one of the given folders.
QStringList IncludesFrom(const QString& folder, const QStringList& forbidden)
{
    QStringList found;
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QDirIterator it((kvtest::SourceDir() + QStringLiteral("/")) + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            for (const QString& up : forbidden)
                if (m.captured(1).startsWith(up + u'/'))
                    found.append(file.fileName().mid(int(kvtest::SourceDir().size() + 1)) + QStringLiteral(": ") + line.trimmed());
        }
    }
    return found;
}

TEST(Layering, TheVocabularyAndTheScalingIncludeNothingFromAbove)
{
    // model/ is the bottom: Qt and the standard library only.
    EXPECT_EQ(IncludesFrom(QStringLiteral("model"),
                           {QStringLiteral("platform"), QStringLiteral("common"), QStringLiteral("scale"),
                            QStringLiteral("data"), QStringLiteral("select"), QStringLiteral("draw"),
                            QStringLiteral("app")})
                  .join(u'\n')
                  .toStdString(),
              "");
    // The scaling stands beside the fitting, below the graph model and the renderer.
    EXPECT_EQ(IncludesFrom(QStringLiteral("scale"), {QStringLiteral("select"), QStringLiteral("draw"),
                                                     QStringLiteral("dialogs"), QStringLiteral("app")})
                  .join(u'\n')
                  .toStdString(),
              "");
    // The data reading names the model's cells through model/, not through the model.
    EXPECT_EQ(IncludesFrom(QStringLiteral("data"), {QStringLiteral("select"), QStringLiteral("draw"),
                                                    QStringLiteral("dialogs"), QStringLiteral("app")})
                  .join(u'\n')
                  .toStdString(),
              "");
}

} // namespace
