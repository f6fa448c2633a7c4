// The selection window's grids show the model's own tables: the rows the user moves, adds and
// deletes there are the model's, closing and opening the window changes nothing, and a save
// writes what the model holds.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QTest>

namespace {

using kvtest::ProgramRun;

QStringList Titles(const TStringGridModel& table)
{
    QStringList titles;
    for (int r = 0; r < table.RowCount(); ++r)
        titles.append(table.Cells(TDrawFormatRow::Title, r));
    return titles;
}

void ClickRow(TKvStrGrid& grid, int row)
{
    const TRect r = grid.CellRect(1, row);
    ASSERT_GT(r.Right, r.Left) << "row " << row << " is not on screen";
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
}

TEST_F(ProgramRun, TheSelectionWindowShowsTheModelsLayoutRowsAndTheSaveWritesThem)
{
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        TGraphModel& model = main.Project.Model();
        const TStringGridModel& layouts = *model.StrGridPos;
        if (!select.isVisible())
            main.Actions.ActionSelectWindow->trigger();
        select.PageControl1->setCurrentIndex(2);
        select.FormActivate();
        QApplication::processEvents();
        TKvStrGrid& grid = *select.StrGridPos;
        ASSERT_EQ(&grid.Table(), &layouts);
        ASSERT_EQ(model.CurrentRow(TGraphTable::Pos), 2) << "the sample draws its second layout";
        EXPECT_EQ(grid.Row(), 2);

        // The row clicked is the layout drawn.
        ClickRow(grid, 4);
        EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), 4);
        // A new row is a copy after the current one, and current; a row deleted above the
        // current one takes the current row one up with its layout.
        select.KNew->trigger();
        ASSERT_EQ(layouts.RowCount(), 7);
        EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), 5);
        EXPECT_EQ(grid.Row(), 5);
        ClickRow(grid, 1);
        select.KDelete->trigger();
        ASSERT_EQ(layouts.RowCount(), 6);
        ClickRow(grid, 4);
        const QStringList titles = Titles(layouts);
        const QString drawn = layouts.Cells(TDrawFormatRow::Title, 4);
        EXPECT_EQ(grid.Cells(TDrawFormatRow::Title, grid.Row()), drawn);
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.View.GraphValid);

        // Closed and opened again, the window shows the same rows and the same current row.
        select.close();
        QApplication::processEvents();
        ASSERT_FALSE(select.isVisible());
        EXPECT_EQ(Titles(layouts), titles);
        EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), 4);
        main.Actions.ActionSelectWindow->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(select.isVisible());
        EXPECT_EQ(&grid.Table(), &layouts);
        EXPECT_EQ(grid.RowCount(), 6);
        EXPECT_EQ(grid.Row(), 4);
        EXPECT_EQ(grid.Cells(TDrawFormatRow::Title, grid.Row()), drawn);

        // The file holds the model's rows and its current row.
        ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
        main.Actions.ActionSaveKVX->trigger();
        TMemIniFile saved(Dir.File(QStringLiteral("sample.kvx")));
        const QString section = QStringLiteral("Draw Format");
        EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Count"), -1), 6);
        EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Current"), -1), 4);
        for (int r = 1; r < layouts.RowCount(); ++r) {
            EXPECT_TRUE(saved.ReadString(section, QString::number(r), QString())
                            .startsWith(layouts.Cells(TDrawFormatRow::Title, r) + u','))
                << r;
        }
    });
}

} // namespace
