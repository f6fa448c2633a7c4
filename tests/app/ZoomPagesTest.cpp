// Zooms made with the mouse on the main window's view, page kind by page kind: a data file read
// by the program, a band, a Shift band or a frame dragged over the view with the mouse events
// the view receives, and the page that comes of it judged by the page oracle from the ends the
// view then shows. Every zoom draws the values under the pointer in the axis' own space, keeps
// the panels the page left out with their reasons, and where it cannot be drawn keeps the page
// and says the true reason.
#include "app/MainMouse.h"
#include "common/MessageDlg.h"
#include "draw/DrawContext.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/DocumentEdit.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/draw/PageOracle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A column of the page's file and the kind of its axis; row numbers take the calculated column A
// of the axis table (no equation: each row its number) instead of a column of the file.
struct TColumn
{
    int Kind = akNormalAuto;
    std::vector<double> Values;
    bool RowNumbers = false;
    // The axis' factor: the file holds the values divided by it.
    double Factor = 1;
};

struct TZoomPage
{
    double Limit = 1e20;
    TColumn X;
    std::vector<TColumn> Y;
};

// Where a drag runs: along X or along the Y axis of a panel, from and to shares of the axis
// (outside 0..1: off the plot), across it at a share of the other axis; Shift held or not. A
// frame runs from (From, Across) to (To, AcrossTo) along X and Y of the panel.
enum class TDragKind
{
    XBand,
    YBand,
    Frame
};

struct TDrag
{
    TDragKind Kind = TDragKind::XBand;
    int Panel = 0;
    double From = 0.3, To = 0.7;
    double Across = 0.5, AcrossTo = 0.5;
    bool Shift = false;
};

struct TZoomCase
{
    const char* Name;
    std::function<TZoomPage()> Page;
    TDrag Drag;
    // Words the status bar says after the zoom (empty: none asked for).
    QString Said;
};

std::vector<double> Ramp(int n, double from, double to)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from * (1 - double(i) / (n - 1)) + to * (double(i) / (n - 1)));
    return v;
}

// Decades from 1e-300 to 1e300, with zeros and negatives among them.
std::vector<double> Decades(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i % 7 == 3   ? 0.0
                    : i % 7 == 5 ? -std::pow(10.0, i)
                                 : std::pow(10.0, -300 + 600.0 * i / (n - 1)));
    return v;
}

TZoomPage LinearPage()
{
    return {1e20, {akNormalAuto, Ramp(40, 0, 39)}, {{akNormalAuto, Ramp(40, -5, 12)}}};
}

TZoomPage LogPage()
{
    return {1e20, {akNormalAuto, Ramp(41, 0, 40)}, {{akLog, Decades(41)}}};
}

TZoomPage LogXPage()
{
    return {1e20, {akLog, Decades(41)}, {{akNormalAuto, Ramp(41, 1, 41)}}};
}

// Values from -1.7e308 to 1.7e308, a span more than the largest double, as the axes' factor
// makes them of the file's.
TZoomPage HugePage()
{
    TZoomPage page{
        1.79e308, {akNormalAuto, Ramp(30, -1.7e308, 1.7e308)}, {{akNormalAuto, Ramp(30, 1.7e308, -1.7e308)}}};
    page.X.Factor = page.Y[0].Factor = 1e307;
    return page;
}

// The same span read from the file as it stands, a Y value of 1e308 among it: a number equal
// to a mark of a cell without a number, not drawn, said on every page drawn of it.
TZoomPage HugeWithMarkPage()
{
    TZoomPage page{
        1.79e308, {akNormalAuto, Ramp(30, -1.7e308, 1.7e308)}, {{akNormalAuto, Ramp(30, 1.7e308, -1.7e308)}}};
    page.Y[0].Values[15] = 1e308;
    return page;
}

// Data up to just under the validity limit: the automatic maximum moves out onto the limit.
TZoomPage AtLimitPage()
{
    return {1e20, {akNormalAuto, Ramp(20, 0, 19)}, {{akNormalAuto, Ramp(20, 1e19, 9.5e19)}}};
}

// Two panels, the second's column wholly beyond the validity limit.
TZoomPage BeyondPage()
{
    return {1e20,
            {akNormalAuto, Ramp(20, 0, 19)},
            {{akNormalAuto, Ramp(20, 3, 7)}, {akNormalAuto, Ramp(20, 2e20, 9e20)}}};
}

