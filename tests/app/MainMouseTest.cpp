// Mouse editing on the real main window: placement mode, the block list's place, and mouse
// events sent to the view image of a drawn graph.
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "app/MainLegend.h"
#include "app/MainMouse.h"
#include "app/ToolWindows.h"
#include "dialogs/LegendWindow.h"
#include "draw/DrawContext.h"
#include "draw/RectCells.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/GraphTables.h"
#include "select/Legend.h"
#include "tests/app/MainFixture.h"
#include "tests/support/ModelFixture.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <optional>

namespace {

class MainMouse : public kvtest::MainWithModel
{
protected:
    void SetUp() override
    {
        MainWithModel::SetUp();
        Legend = &Form->Project.Annotations();
        JoinLegendModel(*Form);
        Legend->Hooks.EditRow = [this](TLegendKind) { return AcceptEditor; };
    }
    void TearDown() override
    {
        MainWithModel::TearDown();
        Legend = nullptr;
    }
    // A drawn graph on a window of a known size.
    void Draw()
    {
        OpenCsv();
        DrawOpened();
    }
    void DrawOpened()
    {
        Form->Project.DrawOption.Title1 = QStringLiteral("Mouse");
        // The window is never shown: the view gets its size by hand.
        Form->ScrollBox1->resize(780, 560);
        Form->TabControl1Resize();
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        Form->Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
        Form->Project.DiscardChanges();
    }
    // The sample project, copied with its data: it lists its two blocks.
    void OpenSampleProject()
    {
        const QString samples = kvtest::SamplesDir();
        QDir(Dir.Path()).mkpath(QStringLiteral("samples"));
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(samples + u'/' + QString::fromLatin1(name),
                                    Dir.File(QStringLiteral("samples/") + QString::fromLatin1(name))));
        ASSERT_TRUE(Form->Project.Open(Dir.File(QStringLiteral("samples/sample.kvx")), true, false));
        ASSERT_EQ(Model->StrGridBlock->RowCount(), 3);
    }
    void LeftDrag(QPoint a, QPoint b)
    {
        QTest::mousePress(Form->Image1, Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, b, Form->Image1->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(Form->Image1, &move);
        QTest::mouseRelease(Form->Image1, Qt::LeftButton, {}, b);
    }

    // The window's own annotation rows.
    TAnnotations* Legend = nullptr;
    bool AcceptEditor = true;
};

TEST_F(MainMouse, AddActionStartsAndCancelsPlacementMode)
{
    Draw();
    QAction* arrow = Form->Actions.ActionAddArrow;
    const QString hint = arrow->toolTip();
    arrow->trigger();
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_EQ(arrow->toolTip(), QStringLiteral("Cancel"));
    EXPECT_EQ(Form->Placement.PendingAddAction, arrow);
    EXPECT_EQ(Form->StatusPanels[0]->text(), QStringLiteral("Drag"));
    EXPECT_TRUE(Form->Actions.CancelAddLegend->isVisible());
    EXPECT_FALSE(Form->Actions.GraphMenu->menuAction()->isVisible());
    EXPECT_FALSE(Form->Actions.ActionDraw->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionAddText->isEnabled());
    EXPECT_FALSE(Form->ImageB->isEnabled());
    EXPECT_TRUE(arrow->isEnabled());
    EXPECT_EQ(Form->Image1->cursor().shape(), Qt::CrossCursor);

    // Chosen again: cancelled, with the hint it had.
    arrow->trigger();
    EXPECT_FALSE(arrow->isChecked());
    EXPECT_EQ(arrow->toolTip(), hint);
    EXPECT_EQ(Form->Placement.PendingAddAction, nullptr);
    EXPECT_FALSE(Form->Actions.CancelAddLegend->isVisible());
    EXPECT_TRUE(Form->Actions.GraphMenu->menuAction()->isVisible());
    EXPECT_TRUE(Form->Actions.ActionDraw->isEnabled());
    EXPECT_TRUE(Form->Actions.ActionAddText->isEnabled());
    EXPECT_TRUE(Form->StatusPanels[0]->text().isEmpty());

    // "&Cancel" of the reduced menu ends it too.
    Form->Actions.ActionAddText->trigger();
    Form->Actions.CancelAddLegend->trigger();
    EXPECT_FALSE(Form->Actions.ActionAddText->isChecked());
    EXPECT_TRUE(Form->Actions.ActionDraw->isEnabled());
}

TEST_F(MainMouse, MovesBesideTheViewSetOrClearTheHintText)
{
    Draw();
    QMouseEvent overPage(QEvent::MouseMove, QPointF(5, 5), Form->Image1->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Image1, &overPage);
    EXPECT_FALSE(Form->StatusPanels[0]->text().isEmpty()) << "over the page";
    QMouseEvent overBox(QEvent::MouseMove, QPointF(3, 3),
                        Form->ScrollBox1->viewport()->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Form->ScrollBox1->viewport(), &overBox);
    EXPECT_EQ(Form->StatusPanels[0]->text(), QStringLiteral("Double Click: ReDraw"));
    QMouseEvent overWindow(QEvent::MouseMove, QPointF(1, 1), Form->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &overWindow);
    EXPECT_EQ(Form->StatusPanels[0]->text(), QString()) << "over the window itself";
}

TEST_F(MainMouse, ClickInTextPlacementAddsATextAtThePagePoint)
{
    Draw();
    Form->Actions.ActionAddText->trigger();
    const QPoint at(120, 90);
    QTest::mouseClick(Form->Image1, Qt::LeftButton, {}, at);
    const TStringGridModel& texts = *Legend->StrGridText;
    ASSERT_EQ(texts.RowCount(), 2);
    const QPoint page = ViewToPage(at, Form->View.ViewOrigin, Form->View.Zoom);
    EXPECT_EQ(texts.Cells(TLegendTextRow::X1, 1), QString::number(page.x()));
    EXPECT_EQ(texts.Cells(TLegendTextRow::Y1, 1), QString::number(page.y()));
    EXPECT_FALSE(Form->Actions.ActionAddText->isChecked());
    EXPECT_EQ(Form->Placement.PendingAddAction, nullptr);
    EXPECT_TRUE(Form->Actions.ActionDraw->isEnabled());

    // A cancelled editor leaves no row; placement mode has ended all the same.
    AcceptEditor = false;
    Form->Actions.ActionAddArrow->trigger();
    LeftDrag({100, 100}, {200, 150});
    EXPECT_EQ(Legend->StrGridArrow->Cells(TLegendArrowRow::X0, 1), QString());
    EXPECT_FALSE(Form->Actions.ActionAddArrow->isChecked());
}

// A flat drag over the plot zooms the X axis to the dragged values: the axis is drawn over
// exactly those numbers, and its automatic ends show them once the drawing is written back.
TEST_F(MainMouse, AnXBandZoomsToTheDraggedValuesAndTheCellsShowThem)
{
    Draw();
    const int row = Model->RowX;
    ASSERT_GE(row, 0);
    const TStringGridModel& axes = *Model->StrGridAxis;
    const QString minBefore = axes.Cells(TAxisRow::Min, row);
    const QString maxBefore = axes.Cells(TAxisRow::Max, row);
    LeftDrag({250, 300}, {430, 303});
    ASSERT_EQ(Form->View.AxisRowForZoom, row);
    ASSERT_LT(Form->View.ZoomMin, Form->View.ZoomMax);
    EXPECT_EQ(AxisMin(Form->View.Axes.AxisX), Form->View.ZoomMin);
    EXPECT_EQ(AxisMax(Form->View.Axes.AxisX), Form->View.ZoomMax);
    EXPECT_NE(axes.Cells(TAxisRow::Min, row), minBefore);
    EXPECT_NE(axes.Cells(TAxisRow::Max, row), maxBefore);
    const double step = (Form->View.ZoomMax - Form->View.ZoomMin) / 1000;
    double min = 0, max = 0;
    ASSERT_TRUE(TryStrToFloat(axes.Cells(TAxisRow::Min, row), min));
    ASSERT_TRUE(TryStrToFloat(axes.Cells(TAxisRow::Max, row), max));
    EXPECT_NEAR(min, Form->View.ZoomMin, step);
    EXPECT_NEAR(max, Form->View.ZoomMax, step);
    EXPECT_FALSE(Form->View.HitRects.XAxisRect.IsEmpty());
}

// The status bar reads values off the axes the view's own last drawing returned: a picture
// exported at another scale in between leaves them, and a zoom drawing on the view replaces them.
TEST_F(MainMouse, TheReadoutFollowsTheViewsDrawingsAndNoOther)
{
    Draw();
    const QPoint inside(340, 300);
    const auto readout = [&] {
        Form->Image1MouseMove(inside);
        return std::make_pair(Form->StatusPanels[2]->text(), Form->StatusPanels[4]->text());
    };
    const auto drawn = readout();
    ASSERT_FALSE(drawn.first.isEmpty());
    ASSERT_FALSE(drawn.second.isEmpty());

    kvtest::TempDir dir;
    ASSERT_TRUE(Form->Remote.ExportViewPicture(dir.File(QStringLiteral("page.png"))));
    EXPECT_EQ(readout(), drawn);

    // A band over the X axis zooms it: the same pixel now lies elsewhere on the axis.
    LeftDrag({250, 300}, {430, 303});
    ASSERT_EQ(Form->View.AxisRowForZoom, Model->RowX);
    EXPECT_NE(readout().first, drawn.first);
}

TEST_F(MainMouse, ZoomFrameZoomsAndTheDrawActionRestoresTheView)
{
    Draw();
    const double scale = Form->View.DrawingScale;
    const QSize image = Form->Image1->size();
    LeftDrag({100, 100}, {400, 250});
    EXPECT_TRUE(Form->View.RestoreView);
    EXPECT_EQ(Form->View.ZoomFrameShift, QPoint(100, 100));
    EXPECT_GT(Form->View.ZoomFrameFactor, 1.0);
    EXPECT_DOUBLE_EQ(Form->View.Zoom, scale * Form->View.ZoomFrameFactor);
    EXPECT_DOUBLE_EQ(Form->View.ViewOrigin.x(), 100 / scale);
    const QSize client = Form->ScrollBox1->size() - QSize(2, 2) * Form->ScrollBox1->frameWidth();
    EXPECT_TRUE(Form->Image1->width() == client.width() - 1 || Form->Image1->height() == client.height() - 1);
    EXPECT_TRUE(Form->View.GraphValid);
    // Picking follows the zoomed drawing: the axes' rectangles were drawn anew.
    EXPECT_FALSE(Form->View.HitRects.XAxisRect.IsEmpty());

    Form->ActionDrawExecute(true);
    EXPECT_FALSE(Form->View.RestoreView);
    EXPECT_DOUBLE_EQ(Form->View.Zoom, scale);
    EXPECT_EQ(Form->Image1->size(), image);
    EXPECT_EQ(Form->View.ViewOrigin, QPointF(0, 0));
}

TEST_F(MainMouse, RightDragMovesTheTitleAndMarksTheProject)
{
    Draw();
    const TRect title = Form->View.HitRects.TitleRect[0];
    ASSERT_FALSE(title.IsEmpty());
    const int dy = Form->Project.DrawOption.Title1dy;
    const QPoint grab(title.Left + 2, title.Top + 2);
    QTest::mousePress(Form->Image1, Qt::RightButton, {}, grab);
    EXPECT_EQ(Form->ViewMouse().DragState(), vdMoveElement);
    // The lifted place is white on the view until the drop.
    EXPECT_EQ(Form->Image1->Picture.pixel(grab), qRgb(255, 255, 255));
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(0, 40), QPoint(), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Image1, &move);
    QTest::mouseRelease(Form->Image1, Qt::RightButton, {}, grab + QPoint(0, 40));
    EXPECT_EQ(Form->Project.DrawOption.Title1dy, dy - static_cast<int>(40 / Form->View.Zoom));
    EXPECT_EQ(Form->View.HitRects.TitleRect[0].Top, title.Top + 40);
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->ViewMouse().DragState(), vdIdle);
}

