// Pages as a user meets them, exported by the program started as `main` starts it and judged
// from the files it writes: page titles clear of the axis texts and whole on the sheet, an axis
// title of two lines and an image a Windows project names with "\" as they were stored, a
// right-hand axis beside a log panel in negative decades with its data on the panel, and one of
// given ends with its data where its labels put them; and the status bar of the window naming an
// axis left without labels, and a right-hand end that has no place beside a log panel, read also
// as another program on the desktop reads it.
#include "app/Main.h"
#include "common/ProjectBounds.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/MetafilePlayer.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/app/DesktopReader.h"
#include "tests/app/HostileRun.h"
#include "tests/app/MainFixture.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// A page of the sample project's look over a data file of its own: one panel of Y over X, an
// optional right-hand axis, the sheet and layout given (millimetres), fonts in points.
struct TUserPage
{
    const char* Name;
    // Rows of X, Y and R.
    std::function<std::vector<std::array<double, 3>>()> Rows;
    // Axis rows: title, automatic flags, max, min, pitch, kind; R none when its title is empty.
    struct TAxis
    {
        const char* Title;
        int Flags;
        double Max, Min, Pitch;
        int Kind;
    } X, Y, R;
    int Layout[4];
    int Sheet[2];
    int ScalePt = 14, AxisPt = 18;
    const char* Title1 = "";
    int Title1Pt = 18;
    const char* Title2 = "";
    int Title2Pt = 18;
    bool BlockList = false;
    // Option > Else validity limit.
    const char* Limit = "1E305";
    // Where the block list stands, page units (0.01 mm) from the sheet's top left corner.
    int ListLeft = 1500, ListTop = 1500;
    // The stations of the rows, in turn: each a block of its own ("A" when one).
    int Stations = 1;
};

// A cell of the data file: NaN is written as an empty cell.
QString DataCell(double v)
{
    return std::isnan(v) ? QString() : QString::number(v, 'g', 17);
}

// Writes data.csv and page.kvx into dir; the project's path.
QString WriteUserPage(const kvtest::TempDir& dir, const TUserPage& page)
{
    QByteArray data = "Station,X,Y,R\r\n";
    int i = 0;
    for (const auto& row : page.Rows())
        data += QStringLiteral("%1,%2,%3,%4\r\n")
                    .arg(page.Stations > 1
                             ? QStringLiteral("S%1").arg(i++ % page.Stations, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("A"),
                         DataCell(row[0]), DataCell(row[1]), DataCell(row[2]))
                    .toLatin1();
    dir.Write(QStringLiteral("data.csv"), data);
    QFile file(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    const auto set = [&](const char* section, const char* key, const QString& value) {
        const QRegularExpression re(QStringLiteral(R"((\[%1\][^\[]*?\n%2=)[^\n]*)")
                                        .arg(QRegularExpression::escape(QLatin1String(section)),
                                             QLatin1String(key)));
        EXPECT_TRUE(text.contains(re)) << section << " " << key;
        text.replace(re, QStringLiteral("\\1") + value);
    };
    text.replace(QLatin1String("weather.csv"), QLatin1String("data.csv"));
    text.remove(QRegularExpression(QStringLiteral(R"(\[Tabs\][^\[]*)")));
    set("Option(Scale)", "FontSize", QString::number(page.ScalePt));
    set("Option(Axis)", "FontSize", QString::number(page.AxisPt));
    set("Option(Title1)", "Enabled", QLatin1String(*page.Title1 ? "1" : "0"));
    set("Option(Title1)", "Title1", QLatin1String(page.Title1));
    set("Option(Title1)", "FontSize", QString::number(page.Title1Pt));
    set("Option(Title2)", "Enabled", QLatin1String(*page.Title2 ? "1" : "0"));
    set("Option(Title2)", "Title2", QLatin1String(page.Title2));
    set("Option(Title2)", "FontSize", QString::number(page.Title2Pt));
    set("Option(Block)", "NoShow", QLatin1String(page.BlockList ? "0" : "1"));
    set("main", "BlockLeft", QString::number(page.ListLeft));
    set("main", "BlockTop", QString::number(page.ListTop));
    set("Option", "InvalidValueCheck", QLatin1String(page.Limit));
    set("Axis Setting", "RowY2", QStringLiteral("-1"));
    set("Axis Setting", "RowR1", QLatin1String(*page.R.Title ? "8" : "-1"));
    const auto axis = [](int row, int column, const char* assign, const TUserPage::TAxis& a) {
        return QStringLiteral("%1=%2,%3,\"%4\",1,0,%5,%6,%7,%8,0,%9,%10,0,0")
            .arg(row)
            .arg(column)
            .arg(QLatin1String(assign), QLatin1String(a.Title))
            .arg(a.Flags)
            .arg(a.Max, 0, 'g', 17)
            .arg(a.Min, 0, 'g', 17)
            .arg(a.Pitch, 0, 'g', 17)
            .arg(a.Kind)
            .arg(column - 1);
    };
    const TUserPage::TAxis none{"R", 15, 0, 0, 0, 0};
    text.replace(QRegularExpression(QStringLiteral(R"(6=2,X.*\n7=3.*\n8=4.*\n)")),
                 axis(6, 2, "X", page.X) + u'\n' + axis(7, 3, "Y1", page.Y) + u'\n' +
                     axis(8, 4, *page.R.Title ? "R1" : "", *page.R.Title ? page.R : none) + u'\n');
    text.replace(QRegularExpression(QStringLiteral(R"(\[Draw Format\][^\[]*)")),
                 QStringLiteral("[Draw Format]\nCount=2\nCurrent=1\n1=case,4,1,%1,%2,%3,%4,50,50,5,50,50,%5,%6\n\n")
                     .arg(page.Layout[0])
                     .arg(page.Layout[1])
                     .arg(page.Layout[2])
                     .arg(page.Layout[3])
                     .arg(page.Sheet[0])
                     .arg(page.Sheet[1]));
    text.replace(QLatin1String("weather(North)=on,weather(North),North"), QLatin1String("data(A)=on,data(A),A"));
    text.remove(QRegularExpression(QStringLiteral(R"(weather\(South\)=[^\n]*\n)")));
    text.replace(QLatin1String(",weather,"), QLatin1String(",data,"));
    return dir.Write(QStringLiteral("page.kvx"), text.toUtf8());
}

std::vector<std::array<double, 3>> Ramp(double x0, double x1, double y0, double y1, double r, int n,
                                        bool logY = false)
{
    std::vector<std::array<double, 3>> rows;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        const double y = y0 + (y1 - y0) * t;
        rows.push_back({x0 + (x1 - x0) * t, logY ? std::pow(10.0, y) : y, r});
    }
    return rows;
}

// One panel of Y over X (automatic ranges) on A4 in the sample's layout, without R.
TUserPage OnePanelOnA4(const char* name, std::vector<std::array<double, 3>> rows, const char* x, const char* y)
{
    return {name,
            [rows] { return rows; },
            {x, 15, 0, 0, 0, 0},
            {y, 15, 0, 0, 0, 0},
            {"", 15, 0, 0, 0, 0},
            {40, 50, 140, 200},
            {210, 297}};
}

// The program's export of the page into a PNG and an EMF, the EMF played back into a recording.
struct TExported
{
    QImage Png;
    QStringList Emf;
};

TExported Export(const kvtest::TempDir& dir, const QString& project, const QSize& sheetPixels)
{
    // The recording measures text, which takes the application's fonts.
    kvtest::EnsureApp();
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {project});
    TExported out;
    const QString png = dir.File(QStringLiteral("page.png"));
    const QString emf = dir.File(QStringLiteral("page.emf"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
        << program.Stderr().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(emf)), 1)
        << program.Stderr().toStdString();
    out.Png = QImage(png).convertToFormat(QImage::Format_RGB32);
    QFile file(emf);
    if (file.open(QIODevice::ReadOnly)) {
        TRecordingDevice device(sheetPixels);
        TCanvas canvas(&device);
        EXPECT_TRUE(PlayMetafile(file.readAll(), canvas, TRect(0, 0, sheetPixels.width(), sheetPixels.height())));
        out.Emf = device.Lines();
    }
    return out;
}

