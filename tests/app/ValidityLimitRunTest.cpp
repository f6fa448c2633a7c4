// Numbers exactly at the validity limit, opened as a new user opens a data file: a value equal
// to the limit, on either side, is no value. A row left with one value is no row, and the
// drawing says on the status bar how many values of its drawn column it left out (those of
// that row too); the largest double below the limit is a value like any other, read and drawn.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "data/DoubleTbl.h"

#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using kvtest::ProgramRun;

// Rows of "t,a,b": `a` and `b` as written, t the row's number.
QString FileOfRows(const kvtest::TempDir& dir, const std::vector<std::pair<const char*, const char*>>& rows)
{
    QByteArray text = "t,a,b\r\n";
    int t = 1;
    for (const auto& [a, b] : rows)
        text += QByteArray::number(t++) + "," + a + "," + b + "\r\n";
    return dir.Write(QStringLiteral("limits.csv"), text);
}

TEST_F(ProgramRun, ValuesAtTheDefaultValidityLimitAreNoValues)
{
    // Just below the limit: the largest double under 1e20, written so it reads back as itself.
    const double below = std::nextafter(1e20, 0.0);
    const QByteArray under = QByteArray::number(below, 'g', 17);
    const QByteArray underNegative = "-" + under;
    ASSERT_LT(under.toDouble(), 1e20);
    // Column a is drawn against t; b, not drawn, keeps rows rows. The ten rows of the file, a column
    // being counted four cells at a time: values at the limit both among the first four rows
    // and after the last four.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"1e20", "5"},                    // at the limit
        {"-1e20", "6"},                   // at the limit below zero
        {under.constData(), "7"},         // a value
        {underNegative.constData(), "8"}, // a value
        {"1e20", "-1e20"},                // only t is a value: no row
        {"1E+20", "9"},                   // at the limit
        {"3", "10"},                      //
        {"4", "11"},                      //
        {"-100000000000000000000", "12"}, // at the limit, written out
        {"100000000000000000000", "13"},  // at the limit, written out
    };
    Run([&](TFormMain& main) {
        FileChooserSeam::PushAnswer({FileOfRows(Dir, rows)});
        DialogSeam::PushAnswer(mrNo); // the sample is not saved
        DialogSeam::PushAnswer(mrOk); // the format as found
        main.Actions.ActionNewKVX->trigger();
        main.ActionDrawExecute(true);
        ASSERT_TRUE(main.View.GraphValid);
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - limits.kvx"));

        const TGraphModel& model = main.Project.Model();
        ASSERT_EQ(model.StrGridBlock->RowCount(), 2) << "one block";
        const TDoubleTbl* table = model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetRowCount(), 9) << "the row of one value is no row";
        // The values just below the limit are read as written.
        std::vector<double> read;
        for (int r = 0; r < table->GetRowCount(); ++r)
            for (int c = 0; c < table->ColCount; ++c)
                read.push_back(table->GetValue(r, c));
        EXPECT_NE(std::find(read.begin(), read.end(), below), read.end());
        EXPECT_NE(std::find(read.begin(), read.end(), -below), read.end());

        EXPECT_EQ(main.statusBar()->currentMessage().toStdString(),
                  QStringLiteral("Not drawn, beyond the validity limit \u00b11E20 (Option \u203a Else): "
                                 "6 values of \"a\" (column 2).")
                      .toStdString());
    });
}

} // namespace