TEST_F(MainMouse, BlockListPlaceFollowsItsDrop)
{
    Draw();
    Form->View.DrawingScale = 0.04;
    Form->Project.File.BlockLeft = 1500;
    Form->Project.File.BlockTop = 1500;
    // 40 pixels to the right at 0.04 pixels per page unit.
    Form->MouseEditing->DropBlockList(QPoint(100, 60));
    EXPECT_EQ(Form->Project.File.BlockLeft, 2500);
    EXPECT_EQ(Form->Project.File.BlockTop, 1500);
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    Form->Project.DiscardChanges();
    Form->MouseEditing->DropBlockList(QPoint(100, 60));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());

    // A left press on the list and a release with Shift hide it.
    ASSERT_TRUE(Form->Actions.BlockShow->isChecked());
    QTest::mousePress(Form->ImageB, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(Form->ImageB, Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    EXPECT_FALSE(Form->Actions.BlockShow->isChecked());
    EXPECT_EQ(Form->ImageB->size(), QSize(0, 0));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

} // namespace

namespace {

// The view's pop-up menu opens after a right press on empty page, never after one that lifts
// an element.
TEST_F(MainMouse, ContextMenuOnlyOverEmptyPage)
{
    Draw();
    const TRect title = Form->View.HitRects.TitleRect[0];
    ASSERT_FALSE(title.IsEmpty());
    struct Case
    {
        QPoint at;
        bool menu;
    };
    for (const Case& c : {Case{QPoint(title.Left + 2, title.Top + 2), false}, Case{QPoint(3, 3), true}}) {
        QTest::mousePress(Form->Image1, Qt::RightButton, {}, c.at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, c.at, Form->Image1->mapToGlobal(c.at));
        QCoreApplication::sendEvent(Form->Image1, &menu);
        EXPECT_EQ(Form->Actions.PopupMenu1->isVisible(), c.menu) << c.at.x();
        Form->Actions.PopupMenu1->hide();
        QTest::mouseRelease(Form->Image1, Qt::RightButton, {}, c.at);
    }
}

} // namespace

namespace {

// A tag is picked on the drawn view; Shift+click clears the block's tag bit and marks the
// project, and with tags not shown nothing is picked there.
TEST_F(MainMouse, ShiftClickOnATagClearsItsBlocksTagBit)
{
    OpenCsv();
    TStringGridModel& blocks = kvtest::Writable(*Model, TGraphTable::Block);
    const int flags = StrToIntDef(blocks.Cells(TBlockRow::dSW, 1), 0) | TBlockFlags::bfTag;
    blocks.SetCells(TBlockRow::dSW, 1, QString::number(flags));
    blocks.SetCells(TBlockRow::TagName, 1, QStringLiteral("Tagged"));
    DrawOpened();
    ASSERT_GT(Form->Project.TagList.Count(), 0);
    std::optional<QPoint> onTag;
    TRect rect;
    for (int y = 0; y < Form->Image1->height() && !onTag; y += 2) {
        for (int x = 0; x < Form->Image1->width() && !onTag; x += 2) {
            if (Form->MouseEditing->PickAt(QPoint(x, y), rect) == 1000001)
                onTag = QPoint(x, y);
        }
    }
    ASSERT_TRUE(onTag);
    Form->Actions.TagShow->setChecked(false);
    EXPECT_EQ(Form->MouseEditing->PickAt(*onTag, rect), 0);
    Form->Actions.TagShow->setChecked(true);

    QTest::mouseClick(Form->Image1, Qt::LeftButton, Qt::ShiftModifier, *onTag);
    EXPECT_EQ(StrToIntDef(blocks.Cells(TBlockRow::dSW, 1), 0), flags & ~TBlockFlags::bfTag);
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

// A shown window hides its view while it is destroyed, after its own members have gone: mouse
// editing, which reads the window when it filters the view's events, has ended by then.
TEST_F(MainMouse, AShownWindowEndsMouseEditingBeforeItsViewHides)
{
    struct TProbe : QObject
    {
        QPointer<QObject> Editing;
        bool SawHide = false;
        bool EditingAtHide = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide) {
                SawHide = true;
                EditingAtHide = EditingAtHide || !Editing.isNull();
            }
            return false;
        }
    } probe;
    probe.Editing = Form->MouseEditing.get();
    Form->show();
    ASSERT_TRUE(Form->Image1->isVisible());
    Form->Image1->installEventFilter(&probe);
    Form.reset();
    EXPECT_TRUE(probe.SawHide);
    EXPECT_FALSE(probe.EditingAtHide);
}

} // namespace

