// The document edited with no window at all: the sample project opened by the project itself,
// its blocks, axes, layouts and annotations changed through the model's own commands (what the
// selection and annotation windows would have done), drawn, saved, reopened in a second project
// and compared table by table and picture by picture. No widget is made on the way: what the
// windows keep for themselves (the current row, the copied row, the undo) is held here by the
// test, as a window would hold it.
#include "app/Project.h"
#include "draw/Graph.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/data/DataFakes.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

using apptest::DrawProjectPage;
using apptest::FirstDifference;

// Every cell of a table, row by row as comma-free lists.
std::vector<QStringList> Cells(const TStringGridModel& g)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < g.RowCount(); ++r)
        rows.push_back(g.RowCells(r));
    return rows;
}

QString Block(const TGraphModel& m, int col, int row)
{
    return m.StrGridBlock->Cells(col, row);
}

// The project tests' fixture, with no widget made before the test starts.
class WindowlessEditing : public apptest::HeadlessProjects
{
protected:
    void SetUp() override
    {
        HeadlessProjects::SetUp();
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
    }
};

TEST_F(WindowlessEditing, EditedSavedAndReopenedWithoutAnyWindow)
{
    ASSERT_NE(Evaluate, nullptr);
    const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
    TGraphModel& m = project->Model();
    TAnnotations& notes = project->Annotations();
    ASSERT_EQ(m.BlockRowCount(), 3) << "the two stations of the sample";
    ASSERT_EQ(Block(m, TBlockRow::defaultName, 1), u"weather(North)"_qs);
    ASSERT_EQ(Block(m, TBlockRow::defaultName, 2), u"weather(South)"_qs);
    ASSERT_EQ(m.CurrentRow(TGraphTable::Pos), 2);
    const QString unedited = DrawProjectPage(*project);

    // A style copied from North over South, taken back: South reads as before, cell for cell,
    // and keeps its data table; a second exchange copies again and a third takes it back.
    const QString south = RowCommaText(*m.StrGridBlock, 2);
    const TDoubleTbl* southTable = m.BlockTable(2);
    TBlockRowTexts undo = m.ApplyRowDrag(1, 2, TBlockRow::Mk, true, false);
    ASSERT_EQ(undo.FirstRow, 1);
    ASSERT_EQ(undo.Rows.size(), 2);
    EXPECT_EQ(Block(m, TBlockRow::Mk, 2), Block(m, TBlockRow::Mk, 1));
    EXPECT_EQ(Block(m, TBlockRow::color, 2), Block(m, TBlockRow::color, 1));
    EXPECT_EQ(Block(m, TBlockRow::defaultName, 2), u"weather(South)"_qs) << "a style copy keeps the key";
    m.ExchangeBlockRowTexts(undo);
    EXPECT_EQ(RowCommaText(*m.StrGridBlock, 2), south);
    EXPECT_EQ(m.BlockTable(2), southTable);
    m.ExchangeBlockRowTexts(undo);
    EXPECT_EQ(Block(m, TBlockRow::color, 2), Block(m, TBlockRow::color, 1));
    m.ExchangeBlockRowTexts(undo);
    EXPECT_EQ(RowCommaText(*m.StrGridBlock, 2), south);
    EXPECT_EQ(DrawProjectPage(*project), unedited) << "undone, the page is the sample's again";

    // Copy and paste of a row: North takes South's style (mark and colour), not its name.
    const QStringList copied = m.CopyRowTexts(TGraphTable::Block, 2);
    ASSERT_EQ(copied.size(), TBlockRow::ColCount);
    ASSERT_TRUE(m.PasteRow(TGraphTable::Block, 1, copied));
    EXPECT_EQ(Block(m, TBlockRow::Mk, 1), u"3"_qs);
    EXPECT_EQ(Block(m, TBlockRow::color, 1), u"16711680"_qs);
    EXPECT_EQ(Block(m, TBlockRow::BlockName, 1), u"weather(North)"_qs);
    EXPECT_FALSE(m.PasteRow(TGraphTable::Pos, 0, m.CopyRowTexts(TGraphTable::Pos, 1))) << "the caption row";

    // South switched off by the switch command.
    m.ToggleRow(TGraphTable::Block, 2);
    EXPECT_EQ(Block(m, TBlockRow::sw, 2), u"off"_qs);

    // Axes: Pressure onto R1, and equation A (temperature plus one) onto Y2's place.
    m.AssignAxis(9, TAxisId::R1);
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::AxisMark, 9), u"R1"_qs);
    m.CommitUserEquation(0, u"%3+1"_qs);
    ASSERT_TRUE(m.PasteRow(TGraphTable::Axis, 0, m.CopyRowTexts(TGraphTable::Axis, 7)));
    m.AssignAxis(0, TAxisId::Y2);
    EXPECT_EQ(m.RowY[1], 0);
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::Max, 0), u"22"_qs) << "the temperature's scale";
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::Title, 0), u"User Trans. Equ. A"_qs);

    // Layouts: "A4-vert2", the one shown, dragged to row 4; a copy of it made after it; "A4-vert4"
    // deleted. The graph keeps its two panels throughout.
    m.MoveLayoutRow(2, 4);
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 4);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, 4), u"A4-vert2"_qs);
    ASSERT_TRUE(m.InsertRowAfter(TGraphTable::Pos, 4));
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 5);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, 5), u"New"_qs);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::type, 5), u"2"_qs);
    m.DeleteLayoutRow(3);
    EXPECT_EQ(m.StrGridPos->RowCount(), 6);
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 4);
    EXPECT_EQ(m.StrGridPos->Cells(TDrawFormatRow::Title, 4), u"New"_qs);
    EXPECT_FALSE(m.InsertRowAfter(TGraphTable::Block, 1)) << "a block row is never copied";

    // The annotation window's part: two texts, the first one's style (frame and font) pasted
    // onto the second, and an arrow switched off.
    ASSERT_TRUE(notes.AddLegendText(3000, 4000));
    kvtest::Writable(notes, TLegendKind::Text).SetCells(TLegendTextRow::Text, 1, u"Edited without a window"_qs);
    kvtest::Writable(notes, TLegendKind::Text).SetCells(TLegendTextRow::Frame, 1, u"1"_qs);
    notes.TextFont(1).SetSize(12);
    ASSERT_TRUE(notes.AddLegendText(3000, 6000));
    kvtest::Writable(notes, TLegendKind::Text).SetCells(TLegendTextRow::Text, 2, u"Second note"_qs);
    kvtest::Writable(notes, TLegendKind::Text).SetCells(TLegendTextRow::Frame, 2, u"0"_qs);
    notes.TextFont(2).SetSize(8);
    ASSERT_TRUE(notes.PasteLegendStyle(TLegendKind::Text, 2, notes.CopyLegendRow(TLegendKind::Text, 1)));
    EXPECT_EQ(notes.StrGridText->Cells(TLegendTextRow::Frame, 2), u"1"_qs);
    EXPECT_EQ(notes.TextFont(2).Size(), 12);
    EXPECT_EQ(notes.StrGridText->Cells(TLegendTextRow::Text, 2), u"Second note"_qs);
    ASSERT_TRUE(notes.AddLegendArrow(3000, 5000, 9000, 8000));
    notes.ToggleLegendRow(TLegendKind::Arrow, 1);
    EXPECT_NE(notes.StrGridArrow->Cells(TLegendArrowRow::sw, 1), u"on"_qs);
    m.StoredPage = 2;

    // A new right-hand axis follows the ticks of its Y axis, whose automatic scale the drawing
    // writes back: the page settles at its second drawing, as on the screen.
    DrawProjectPage(*project);
    const QString edited = DrawProjectPage(*project);
    ASSERT_EQ(FirstDifference(edited, DrawProjectPage(*project)).toStdString(), "") << "settled";
    EXPECT_NE(FirstDifference(unedited, edited), QString()) << "the edits show on the page";
    EXPECT_TRUE(edited.contains(u"Edited without a window"_qs));
    EXPECT_TRUE(project->Modified());
    ASSERT_TRUE(project->SaveAs(Dir.File(u"edited.kvx"_qs)));

    const std::unique_ptr<TProject> reopened = Open(u"edited.kvx"_qs);
    const TGraphModel& r = reopened->Model();
    EXPECT_EQ(Cells(*r.StrGridAxis), Cells(*m.StrGridAxis));
    EXPECT_EQ(Cells(*r.StrGridPos), Cells(*m.StrGridPos));
    EXPECT_EQ(r.CurrentRow(TGraphTable::Pos), m.CurrentRow(TGraphTable::Pos));
    EXPECT_EQ(Cells(*r.StrGridBlock), Cells(*m.StrGridBlock));
    for (int i = 0; i < AxisIdCount; ++i)
        EXPECT_EQ(r.AxisField(static_cast<TAxisId>(i)), m.AxisField(static_cast<TAxisId>(i))) << i;
    EXPECT_EQ(r.UserEqu, m.UserEqu);
    EXPECT_EQ(r.StoredPage, 2);
    for (TLegendKind kind : {TLegendKind::Text, TLegendKind::Arrow, TLegendKind::File})
        EXPECT_EQ(Cells(reopened->Annotations().Grid(kind)), Cells(notes.Grid(kind)));
    EXPECT_EQ(reopened->Annotations().TextFont(2).Data(), notes.TextFont(2).Data());
    EXPECT_EQ(FirstDifference(edited, DrawProjectPage(*reopened)).toStdString(), "");

    // Saved again unchanged, the reopened project writes the same file.
    ASSERT_TRUE(reopened->SaveAs(Dir.File(u"again.kvx"_qs)));
    QFile first(Dir.File(u"edited.kvx"_qs));
    QFile second(Dir.File(u"again.kvx"_qs));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(second.readAll()).toStdString(),
              QString::fromUtf8(first.readAll()).toStdString());

    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "no window was made on the way";
}

} // namespace
