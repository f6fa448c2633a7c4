// An axis label dragged onto the selection window's axis table with the real pointer, as a user
// does it: the program's windows on an X display of the test's own under a window manager that
// frames and moves them, the pointer driven by xdotool through the X server (press on the label,
// moves in steps, release over a row), the drag and drop carried by the toolkit's own X drag and
// drop. The row the pointer is over, as the X server places the windows, takes the axis, and the
// drop's position the toolkit hands the table is where the pointer really is: docked and
// floating, after the window manager has moved the main window, for each axis label shown, the
// pointer entering the table from the side, from above or in one leap.
#include "tests/app/ProgramRun.h"
#include "tests/app/DesktopReader.h"
#include "tests/app/ManagedDisplay.h"

#include "app/Main.h"
#include "controls/ResizeDockSite.h"
#include "dialogs/SelectWindow.h"
#include "model/AxisTable.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using kvtest::CeilingMs;
using kvtest::EndGroup;
using kvtest::RunTool;
using kvtest::ServerPlace;
using kvtest::TManagedDisplay;
using kvtest::ProgramRun;

// What the toolkit hands the axis table during a drag: the positions of its drag moves and
// its drop, each with where the pointer was on the screen then, by the X server.
class TDropRecorder : public QObject
{
public:
    struct TSeen
    {
        QPoint Position; // in the table's viewport
        QPoint Pointer;  // on the screen
    };
    explicit TDropRecorder(QWidget* viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    ~TDropRecorder() override
    {
        if (m_viewport)
            m_viewport->removeEventFilter(this);
    }
    std::vector<TSeen> Moves;
    std::vector<TSeen> Drops;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && (event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
            const TSeen seen{static_cast<QDropEvent*>(event)->position().toPoint(), QCursor::pos()};
            (event->type() == QEvent::Drop ? Drops : Moves).push_back(seen);
        }
        return false;
    }

private:
    QPointer<QWidget> m_viewport;
};