// Pixels not white on the outermost rows and columns of a picture: ink cut at the sheet's edge.
int InkAtTheEdge(const QImage& image)
{
    int inked = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
            if (!edge && y == 1)
                y = image.height() - 2;
            else if (edge && image.pixel(x, y) != qRgb(255, 255, 255))
                ++inked;
        }
    return inked;
}

// Page titles clear of the axis texts and whole on the sheet: the lower title across
// "Position (mm)" at 20 points on A4, the upper title over the exponent of 10^300 on 60 x 60 mm,
// and a long title on 70 x 100 mm cut at the sheet's right edge in the PNG.
TEST(PageTitlesRun, TitlesStandClearOfTheAxisTextsAndWholeOnTheSheet)
{
    const TUserPage pages[] = {
        {"lower title at 20 points on A4", [] { return Ramp(73.5860918, 73.5860919, 0, 1, 0, 20); },
         {"Position (mm)", 15, 0, 0, 0, 0}, {"Height", 15, 0, 0, 0, 0}, {"", 15, 0, 0, 0, 0},
         {40, 50, 140, 200}, {210, 297}, 20, 20, "", 18, "Lower title of the page", 20},
        {"upper title over 10^300 on 60 x 60 mm", [] { return Ramp(0, 1, 296, 299.3, 0, 20, true); },
         {"Time", 15, 0, 0, 0, 0}, {"Level", 15, 0, 0, 0, 1}, {"", 15, 0, 0, 0, 0},
         {15, 12, 35, 35}, {60, 60}, 14, 18, "Upper title of the page", 19},
        {"a long title on 70 x 100 mm", [] { return Ramp(0, 19, 0, 361, 0, 20); },
         {"Time", 15, 0, 0, 0, 0}, {"Level", 15, 0, 0, 0, 0}, {"", 15, 0, 0, 0, 0},
         {14, 10, 46, 70}, {70, 100}, 14, 18,
         "Pressure, temperature and humidity of the northern stations with in levels", 14},
    };
    for (const TUserPage& page : pages) {
        SCOPED_TRACE(page.Name);
        kvtest::TempDir dir;
        const QString project = WriteUserPage(dir, page);
        const TExported exported = Export(dir, project, QSize(page.Sheet[0] * 10, page.Sheet[1] * 10));
        ASSERT_FALSE(exported.Png.isNull());
        EXPECT_EQ(InkAtTheEdge(exported.Png), 0);
        const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(exported.Emf);
        const QString title = QLatin1String(*page.Title1 ? page.Title1 : page.Title2);
        const auto drawn =
            std::find_if(texts.begin(), texts.end(), [&](const kvtest::TRecordedText& t) { return t.Text == title; });
        ASSERT_NE(drawn, texts.end());
        const QRect box = drawn->Box.adjusted(1, 1, -1, -1);
        for (const kvtest::TRecordedText& t : texts) {
            if (&t != &*drawn && t.Text != QLatin1String("(background)")) {
                EXPECT_FALSE(box.intersects(t.Box.adjusted(1, 1, -1, -1))) << "over \"" << t.Text.toStdString() << '"';
            }
        }
    }
}

// An axis title of two lines ("\n" between them, as the format dialog names a column from its
// name row and the row below) drew as two lines until the project was saved and opened again:
// the stored "\n" came back as a real line break, which the page drew as one line with blanks.
// Opened by the program, the title is two lines on the page, and saved again it is the same text.
TEST(PageTitlesRun, AnAxisTitleOfTwoLinesIsTwoLinesWhenTheProjectIsOpenedAgain)
{
    const TUserPage page = OnePanelOnA4("two-line titles", Ramp(0, 9, 16.5, 23.5, 0, 10), "# logger 7\\ntimestamp",
                                        "firmware 2.1\\ntemp_C");
    kvtest::TempDir dir;
    const QString project = WriteUserPage(dir, page);
    const TExported exported = Export(dir, project, QSize(2100, 2970));
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(exported.Emf);
    const auto drawn = [&](const char* text) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const kvtest::TRecordedText& t) { return t.Text == QLatin1String(text); });
    };
    for (const char* line : {"firmware 2.1", "temp", "# logger 7", "timestamp"})
        EXPECT_TRUE(drawn(line) != texts.end()) << "no line \"" << line << '"';
    for (const kvtest::TRecordedText& t : texts)
        EXPECT_FALSE(t.Text.contains(u'\r') || t.Text.contains(u'\n') || t.Text.contains(QLatin1String("\\n")))
            << '"' << t.Text.toStdString() << '"';
    // The two lines stand apart: side by side on the upright Y title, one above the other on X.
    if (drawn("firmware 2.1") != texts.end() && drawn("temp") != texts.end()) {
        EXPECT_FALSE(drawn("firmware 2.1")->Box.intersects(drawn("temp")->Box));
        EXPECT_LT(drawn("firmware 2.1")->Box.right(), drawn("temp")->Box.left());
    }
    if (drawn("# logger 7") != texts.end() && drawn("timestamp") != texts.end()) {
        EXPECT_LT(drawn("# logger 7")->Box.bottom(), drawn("timestamp")->Box.top());
    }

    // Saved by the program and ended: the titles are stored as they were.
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {project});
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Stderr().toStdString();
    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("\r\n7=3,Y1,\"firmware 2.1\\ntemp_C\",")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\r\n6=2,X,\"# logger 7\\ntimestamp\",")) << bytes.constData();
}

