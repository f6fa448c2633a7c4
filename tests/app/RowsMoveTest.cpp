// What a row of a document table holds beside its texts goes where the row goes: a block's
// data table and its node in the selection window's tree, an annotation text's font, whether
// the user drags the row, steps it with the buttons or moves its node in the tree.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "data/DoubleTbl.h"
#include "dialogs/LegendWindow.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QDockWidget>
#include <QTest>
#include <QTreeView>

#include <map>

namespace {

using kvtest::ProgramRun;

QPoint CellCentre(const TKvStrGrid& grid, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    EXPECT_GT(r.Right, r.Left) << "cell " << col << "," << row << " is not on screen";
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// A press on the row's fixed cell, a move to another row and the release there: the grid's
// own row drag.
void DragRow(TKvStrGrid& grid, int from, int to)
{
    QWidget* view = grid.viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 0, from));
    QTest::mouseMove(view, CellCentre(grid, 0, to));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, CellCentre(grid, 0, to));
    QApplication::processEvents();
}

// A click on a tree node's text (right of its check image).
void ClickNode(TSelectWindow& select, TBlockTreeNode* node)
{
    QTreeView& tree = *select.TreeView1;
    const QRect rect = select.NodeRect(node);
    ASSERT_FALSE(rect.isEmpty()) << select.NodeText(node).toStdString();
    const QPoint at(rect.left() + tree.iconSize().width() + 12, rect.center().y());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Four blocks read from one file (a station each); the user drags a row in the table, steps
// one with the move button, walks the tree and moves a node in it. Every row keeps the data
// table read for its block and the node that names it, and a click on a node reaches its row.
TEST_F(ProgramRun, BlockRowsKeepTheirDataAndTreeNodesWhereverTheyMove)
{
    const QStringList stations = {"Alpha", "Bravo", "Charlie", "Delta"};
    QByteArray csv = "Station,Time,Temperature,Humidity,Pressure\n";
    for (int i = 0; i < stations.size(); ++i)
        for (int k = 0; k < 3; ++k)
            csv += stations[i].toUtf8() + ",2024-05-01 0" + QByteArray::number(k) + ":00," +
                   QByteArray::number(100 * (i + 1) + k) + ",50,1000\n";
    Dir.Write(QStringLiteral("weather.csv"), csv);
    Run([&](TFormMain&) {
        TSelectWindow& select = *SelectWindow;
        TGraphModel& model = select.Model;
        TStringGridModel& grid = kvtest::Writable(model, TGraphTable::Block);
        ASSERT_EQ(grid.RowCount(), 5);
        std::map<QString, const TDoubleTbl*> tables;
        for (int r = 1; r < grid.RowCount(); ++r) {
            ASSERT_EQ(grid.Cells(TBlockRow::SourceName, r), stations[r - 1]);
            ASSERT_NE(model.BlockTable(r), nullptr);
            ASSERT_EQ(model.BlockTable(r)->GetRowCount(), 3);
            tables[stations[r - 1]] = model.BlockTable(r);
        }
        const auto expectRows = [&](const QStringList& order) {
            for (int r = 1; r < grid.RowCount(); ++r) {
                const QString name = grid.Cells(TBlockRow::SourceName, r);
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(name, order[r - 1]);
                EXPECT_EQ(grid.Cells(TBlockRow::defaultName, r), QStringLiteral("weather(%1)").arg(name));
                EXPECT_EQ(model.BlockTable(r), tables[name]);
                TBlockTreeNode* node = select.BlockNode(r);
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(select.NodeText(node), name);
                EXPECT_EQ(select.NodeBlockRow(node), r);
            }
        };

        TKvStrGrid& table = ShowBlocksAsTable();
        ASSERT_EQ(&table.Table(), &grid) << "the window's grid shows the model's own table";
        ASSERT_TRUE(table.isVisible());

        DragRow(table, 1, 3);
        expectRows({"Bravo", "Charlie", "Alpha", "Delta"});

        table.SetRow(1);
        select.StrGridBlockClick();
        ASSERT_TRUE(select.ToolButtonBlkDown->isEnabled());
        select.ToolButtonBlkDown->trigger();
        expectRows({"Charlie", "Bravo", "Alpha", "Delta"});
        EXPECT_EQ(model.CurrentRow(TGraphTable::Block), 2) << "the current row went with the block";
        EXPECT_EQ(table.Row(), 2) << "and the window shows it there";

        // The tree still holds the blocks in their read order; each node leads to its row.
        select.ToolButtonBlkStyleClick();
        ASSERT_TRUE(select.TreeShown());
        ASSERT_EQ(select.TreeModel->RootCount(), 1);
        TBlockTreeNode* file = select.TreeModel->Root(0);
        ASSERT_EQ(file->ChildCount(), 4);
        for (int i = 0; i < file->ChildCount(); ++i) {
            TBlockTreeNode* node = file->Child(i);
            ClickNode(select, node);
            EXPECT_EQ(select.CurrentNode(), node);
            EXPECT_EQ(grid.Cells(TBlockRow::SourceName, model.CurrentRow(TGraphTable::Block)), select.NodeText(node));
        }

        // Moving a node puts the rows into the tree's order.
        select.SetCurrentNode(file->Child(3));
        ASSERT_EQ(select.NodeText(file->Child(3)), "Delta");
        select.ToolButtonBlkUp->trigger();
        expectRows({"Alpha", "Bravo", "Delta", "Charlie"});
        EXPECT_EQ(select.NodeBlockRow(select.CurrentNode()), 3);
    });
}

// Two annotation texts with fonts of their own: dragging one row over the other in the
// annotation window takes each font along with its text, and the saved project reopens with
// the fonts on the same texts.
TEST_F(ProgramRun, TextFontsFollowTheirRowsThroughADragAndASave)
{
    ProjectName = QStringLiteral("sensors.kvx");
    QString first;
    QString second;
    Run([&](TFormMain& main) {
        TAnnotations& notes = main.Project.Annotations();
        ASSERT_EQ(notes.StrGridText->RowCount(), 3);
        first = notes.StrGridText->Cells(TLegendTextRow::Text, 1);
        second = notes.StrGridText->Cells(TLegendTextRow::Text, 2);
        notes.TextFont(1).SetSize(20);
        notes.TextFont(1).SetStyle(TFontStyles(fsItalic));
        notes.TextFont(2).SetSize(9);

        main.Actions.ActionLegendWindow->trigger();
        QApplication::processEvents();
        auto* window = dynamic_cast<TLegendWindow*>(
            main.findChild<QDockWidget*>(QStringLiteral("FormLegend"), Qt::FindDirectChildrenOnly));
        ASSERT_NE(window, nullptr);
        window->SetActivePage(TLegendKind::Text);
        QApplication::processEvents();
        TKvStrGrid& grid = *window->Grids[0];
        ASSERT_EQ(notes.StrGridText, &grid.Table()) << "the window shows the project's rows";
        DragRow(grid, 1, 2);
        ASSERT_EQ(grid.Cells(TLegendTextRow::Text, 2), first);
        ASSERT_EQ(grid.Cells(TLegendTextRow::Text, 1), second);
        EXPECT_EQ(notes.TextFont(2).Size(), 20);
        EXPECT_EQ(notes.TextFont(2).Style(), TFontStyles(fsItalic));
        EXPECT_EQ(notes.TextFont(1).Size(), 9);

        ASSERT_TRUE(main.Files.ActionSaveKVXExecute(false));
    });
    Run([&](TFormMain& main) {
        const TAnnotations& notes = main.Project.Annotations();
        ASSERT_EQ(notes.StrGridText->RowCount(), 3);
        EXPECT_EQ(notes.StrGridText->Cells(TLegendTextRow::Text, 1), second);
        EXPECT_EQ(notes.StrGridText->Cells(TLegendTextRow::Text, 2), first);
        EXPECT_EQ(notes.TextFontOrDefault(1).Size(), 9);
        EXPECT_EQ(notes.TextFontOrDefault(2).Size(), 20);
        EXPECT_EQ(notes.TextFontOrDefault(2).Style(), TFontStyles(fsItalic));
    });
}

} // namespace