// Two panels under a validity limit of 1, the second showing the rows' numbers.
TZoomPage RowNumbersPage()
{
    TColumn numbers;
    numbers.RowNumbers = true;
    for (int i = 1; i <= 20; ++i)
        numbers.Values.push_back(i);
    return {1, {akNormalAuto, Ramp(20, 0.05, 0.95)}, {{akNormalAuto, Ramp(20, -0.9, 0.9)}, numbers}};
}

// Dates from 1450 to 2450 (days since 30 December 1899).
TZoomPage DatesPage()
{
    return {1e20, {akTimeAuto, Ramp(30, -164000, 201000)}, {{akNormalAuto, Ramp(30, 1, 30)}}};
}

TZoomPage FivePanels()
{
    TZoomPage page{1e20, {akNormalAuto, Ramp(25, 0, 24)}, {}};
    for (int k = 0; k < 5; ++k)
        page.Y.push_back({k == 2 ? akLog : akNormalAuto, Ramp(25, 1 + k, 100 * (k + 1))});
    return page;
}

class ZoomPages : public kvtest::MainWithModel
{
protected:
    // The page's file read by the program, its axes as the page has them, drawn on a view of
    // a known size.
    void Open(const TZoomPage& page)
    {
        Page = page;
        const auto csv = [&](bool small) {
            // (small: a file of the page's shape holding plain numbers.)
            QByteArray text = "x";
            for (std::size_t k = 0; k < page.Y.size(); ++k)
                text += ",y" + QByteArray::number(int(k) + 1);
            text += "\r\n";
            for (std::size_t i = 0; i < page.X.Values.size(); ++i) {
                text += small ? QByteArray::number(int(i) + 1)
                              : QByteArray::number(page.X.Values[i] / page.X.Factor, 'g', 17);
                for (const TColumn& y : page.Y)
                    text +=
                        ',' + (small || y.RowNumbers ? QByteArray::number(int(i) % 3 + 1)
                                                     : QByteArray::number(y.Values[i] / y.Factor, 'g', 17));
                text += "\r\n";
            }
            return text;
        };
        // The file is read, the axes and the validity limit are set as the page has them.
        // Each page a file of its own name.
        const QString data = QStringLiteral("page%1.csv").arg(++Pages);
        // Numbers beyond the limit a new project starts with are read only under the page's
        // own: the project is made on a file of the page's shape, which then holds the numbers
        // when the project is opened again.
        const auto beyondStart = [](const TColumn& c) {
            return !c.RowNumbers && std::ranges::any_of(c.Values, [&](double v) {
                return std::fabs(v / c.Factor) >= DefaultInvalidValueCheck;
            });
        };
        const bool large = beyondStart(page.X) || std::ranges::any_of(page.Y, beyondStart);
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(Form->Project.OpenData(Dir.Write(data, csv(large))));
        const int first = TAxisRow::EquationRows;
        Model->AssignAxis(first, TAxisId::X);
        TDocumentEdit kinds = TDocumentEdit::CellTexts(QStringLiteral("kinds"), *Model->StrGridAxis);
        kinds.Set(TAxisRow::Kind, first, QString::number(page.X.Kind));
        kinds.Set(TAxisRow::Factor, first, QString::number(page.X.Factor, 'g', 17));
        for (std::size_t k = 0; k < page.Y.size(); ++k) {
            const int row = page.Y[k].RowNumbers ? 0 : first + 1 + int(k);
            Model->AssignAxis(row, TAxisId(int(TAxisId::Y1) + int(k)));
            kinds.Set(TAxisRow::Kind, row, QString::number(page.Y[k].Kind));
            kinds.Set(TAxisRow::Factor, row, QString::number(page.Y[k].Factor, 'g', 17));
        }
        Form->Project.Edit(kinds);
        Model->SetCurrentRow(TGraphTable::Pos, int(page.Y.size()));
        Form->Project.DrawOption.InvalidValueCheck = page.Limit;
        // Saved and opened again, as the user finds the page: its tables made afresh under its
        // own limit.
        const QString project = Dir.File(QStringLiteral("page%1.kvx").arg(Pages));
        ASSERT_TRUE(Form->Project.SaveAs(project));
        if (large)
            Dir.Write(data, csv(false));
        ASSERT_TRUE(Form->Project.Open(project, true, true));
        ASSERT_EQ(Form->Project.DrawOption.InvalidValueCheck, page.Limit);
        Form->ScrollBox1->resize(900, 1100);
        Form->TabControl1Resize();
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid) << Said().toStdString();
        ASSERT_EQ(Form->View.Axes.DrawPanelCount, int(page.Y.size()));
    }

    // The device point of a share along X and a share down panel k's Y axis (0 its bottom).
    QPoint At(double alongX, int k, double upY) const
    {
        const TViewAxes& a = Form->View.Axes;
        const double s = a.DrawScale;
        const double x = s * (a.AxisX.PixelOrigin + alongX * a.AxisX.PixelLength) - a.DrawOrigin.x();
        const TDrawAxis& y = a.AxisY[std::size_t(k)];
        const double yy = s * (y.PixelOrigin + (1 - upY) * y.PixelLength) - a.DrawOrigin.y();
        return QPoint(int(std::lround(x)), int(std::lround(yy)));
    }

    void Drag(QPoint a, QPoint b, bool shift)
    {
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mousePress(Form->Image1, Qt::LeftButton, keys, a);
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = a + (b - a) * i / 4;
            QMouseEvent move(QEvent::MouseMove, p, Form->Image1->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                             keys);
            QCoreApplication::sendEvent(Form->Image1, &move);
        }
        QTest::mouseRelease(Form->Image1, Qt::LeftButton, keys, b);
    }

    // What the status bar says: its message and what the last drawing left there.
    QString Said() const { return Form->statusBar()->currentMessage() + u' ' + Form->View.DrawStatusMessage; }

    // The readout under a point, as the status bar shows it.
    QString Readout(QPoint p)
    {
        Form->Image1MouseMove(p);
        return Form->StatusPanels[2]->text() + QStringLiteral(" | ") + Form->StatusPanels[4]->text();
    }

    // The page as the oracle knows it, the zoomed axis row given the ends the view shows.
    oracle::TPagePlan Plan(int zoomRow, bool minGiven, bool maxGiven) const
    {
        oracle::TPagePlan plan;
        plan.Name = QStringLiteral("zoomed");
        plan.Limit = Page.Limit;
        plan.FromFile = true;
        plan.Title1.clear();
        plan.Title2.clear();
        const auto axis = [&](const TColumn& c, int row, const TDrawAxis& drawn) {
            oracle::TAxisPlan a;
            a.Kind = c.Kind;
            a.Values = c.Values;
            a.Title = Model->StrGridAxis->Cells(TAxisRow::Title, row);
            if (row == zoomRow) {
                const auto value = [&](double v) { return c.Kind == akLog ? std::pow(10.0, v) : v; };
                // An end left where the page had it stays automatic, as the page ranged it.
                if (minGiven)
                    a.Min = value(std::min(drawn.Min, drawn.Max));
                if (maxGiven)
                    a.Max = value(std::max(drawn.Min, drawn.Max));
                a.Zoomed = true;
            }
            return a;
        };
        plan.X = axis(Page.X, Model->RowX, Form->View.Axes.AxisX);
        for (std::size_t k = 0; k < Page.Y.size(); ++k) {
            plan.Y.push_back(axis(Page.Y[k], Model->RowY[k], Form->View.Axes.AxisY[k]));
            plan.R.push_back(std::nullopt);
        }
        return plan;
    }

    TZoomPage Page;
    int Pages = 0;
};