// An image annotation whose file a project names relative to its data folder with "\" between
// the names, as a project written on Windows does: "pics\north.png" was read back as "pics", a
// line break and "orth.png", and the image was not drawn. It is drawn, as "pics/north.png" is.
TEST(PageTitlesRun, AnImageNamedWithBackslashesIsDrawnWhateverLetterANameBeginsWith)
{
    const QRgb ink = qRgb(12, 200, 140);
    for (const char* stored : {"pics\\north.png", "pics/north.png"}) {
        SCOPED_TRACE(stored);
        const TUserPage page = OnePanelOnA4("image annotation", Ramp(0, 9, 0, 1, 0, 10), "Time", "Level");
        kvtest::TempDir dir;
        const QString project = WriteUserPage(dir, page);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(ink);
        ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("pics")));
        ASSERT_TRUE(picture.save(dir.File(QStringLiteral("pics/north.png"))));
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray("\r\n[Legend File]\r\nCount=2\r\nCurrent=1\r\n1=on,") + stored +
                   ",0,10000,15000,1,1,,,,,\r\n");
        file.close();
        const TExported exported = Export(dir, project, QSize(2100, 2970));
        ASSERT_FALSE(exported.Png.isNull());
        int inked = 0;
        for (int y = 0; y < exported.Png.height(); ++y)
            for (int x = 0; x < exported.Png.width(); ++x)
                inked += exported.Png.pixel(x, y) == ink;
        EXPECT_GT(inked, 100);
    }
}

// Log Y of given ends 1.58e-131 .. 1.93e-129 beside a log R over the constant 34788: R was
// drawn 10^2.2 .. 10^4.29, every R mark above the panel and nothing said. Every mark, of Y and
// of R, now stands in the panel.
TEST(PageTitlesRun, ARightHandAxisBesideNegativeDecadesShowsItsData)
{
    const TUserPage page{"R beside negative decades",
                         [] { return Ramp(0, 9, -130.8, -128.8, 34788, 10, true); },
                         {"Time", 15, 0, 0, 0, 0},
                         {"Level", 12, 1.93e-129, 1.58e-131, 0, 1},
                         {"Right", 15, 0, 0, 0, 1},
                         {40, 50, 140, 200},
                         {210, 297}};
    kvtest::TempDir dir;
    const TExported exported = Export(dir, WriteUserPage(dir, page), QSize(2100, 2970));
    // The panel of the layout, 10 pixels a millimetre.
    const QRect panel(QPoint(400, 500), QPoint(1800, 2500));
    static const QRegularExpression mark(QStringLiteral(R"(^Ellipse (-?\d+),(-?\d+),(-?\d+),(-?\d+) )"));
    int inside = 0;
    for (const QString& line : exported.Emf) {
        const QRegularExpressionMatch m = mark.match(line);
        if (m.hasMatch() &&
            panel.contains(QPoint((m.captured(1).toInt() + m.captured(3).toInt()) / 2,
                                      (m.captured(2).toInt() + m.captured(4).toInt()) / 2)))
            ++inside;
    }
    EXPECT_EQ(inside, 20) << exported.Emf.filter(QStringLiteral("Ellipse")).mid(0, 30).join(u'\n').toStdString();
}

// The centres of the marks (ellipses) of a recording that lie inside a box.
std::vector<QPoint> MarksInside(const QStringList& recording, const QRect& box)
{
    static const QRegularExpression mark(QStringLiteral(R"(^Ellipse (-?\d+),(-?\d+),(-?\d+),(-?\d+) )"));
    std::vector<QPoint> inside;
    for (const QString& line : recording) {
        const QRegularExpressionMatch m = mark.match(line);
        const QPoint centre((m.captured(1).toInt() + m.captured(3).toInt()) / 2,
                            (m.captured(2).toInt() + m.captured(4).toInt()) / 2);
        if (m.hasMatch() && box.contains(centre))
            inside.push_back(centre);
    }
    return inside;
}

// What the status bar says once a window of the program, started on `project` as the user
// starts it, has drawn the page.
void StatusOfAWindowOpening(const QString& project, QString& said)
{
    kvtest::TempDir home;
    kvtest::ProgramEnvironment program(home);
    program.RegistrationOffered();
    program.LoadEquations();
    std::unique_ptr<TFormMain> form = program.NewForm();
    form->CommandLine = QStringList{project};
    form->resize(900, 800);
    form->FormShow();
    form->ActionDrawExecute(true);
    ASSERT_TRUE(form->View.GraphValid);
    said = form->statusBar()->currentMessage();
}

