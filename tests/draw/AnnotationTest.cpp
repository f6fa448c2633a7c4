#include "draw/Annotations.h"

#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/Graph.h"
#include "draw/HitTest.h"
#include "draw/RectCells.h"
#include "draw/RichText.h"
#include "draw/Series.h"
#include "platform/gfx/Images.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>
#include <QImage>

#include <cmath>
#include <limits>

namespace {

QStringList Cells(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

// A solid image of a given size in a file.
QString WriteImage(const QString& path, int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    EXPECT_TRUE(image.save(path, format));
    return path;
}

// A one-panel page over a block of two data columns, with the annotation model, its own
// drawing options and the view's hit rectangles. Everything program-wide is put back after.
class AnnotationPage : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        Use(0.1, QPoint(0, 0));
        Option.Title1 = QStringLiteral("Upper title");
        Option.Title2 = QStringLiteral("Lower title");
        SetCurrentDrawOption(Pass, &Option);
        Pass.GraphHitRects = &Hits;
        for (int i = 0; i < 2; ++i)
            Model.AddAxisColumn(QStringLiteral("c%1").arg(i + 1), i, 0);
        Model.SetDefaultDrawFormats();
        Model.SetCurrentRow(TGraphTable::Pos, 1);
        TDoubleTbl* table = Model.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"b"_qs, false);
        const int dataCols = table->ColCount - TDoubleTbl::CalcColumns;
        for (int i = 0; i <= 20; ++i) {
            std::vector<double> cells(static_cast<size_t>(dataCols), MissingValue);
            cells[0] = i * 5;
            cells[1] = 1 + i * i;
            table->AddRow(cells);
        }
        table->Recalc(-1);
        Model.AssignAxis(5, TAxisId::X);
        Model.AssignAxis(6, TAxisId::Y1);
        View.Model = &Model;
        View.Legend = &Legend;
        View.DataDir = Dir.Path() + QLatin1Char('/');
    }
    void SetRow(TStringGridModel& grid, int row, const QStringList& cells)
    {
        if (grid.RowCount() <= row)
            grid.SetRowCount(row + 1);
        for (int c = 0; c < cells.size(); ++c)
            grid.SetCells(c, row, cells[c]);
    }
    TRect RowRect(const TStringGridModel& grid, int row) const
    {
        TRect rect;
        ReadRectCells(grid.RowCells(row), rect, 0);
        return rect;
    }
    bool Draw(TCanvas& canvas, QString* message = nullptr, const TZoomRequest& zoom = {})
    {
        return drawtest::DrawAndApply(Model, Pass, canvas, View, 0.1, QPoint(0, 0), message, zoom, &Hits);
    }

    TDrawOption Option;
    TGraphHitRects Hits;
    TGraphModel Model;
    TAnnotations Legend;
    TGraphView View;
    kvtest::TempDir Dir;
    TScopedFormatSettings Format{InvariantFormatSettings()};
};

using AnnotationRows = AnnotationPage;

TEST_F(AnnotationRows, ImageSizeFollowsScaleAndScreenResolutionAndItsOriginPoint)
{
    WriteImage(Dir.File(u"wide.png"_qs), 96, 48);
    // Anchor (3000, 3000) is device (300, 300); the image is 2540 x 1270 page units at scale 1
    // on a 96 ppi screen, so 254 x 127 pixels at this scale.
    struct TCase
    {
        const char* pos;
        TRect rect;
    };
    const TCase cases[] = {
        {"0", {300, 173, 554, 300}}, {"1", {173, 173, 427, 300}}, {"2", {46, 173, 300, 300}},
        {"3", {300, 237, 554, 364}}, {"4", {173, 237, 427, 364}}, {"5", {46, 237, 300, 364}},
        {"6", {300, 300, 554, 427}}, {"7", {173, 300, 427, 427}}, {"8", {46, 300, 300, 427}},
        {"", {300, 173, 554, 300}},  {"9", {300, 300, 554, 427}},
    };
    for (const TCase& c : cases) {
        Device.Clear();
        const TRect rect =
            DrawImageRow(Pass, Cells({"on", "wide.png", c.pos, "3000", "3000", "1", "1"}), View.DataDir, 96);
        EXPECT_EQ(RectText(rect), RectText(c.rect)) << "origin " << c.pos;
        ASSERT_EQ(Calls(u"DrawImage"_qs).size(), 1) << c.pos;
        EXPECT_TRUE(Calls(u"DrawImage"_qs)[0].startsWith(u"DrawImage "_qs + RectText(c.rect))) << c.pos;
    }
    // Half the scale at twice the resolution: a quarter of the size; "," reads as the decimal
    // separator of files written under another locale.
    for (const char* scale : {"0.5", "0,5"}) {
        const TRect rect =
            DrawImageRow(Pass, Cells({"on", "wide.png", "6", "3000", "3000", scale, "1"}), View.DataDir, 192);
        EXPECT_EQ(RectText(rect), RectText(TRect(300, 300, 363, 331))) << scale;
    }
}