// The pointer, as the user moves it with the left button: each step is sent to the X server
// and the next one waits until the server has the pointer where the step put it. The steps run
// from a timer, so they go on inside the toolkit's drag loop, which the press starts.
class TPointerPath : public QObject
{
public:
    enum class TKind
    {
        Move,
        Press,
        Release
    };
    struct TStep
    {
        TKind Kind;
        QPoint At;
    };
    explicit TPointerPath(std::vector<TStep> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    }
    void Start() { m_timer.start(); }
    bool Done() const { return m_next >= m_steps.size() || !m_failure.isEmpty(); }
    const QString& Failure() const { return m_failure; }

private:
    void Tick()
    {
        if (Done()) {
            m_timer.stop();
            return;
        }
        const TStep& step = m_steps[m_next];
        if (!m_sent) {
            QStringList args;
            switch (step.Kind) {
            case TKind::Move:
                args = {QStringLiteral("mousemove"), QString::number(step.At.x()),
                        QString::number(step.At.y())};
                break;
            case TKind::Press:
                args = {QStringLiteral("mousedown"), QStringLiteral("1")};
                break;
            case TKind::Release:
                args = {QStringLiteral("mouseup"), QStringLiteral("1")};
                break;
            }
            bool ok = false;
            RunTool(QStringLiteral("xdotool"), args, &ok);
            if (!ok)
                m_failure = QStringLiteral("xdotool ") + args.join(u' ') + QStringLiteral(" failed");
            m_sent = true;
            return;
        }
        // A move has happened when the server has the pointer there; a press or a release when
        // the toolkit has taken it in.
        bool arrived = false;
        switch (step.Kind) {
        case TKind::Move:
            arrived = QCursor::pos() == step.At;
            break;
        case TKind::Press:
            arrived = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
            break;
        case TKind::Release:
            arrived = (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0;
            break;
        }
        if (arrived) {
            ++m_next;
            m_sent = false;
        }
    }

    std::vector<TStep> m_steps;
    std::size_t m_next = 0;
    bool m_sent = false;
    QString m_failure;
    QTimer m_timer;
};

using PointerDrag = kvtest::ProgramOnDisplay;

// Waits until the window is on the screen where the X server has it and the toolkit agrees on
// its place: a window the manager has just framed or moved is told so in events of its own.
bool Settled(QWidget& top)
{
    return kvtest::WaitUntil([&] {
        if (top.windowHandle() == nullptr || !top.windowHandle()->isExposed())
            return false;
        const std::optional<QPoint> place = ServerPlace(top);
        return place && *place == top.mapToGlobal(QPoint(0, 0));
    });
}

TEST_F(PointerDrag, AnAxisLabelDraggedWithThePointerLandsOnTheRowUnderIt)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        const TGraphModel& model = main.Project.Model();
        TKvStrGrid& grid = *select.StrGridAxis;
        struct TCase
        {
            const char* what;
            bool floating;
            TResizeDockSite* site; // where it docks, unless it floats
            bool moveMain = false; // the window manager moves the main window first
        };
        const TCase cases[] = {
            {"docked on the right", false, main.ResizeDockSiteR},
            {"docked on the right, the main window moved by the window manager", false, main.ResizeDockSiteR,
             true},
            {"floating", true, nullptr},
            {"docked on the right again", false, main.ResizeDockSiteR},
            {"docked on the left", false, main.ResizeDockSiteL},
            {"docked at the bottom", false, main.ResizeDockSiteB},
        };
        int pass = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.floating) {
                select.setFloating(true);
            } else {
                const std::vector<QDockWidget*> there = c.site->DockClients();
                if (std::find(there.begin(), there.end(), &select) == there.end())
                    c.site->ManualDock(select, nullptr, TAlign::alClient);
            }
            select.show();
            select.PageControl1->setCurrentIndex(0);
            select.FormActivate();
            QWidget& top = *select.window();
            ASSERT_EQ(&top == &main, !c.floating);
            // The main window lays itself out anew around the docked window, in events of its
            // own: until then the table is not where it will be.
            if (!c.floating) {
                const Qt::DockWidgetArea area = c.site->Align() == TAlign::alBottom ? Qt::BottomDockWidgetArea
                                                : c.site->Align() == TAlign::alLeft ? Qt::LeftDockWidgetArea
                                                                                    : Qt::RightDockWidgetArea;
                ASSERT_TRUE(kvtest::WaitUntil([&] {
                    const QRect place = select.geometry();
                    const QPoint middle = main.rect().center();
                    return main.dockWidgetArea(&select) == area && select.isVisible() &&
                           (area == Qt::BottomDockWidgetArea ? place.top() > middle.y()
                            : area == Qt::LeftDockWidgetArea ? place.right() < middle.x()
                                                             : place.left() > middle.x());
                }));
            }
            for (int round = 0; round < 4; ++round)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_TRUE(Settled(main));
            if (c.moveMain) {
                // Asked of the window manager as another program (a pager, a script) asks it.
                const QPoint from = *ServerPlace(main);
                const QPoint to = from + QPoint(from.x() > 40 ? -37 : 37, from.y() > 40 ? -23 : 23);
                RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("windowmove"), QString::number(main.winId()), QString::number(to.x()),
                         QString::number(to.y())});
                ASSERT_TRUE(kvtest::WaitUntil([&] { return ServerPlace(main) != from; }));
            }
            ASSERT_TRUE(Settled(top)) << "the toolkit has the window at " << top.mapToGlobal(QPoint(0, 0)).y()
                                      << ", the X server at " << ServerPlace(top).value_or(QPoint()).y();
            const QPoint screenOfTop = *ServerPlace(top);
            // The axis labels the layout shows, one for each row in turn.
            std::vector<TAxisId> axes;
            for (int a = 0; a < AxisIdCount; ++a)
                if (select.AxisLabels[static_cast<size_t>(a)]->isVisible() &&
                    select.AxisLabels[static_cast<size_t>(a)]->isEnabled())
                    axes.push_back(static_cast<TAxisId>(a));
            ASSERT_GE(axes.size(), 3u);
            int dropped = 0;
            for (int row = TAxisRow::EquationRows; row < grid.RowCount(); ++row) {
                const TAxisId axis = axes[static_cast<size_t>(pass++) % axes.size()];
                if (model.StrGridAxis->Cells(TAxisRow::AxisMark, row) == AxisMarker(axis))
                    continue;
                SCOPED_TRACE(
                    QStringLiteral("%1 dragged to row %2").arg(AxisMarker(axis)).arg(row).toStdString());
                // Rows scrolled away or below the table's edge are not under any pointer.
                const TRect cell = grid.CellRect(TAxisRow::Title, row);
                if (cell.Bottom <= cell.Top || cell.Right <= cell.Left ||
                    cell.Bottom > grid.viewport()->height())
                    continue;
                // A point of the row off its middle, where the pointer of a user rests.
                const QPoint inTable(cell.Left + (cell.Right - cell.Left) / 3,
                                     cell.Top + (cell.Bottom - cell.Top) / 3);
                const QPoint target = screenOfTop + grid.viewport()->mapTo(&top, inTable);
                QLabel& label = *select.AxisLabels[static_cast<size_t>(axis)];
                const QPoint start = screenOfTop + label.mapTo(&top, label.rect().center());
                const QPoint tableTop = screenOfTop + grid.viewport()->mapTo(&top, QPoint(0, 0));
                using TStep = TPointerPath::TStep;
                using TKind = TPointerPath::TKind;
                std::vector<TStep> steps{{TKind::Move, start}, {TKind::Press, start}};
                // In turn, the pointer enters the table in small steps from the side, in small
                // steps from above, and in one leap straight from the label.
                if (pass % 3 == 0) {
                    steps.push_back({TKind::Move, target});
                } else {
                    const QPoint bend = pass % 3 == 1 ? QPoint(tableTop.x() - 6, target.y())
                                                      : QPoint(target.x(), tableTop.y() - 12);
                    for (int i = 1; i <= 4; ++i)
                        steps.push_back({TKind::Move, start + (bend - start) * i / 4});
                    for (int i = 1; i <= 4; ++i)
                        steps.push_back({TKind::Move, bend + (target - bend) * i / 4});
                }
                steps.push_back({TKind::Release, target});
                TDropRecorder seen(grid.viewport());
                TPointerPath path(std::move(steps));
                path.Start();
                ASSERT_TRUE(kvtest::WaitUntil([&] { return path.Done(); })) << "the drag never ended";
                ASSERT_TRUE(path.Failure().isEmpty()) << path.Failure().toStdString();
                ASSERT_EQ(seen.Drops.size(), 1u)
                    << "the table took no drop; start " << start.x() << ',' << start.y() << " target "
                    << target.x() << ',' << target.y() << " table now at "
                    << (screenOfTop + grid.viewport()->mapTo(&top, QPoint(0, 0))).x() << ','
                    << (screenOfTop + grid.viewport()->mapTo(&top, QPoint(0, 0))).y() << " moves seen "
                    << seen.Moves.size() << " pointer " << QCursor::pos().x() << ',' << QCursor::pos().y();
                // What the toolkit handed the table, and where the pointer really was in it, by
                // where the X server has the window.
                const TDropRecorder::TSeen& drop = seen.Drops.front();
                const QPoint pointer =
                    drop.Pointer - (*ServerPlace(top) + grid.viewport()->mapTo(&top, QPoint(0, 0)));
                EXPECT_EQ(drop.Position, pointer)
                    << "the drop came " << drop.Position.y() - pointer.y() << " px below the pointer and "
                    << drop.Position.x() - pointer.x() << " px right of it";
                int col = -1;
                int under = -1;
                grid.MouseToCell(pointer.x(), pointer.y(), col, under);
                ASSERT_EQ(under, row) << "the pointer was not taken to the row";
                EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::AxisMark, row).toStdString(),
                          AxisMarker(axis).toStdString());
                if (axis == TAxisId::X) {
                    EXPECT_EQ(model.RowX, row);
                }
                ++dropped;
            }
            EXPECT_GE(dropped, 3);
        }
        select.setFloating(false);
    });
}

} // namespace
