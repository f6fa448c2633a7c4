// Pictures of the selection window for a look by eye: its three pages and the block tree, with
// switches, style samples and a selected row. KURVEX_SCREENSHOT names the stem of the PNG files
// to write, under a real display (xvfb-run and the xcb platform); otherwise the test is skipped.

#include "data/DoubleTbl.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

TEST(Screenshot, SelectWindowPagesAndTree)
{
    const QString out = qEnvironmentVariable("KURVEX_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set KURVEX_SCREENSHOT to a PNG path stem to draw the selection window";
    kvtest::TModelScope scope;
    TGraphModel& m = scope.Model;
    scope.AddDataColumns(4);
    m.AssignAxis(5, TAxisId::X);
    m.AssignAxis(6, TAxisId::Y1);
    m.AssignAxis(7, TAxisId::R1);
    m.SetDefaultDrawFormats();
    const auto add = [&](const QString& file, const QString& sheet, const QStringList& names) {
        const int first = m.BlockRowCount();
        for (const QString& name : names)
            m.RegisterBlock(sheet.isEmpty() ? file : file + u'[' + sheet + u']', file, sheet, name, true)
                ->AddRow({1.0});
        m.PurgeBlocks(first);
    };
    add(QStringLiteral("spectra"), QString(), {QStringLiteral("run1"), QStringLiteral("run2")});
    add(QStringLiteral("book"), QStringLiteral("Sheet1"), {QStringLiteral("a"), QStringLiteral("NULL_STRING")});
    const TColor colours[] = {RGBColor(200, 0, 0), RGBColor(0, 0, 200), RGBColor(0, 140, 0), RGBColor(160, 0, 160)};
    const char* flags[] = {"16391", "7", "5", "1048583"};
    for (int r = 1; r <= 4; ++r) {
        kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::color, r, QString::number(colours[r - 1]));
        kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::dSW, r, QLatin1String(flags[r - 1]));
        kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::Mk, r, QString::number(r * 2));
        kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::Curve, r, QString::number(r == 2 ? 9 : 0));
    }
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::sw, 3, QStringLiteral("off"));
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::Rcolor, 4, QString::number(RGBColor(255, 128, 0)));
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::RMarkCode, 4, QStringLiteral("3120040"));
    kvtest::Writable(m, TGraphTable::Block).SetCells(TBlockRow::RLineCode, 4, QStringLiteral("100040150"));

    TSelectWindow w(m, nullptr);
    w.DrawingScale = [] { return 0.12; };
    w.BackgroundColor = [] { return RGBColor(255, 255, 240); };
    w.resize(560, 300);
    w.show();
    for (int page = 0; page < 3; ++page) {
        w.PageControl1->setCurrentIndex(page);
        m.SetCurrentRow(static_cast<TGraphTable>(page), page == 0 ? 6 : 2);
        QTest::qWait(100);
        w.grab().save(QStringLiteral("%1.page%2.png").arg(out).arg(page));
    }
    w.PageControl1->setCurrentIndex(1);
    w.ToolButtonBlkStyleClick();
    w.TreeView1->expandAll();
    w.SetCurrentNode(w.TreeModel->Root(0)->Child(1));
    QTest::qWait(100);
    w.grab().save(out + QStringLiteral(".tree.png"));
}