TEST_F(AnnotationRows, ImageThatCannotBeDrawnGivesNoRectangleAndDrawsNothing)
{
    WriteImage(Dir.File(u"ok.bmp"_qs), 10, 10, "BMP");
    Dir.Write(u"broken.png"_qs, QByteArray("not a picture"));
    Dir.Write(u"drawing.emf"_qs, QByteArray(64, '\0'));
    // The same name in the working folder must not be found: paths start at the data folder.
    const QString elsewhere = QDir::current().filePath(u"ok.bmp"_qs);
    ASSERT_FALSE(QFile::exists(elsewhere));
    for (const QStringList& cells :
         {Cells({"on", "missing.png", "6", "0", "0", "1"}), Cells({"on", "broken.png", "6", "0", "0", "1"}),
          Cells({"on", "drawing.emf", "6", "0", "0", "1"}), Cells({"on", "ok.bmp", "6", "0", "0", "big"}),
          Cells({"on", "ok.bmp", "6", "x", "0", "1"}), Cells({"on", "ok.bmp", "6", "0", "0", "0"}),
          Cells({"on", "", "6", "0", "0", "1"})}) {
        Device.Clear();
        EXPECT_TRUE(DrawImageRow(Pass, cells, View.DataDir, 96).IsEmpty()) << cells.join(u',').toStdString();
        EXPECT_TRUE(Device.Lines().isEmpty()) << cells.join(u',').toStdString();
    }
    // An absolute path is used as it is.
    EXPECT_FALSE(
        DrawImageRow(Pass,
                     Cells({"on", "x", "6", "0", "0", "1"}).replaceInStrings(u"x"_qs, Dir.File(u"ok.bmp"_qs)),
                     u"/nonexistent/"_qs, 96)
            .IsEmpty());
}

// A project may place an image at either end of the page's int range and scale it past any
// size: the image is drawn over a rectangle in order that holds its anchor, for every origin,
// never one wrapped round to the other end of the range.
TEST_F(AnnotationRows, AnImageAtTheEndsOfThePageRangeKeepsItsRectangleInOrder)
{
    WriteImage(Dir.File(u"p.png"_qs), 20, 10);
    const QString max = QString::number(std::numeric_limits<int>::max());
    const QString min = QString::number(std::numeric_limits<int>::min());
    const QString anchors[][2] = {{max, max}, {min, min}, {max, min}, {u"3000"_qs, u"-3000"_qs}};
    for (const auto& anchor : anchors)
        for (const char* scale : {"1", "1e300", "1.7976931348623157e308"})
            for (int pos = 0; pos <= 8; ++pos) {
                const QStringList cells = {u"on"_qs, u"p.png"_qs, QString::number(pos), anchor[0], anchor[1],
                                           QString::fromLatin1(scale), u"1"_qs};
                SCOPED_TRACE(cells.join(u',').toStdString());
                Device.Clear();
                const TRect rect = DrawImageRow(Pass, cells, View.DataDir, 96);
                const QPoint at(ToDeviceX(Pass, anchor[0].toInt()), ToDeviceY(Pass, anchor[1].toInt()));
                ASSERT_FALSE(rect.IsEmpty()) << RectText(rect).toStdString();
                EXPECT_TRUE(rect.Left <= at.x() && at.x() <= rect.Right && rect.Top <= at.y() &&
                            at.y() <= rect.Bottom)
                    << RectText(rect).toStdString() << " anchor " << at.x() << ',' << at.y();
                ASSERT_EQ(Calls(u"DrawImage"_qs).size(), 1);
                EXPECT_TRUE(Calls(u"DrawImage"_qs)[0].startsWith(u"DrawImage "_qs + RectText(rect)));
            }
}

TEST_F(AnnotationRows, TextAndArrowRowsConvertTheirCellsStrictly)
{
    TFont font;
    const QStringList text =
        Cells({"on", "Note", "4", "5000", "4000", "1", "50", "10", "", "", "", "", "30", "0", "65535"});
    TRect rect;
    ASSERT_TRUE(DrawTextRow(Pass, text, font, rect));
    const QStringList drawn = Device.Lines();
    Device.Clear();
    EXPECT_EQ(RectText(rect), RectText(DrawRichText(Pass, QPoint(5000, 4000), 4, 30, u"Note"_qs, font, false,
                                                    65535, true, 10, 50, -1)));
    EXPECT_EQ(Device.Lines(), drawn);

    // An angle that is not an integer draws unrotated; any other bad cell draws nothing.
    QStringList noAngle = text;
    noAngle[TLegendTextRow::Angle] = QString();
    Device.Clear();
    ASSERT_TRUE(DrawTextRow(Pass, noAngle, font, rect));
    EXPECT_EQ(RectText(rect), RectText(DrawRichText(Pass, QPoint(5000, 4000), 4, 0, u"Note"_qs, font, false,
                                                    65535, true, 10, 50, -1)));
    for (int col : {TLegendTextRow::Pos, TLegendTextRow::X1, TLegendTextRow::Frame, TLegendTextRow::color}) {
        QStringList bad = text;
        bad[col] = u"1.5"_qs;
        Device.Clear();
        EXPECT_FALSE(DrawTextRow(Pass, bad, font, rect)) << col;
        EXPECT_TRUE(Device.Lines().isEmpty()) << col;
    }

    const QStringList arrow = Cells({"on", "1000", "1000", "3000", "2000", "3", "0", "50", "255"});
    Device.Clear();
    ASSERT_TRUE(DrawArrowRow(Pass, arrow));
    EXPECT_FALSE(Device.Lines().isEmpty());
    for (int col = TLegendArrowRow::X0; col < TLegendArrowRow::ColCount; ++col) {
        QStringList bad = arrow;
        bad[col] = u"x"_qs;
        Device.Clear();
        EXPECT_FALSE(DrawArrowRow(Pass, bad)) << col;
        EXPECT_TRUE(Device.Lines().isEmpty()) << col;
    }
}