// The value of an axis end in the axis' own space.
double InAxisSpace(int kind, double v)
{
    return kind == akLog ? std::log10(v) : v;
}

TEST_F(ZoomPages, EveryZoomDrawsTheValuesUnderThePointerOrKeepsThePageAndSaysWhy)
{
    const QString markSaid =
        QStringLiteral("Not drawn, equal to a no-number mark (\u00b11.343348E40 or \u00b11E308), "
                       "which stands for a cell without a number: 1 value of \"y1\" (column 2).");
    const std::vector<TZoomCase> cases = {
        {"linear, X band", LinearPage, {TDragKind::XBand, 0, 0.2, 0.6}, {}},
        {"linear, Shift Y band", LinearPage, {TDragKind::YBand, 0, 0.3, 0.8, 0.5, 0.5, true}, {}},
        {"linear, frame", LinearPage, {TDragKind::Frame, 0, 0.2, 0.6, 0.2, 0.7}, {}},
        // A Shift band on a log axis stores whole decades around the dragged values.
        {"log Y over 1e-300..1e300, Shift Y band",
         LogPage,
         {TDragKind::YBand, 0, 0.25, 0.6, 0.5, 0.5, true},
         {}},
        {"log Y, Y band", LogPage, {TDragKind::YBand, 0, 0.3, 0.45}, {}},
        {"log X, Shift X band", LogXPage, {TDragKind::XBand, 0, 0.3, 0.7, 0.5, 0.5, true}, {}},
        // A page spanning more than the largest double reads and zooms finite values.
        {"+-1.7e308, X band", HugePage, {TDragKind::XBand, 0, 0.2, 0.9}, {}},
        {"+-1.7e308, Y band", HugePage, {TDragKind::YBand, 0, 0.1, 0.95}, {}},
        {"+-1.7e308, Shift Y band", HugePage, {TDragKind::YBand, 0, 0.05, 0.95, 0.5, 0.5, true}, {}},
        // A number equal to a no-number mark on such a page stays said through every zoom.
        {"+-1.7e308 with 1e308, X band", HugeWithMarkPage, {TDragKind::XBand, 0, 0.2, 0.9}, markSaid},
        {"+-1.7e308 with 1e308, Y band", HugeWithMarkPage, {TDragKind::YBand, 0, 0.1, 0.95}, markSaid},
        {"+-1.7e308 with 1e308, Shift Y band",
         HugeWithMarkPage,
         {TDragKind::YBand, 0, 0.05, 0.95, 0.5, 0.5, true},
         markSaid},
        {"+-1.7e308 with 1e308, frame",
         HugeWithMarkPage,
         {TDragKind::Frame, 0, 0.2, 0.7, 0.2, 0.8},
         markSaid},
        // A band released above the plot keeps the automatic maximum on the validity limit.
        {"at the limit, Y band released above", AtLimitPage, {TDragKind::YBand, 0, 0.4, 1.2}, {}},
        {"at the limit, X band released right", AtLimitPage, {TDragKind::XBand, 0, 0.4, 1.1}, {}},
        // A panel left out stays out with the reason the page gave.
        {"column beyond the limit, X band",
         BeyondPage,
         {TDragKind::XBand, 0, 0.2, 0.7},
         QStringLiteral("every number of this column lies beyond the validity limit")},
        {"column beyond the limit, frame",
         BeyondPage,
         {TDragKind::Frame, 0, 0.2, 0.7, 0.2, 0.8},
         QStringLiteral("every number of this column lies beyond the validity limit")},
        // A Y band on the panel left out cannot be drawn: the page stays, the reason is said.
        {"column beyond the limit, Y band on it",
         BeyondPage,
         {TDragKind::YBand, 1, 0.2, 0.7},
         QStringLiteral("every number of this column lies beyond the validity limit")},
        {"row numbers under a limit of 1, X band",
         RowNumbersPage,
         {TDragKind::XBand, 0, 0.2, 0.7},
         QStringLiteral("every number of this column lies beyond the validity limit")},
        {"dates 1450-2450, X band", DatesPage, {TDragKind::XBand, 0, 0.3, 0.6}, {}},
        {"five panels, Y band on the log panel", FivePanels, {TDragKind::YBand, 2, 0.2, 0.8}, {}},
        {"five panels, Shift X band", FivePanels, {TDragKind::XBand, 4, 0.1, 0.5, 0.5, 0.5, true}, {}},
    };
    for (const TZoomCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Open(c.Page());
        if (HasFatalFailure())
            return;
        const TDrag& d = c.Drag;
        const bool alongX = d.Kind != TDragKind::YBand;
        const int zoomRow = alongX ? Model->RowX : Model->RowY[std::size_t(d.Panel)];
        const TColumn& column = alongX ? Page.X : Page.Y[std::size_t(d.Panel)];
        const QPoint a = alongX ? At(d.From, d.Panel, d.Across) : At(d.Across, d.Panel, d.From);
        const QPoint b = d.Kind == TDragKind::XBand   ? At(d.To, d.Panel, d.Across)
                         : d.Kind == TDragKind::YBand ? At(d.Across, d.Panel, d.To)
                                                      : At(d.To, d.Panel, d.AcrossTo);
        // What the zoom must say, the unzoomed page says too.
        if (!c.Said.isEmpty()) {
            EXPECT_TRUE(Said().contains(c.Said)) << "before the zoom: " << Said().toStdString();
        }
        const std::array<QString, 5> leftOut = Form->View.Axes.PanelLeftOut;
        const TViewAxes before = Form->View.Axes;
        const QImage pictureBefore = Form->Image1->Picture;
        // The readout names a finite value, or says why not.
        for (const QPoint p : {a, b}) {
            const QString read = Readout(p);
            EXPECT_FALSE(read.contains(QLatin1String("INF"), Qt::CaseInsensitive) ||
                         read.contains(QLatin1String("NAN"), Qt::CaseInsensitive))
                << read.toStdString();
        }
        Drag(a, b, d.Shift);
        const TCursorSample press = Form->ViewMouse().PressSample();
        const TCursorSample end = Form->ViewMouse().DragSample();
        const QString said = Said();
        EXPECT_TRUE(Form->View.GraphValid);
        EXPECT_FALSE(said.contains(QLatin1String("no range could be formed"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("fewer than two ticks"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("no switched-on block"))) << said.toStdString();
        if (!c.Said.isEmpty()) {
            EXPECT_TRUE(said.contains(c.Said)) << said.toStdString();
        }
        // A panel left out stays out with its reason.
        for (int k = 0; k < 5; ++k)
            if (!leftOut[std::size_t(k)].isEmpty() && Form->View.Axes.DrawPanelCount > k) {
                EXPECT_EQ(Form->View.Axes.PanelLeftOut[std::size_t(k)], leftOut[std::size_t(k)]);
            }
        if (d.Kind == TDragKind::YBand && !leftOut[std::size_t(d.Panel)].isEmpty()) {
            // Nothing drawn, nothing stored: the page stays.
            EXPECT_EQ(Form->View.AxisRowForZoom, -1);
            EXPECT_EQ(Form->Image1->Picture, pictureBefore);
            EXPECT_EQ(Form->View.Axes.AxisY[0].Max, before.AxisY[0].Max);
            continue;
        }
        if (d.Kind == TDragKind::Frame) {
            // A frame magnifies the page as drawn: the panels keep their ranges.
            EXPECT_GT(Form->View.ZoomFrameFactor, 1.0);
            EXPECT_EQ(Form->View.Axes.AxisX.Min, before.AxisX.Min);
            EXPECT_EQ(Form->View.Axes.AxisX.Max, before.AxisX.Max);
            continue;
        }
        // The ends dragged, in the axis' space; an end off the plot keeps the page's end.
        const TDrawAxis& was = alongX ? before.AxisX : before.AxisY[std::size_t(d.Panel)];
        const auto space = [&](const TCursorSample& s, double share) {
            const double v = alongX ? s.XValue : s.YValue;
            if (share < 0)
                return was.Min;
            if (share > 1)
                return was.Max;
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= DBL_MAX) << v;
            return InAxisSpace(column.Kind, v);
        };
        const double lo = std::min(space(press, d.From), space(end, d.To));
        const double hi = std::max(space(press, d.From), space(end, d.To));
        EXPECT_LT(lo, hi);
        const TDrawAxis& now = alongX ? Form->View.Axes.AxisX : Form->View.Axes.AxisY[std::size_t(d.Panel)];
        const double tolerance = (hi / 2 - lo / 2) * 1e-9;
        if (!d.Shift) {
            ASSERT_EQ(Form->View.AxisRowForZoom, zoomRow) << said.toStdString();
            EXPECT_NEAR(std::min(now.Min, now.Max), lo, tolerance);
            EXPECT_NEAR(std::max(now.Min, now.Max), hi, tolerance);
        } else {
            // Stored rounded outwards to the pitch (decades on a log axis), and drawn so.
            double min = 0, max = 0;
            ASSERT_TRUE(TryStrToFloat(Model->StrGridAxis->Cells(TAxisRow::Min, zoomRow), min));
            ASSERT_TRUE(TryStrToFloat(Model->StrGridAxis->Cells(TAxisRow::Max, zoomRow), max));
            ASSERT_TRUE(std::isfinite(min) && std::isfinite(max));
            if (column.Kind == akLog) {
                ASSERT_GT(min, 0);
                EXPECT_DOUBLE_EQ(std::log10(min), std::round(std::log10(min)));
                EXPECT_DOUBLE_EQ(std::log10(max), std::round(std::log10(max)));
                EXPECT_GT(std::log10(min), lo - 1);
                EXPECT_LT(std::log10(max), hi + 1);
            }
            EXPECT_LE(InAxisSpace(column.Kind, min), lo + tolerance);
            EXPECT_GE(InAxisSpace(column.Kind, max), hi - tolerance);
            EXPECT_LE(std::min(now.Min, now.Max), lo + tolerance);
            EXPECT_GE(std::max(now.Min, now.Max), hi - tolerance);
            EXPECT_TRUE(Form->Project.Modified());
        }
        // The page the zoom shows, judged from the ends the view shows.
        {
            const bool offLow = std::min(d.From, d.To) < 0;
            const bool offHigh = std::max(d.From, d.To) > 1;
            const oracle::TVerdict verdict = oracle::JudgePage(Plan(zoomRow, !offLow, !offHigh));
            EXPECT_TRUE(verdict.Faults.isEmpty()) << verdict.Faults.join(u'\n').toStdString() << "\n"
                                                  << verdict.Status.toStdString();
        }
    }
}

} // namespace