// A cell without a number, or a value past a raised validity limit, is no point at any limit:
// at 1E50 the value 1e60 was drawn as a mark at 1.34e40 and Y ran up to it, flattening 5, 6 and
// 7 onto the bottom line; at 1E305 an empty cell did the same unsaid, on a log axis stretching
// the range by decades. Exported by the program, each page shows the real values' marks alone,
// spread over the panel by a range of their own; the status bar counts the value past the limit
// and says nothing of the empty cell.
TEST(PageTitlesRun, AMissingValueIsNoPointAtARaisedLimit)
{
    const double blank = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        const char* Name;
        const char* Limit;
        int Kind;
        std::array<double, 4> Y;
        const char* Said; // what the status bar says of the values left out; empty: nothing
    };
    const TCase cases[] = {
        {"1e60 at the limit 1E50", "1E50", 0, {5, 6, 1e60, 7}, "1 value of \"Level\" (column 3)"},
        {"an empty cell at the limit 1E305", "1E305", 0, {5, 6, blank, 7}, ""},
        {"an empty cell on a log axis at the limit 1E305", "1E305", 1, {10, 100, blank, 1000}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUserPage page = OnePanelOnA4("missing values", {}, "Time", "Level");
        page.Rows = [c] {
            std::vector<std::array<double, 3>> rows;
            for (int i = 0; i < 4; ++i)
                rows.push_back({double(i + 1), c.Y[std::size_t(i)], 0});
            return rows;
        };
        page.Y.Kind = c.Kind;
        page.Limit = c.Limit;
        kvtest::TempDir dir;
        const QString project = WriteUserPage(dir, page);
        const TExported exported = Export(dir, project, QSize(2100, 2970));
        // The panel of the layout, 10 pixels a millimetre; a mark at an end of the range stands
        // on the frame.
        const QRect panel(QPoint(400, 500), QPoint(1800, 2500));
        const std::vector<QPoint> marks = MarksInside(exported.Emf, panel.adjusted(-20, -20, 20, 20));
        ASSERT_EQ(marks.size(), 3u)
            << exported.Emf.filter(QStringLiteral("Ellipse")).join(u'\n').toStdString();
        // The lowest and the highest real value a good part of the panel apart, in their order.
        EXPECT_GT(marks[0].y() - marks[2].y(), panel.height() / 3);
        EXPECT_GT(marks[1].y(), marks[2].y());
        EXPECT_GT(marks[0].y(), marks[1].y());

        // The status bar of the window that opened the project.
        QString said;
        ASSERT_NO_FATAL_FAILURE(StatusOfAWindowOpening(project, said));
        if (*c.Said)
            EXPECT_TRUE(said.contains(QLatin1String(c.Said)) && said.contains(QLatin1String(c.Limit)))
                << said.toStdString();
        else
            EXPECT_FALSE(said.contains(QLatin1String("validity limit"))) << said.toStdString();
    }
}

// A number of the data file equal to a mark of a cell without a number, 1.343348e40, is a valid
// number at the limit 1E300, yet a cell holding it holds no value: it was dropped without a word.
// Exported by the program, the page shows the other marks alone; the status bar of the window
// that opened the project says the number was left out and why, counted for its column.
TEST(PageTitlesRun, AFileNumberEqualToAMarkIsSaidAsLeftOut)
{
    TUserPage page = OnePanelOnA4("a number equal to a mark", {}, "Time", "Level");
    page.Rows = [] {
        return std::vector<std::array<double, 3>>{{1, 5, 0}, {2, 6, 0}, {3, 1.343348e40, 0}, {4, 7, 0}};
    };
    page.Limit = "1E300";
    kvtest::TempDir dir;
    const QString project = WriteUserPage(dir, page);
    const TExported exported = Export(dir, project, QSize(2100, 2970));
    const QRect panel(QPoint(400, 500), QPoint(1800, 2500));
    EXPECT_EQ(MarksInside(exported.Emf, panel.adjusted(-20, -20, 20, 20)).size(), 3u)
        << exported.Emf.filter(QStringLiteral("Ellipse")).join(u'\n').toStdString();

    QString said;
    ASSERT_NO_FATAL_FAILURE(StatusOfAWindowOpening(project, said));
    EXPECT_EQ(said.toStdString(),
              QStringLiteral("Not drawn, equal to a no-number mark (\u00b11.343348E40), which stands for a cell "
                             "without a number: 1 value of \"Level\" (column 3).")
                  .toStdString());
}

// One label of a logarithmic axis as the printed page shows it: "10" with its decade raised
// beside it, and the height of the "10" on the page.
struct TDecadeLabel
{
    double Decade;
    double Y;
};

// The labels standing right of the panel, top to bottom, read from the recording of an export.
std::vector<TDecadeLabel> DecadeLabelsRightOf(const QStringList& emf, const QRect& panel)
{
    std::vector<kvtest::TRecordedText> side;
    int full = 0;
    for (const kvtest::TRecordedText& t : kvtest::RecordedTexts(emf))
        if (t.Orientation == 0 && t.Text != QLatin1String("(background)") && t.Box.left() > panel.right() &&
            t.Box.center().y() > panel.top() - 40 && t.Box.center().y() < panel.bottom() + 40) {
            side.push_back(t);
            full = std::max(full, std::abs(t.Height));
        }
    std::vector<TDecadeLabel> labels;
    for (const kvtest::TRecordedText& ten : side) {
        if (ten.Text != QLatin1String("10") || std::abs(ten.Height) * 10 < full * 8)
            continue;
        for (const kvtest::TRecordedText& raised : side) {
            bool ok = false;
            const int decade = raised.Text.toInt(&ok);
            if (ok && std::abs(raised.Height) * 10 < full * 8 &&
                std::abs(raised.Box.left() - ten.Box.right()) <= 6 &&
                raised.Box.top() < ten.Box.center().y() && raised.Box.bottom() > ten.Box.top() - 10) {
                labels.push_back({double(decade), QRectF(ten.Box).center().y()});
                break;
            }
        }
    }
    std::sort(labels.begin(), labels.end(),
              [](const TDecadeLabel& a, const TDecadeLabel& b) { return a.Y < b.Y; });
    return labels;
}

// The centres of the round marks inside a box.
std::vector<QPointF> MarksIn(const QStringList& emf, const QRect& box)
{
    static const QRegularExpression mark(QStringLiteral(R"(^Ellipse (-?\d+),(-?\d+),(-?\d+),(-?\d+) )"));
    std::vector<QPointF> marks;
    for (const QString& line : emf) {
        const QRegularExpressionMatch m = mark.match(line);
        if (!m.hasMatch())
            continue;
        const QPointF c((m.captured(1).toDouble() + m.captured(3).toDouble()) / 2,
                        (m.captured(2).toDouble() + m.captured(4).toDouble()) / 2);
        if (box.contains(c.toPoint()))
            marks.push_back(c);
    }
    return marks;
}