TEST_F(AnnotationRows, DrawingOnAnotherCanvasRestoresCanvasAndScaleAndWritesNoCell)
{
    WriteImage(Dir.File(u"p.png"_qs), 20, 10);
    TRecordingDevice other;
    TCanvas canvas(&other);
    Pass.DrawOrigin = QPoint(7, 9);
    const QStringList image = Cells({"on", "p.png", "6", "1000", "1000", "1", "1"});
    const TRect rect = DrawImageRowOn(Pass, canvas, 1.0, image, View.DataDir, 96);
    // At scale 1 with the origin as it stood: 1000 - 7, 1000 - 9.
    EXPECT_EQ(RectText(rect), RectText(TRect(993, 991, 993 + 529, 991 + 264)));
    EXPECT_FALSE(DrawTextRowOn(
                     Pass, canvas, 1.0,
                     Cells({"on", "t", "0", "0", "0", "0", "0", "0", "", "", "", "", "0", "1", "0"}), TFont())
                     .IsEmpty());
    EXPECT_TRUE(DrawArrowRowOn(Pass, canvas, 1.0, Cells({"on", "0", "0", "100", "0", "0", "2", "10", "0"})));
    EXPECT_EQ(Pass.DrawCanvas, &Canvas);
    EXPECT_EQ(Pass.DrawScale, 0.1);
    EXPECT_EQ(Pass.DrawOrigin, QPoint(7, 9));
    EXPECT_TRUE(Device.Lines().isEmpty());
    EXPECT_FALSE(other.Lines().isEmpty());

    QPoint p(10, 20);
    EXPECT_EQ(OffsetPoint(p, 3, -4), QPoint(7, 24));
    EXPECT_EQ(p, QPoint(7, 24));
}

// The layers on a page: order, switches, rectangles and bad rows.