namespace {

// A drag that leaves the view keeps the pointer on the part of the page the scroll box shows,
// and the frame ends there.
TEST_F(MainMouse, ADragOutOfTheViewKeepsThePointerOnTheShownPage)
{
    Draw();
    Form->show();
    ASSERT_TRUE(Form->Image1->isVisible());
    QWidget* viewport = Form->ScrollBox1->viewport();
    const QRect shown =
        QRect(Form->Image1->mapFrom(viewport, QPoint(0, 0)), viewport->size()) & Form->Image1->rect();
    ASSERT_FALSE(shown.isEmpty());
    const QPoint far = shown.bottomRight() + QPoint(400, 300);
    QTest::mousePress(Form->Image1, Qt::LeftButton, {}, {100, 100});
    for (const QPoint to : {QPoint(200, 200), far}) {
        QMouseEvent move(QEvent::MouseMove, to, Form->Image1->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(Form->Image1, &move);
    }
    EXPECT_EQ(QCursor::pos(Form->screen()), Form->Image1->mapToGlobal(shown.bottomRight()));
    EXPECT_EQ(Form->ViewMouse().Frame, QRect(QPoint(100, 100), shown.bottomRight() - QPoint(1, 1)));
    QTest::mouseRelease(Form->Image1, Qt::LeftButton, {}, far);
    EXPECT_TRUE(Form->View.RestoreView);
    EXPECT_EQ(Form->View.ZoomFrameShift, QPoint(100, 100));
}

} // namespace

namespace {

// A double click on an entry of the shown block list opens that block's editor; a double click
// below the last entry opens none.
TEST_F(MainMouse, DoubleClickOnTheBlockListChoosesTheEntrysBlock)
{
    ASSERT_NO_FATAL_FAILURE(OpenSampleProject());
    const int last = 2;
    DrawOpened();
    ASSERT_GT(Form->ImageB->height(), 0);
    const int h = Form->ImageB->height();
    struct Case
    {
        int y;
        int before;
        int row;
    };
    // The entries have the same height; the last pixel rows lie below the last entry.
    for (const Case& c : {Case{2, last, 1}, Case{h * 3 / 4, 1, last}, Case{h - 1, 1, 1}}) {
        Model->SetCurrentRow(TGraphTable::Block, c.before);
        QTest::mouseDClick(Form->ImageB, Qt::LeftButton, {}, QPoint(5, c.y));
        EXPECT_EQ(Model->CurrentRow(TGraphTable::Block), c.row) << c.y;
    }
    // A right double click is a press that starts a move, not a double click.
    Model->SetCurrentRow(TGraphTable::Block, 1);
    QTest::mouseDClick(Form->ImageB, Qt::RightButton, {}, QPoint(5, h * 3 / 4));
    EXPECT_EQ(Form->ViewMouse().DragState(), vdMoveBlockList);
    QTest::mouseRelease(Form->ImageB, Qt::RightButton, {}, QPoint(5, h * 3 / 4));
    EXPECT_EQ(Model->CurrentRow(TGraphTable::Block), 1);
    EXPECT_EQ(Form->ViewMouse().DragState(), vdIdle);
}

} // namespace

namespace {

// Annotations drawn on the view: Shift+click switches a text off and whitens it; a right drag
// of an arrow's end, released with Shift, moves that end and nothing is hidden.
TEST_F(MainMouse, AnnotationsOnTheViewAreHiddenAndTheirArrowEndsMoved)
{
    OpenCsv();
    ASSERT_TRUE(Legend->AddLegendText(3000, 3000));
    kvtest::Writable(*Legend, TLegendKind::Text).SetCells(TLegendTextRow::Text, 1, QStringLiteral("Note"));
    ASSERT_TRUE(Legend->AddLegendArrow(2000, 12000, 9000, 12000));
    DrawOpened();
    TRect box;
    ReadRectCells(Legend->StrGridText->Rows(1), box, 0);
    ASSERT_FALSE(box.IsEmpty());
    const QPoint onText((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    TRect rect;
    ASSERT_EQ(Form->MouseEditing->PickAt(onText, rect), 1);

    QTest::mouseClick(Form->Image1, Qt::LeftButton, Qt::ShiftModifier, onText);
    EXPECT_EQ(Legend->StrGridText->Cells(0, 1), QStringLiteral("off"));
    EXPECT_EQ(Form->Image1->Picture.pixel(onText), qRgb(255, 255, 255));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->MouseEditing->PickAt(onText, rect), 0) << "a text switched off is not picked";

    Form->Project.DiscardChanges();
    const QPoint end = PageToView(QPoint(9000, 12000), Form->View.ViewOrigin, Form->View.Zoom);
    ASSERT_EQ(Form->MouseEditing->PickAt(end, rect), 20001);
    const QPoint to = end + QPoint(20, 30);
    QTest::mousePress(Form->Image1, Qt::RightButton, {}, end);
    EXPECT_EQ(Form->ViewMouse().DragState(), vdMoveArrowEnd);
    QMouseEvent move(QEvent::MouseMove, to, Form->Image1->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Form->Image1, &move);
    QTest::mouseRelease(Form->Image1, Qt::RightButton, Qt::ShiftModifier, to);
    const QPoint page = ViewToPage(to, Form->View.ViewOrigin, Form->View.Zoom);
    const TStringGridModel& arrows = *Legend->StrGridArrow;
    EXPECT_EQ(arrows.Cells(TLegendArrowRow::X0, 1), QStringLiteral("2000"));
    EXPECT_EQ(arrows.Cells(TLegendArrowRow::X1, 1), QString::number(page.x()));
    EXPECT_EQ(arrows.Cells(TLegendArrowRow::Y1, 1), QString::number(page.y()));
    EXPECT_EQ(arrows.Cells(0, 1), QStringLiteral("on"));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->ViewMouse().DragState(), vdIdle);
    EXPECT_FALSE(Form->ViewMouse().RubberVisible);
    EXPECT_EQ(Form->MouseEditing->PickAt(to, rect), 20001) << "the moved end is picked at its new place";
}

} // namespace

namespace {

// A double click on a drawn annotation shows its page of the annotation window, among the
// main window's other dock windows, and opens the editor on its row.
TEST_F(MainMouse, DoubleClickOnAnAnnotationOpensItsRowOnItsPage)
{
    OpenCsv();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Legend->AddLegendArrow(2000, 8000 + 4000 * i, 9000, 8000 + 4000 * i));
    // The main window reaches the annotation window through the window that owns it.
    TToolWindows tools(*Form);
    TLegendWindow* window = &tools.Legend;
    window->SetActivePage(TLegendKind::Text);
    std::vector<std::pair<TLegendKind, int>> edited;
    Legend->Hooks.EditRow = [&](TLegendKind kind) {
        edited.emplace_back(kind, Legend->CurrentRow(kind));
        return false;
    };
    DrawOpened();
    const QPoint onSecond = PageToView(QPoint(5000, 12000), Form->View.ViewOrigin, Form->View.Zoom);
    TRect rect;
    ASSERT_EQ(Form->MouseEditing->PickAt(onSecond, rect), 10002);
    // The system sends the first click, then the double click in place of the second press.
    QTest::mouseClick(Form->Image1, Qt::LeftButton, {}, onSecond);
    QTest::mouseDClick(Form->Image1, Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(window->CurrentKind(), TLegendKind::Arrow);
    EXPECT_EQ(edited, (std::vector<std::pair<TLegendKind, int>>{{TLegendKind::Arrow, 2}}));
    EXPECT_EQ(Legend->StrGridArrow->Cells(0, 2), QStringLiteral("on"));
}

} // namespace

namespace {

// The list leaves out a block whose data is not loaded; a double click counts the entries the
// list shows, so it opens the block whose name was clicked, not the one left out above it.
TEST_F(MainMouse, DoubleClickOnTheBlockListSkipsABlockTheListLeavesOut)
{
    ASSERT_NO_FATAL_FAILURE(OpenSampleProject());
    // The first block keeps its row and its flags but loses its data.
    ASSERT_NE(Model->TakeBlockTable(1), nullptr);
    DrawOpened();
    ASSERT_GT(Form->ImageB->height(), 0);
    Model->SetCurrentRow(TGraphTable::Block, 1);
    QTest::mouseDClick(Form->ImageB, Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_EQ(Model->CurrentRow(TGraphTable::Block), 2);
}

} // namespace