// A right-hand axis beside a logarithmic panel, exported by the program: R's labels read back
// off the page, every R value mapped through them lies on the panel and has its mark there.
// 210 x 150 mm, X given 0 .. 4 over 1, 2, 3, a log Y: R linear of given ends 2,000,000 ..
// 2,500,000 was labelled 10^3 .. 10^6 and not one of its points was drawn, nothing said; so
// were ends across decades, a log R row, and a Y given off its decades.
TEST(PageTitlesRun, ARightHandAxisBesideALogPanelShowsItsDataWhereItsLabelsPutIt)
{
    // Y over 10, 100, 1000, automatic or given 5 .. 5000 (off its decades).
    const TUserPage::TAxis automaticY{"Level", 15, 0, 0, 0, 1};
    const TUserPage::TAxis givenY{"Level", 12, 5000, 5, 0, 1};
    const struct
    {
        const char* Name;
        bool YGiven;
        double R[3];
        TUserPage::TAxis RAxis;
    } cases[] = {
        {"R given inside one decade", false, {2.1e6, 2.3e6, 2.45e6}, {"Right", 12, 2.5e6, 2e6, 0, 0}},
        {"R given on a whole decade", false, {2.1e5, 4e5, 9e5}, {"Right", 12, 1e6, 2e5, 0, 0}},
        {"R given across decades", false, {5e3, 4e4, 3e5}, {"Right", 12, 5e5, 3e3, 0, 0}},
        {"R given over more decades than Y", false, {50, 1e4, 2e7}, {"Right", 12, 3e7, 20, 0, 0}},
        {"a log R given inside one decade", false, {2.1e6, 2.3e6, 2.45e6}, {"Right", 12, 2.5e6, 2e6, 0, 1}},
        {"R given beside a Y given off its decades",
         true,
         {2.1e6, 3e6, 5.9e6},
         {"Right", 12, 6e6, 2e6, 0, 0}},
        {"automatic R", false, {2.1e6, 2.3e6, 2.45e6}, {"Right", 15, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TUserPage page{c.Name,
                             [&c] {
                                 return std::vector<std::array<double, 3>>{
                                     {1, 10, c.R[0]}, {2, 100, c.R[1]}, {3, 1000, c.R[2]}};
                             },
                             {"Time", 12, 4, 0, 1, 0},
                             c.YGiven ? givenY : automaticY,
                             c.RAxis,
                             {40, 25, 120, 100},
                             {210, 150}};
        kvtest::TempDir dir;
        const TExported exported = Export(dir, WriteUserPage(dir, page), QSize(2100, 1500));
        // The panel of the layout, 10 pixels a millimetre.
        const QRect panel(QPoint(400, 250), QPoint(1600, 1250));
        const std::vector<TDecadeLabel> labels = DecadeLabelsRightOf(exported.Emf, panel);
        ASSERT_GE(labels.size(), 2u)
            << exported.Emf.filter(QStringLiteral("TextOut")).join(u'\n').toStdString();
        // Decades one step apart at even heights, the larger at the top.
        const double perDecade =
            (labels.back().Y - labels.front().Y) / (labels.front().Decade - labels.back().Decade);
        ASSERT_GT(perDecade, 0);
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_NEAR(labels[i].Y,
                        labels.front().Y + (labels.front().Decade - labels[i].Decade) * perDecade, 3)
                << labels[i].Decade;
        const std::vector<QPointF> marks = MarksIn(exported.Emf, panel.adjusted(-5, -5, 5, 5));
        for (int i = 0; i < 3; ++i) {
            const QPointF at(panel.left() + (i + 1) / 4.0 * panel.width(),
                             labels.front().Y + (labels.front().Decade - std::log10(c.R[i])) * perDecade);
            EXPECT_TRUE(panel.adjusted(-2, -2, 2, 2).contains(at.toPoint()))
                << c.R[i] << " is read at " << at.y() << ", off the panel";
            EXPECT_TRUE(std::any_of(marks.begin(), marks.end(),
                                    [&](const QPointF& m) { return (m - at).manhattanLength() <= 8; }))
                << "no mark of " << c.R[i] << " at " << at.x() << "," << at.y();
        }
        // The Y points and the R points, each on the panel.
        EXPECT_EQ(marks.size(), 6u);
    }
}

// A log Y over a constant in a panel 7 mm high on an 80 x 80 mm sheet, with the block list.
TUserPage LogConstantIn7mmPanel(double constant)
{
    return {"log constant in a 7 mm panel",
            [constant] {
                std::vector<std::array<double, 3>> rows;
                for (int i = 0; i < 10; ++i)
                    rows.push_back({double(i), constant, 0});
                return rows;
            },
            {"Time", 15, 0, 0, 0, 0},
            {"Level", 15, 0, 0, 0, 1},
            {"", 15, 0, 0, 0, 0},
            {16, 8, 53, 7},
            {80, 80},
            14,
            18,
            "",
            18,
            "",
            18,
            true};
}

// A Y title of 140 characters beside a panel 37 x 9 mm on a 118 x 98 mm sheet, the title at
// pt points, with the block list.
TUserPage LongTitleOnAShortPanel(int pt)
{
    TUserPage page{"a long Y title beside a 9 mm panel",
                   [] { return Ramp(0, 10, -3, 7, 0, 12); },
                   {"Time", 15, 0, 0, 0, 0},
                   {"Mean daily pressure and temperature of the northern stations over time in levels of the "
                    "stations and the mean of daily levels at all sensors",
                    15, 0, 0, 0, 0},
                   {"", 15, 0, 0, 0, 0},
                   {23, 9, 37, 9},
                   {118, 98}};
    page.AxisPt = pt;
    page.BlockList = true;
    return page;
}

// The block list put 80 mm down a 95 x 82 mm sheet.
TUserPage ListAtTheSheetsBottom()
{
    TUserPage page{"a list at the sheet's bottom",
                   [] { return Ramp(0, 10, -3, 7, 0, 12); },
                   {"Time", 15, 0, 0, 0, 0},
                   {"Level", 15, 0, 0, 0, 0},
                   {"", 15, 0, 0, 0, 0},
                   {19, 8, 63, 55},
                   {95, 82}};
    page.BlockList = true;
    page.ListLeft = 1000;
    page.ListTop = 8000;
    return page;
}

// Cramped pages exported by the program: a Y title of 140 characters beside a 9 mm panel was
// drawn a fraction of a millimetre high below the sheet, at 12 points and at 23; a block list
// put near the bottom of a 95 x 82 mm sheet drew its only entry across the sheet's edge. Every
// text of both pictures lies whole on the sheet at a readable size, and the list's entry whole
// in its box.
TEST(PageTitlesRun, CrampedPagesDrawEveryTextWholeOnTheSheet)
{
    const TUserPage pages[] = {LongTitleOnAShortPanel(12), LongTitleOnAShortPanel(23),
                               ListAtTheSheetsBottom()};
    for (const TUserPage& page : pages) {
        SCOPED_TRACE(testing::Message() << page.Name << " at " << page.AxisPt << " points");
        kvtest::TempDir dir;
        const QSize sheet(page.Sheet[0] * 10, page.Sheet[1] * 10);
        const TExported exported = Export(dir, WriteUserPage(dir, page), sheet);
        ASSERT_FALSE(exported.Png.isNull());
        EXPECT_EQ(InkAtTheEdge(exported.Png), 0);
        const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(exported.Emf);
        ASSERT_FALSE(texts.empty());
        bool listed = false;
        for (const kvtest::TRecordedText& t : texts) {
            if (t.Text == QLatin1String("(background)"))
                continue;
            EXPECT_TRUE(QRect(QPoint(0, 0), sheet).contains(t.Box))
                << '"' << t.Text.toStdString() << "\" at " << t.Box.x() << "," << t.Box.y() << " "
                << t.Box.width() << "x" << t.Box.height();
            // 1.2 mm, the smallest cell a reader reads.
            EXPECT_GE(std::abs(t.Height), 12) << '"' << t.Text.toStdString() << '"';
            listed = listed || t.Text == QLatin1String("A");
        }
        // The list's entry is drawn where it has room.
        EXPECT_TRUE(listed);
    }
}

// The sample project on the built-in three panels of A4: the temperature, humidity and pressure
// of the sample's weather stacked under Y titles of 60 to 70 characters, the pressure scaled to
// thousandths of a pascal, so that its labels are as wide as 123600*10^3.
const char* const WeatherTitles[] = {
    "Temperature of the north station measured 2 m above ground [deg C]",
    "Relative humidity of the north station measured 2 m above ground [%]",
    "Air pressure of the north station measured 2 m above ground [mPa]",
    "Time of the measurement at the north station, local time",
};

QString WriteThreePanelWeather(const kvtest::TempDir& dir)
{
    const QString project = kvtest::CopySamples(dir);
    QFile file(project);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const auto replace = [&](const QString& from, const QString& to) {
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    };
    text.remove(QRegularExpression(QStringLiteral(R"(\[Tabs\][^\[]*)")));
    replace(QStringLiteral("RowY3=-1"), QStringLiteral("RowY3=9"));
    replace(QStringLiteral("6=2,X,Time,"),
            QStringLiteral("6=2,X,\"%1\",").arg(QLatin1String(WeatherTitles[3])));
    replace(QStringLiteral("7=3,Y1,\"Temperature (deg C)\","),
            QStringLiteral("7=3,Y1,\"%1\",").arg(QLatin1String(WeatherTitles[0])));
    replace(QStringLiteral("8=4,Y2,\"Humidity (%)\","),
            QStringLiteral("8=4,Y2,\"%1\",").arg(QLatin1String(WeatherTitles[1])));
    replace(QStringLiteral("9=5,,Pressure,1,0,"),
            QStringLiteral("9=5,Y3,\"%1\",122250,0,").arg(QLatin1String(WeatherTitles[2])));
    const QRegularExpression layout(QStringLiteral(R"((\[Draw Format\]\r?\nCount=6\r?\nCurrent=)2)"));
    const QRegularExpressionMatch current = layout.match(text);
    EXPECT_TRUE(current.hasMatch());
    if (current.hasMatch())
        text.replace(current.capturedStart(), current.capturedLength(), current.captured(1) + u'3');
    return dir.Write(QStringLiteral("sample.kvx"), text.toUtf8());
}

// The smallest cell an axis title is printed at, device pixels at 10 a millimetre: 6 points
// (2.1 mm), or the axis font's own size where that is smaller.
int TitleFloorPixels(int axisPt)
{
    return int(std::min(axisPt, 6) * 35.278 * 0.1);
}

// Where an axis title is drawn: turned upright left (side -1) or right (side 1) of a panel's
// frame and beside it, or level below the bottom frame (side 0).
struct TTitlePlace
{
    QRect Frame;
    int Side = 0;
    bool Holds(const kvtest::TRecordedText& t) const
    {
        if (Side == 0)
            return t.Orientation == 0 && t.Box.top() > Frame.bottom();
        const int y = t.Box.center().y();
        return t.Orientation != 0 && y >= Frame.top() && y <= Frame.bottom() &&
               (Side < 0 ? t.Box.right() < Frame.left() : t.Box.left() > Frame.right());
    }
};

// The letters of a title drawn in its place, as many as the title has when it is drawn whole in
// any number of lines; each piece's cell at the floor or above, on the sheet, and clear of every
// other text of the page (a label, another title, a tag), less the pixel cells may share.
int DrawnTitleLetters(const std::vector<kvtest::TRecordedText>& texts, const QString& title,
                      const TTitlePlace& place, int floor, const QRect& sheet)
{
    const auto compact = [](QString t) {
        t.remove(QRegularExpression(QStringLiteral(R"([\s^@])")));
        return t;
    };
    const QString whole = compact(title);
    int letters = 0;
    for (const kvtest::TRecordedText& t : texts) {
        const QString piece = compact(t.Text);
        if (piece.isEmpty() || !place.Holds(t) || !whole.contains(piece) ||
            !piece.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            continue;
        letters += int(piece.size());
        EXPECT_GE(std::abs(t.Height), floor) << '"' << t.Text.toStdString() << '"';
        EXPECT_TRUE(sheet.contains(t.Box)) << '"' << t.Text.toStdString() << "\" leaves the sheet";
        for (const kvtest::TRecordedText& other : texts) {
            if (&other != &t && other.Group != t.Group && other.Text != QLatin1String("(background)")) {
                EXPECT_FALSE(t.Box.adjusted(1, 1, -1, -1).intersects(other.Box.adjusted(1, 1, -1, -1)))
                    << '"' << t.Text.toStdString() << "\" over \"" << other.Text.toStdString() << '"';
            }
        }
    }
    return letters;
}

// The sample's weather on three panels of A4 under Y titles of 60 to 70 characters, exported by
// the program: printed, the page carried no Y title at all, each left out where it kept less
// than three quarters of its size. Every Y title and the X title are on the page whole, at 6
// points or more, clear of the labels and of each other and on the sheet.
TEST(PageTitlesRun, TheThreePanelWeatherPageNamesEveryPanel)
{
    kvtest::TempDir dir;
    const TExported exported = Export(dir, WriteThreePanelWeather(dir), QSize(2100, 2970));
    ASSERT_FALSE(exported.Png.isNull());
    EXPECT_EQ(InkAtTheEdge(exported.Png), 0);
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(exported.Emf);
    // The panels of the built-in layout, 10 pixels a millimetre: 140 x 70 mm from 40 mm across,
    // the first 40 mm down, 5 mm apart.
    const auto panel = [](int k) { return QRect(400, 400 + 750 * k, 1400, 700); };
    for (int i = 0; i < 4; ++i) {
        const QString title = QLatin1String(WeatherTitles[i]);
        SCOPED_TRACE(title.toStdString());
        const TTitlePlace place = i < 3 ? TTitlePlace{panel(i), -1} : TTitlePlace{panel(2), 0};
        EXPECT_EQ(DrawnTitleLetters(texts, title, place, TitleFloorPixels(18), kvtest::A4Page()),
                  title.size() - title.count(u' '));
    }
}

// Long titles beside small panels on small sheets: a Y title of 40 characters beside a panel
// 20 mm high, and a right-hand one beside it, were left out where three lines at 8 points hold
// them; an X title of 100 characters was shrunk into its 70 mm axis to 4 points, too small to
// read on paper, and is left out and said now. What is drawn stands whole at the floor or above.
TEST(PageTitlesRun, LongTitlesOnSmallPanelsTakeTheRoomTheyHave)
{
    TUserPage page{"a 40-character title beside a 20 mm panel",
                   [] {
                       std::vector<std::array<double, 3>> rows = Ramp(0, 10, -3, 7, 0, 12);
                       for (std::size_t i = 0; i < rows.size(); ++i)
                           rows[i][2] = 40.0 + 3.0 * double(i);
                       return rows;
                   },
                   {"Time of the measurement at the north station, in hours since the start of the record, "
                    "local time",
                    15, 0, 0, 0, 0},
                   {"Temperature 2 m above ground [deg C]", 15, 0, 0, 0, 0},
                   {"Humidity 2 m above ground [per cent]", 15, 0, 0, 0, 0},
                   {30, 20, 70, 20},
                   {140, 80}};
    kvtest::TempDir dir;
    const TExported exported = Export(dir, WriteUserPage(dir, page), QSize(1400, 800));
    ASSERT_FALSE(exported.Png.isNull());
    EXPECT_EQ(InkAtTheEdge(exported.Png), 0);
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(exported.Emf);
    const QRect frame(300, 200, 700, 200);
    const QRect sheet = kvtest::PageRect(QSize(140, 80), 0.1);
    const int floor = TitleFloorPixels(page.AxisPt);
    for (const auto& [title, side] : {std::pair{page.Y.Title, -1}, std::pair{page.R.Title, 1}}) {
        SCOPED_TRACE(title);
        const QString t = QLatin1String(title);
        EXPECT_EQ(DrawnTitleLetters(texts, t, TTitlePlace{frame, side}, floor, sheet),
                  t.size() - t.count(u' '));
    }
    EXPECT_EQ(DrawnTitleLetters(texts, QLatin1String(page.X.Title), TTitlePlace{frame, 0}, floor, sheet), 0);
}

class PageStatus : public kvtest::ProjectRuns
{
};

// The same pages on the window: what it leaves out of them is said on the status bar, the Y
// title that has no room by its name.
TEST_F(PageStatus, ALongTitleWithoutRoomIsSaid)
{
    for (const int pt : {12, 23}) {
        SCOPED_TRACE(pt);
        Start(WriteUserPage(Dir, LongTitleOnAShortPanel(pt)));
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        const QString said = Form->statusBar()->currentMessage();
        EXPECT_TRUE(said.contains(QLatin1String("Y1 title"))) << said.toStdString();
        Stop();
    }
}

// The three-panel weather page on the window at 100 % names every panel: no title is said left
// out; a title of its Y axes beside a panel 4 mm high, and an X title of 96 characters on an
// axis of 70 mm, are left out and said by name.
TEST_F(PageStatus, OnlyTitlesReallyLeftOutAreSaid)
{
    const auto drawAt100 = [this] {
        Form->NSizeChangeClick(Form->ComboBoxSize->findText(QStringLiteral("100%")));
        Form->ActionDrawExecute(true);
    };
    Start(WriteThreePanelWeather(Dir));
    drawAt100();
    ASSERT_TRUE(Form->View.GraphValid);
    QString said = Form->statusBar()->currentMessage();
    EXPECT_FALSE(said.contains(QLatin1String("title"))) << said.toStdString();
    Stop();
    TUserPage cramped{
        "long titles beside a 4 mm panel",
        [] { return Ramp(0, 10, -3, 7, 0, 12); },
        {"Time of the measurement at the north station, in hours since the start of the record, "
         "local time",
         15, 0, 0, 0, 0},
        {WeatherTitles[0], 15, 0, 0, 0, 0},
        {"", 15, 0, 0, 0, 0},
        {30, 20, 70, 4},
        {140, 80}};
    Start(WriteUserPage(Dir, cramped));
    drawAt100();
    ASSERT_TRUE(Form->View.GraphValid);
    said = Form->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(QLatin1String("Y1 title")) && said.contains(QLatin1String("X title")))
        << said.toStdString();
}

// Thirty stations on a 73 x 93 mm sheet whose panel leaves no margin wide enough for the block
// list, with an upper title at 18 points: the list lay over the labels and titles, and the
// status bar said only how many of its entries it left out. It is left out, and said.
TEST_F(PageStatus, AListWithNoPlaceClearIsLeftOutAndSaid)
{
    TUserPage page{"thirty stations",
                   [] { return Ramp(0, 29, -3, 7, 0, 60); },
                   {"Time", 15, 0, 0, 0, 0},
                   {"Level", 15, 0, 0, 0, 0},
                   {"", 15, 0, 0, 0, 0},
                   {14, 12, 52, 64},
                   {73, 93}};
    page.Title1 = "Pressure and temperature of the northern stations, May 24";
    page.BlockList = true;
    page.ListLeft = 5500;
    page.ListTop = 500;
    page.Stations = 30;
    Start(WriteUserPage(Dir, page));
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    const QString said = Form->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains(QLatin1String("left out: the block list")) ||
                said.contains(QLatin1String("of 30 entries of the block list")))
        << said.toStdString();
    // What the list shows covers none of the page's texts.
    const QRect list = Form->ImageB->geometry();
    const double s = Form->View.DrawingScale;
    ASSERT_FALSE(Form->View.PageTexts.empty());
    for (const TRect& t : Form->View.PageTexts) {
        const QRect text(QPoint(int(t.Left * s), int(t.Top * s)),
                         QPoint(int(t.Right * s), int(t.Bottom * s)));
        EXPECT_FALSE(text.intersects(list))
            << text.x() << "," << text.y() << " under the list at " << list.x() << "," << list.y();
    }
}

// A log Y over the constant 6.3e298 in a panel 7 mm high, with the block list: the axis showed
// no label and the status bar said only that the block list had no room. It names the Y labels
// now, as it did for 6.3e20.
TEST_F(PageStatus, AnAxisLeftWithoutLabelsIsSaid)
{
    for (const double constant : {6.3e298, 6.3e20}) {
        SCOPED_TRACE(constant);
        Start(WriteUserPage(Dir, LogConstantIn7mmPanel(constant)));
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        const QString said = Form->statusBar()->currentMessage();
        EXPECT_TRUE(said.contains(QLatin1String("Y1 labels"))) << said.toStdString();
        Stop();
    }
}

// A linear right-hand axis given from 0 beside a log panel: 0 has no place on the panel's
// decades, so the axis shows the panel's decades below its given top and no value under them.
// The status bar says so, with what the axis shows.
TEST_F(PageStatus, ARightHandEndWithNoPlaceBesideALogPanelIsSaid)
{
    // Given from 0 up to 2,500,000, and from 2,500,000 down to 0 (which was not drawn at all:
    // "a logarithmic axis needs a maximum above 0").
    for (const auto& [max, min] : {std::pair{2.5e6, 0.0}, std::pair{0.0, 2.5e6}}) {
        SCOPED_TRACE(max);
        const TUserPage page{
            "R from 0 beside a log Y",
            [] {
                return std::vector<std::array<double, 3>>{{1, 10, 5}, {2, 100, 3e4}, {3, 1000, 2.45e6}};
            },
            {"Time", 12, 4, 0, 1, 0},
            {"Level", 15, 0, 0, 0, 1},
            {"Right", 12, max, min, 0, 0},
            {40, 25, 120, 100},
            {210, 150}};
        Start(WriteUserPage(Dir, page));
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        const QString said = Form->statusBar()->currentMessage();
        EXPECT_TRUE(said.contains(QLatin1String("R1 axis \"Right\"")) &&
                    said.contains(QLatin1String("its end 0")) &&
                    said.contains(QLatin1String("it shows 10000 to 10000000, no value below 10000")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("not drawn"))) << said.toStdString();
        Stop();
    }
}

// What the status bar says, read from outside as another program on the desktop reads it (a
// screen reader, over the accessibility bus) while the program runs as `main` starts it on a
// display: what the view leaves out of its page, and why an export another process asked for
// failed. Both are said in the panel that shows messages.
TEST(StatusReadFromOutside, WhatAPageLeavesOutIsReadByAnotherProgram)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    struct TCase
    {
        const char* Name;
        std::function<QString(const kvtest::TempDir&)> Project;
        bool Export;
        QString Said;
    };
    // The view of the window over a log constant in a 7 mm panel says it in a message of the bar;
    // a remote export of the sample into a folder that is not there says it as the panel's text.
    const TCase cases[] = {
        {"the view", [](const kvtest::TempDir& dir) { return WriteUserPage(dir, LogConstantIn7mmPanel(6.3e298)); },
         false, QStringLiteral("Y1 labels")},
        {"a remote export", [](const kvtest::TempDir& dir) { return kvtest::CopySamples(dir); }, true,
         QStringLiteral("Remote export failed: ")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        kvtest::TempDir dir;
        const QString project = c.Project(dir);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({project}, "xcb", nullptr, desktop.Environment())) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        if (c.Export) {
            const QString png = dir.File(QStringLiteral("not there/page.png"));
            ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 0);
            EXPECT_FALSE(QFile::exists(png));
        }
        QStringList panels;
        const bool said = kvtest::WaitUntil([&] {
            panels = desktop.StatusBarTexts(program.Pid());
            return !panels.isEmpty() && panels.first().contains(c.Said);
        });
        EXPECT_TRUE(said) << "the status bar read from outside: \"" << panels.join(QStringLiteral("\" \"")).toStdString()
                          << "\"\n"
                          << program.Stderr().toStdString();
        // The readouts beside it stand as the window shows them.
        if (panels.size() >= 6) {
            EXPECT_EQ(panels[1], QStringLiteral("X="));
            EXPECT_EQ(panels[3], QStringLiteral("Y="));
            EXPECT_EQ(panels[5], QStringLiteral("R="));
        }
    }
}