TEST_F(AnnotationPage, LayersDrawInPageOrderAndOnlyTheViewKeepsRectangles)
{
    WriteImage(Dir.File(u"under.png"_qs), 30, 30);
    WriteImage(Dir.File(u"over.png"_qs), 40, 20);
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 1, Cells({"on", "under.png", "6", "500", "500", "1", "0"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 2, Cells({"on", "over.png", "6", "600", "600", "1", ""}));
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 3,
           Cells({"off", "over.png", "6", "600", "600", "1", "1", "", "1", "2", "3", "4"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1,
           Cells({"on", "Peak", "0", "9000", "5000", "0", "50", "10", "", "", "", "", "0", "1", "16777215"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 2,
           Cells({"off", "Hidden", "0", "9000", "5000", "0", "50", "10", "1", "2", "3", "4", "0", "1", "0"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "8000", "6000", "9000", "5200", "0", "2", "50", "255"}));

    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(Draw(Canvas));
    const QStringList lines = Device.Lines();
    auto indexOf = [&](const QString& start, int from = 0) {
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    };
    const int under = indexOf(u"DrawImage"_qs);
    const int firstText = indexOf(u"TextOut"_qs);
    const int peak = lines.indexOf(QRegularExpression(u"^TextOut .*\"Peak\".*"_qs));
    const int over = indexOf(u"DrawImage"_qs, under + 1);
    ASSERT_GE(under, 0);
    EXPECT_EQ(under, 0) << "beneath everything";
    EXPECT_GT(firstText, under);
    EXPECT_GT(peak, firstText);
    EXPECT_GT(over, peak) << "images drawn last lie over the texts";
    EXPECT_EQ(indexOf(u"DrawImage"_qs, over + 1), -1) << "a row switched off is not drawn";
    EXPECT_FALSE(RowRect(*Legend.StrGridFile, 1).IsEmpty());
    EXPECT_FALSE(RowRect(*Legend.StrGridFile, 2).IsEmpty());
    EXPECT_FALSE(RowRect(*Legend.StrGridText, 1).IsEmpty());
    // Rows the view does not show cannot be picked where they once were.
    EXPECT_TRUE(RowRect(*Legend.StrGridFile, 3).IsEmpty());
    EXPECT_TRUE(RowRect(*Legend.StrGridText, 2).IsEmpty());
    EXPECT_FALSE(Hits.TitleRect[0].IsEmpty());
    EXPECT_FALSE(Hits.TitleRect[1].IsEmpty());

    // Printing draws the same annotations and leaves the view's rectangles alone.
    const TRect textRect = RowRect(*Legend.StrGridText, 1);
    const auto titles = Hits.TitleRect;
    TRecordingDevice printer(QSize(4000, 6000), 600);
    TCanvas printCanvas(&printer);
    ASSERT_TRUE(
        drawtest::DrawAndApply(Model, Pass, printCanvas, View, 0.2, QPoint(0, 0), nullptr, {}, &Hits));
    EXPECT_EQ(RectText(RowRect(*Legend.StrGridText, 1)), RectText(textRect));
    EXPECT_EQ(Hits.TitleRect, titles);
    EXPECT_EQ(printer.Text().count(u"DrawImage"_qs), 2);
    EXPECT_EQ(Pass.DrawCanvas, &Canvas) << "the context comes back after printing";

    // "NoShow All": nothing of any layer, and nothing left to pick.
    Legend.NoShow = true;
    Device.Clear();
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_TRUE(Calls(u"DrawImage"_qs).isEmpty());
    EXPECT_FALSE(Device.Text().contains(u"\"Peak\""_qs));
    EXPECT_TRUE(RowRect(*Legend.StrGridFile, 1).IsEmpty());
    EXPECT_TRUE(RowRect(*Legend.StrGridText, 1).IsEmpty());
}

// A graph tab keeps its own annotation switches: a drawing of the tab takes them in place of
// the rows' cells, row by row as far as the tab's list goes, and the rows keep their own.
TEST_F(AnnotationPage, ATabsOwnSwitchesTakeThePlaceOfTheRowsAndLeaveThemAsTheyAre)
{
    WriteImage(Dir.File(u"pic.png"_qs), 30, 30);
    const QStringList text = Cells({"", "", "0", "9000", "5000", "0", "50", "10", "", "", "", "", "0", "1", "0"});
    const auto textRow = [&](const char* sw, const char* words) {
        QStringList cells = text;
        cells[0] = QString::fromLatin1(sw);
        cells[1] = QString::fromLatin1(words);
        return cells;
    };
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1, textRow("on", "Shown"));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 2, textRow("off", "Hidden"));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 3, textRow("on", "Beyond"));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "8000", "6000", "9000", "5200", "0", "2", "50", "255"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 1, Cells({"on", "pic.png", "6", "500", "500", "1", "1"}));
    const auto switches = [this] {
        QStringList sw;
        for (const TStringGridModel* grid : {Legend.StrGridText, Legend.StrGridArrow, Legend.StrGridFile})
            for (int r = 1; r < grid->RowCount(); ++r)
                sw.append(grid->Cells(0, r));
        return sw;
    };
    const QStringList own = switches();

    TRecordingDevice printer(QSize(4000, 6000), 600);
    TCanvas canvas(&printer);
    const auto page = [&](const QStringList& texts, const QStringList& arrows) {
        TGraphView tab = View;
        tab.LegendOn[size_t(TLegendKind::Text)] = texts;
        tab.LegendOn[size_t(TLegendKind::Arrow)] = arrows;
        printer.Clear();
        EXPECT_TRUE(DrawGraph(Pass, canvas, tab, 0.1, QPoint(0, 0)).Drawn);
        return printer.Lines();
    };
    const QStringList rows = page({}, {});
    const QString texts = page(Cells({"sw", "off", "on"}), {}).join(u'\n');
    EXPECT_FALSE(texts.contains(u"\"Shown\""_qs)) << "switched off by the tab";
    EXPECT_TRUE(texts.contains(u"\"Hidden\""_qs)) << "switched on by the tab";
    EXPECT_TRUE(texts.contains(u"\"Beyond\""_qs)) << "beyond the tab's list: the row's own switch";
    EXPECT_EQ(texts.count(u"DrawImage"_qs), 1) << "no list for images: the rows' own switches";
    const QStringList arrowOff = page({}, Cells({"sw", "off"}));
    EXPECT_EQ(page({}, Cells({"sw", "on"})), rows) << "the same switch as the row's";
    EXPECT_LT(arrowOff.size(), rows.size()) << "the arrow the tab switched off";
    EXPECT_EQ(switches(), own);
}

// A drawing copy of the model draws the same page from the same data tables, which it only
// borrows: what is changed in the copy stays there, and the model's tables outlive the copy.
TEST_F(AnnotationPage, ADrawingCopyDrawsTheSamePageAndItsChangesStayInIt)
{
    ASSERT_TRUE(Draw(Canvas));
    const QStringList original = Device.Lines();
    const auto cells = [](const TGraphModel& model) {
        QStringList all;
        for (const TGraphTable t : {TGraphTable::Axis, TGraphTable::Block, TGraphTable::Pos})
            for (int r = 0; r < model.Table(t).RowCount(); ++r)
                all.append(model.Table(t).Rows(r).CommaText());
        return all;
    };
    const QStringList before = cells(Model);
    {
        const std::unique_ptr<TGraphModel> copy = Model.DrawingCopy();
        EXPECT_EQ(cells(*copy), before);
        EXPECT_EQ(copy->BlockTable(1), Model.BlockTable(1));
        EXPECT_EQ(copy->CurrentRow(TGraphTable::Pos), Model.CurrentRow(TGraphTable::Pos));
        TGraphView view = View;
        view.Model = copy.get();
        Device.Clear();
        ASSERT_TRUE(DrawGraph(Pass, Canvas, view, 0.1, QPoint(0, 0)).Drawn);
        EXPECT_EQ(Device.Lines(), original);

        // Another axis and the block switched off, in the copy alone.
        copy->AssignAxis(5, TAxisId::Y1);
        copy->SetBlockSwitch(1, false);
        EXPECT_EQ(copy->StrGridBlock->Cells(TBlockRow::sw, 1), u"off"_qs);
        EXPECT_EQ(cells(Model), before);
        EXPECT_EQ(Model.RowY[0], 6);
    }
    Device.Clear();
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_EQ(Device.Lines(), original) << "the model's data table is still its own";
}

// An image row's picture is read from its file once and kept with the annotations; the file is
// read again when it changes on disk, so an edited picture shows at the next drawing.
TEST_F(AnnotationPage, AnImageIsReadOnceAndAgainWhenItsFileChanges)
{
    const QString path = WriteImage(Dir.File(u"pic.png"_qs), 20, 10);
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 1, Cells({"on", "pic.png", "6", "1000", "1000", "1", "1"}));
    Pass.ScreenCanvas = &Canvas;
    const auto drawnWidth = [&] {
        EXPECT_TRUE(Draw(Canvas));
        return RowRect(*Legend.StrGridFile, 1).Width();
    };
    const auto setModified = [&](const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // 20 pixels of 2540 / 96 page units at a tenth of a pixel each.
    const int wide = drawnWidth();
    EXPECT_EQ(wide, 52);

    // The bytes are spoilt but the file looks as it did (size and time): the kept picture is
    // drawn, where reading the file again would draw nothing.
    const QDateTime stamp = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'x'));
    }
    setModified(stamp);
    EXPECT_EQ(drawnWidth(), wide);

    // A picture of twice the width saved over it, later: the next drawing shows the new one.
    WriteImage(path, 40, 10);
    setModified(stamp.addSecs(5));
    EXPECT_EQ(drawnWidth(), 105);

    // A row whose file has gone draws nothing.
    ASSERT_TRUE(QFile::remove(path));
    Device.Clear();
    EXPECT_TRUE(Draw(Canvas));
    EXPECT_TRUE(RowRect(*Legend.StrGridFile, 1).IsEmpty());
    EXPECT_TRUE(Calls(u"DrawImage"_qs).isEmpty());
}