// A fixed-column file whose title line is longer than a project keeps, made a new project at the
// window on a display (the program started on the file, the format dialog answered OK as the
// user answers it): the title is cut and the status bar says so, and the page drawn then (ReDraw
// from the Graph menu) says in the same bar that the sheet has no room for the title. Read from
// outside, the panel that shows messages holds both; the drawing's message does not put the cut
// out of sight.
TEST(StatusReadFromOutside, ACutTitleIsStillSaidOnceThePageLeavesItOut)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    kvtest::TempDir dir;
    const QString data = dir.Write(QStringLiteral("long.txt"), QByteArray("Run of the cell ").repeated(400) +
                                                                   "\r\n[ Time ][ Volt ]\r\n   s       V\r\n"
                                                                   "     1     2.5\r\n     2    2.75\r\n"
                                                                   "     3     3.0\r\n");
    QStringList env = desktop.Environment();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({data}, "xcb", nullptr, env)) << program.Failure().toStdString();
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        return desktop.Press(program.Pid(), QStringLiteral("Project File Edit - Kurvex Type File"),
                             QStringLiteral("push button"), QStringLiteral("OK"));
    })) << "no format dialog: "
        << desktop.WindowNames(program.Pid()).join(u'|').toStdString() << "\n"
        << program.Stderr().toStdString();

    const QString cut =
        QStringLiteral("The page title of long.txt was cut to the %1 characters a project keeps.").arg(MaxColumnTitleChars);
    const QString noRoom = QStringLiteral("No room on the sheet, left out: the upper title");
    QStringList panels;
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        panels = desktop.StatusBarTexts(program.Pid());
        return !panels.isEmpty() && panels.first().contains(cut);
    })) << panels.join(u'|').toStdString();
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        return desktop.Press(program.Pid(), QString(), QStringLiteral("menu item"), QStringLiteral("ReDraw"));
    })) << "no ReDraw";
    const bool said = kvtest::WaitUntil([&] {
        panels = desktop.StatusBarTexts(program.Pid());
        return !panels.isEmpty() && panels.first().contains(noRoom);
    });
    EXPECT_TRUE(said) << "the status bar read from outside: \"" << panels.join(QStringLiteral("\" \"")).toStdString()
                      << "\"\n"
                      << program.Stderr().toStdString();
    ASSERT_FALSE(panels.isEmpty());
    EXPECT_TRUE(panels.first().contains(cut)) << panels.first().toStdString();
}

} // namespace