TEST_F(AnnotationPage, ABadRowIsSkippedAndReportedAndTheRestIsDrawn)
{
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "8000", "6000", "9000", "x", "0", "2", "50", "255"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 2, Cells({"on", "8000", "6000", "9000", "5000", "0", "2", "50", "255"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1,
           Cells({"on", "Bad", "", "9000", "5000", "0", "50", "10", "1", "2", "3", "4", "0", "1", "0"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 2,
           Cells({"on", "Good", "0", "9000", "5000", "0", "50", "10", "", "", "", "", "0", "1", "0"}));
    Pass.ScreenCanvas = &Canvas;
    QString message;
    ASSERT_TRUE(Draw(Canvas, &message));
    EXPECT_TRUE(message.contains(u"arrow annotation row 1"_qs)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"text annotation row 1"_qs)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"row 2"_qs)) << message.toStdString();
    EXPECT_TRUE(Device.Text().contains(u"\"Good\""_qs));
    EXPECT_FALSE(Device.Text().contains(u"\"Bad\""_qs));
    EXPECT_TRUE(RowRect(*Legend.StrGridText, 1).IsEmpty());
    EXPECT_FALSE(RowRect(*Legend.StrGridText, 2).IsEmpty());
    // The good arrow: its red line from (800, 600) is there.
    EXPECT_TRUE(Device.Text().contains(u"LineTo 800,600 900,500 pen(clRed"_qs));
}

TEST_F(AnnotationPage, TitlesSitOnTheirPanelsAndAHiddenTitleHasNoRectangle)
{
    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(Draw(Canvas));
    const int centre = ToDeviceX(Pass, AxisCenter(Pass.AxisX));
    const TRect upper = Hits.TitleRect[0], lower = Hits.TitleRect[1];
    // The upper title's bottom edge 5 mm above panel 1; the lower title's top edge 20 mm below
    // the last panel (Title2dy -2000); both centred on the X axis. The rectangle is one pixel
    // larger than the text block on each side.
    EXPECT_NEAR(upper.Bottom, ToDeviceY(Pass, Pass.AxisY[0].PixelOrigin - 500), 1);
    EXPECT_NEAR(lower.Top, ToDeviceY(Pass, AxisEnd(Pass.AxisY[0]) + 2000), 1);
    EXPECT_NEAR((upper.Left + upper.Right) / 2, centre, 1);
    EXPECT_NEAR((lower.Left + lower.Right) / 2, centre, 1);

    Option.Title1Enabled = false;
    Device.Clear();
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_TRUE(Hits.TitleRect[0].IsEmpty());
    EXPECT_EQ(RectText(Hits.TitleRect[1]), RectText(lower));
    EXPECT_FALSE(Device.Text().contains(u"Upper title"_qs));
    EXPECT_TRUE(Device.Text().contains(u"Lower title"_qs));
}

// Picking what the drawing on the view left behind.

TEST_F(AnnotationPage, EveryDrawnElementIsPickedByItsCodeInOrderAndHiddenOnesAreNot)
{
    WriteImage(Dir.File(u"under.png"_qs), 30, 30);
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 1, Cells({"on", "under.png", "6", "500", "500", "1", "0"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1,
           Cells({"on", "Peak", "0", "9000", "5000", "0", "50", "10", "", "", "", "", "0", "1", "16777215"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "8000", "6000", "9000", "5200", "0", "2", "50", "255"}));
    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(Draw(Canvas));

    TStringList tags;
    // A tag of block row 4 on the square 40..80 x 560..600 (fields top, left, bottom, right).
    tags.Add(u"560,40,600,80,,0,4"_qs);
    TPickSources sources;
    sources.Legend = &Legend;
    sources.TagList = &tags;
    sources.Rects = &Hits;
    sources.Zoom = 0.1;
    auto centre = [](const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
    const TRect image = RowRect(*Legend.StrGridFile, 1);
    const TRect text = RowRect(*Legend.StrGridText, 1);
    struct Case
    {
        const char* what;
        QPoint point;
        TPickCode code;
        const TRect* rect; // the out-rectangle expected, or null
    };
    const Case cases[] = {
        {"image", centre(image), 100001, &image},
        {"text", centre(text), 1, &text},
        // The arrow runs from (800, 600) to (900, 520) on the view.
        {"arrow near its start", QPoint(801, 599), 10001, nullptr},
        {"arrow halfway: the end", QPoint(850, 560), 20001, nullptr},
        {"arrow near its end", QPoint(898, 522), 20001, nullptr},
        {"6 pixels beyond the arrow's end", QPoint(905, 516), 0, nullptr},
        {"tag", QPoint(60, 580), 1000004, nullptr},
        {"upper title", centre(Hits.TitleRect[0]), -1, &Hits.TitleRect[0]},
        {"lower title", centre(Hits.TitleRect[1]), -2, &Hits.TitleRect[1]},
        {"X axis title", centre(Hits.XAxisTitleRect), -3, &Hits.XAxisTitleRect},
        {"Y1 axis title", centre(Hits.YAxisTitleRect[0]), -4, &Hits.YAxisTitleRect[0]},
        {"X axis", centre(Hits.XAxisRect), -10003, &Hits.XAxisRect},
        {"Y1 axis", centre(Hits.YAxisRect[0]), -10004, &Hits.YAxisRect[0]},
        {"background", QPoint(3, 3), 0, nullptr},
    };
    for (const Case& c : cases) {
        TRect rect(1, 1, 2, 2);
        EXPECT_EQ(HitTest(Pass, sources, c.point, rect), c.code) << c.what;
        if (c.rect) {
            EXPECT_EQ(RectText(rect), RectText(*c.rect)) << c.what;
        }
        if (c.code == 0) {
            EXPECT_TRUE(rect.IsEmpty()) << c.what;
        }
    }
    TRect rect;
    ASSERT_FALSE(Hits.XAxisRect.IsEmpty());
    EXPECT_TRUE(IsAxisPick(HitTest(Pass, sources, centre(Hits.XAxisRect), rect)));

    // An annotation lies over an axis: it is picked first.
    const QPoint onAxis = centre(Hits.YAxisRect[0]);
    const int edges[] = {onAxis.y() - 2, onAxis.x() - 2, onAxis.y() + 2, onAxis.x() + 2};
    for (int i = 0; i < 4; ++i)
        kvtest::Writable(Legend, TLegendKind::File).SetCells(8 + i, 1, QString::number(edges[i]));
    EXPECT_EQ(HitTest(Pass, sources, onAxis, rect), 100001);

    // A row switched off keeps no pick, whatever its cells still hold; a hidden title neither.
    kvtest::Writable(Legend, TLegendKind::File).SetCells(0, 1, u"off"_qs);
    EXPECT_EQ(HitTest(Pass, sources, onAxis, rect), -10004);
    Option.Title1Enabled = false;
    const QPoint oldTitle = centre(Hits.TitleRect[0]);
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_NE(HitTest(Pass, sources, oldTitle, rect), -1);

    // "NoShow All" and hidden tags: neither annotations nor tags are picked, even where their
    // rectangles are still stored.
    Legend.NoShow = true;
    EXPECT_EQ(HitTest(Pass, sources, centre(text), rect), 0);
    EXPECT_EQ(HitTest(Pass, sources, QPoint(850, 560), rect), 0);
    sources.TagList = nullptr;
    EXPECT_EQ(HitTest(Pass, sources, QPoint(60, 580), rect), 0);
}

// A bad arrow row is passed over: the next row is still picked.
TEST_F(AnnotationPage, AnArrowRowWithCellsThatAreNoIntegersIsPassedOver)
{
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "8000", "6000", "x", "5200"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 2, Cells({"on", "8000", "6000", "9000", "5200"}));
    TPickSources sources;
    sources.Legend = &Legend;
    sources.Zoom = 0.1;
    TRect rect;
    EXPECT_EQ(HitTest(Pass, sources, QPoint(801, 599), rect), 10002);
    // The view's origin and zoom place the arrow: shifted by 1000 page units at zoom 0.2.
    sources.ViewOrigin = QPointF(1000, 1000);
    sources.Zoom = 0.2;
    EXPECT_EQ(HitTest(Pass, sources, QPoint(1400, 1000), rect), 10002);
    EXPECT_EQ(HitTest(Pass, sources, QPoint(1600, 840), rect), 20002);
    EXPECT_EQ(PickRow(20002), 2);
    EXPECT_TRUE(IsArrowEndPick(20002));
    EXPECT_FALSE(IsArrowEndPick(10002));
}

// Zoom drawings.

using ZoomDrawing = AnnotationPage;

TEST_F(ZoomDrawing, ZoomedRowDrawsTheRequestAndWritesBackOnlyAutomaticEnds)
{
    const int x = Model.RowX, y = Model.RowY[0];
    TStringGridModel& axes = kvtest::Writable(Model, TGraphTable::Axis);
    struct TCase
    {
        const char* name;
        int row;
        const char* flags;
        double zoomMin, zoomMax;
        // The range drawn; NaN: the end of the last drawing.
        double min, max;
        // The row's cells afterwards; null: as the full drawing left them.
        const char* minCell;
        const char* maxCell;
    };
    const double kept = std::nan("");
    const TCase cases[] = {
        {"X from 5, maximum kept", x, "15", 5, 1e20, 5, kept, "5", nullptr},
        {"X, both ends", x, "15", 20, 60, 20, 60, "20", "60"},
        {"X, the user fixed the minimum", x, "14", 20, 60, 20, 60, nullptr, "60"},
        {"X, the user fixed both", x, "12", 20, 60, 20, 60, nullptr, nullptr},
        {"Y, both ends", y, "15", 50, 250, 50, 250, "50", "250"},
        {"Y, to 300 only", y, "15", 1e20, 300, kept, 300, nullptr, "300"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        axes.SetCells(TAxisRow::AutoFlags, x, u"15"_qs);
        axes.SetCells(TAxisRow::AutoFlags, y, u"15"_qs);
        ASSERT_TRUE(Draw(Canvas));
        const TDrawAxis before = c.row == x ? Pass.AxisX : Pass.AxisY[0];
        const QString minBefore = axes.Cells(TAxisRow::Min, c.row),
                      maxBefore = axes.Cells(TAxisRow::Max, c.row);
        axes.SetCells(TAxisRow::AutoFlags, c.row, QString::fromLatin1(c.flags));
        ASSERT_TRUE(Draw(Canvas, nullptr, {c.row, c.zoomMin, c.zoomMax}));
        const TDrawAxis& after = c.row == x ? Pass.AxisX : Pass.AxisY[0];
        EXPECT_DOUBLE_EQ(after.Min, std::isnan(c.min) ? before.Min : c.min);
        EXPECT_DOUBLE_EQ(after.Max, std::isnan(c.max) ? before.Max : c.max);
        EXPECT_EQ(after.PixelOrigin, before.PixelOrigin);
        EXPECT_EQ(after.PixelLength, before.PixelLength);
        EXPECT_EQ(axes.Cells(TAxisRow::Min, c.row), c.minCell ? QString::fromLatin1(c.minCell) : minBefore);
        EXPECT_EQ(axes.Cells(TAxisRow::Max, c.row), c.maxCell ? QString::fromLatin1(c.maxCell) : maxBefore);
        EXPECT_EQ(axes.Cells(TAxisRow::AutoFlags, c.row), QString::fromLatin1(c.flags))
            << "flags stay the user's";
    }
}

TEST_F(ZoomDrawing, KeepsTheLastLayoutAndALogarithmicRangeInValues)
{
    ASSERT_TRUE(Draw(Canvas));
    const TDrawAxis x = Pass.AxisX;
    // A layout edited since the last full drawing waits for the next one.
    kvtest::Writable(Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dx, 1, u"50"_qs);
    ASSERT_TRUE(Draw(Canvas, nullptr, {Model.RowX, 10, 90}));
    EXPECT_EQ(Pass.AxisX.PixelLength, x.PixelLength);
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_EQ(Pass.AxisX.PixelLength, 5000);

    // Y logarithmic: 1..401 gives decades 0..3; zooming only the minimum to 10 keeps the
    // maximum at 1000, which the record holds as decade 3.
    kvtest::Writable(Model, TGraphTable::Axis).SetCells(TAxisRow::Kind, Model.RowY[0], QString::number(akLog));
    ASSERT_TRUE(Draw(Canvas));
    ASSERT_DOUBLE_EQ(Pass.AxisY[0].Max, 3);
    ASSERT_TRUE(Draw(Canvas, nullptr, {Model.RowY[0], 10, 1e20}));
    EXPECT_DOUBLE_EQ(Pass.AxisY[0].Min, 1);
    EXPECT_DOUBLE_EQ(Pass.AxisY[0].Max, 3);
}

TEST_F(ZoomDrawing, RelativeScaleMultipliesTheViewsScaleAndShiftedOrigin)
{
    Pass.ScreenCanvas = &Canvas;
    Pass.DrawCanvas = &Canvas;
    Pass.DrawScale = 0.05;
    Pass.DrawOrigin = QPoint(100, 50);
    ASSERT_TRUE(drawtest::DrawAndApply(Model, Pass, Canvas, View, -2.0, QPoint(10, 20), nullptr, {}, &Hits));
    EXPECT_DOUBLE_EQ(Pass.DrawScale, 0.1);
    EXPECT_EQ(Pass.DrawOrigin, QPoint(220, 140));
    // A plain redraw at -1 keeps both.
    ASSERT_TRUE(drawtest::DrawAndApply(Model, Pass, Canvas, View, -1.0, QPoint(0, 0), nullptr, {}, &Hits));
    EXPECT_DOUBLE_EQ(Pass.DrawScale, 0.1);
    EXPECT_EQ(Pass.DrawOrigin, QPoint(220, 140));
}

// Golden pages: every annotation kind over a page, and a zoom drawing.

TEST_F(AnnotationPage, GoldenEveryAnnotationKind)
{
    WriteImage(Dir.File(u"under.png"_qs), 60, 30);
    WriteImage(Dir.File(u"over.jpg"_qs), 40, 40, "JPEG");
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 1, Cells({"on", "under.png", "4", "3000", "26500", "2", "0"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::File), 2, Cells({"on", "over.jpg", "8", "18000", "3000", "1", "1"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1,
           Cells({"on", "Peak^2@ value\\nsecond line", "0", "12000", "6000", "1", "50", "10", "", "", "", "",
                  "0", "0", "65535"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 2,
           Cells({"on", "Rotated", "4", "6000", "12000", "0", "50", "10", "", "", "", "", "45", "1", "0"}));
    Legend.TextFont(2).SetColor(255);
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 1, Cells({"on", "14000", "8000", "11000", "10000", "0", "2", "50", "255"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 2, Cells({"on", "6000", "16000", "9000", "16000", "1", "3", "30", "32768"}));
    SetRow(kvtest::Writable(Legend, TLegendKind::Arrow), 3, Cells({"on", "9000", "14000", "9000", "14000", "2", "2", "20", "0"}));
    ASSERT_TRUE(Draw(Canvas));
    EXPECT_GOLDEN("draw", "annotations_page.txt", Device.Text());
}

TEST_F(ZoomDrawing, GoldenZoomWithWriteBack)
{
    SetRow(kvtest::Writable(Legend, TLegendKind::Text), 1,
           Cells({"on", "zoomed", "0", "12000", "6000", "0", "50", "10", "", "", "", "", "0", "1", "0"}));
    ASSERT_TRUE(Draw(Canvas));
    Device.Clear();
    ASSERT_TRUE(Draw(Canvas, nullptr, {Model.RowX, 25, 75}));
    const QStringList zoomedX = Device.Lines();
    ASSERT_TRUE(Draw(Canvas, nullptr, {Model.RowY[0], 100, 1e20}));
    // Neither zoomed page lets a text wipe out another or the frame.
    EXPECT_TRUE(kvtest::TextsKeepApart(zoomedX, kvtest::A4Page()));
    EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines().mid(zoomedX.size()), kvtest::A4Page()));
    QString text = Device.Text();
    for (int row : {Model.RowX, Model.RowY[0]})
        text += u"row "_qs + QString::number(row) + u": "_qs + Model.StrGridAxis->RowCells(row).join(u',') +
                u'\n';
    EXPECT_GOLDEN("draw", "zoom_page.txt", text);
}

} // namespace
