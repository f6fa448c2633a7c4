#include "platform/gfx/Images.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/MetafileFormat.h"
#include "platform/gfx/MetafileWriter.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StrUtils.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace {

using namespace mf;

// One record of a file: its type (or function) and its parameter bytes.
struct TRecord
{
    std::uint32_t Type = 0;
    QByteArray Params;
    std::int32_t I32(int at) const { return TByteReader(Params.constData(), Params.size()).I32(at); }
    std::int16_t I16(int at) const { return TByteReader(Params.constData(), Params.size()).I16(at); }
    std::uint32_t U32(int at) const { return TByteReader(Params.constData(), Params.size()).U32(at); }
};

std::vector<TRecord> EmfRecords(const QByteArray& file)
{
    std::vector<TRecord> out;
    TByteReader r(file.constData(), file.size());
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const std::uint32_t size = r.U32(at + 4);
        if (size < 8)
            break;
        out.push_back(TRecord{r.U32(at), file.mid(at + 8, size - 8)});
        at += size;
    }
    return out;
}

std::vector<TRecord> WmfRecords(const QByteArray& file)
{
    std::vector<TRecord> out;
    TByteReader r(file.constData(), file.size());
    qsizetype at = 22 + 18;
    while (at + 6 <= file.size()) {
        const std::uint32_t words = r.U32(at);
        if (words < 3)
            break;
        out.push_back(TRecord{r.U16(at + 4), file.mid(at + 6, qsizetype(words) * 2 - 6)});
        at += qsizetype(words) * 2;
    }
    return out;
}

std::vector<TRecord> OfType(const std::vector<TRecord>& records, std::uint32_t type)
{
    std::vector<TRecord> out;
    for (const TRecord& r : records)
        if (r.Type == type)
            out.push_back(r);
    return out;
}

constexpr int W = 200;
constexpr int H = 150;

// A page-like scene with every kind of call the renderer makes: thin and wide lines, a dashed
// line drawn as pieces, filled and framed rectangles, ellipses, a chord, a filled polygon, text
// plain, on a background and turned, a clipped part and a stretched bitmap.
void DrawScene(TCanvas& c)
{
    c.Brush.Color = clWhite;
    c.FillRect(TRect(0, 0, W, H));
    c.Pen.Color = clBlack;
    c.Pen.Width = 1;
    c.Brush.Style = TBrushStyle::bsClear;
    c.Rectangle(10, 10, 190, 140);
    c.Pen.Color = clBlue;
    c.Pen.Width = 3;
    const QPoint wave[] = {{20, 120}, {50, 60}, {80, 100}, {110, 30}, {140, 90}};
    c.Polyline(wave);
    c.Pen.Width = 1;
    c.Pen.Color = clRed;
    for (int x = 20; x < 180; x += 8) {
        c.MoveTo(x, 130);
        c.LineTo(x + 4, 130);
    }
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clYellow;
    c.Pen.Color = clGreen;
    c.Ellipse(150, 20, 180, 50);
    c.Pen.Width = 4;
    c.Rectangle(150, 60, 185, 90);
    c.Pen.Width = 1;
    c.Chord(20, 20, 60, 50, 60, 35, 20, 35);
    const QPoint triangle[] = {{100, 100}, {130, 130}, {70, 130}};
    c.Brush.Color = clTeal;
    c.Polygon(triangle);
    c.Brush.Color = clSilver;
    c.FrameRect(TRect(60, 70, 90, 90));
    c.Font.SetName(QStringLiteral("DejaVu Sans"));
    c.Font.SetHeight(-14);
    c.Font.SetColor(clMaroon);
    c.Brush.Style = TBrushStyle::bsClear;
    c.TextOut(30, 75, QStringLiteral("Abc 12"));
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clAqua;
    c.TextOut(100, 40, QStringLiteral("x²"));
    c.Brush.Style = TBrushStyle::bsClear;
    c.Font.SetOrientation(900);
    c.TextOut(8, 120, QStringLiteral("Turned"));
    c.Font.SetOrientation(0);
    c.SetClipRect(TRect(120, 100, 150, 120));
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clPurple;
    c.Ellipse(110, 95, 160, 130);
    c.ResetClipRect();
    QImage chip(4, 2, QImage::Format_RGB32);
    chip.fill(qRgb(255, 128, 0));
    chip.setPixel(0, 0, qRgb(0, 0, 255));
    c.DrawImage(TRect(160, 100, 184, 112), chip, TRect(0, 0, 4, 2));
}

QImage Direct()
{
    TBitmap bitmap(W, H);
    DrawScene(bitmap.Canvas());
    return bitmap.Image().copy();
}

QImage Played(const TGraphic& picture, int width = W, int height = H)
{
    TBitmap bitmap(width, height);
    picture.DrawOn(bitmap.Canvas(), TRect(0, 0, width, height));
    return bitmap.Image().copy();
}

TMetafile RecordScene()
{
    TMetafile mf;
    mf.SetWidth(W);
    mf.SetHeight(H);
    TMetafileCanvas canvas(mf);
    DrawScene(canvas);
    canvas.Close();
    return mf;
}

// Pixels whose colour differs by more than a few levels in any channel.
int DifferentPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++n;
        }
    return n;
}

class Metafile : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }
};

TEST_F(Metafile, EnhancedHeaderDescribesTheFile)
{
    const TMetafile mf = RecordScene();
    const QByteArray emf = mf.EnhancedBytes();
    TByteReader r(emf.constData(), emf.size());
    EXPECT_EQ(r.U32(0), std::uint32_t(EMR_HEADER));
    EXPECT_EQ(r.U32(40), EmfSignature);
    EXPECT_EQ(r.U32(48), std::uint32_t(emf.size()));
    const auto records = EmfRecords(emf);
    EXPECT_EQ(r.U32(52), records.size());
    EXPECT_EQ(records.back().Type, std::uint32_t(EMR_EOF));
    // The frame in hundredths of a millimetre of a picture at 96 pixels per inch.
    EXPECT_EQ(r.I32(32), 5292); // 200 px
    EXPECT_EQ(r.I32(36), 3969); // 150 px
    TMetafileInfo info;
    ASSERT_TRUE(InspectMetafile(emf, &info));
    EXPECT_EQ(info.Kind, TMetafileKind::Enhanced);
    EXPECT_EQ(info.Width, W);
    EXPECT_EQ(info.Height, H);
    // Every object selected is created first and deleted by the end, in a table no larger than
    // the header says.
    std::map<std::uint32_t, int> live;
    const std::uint32_t handles = r.U16(56);
    for (const TRecord& rec : records) {
        if (rec.Type == EMR_CREATEPEN || rec.Type == EMR_CREATEBRUSHINDIRECT || rec.Type == EMR_EXTCREATEFONTINDIRECTW) {
            EXPECT_LT(rec.U32(0), handles);
            EXPECT_EQ(live[rec.U32(0)]++, 0) << "slot reused while alive";
        } else if (rec.Type == EMR_SELECTOBJECT) {
            EXPECT_EQ(live[rec.U32(0)], 1);
        } else if (rec.Type == EMR_DELETEOBJECT) {
            EXPECT_EQ(live[rec.U32(0)]--, 1);
        }
    }
    for (const auto& [slot, count] : live)
        EXPECT_EQ(count, 0) << "slot " << slot;
}

TEST_F(Metafile, EnhancedRecordsCarryTheCallsGeometry)
{
    TMetafile mf;
    mf.SetWidth(100);
    mf.SetHeight(80);
    {
        TMetafileCanvas c(mf);
        c.Pen.Width = 3;
        c.Pen.Color = clRed;
        const QPoint line[] = {{1, 2}, {30, 40}, {70, 5}};
        c.Polyline(line);
        c.Pen.Style = TPenStyle::psClear;
        c.Brush.Color = clBlue;
        c.Rectangle(10, 20, 30, 40);
        c.Font.SetHeight(-12);
        c.Font.SetOrientation(900);
        c.Brush.Style = TBrushStyle::bsClear;
        c.TextOut(50, 60, QStringLiteral("ab"));
    }
    const auto records = EmfRecords(mf.EnhancedBytes());
    const auto polylines = OfType(records, EMR_POLYLINE);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(polylines[0].U32(16), 3u);
    EXPECT_EQ(QPoint(polylines[0].I32(20 + 8), polylines[0].I32(24 + 8)), QPoint(30, 40));
    const auto pens = OfType(records, EMR_CREATEPEN);
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens[0].U32(4), PS_INSIDEFRAME); // wide pens keep to the inside of shapes
    EXPECT_EQ(pens[0].I32(8), 3);
    EXPECT_EQ(pens[0].U32(16), 0x0000FFu); // red as a colour reference
    // A shape without outline is one pixel larger, as the format leaves out its far edges.
    const auto rects = OfType(records, EMR_RECTANGLE);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(TRect(rects[0].I32(0), rects[0].I32(4), rects[0].I32(8), rects[0].I32(12)), TRect(10, 20, 31, 41));
    const auto fonts = OfType(records, EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].I32(4), -12);
    EXPECT_EQ(fonts[0].I32(12), 900); // escapement
    const auto texts = OfType(records, EMR_EXTTEXTOUTW);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(QPoint(texts[0].I32(28), texts[0].I32(32)), QPoint(50, 60));
    EXPECT_EQ(texts[0].U32(36), 2u);
    const int dxAt = int(texts[0].U32(64)) - 8;
    TCanvas measure;
    measure.Font.SetHeight(-12);
    EXPECT_EQ(texts[0].I32(dxAt) + texts[0].I32(dxAt + 4), measure.TextWidth(QStringLiteral("ab")));
}

TEST_F(Metafile, PlaceableWindowsFile)
{
    const TMetafile mf = RecordScene();
    const QByteArray wmf = mf.WindowsBytes();
    ASSERT_GT(wmf.size(), 40);
    EXPECT_EQ(wmf.left(4), QByteArray::fromHex("D7CDC69A"));
    TByteReader r(wmf.constData(), wmf.size());
    EXPECT_EQ(TRect(r.I16(6), r.I16(8), r.I16(10), r.I16(12)), TRect(0, 0, W, H));
    EXPECT_EQ(r.U16(14), 96);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= r.U16(2 * i);
    EXPECT_EQ(r.U16(20), sum);
    // The 16-bit header counts the whole file after the placeable header, in words.
    EXPECT_EQ(r.U16(22), 1);
    EXPECT_EQ(r.U16(24), 9);
    EXPECT_EQ(r.U32(28) * 2, std::uint32_t(wmf.size() - 22));
    const auto records = WmfRecords(wmf);
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[0].Type, std::uint32_t(META_SETMAPMODE));
    EXPECT_EQ(records[0].I16(0), 8); // anisotropic
    const auto ext = OfType(records, META_SETWINDOWEXT);
    ASSERT_EQ(ext.size(), 1u);
    EXPECT_EQ(QPoint(ext[0].I16(2), ext[0].I16(0)), QPoint(W, H));
    EXPECT_EQ(records.back().Type, std::uint32_t(META_EOF));
    std::uint32_t largest = 0;
    for (const TRecord& rec : records)
        largest = std::max(largest, std::uint32_t(rec.Params.size() + 6) / 2);
    EXPECT_EQ(r.U32(34), largest);
    // The thick polyline arrives with its points; the turned text with its escapement.
    const auto polylines = OfType(records, META_POLYLINE);
    ASSERT_FALSE(polylines.empty());
    EXPECT_EQ(polylines[0].I16(0), 5);
    EXPECT_EQ(QPoint(polylines[0].I16(2 + 12), polylines[0].I16(4 + 12)), QPoint(110, 30));
    bool turned = false;
    for (const TRecord& font : OfType(records, META_CREATEFONTINDIRECT))
        turned = turned || font.I16(4) == 900;
    EXPECT_TRUE(turned);
}

TEST_F(Metafile, PlaybackMatchesDirectDrawing)
{
    // Shapes, fills, clip and the bitmap land on the same pixels; glyph edges may differ by a
    // few pixels where text is drawn through the font again. Tolerance: 0.5 % of the pixels.
    const QImage direct = Direct();
    const TMetafile mf = RecordScene();
    TMetafile wmf;
    ASSERT_TRUE(wmf.LoadFromBytes(mf.WindowsBytes()));
    EXPECT_EQ(wmf.Kind(), TMetafileKind::Windows);
    for (const TMetafile* picture : std::initializer_list<const TMetafile*>{&mf, &wmf}) {
        const QImage played = Played(*picture);
        const int limit = W * H / 200;
        EXPECT_LE(DifferentPixels(direct, played, direct.rect()), limit)
            << (picture == &mf ? "enhanced" : "windows");
        // Away from the text the pictures are identical.
        EXPECT_EQ(DifferentPixels(direct, played, QRect(140, 15, 50, 80)), 0);
        EXPECT_EQ(DifferentPixels(direct, played, QRect(115, 95, 75, 40)), 0);
    }
}

TEST_F(Metafile, StretchedPlaybackScalesThePicture)
{
    TMetafile mf;
    mf.SetWidth(50);
    mf.SetHeight(40);
    {
        TMetafileCanvas c(mf);
        c.Pen.Style = TPenStyle::psClear;
        c.Brush.Color = clRed;
        c.Rectangle(10, 10, 20, 30);
    }
    const QImage played = Played(mf, 100, 120);
    EXPECT_EQ(gfxtest::ColorBounds(played, qRgb(255, 0, 0)), TRect(20, 30, 40, 90));
    // Into a rectangle off the origin.
    TBitmap bitmap(200, 200);
    ASSERT_TRUE(bitmap.Canvas().StretchDraw(TRect(100, 50, 150, 90), mf));
    EXPECT_EQ(gfxtest::ColorBounds(bitmap.Image(), qRgb(255, 0, 0)), TRect(110, 60, 120, 80));
}

TEST_F(Metafile, TextFarTallerThanThePictureIsDrawnAtABoundedSize)
{
    // A file may ask for text thousands of pixels tall in a picture of a few dozen: each such
    // glyph would cost its height squared to draw. Beyond 1024 pixels (or twice the picture)
    // the text is drawn at that bound, so a 3200-pixel and a 1024-pixel "W" cover the same
    // pixels of a 40 x 30 picture (part of one stroke); below the bound the size is kept.
    auto played = [](int logicalHeight) {
        TMetafile mf;
        mf.SetWidth(100);
        mf.SetHeight(75);
        {
            TMetafileCanvas c(mf);
            c.Brush.Style = TBrushStyle::bsClear;
            c.Font.SetHeight(logicalHeight);
            c.TextOut(-300, -600, QStringLiteral("W"));
        }
        return Played(mf, 40, 30);
    };
    // The picture is drawn at 0.4 pixels per unit: -2560 units are 1024 pixels.
    const QImage bound = played(-2560);
    ASSERT_NE(bound, Played(TMetafile(), 40, 30)) << "the stroke must reach the picture";
    EXPECT_EQ(played(-8000), bound);
    EXPECT_NE(played(-2000), bound);
}

TEST_F(Metafile, PlaybackLeavesTheCanvasAsItWas)
{
    const TMetafile mf = RecordScene();
    TBitmap bitmap(W, H);
    TCanvas& c = bitmap.Canvas();
    c.Pen.Color = clFuchsia;
    c.Pen.Width = 2;
    c.Brush.Color = clLime;
    c.Font.SetHeight(-20);
    c.SetClipRect(TRect(0, 0, 100, 100));
    c.MoveTo(7, 8);
    mf.DrawOn(c, TRect(0, 0, W, H));
    EXPECT_EQ(c.Pen.Color, clFuchsia);
    EXPECT_EQ(c.Pen.Width, 2);
    EXPECT_EQ(c.Brush.Color, clLime);
    EXPECT_EQ(c.Font.Height(), -20);
    EXPECT_EQ(c.PenPos(), QPoint(7, 8));
    EXPECT_EQ(c.ClipRect(), TRect(0, 0, 100, 100));
    // The caller's clip held during playback.
    EXPECT_EQ(gfxtest::InkBounds(bitmap.Image()).Right, 100);
}

TEST_F(Metafile, FilesLoadThroughThePicture)
{
    kvtest::TempDir dir;
    TMetafile mf = RecordScene();
    const QString emf = dir.File(QStringLiteral("scene.EMF"));
    ASSERT_TRUE(mf.SaveToFile(emf));
    mf.Enhanced = false;
    const QString wmf = dir.File(QStringLiteral("scene.wmf"));
    ASSERT_TRUE(mf.SaveToFile(wmf));
    for (const QString& path : {emf, wmf}) {
        TPicture picture;
        ASSERT_TRUE(picture.LoadFromFile(path)) << path.toStdString();
        EXPECT_EQ(picture.Width(), W);
        EXPECT_EQ(picture.Height(), H);
        EXPECT_EQ(picture.Bitmap(), nullptr);
        EXPECT_LE(DifferentPixels(Direct(), Played(*picture.Graphic()), QRect(0, 0, W, H)), W * H / 200);
    }
    // A metafile extension on something else is refused.
    TPicture picture;
    EXPECT_FALSE(picture.LoadFromFile(dir.Write(QStringLiteral("fake.emf"), QByteArray("not a picture"))));
    EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST_F(Metafile, DamagedFilesAreRefused)
{
    const TMetafile mf = RecordScene();
    const QByteArray emf = mf.EnhancedBytes();
    const QByteArray wmf = mf.WindowsBytes();
    auto patched = [](QByteArray bytes, qsizetype at, std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char(value >> (8 * i));
        return bytes;
    };
    const qsizetype firstEmfRecord = 108;
    const qsizetype firstWmfRecord = 40;
    const struct
    {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"enhanced cut in the header", emf.left(60)},
        {"enhanced cut in a record", emf.left(emf.size() / 2 + 2)},
        {"enhanced without its end record", emf.left(emf.size() - 20)},
        {"enhanced record of size 0", patched(emf, firstEmfRecord + 4, 0, 4)},
        {"enhanced record size not a multiple of 4", patched(emf, firstEmfRecord + 4, 14, 4)},
        {"enhanced record past the end", patched(emf, firstEmfRecord + 4, 0x7FFFFFF0, 4)},
        {"enhanced signature wrong", patched(emf, 40, 0x12345678, 4)},
        {"enhanced frame empty", patched(emf, 32, 0, 4)},
        {"windows cut in a record", wmf.left(wmf.size() / 2 + 1)},
        {"windows without its end record", wmf.left(wmf.size() - 6)},
        {"windows record of 0 words", patched(wmf, firstWmfRecord, 0, 4)},
        {"windows record past the end", patched(wmf, firstWmfRecord, 0x00FFFFFF, 4)},
        {"windows header size wrong", patched(wmf, 24, 10, 2)},
        {"windows box empty", patched(wmf, 10, 0, 2)},
    };
    for (const auto& c : cases) {
        TMetafile loaded;
        EXPECT_FALSE(loaded.LoadFromBytes(c.Bytes)) << c.Name;
        EXPECT_TRUE(loaded.IsEmpty()) << c.Name;
        TBitmap bitmap(20, 20);
        EXPECT_FALSE(loaded.DrawOn(bitmap.Canvas(), TRect(0, 0, 20, 20))) << c.Name;
    }
}

TEST_F(Metafile, CorruptedRecordsPlayWithoutHarm)
{
    // Bytes changed inside the records (the chain intact or not): whatever loads must play
    // onto a bitmap without reading outside the file.
    const TMetafile mf = RecordScene();
    std::mt19937 random(1234);
    for (const QByteArray& original : {mf.EnhancedBytes(), mf.WindowsBytes()}) {
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = original;
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random());
            TMetafile loaded;
            if (!loaded.LoadFromBytes(bytes))
                continue;
            TBitmap bitmap(40, 30);
            loaded.DrawOn(bitmap.Canvas(), TRect(0, 0, 40, 30));
        }
    }
}

// A Windows metafile as another program writes it: no placeable header, a window set by
// records, a palette bitmap, text by the plain text record with bottom-right alignment.
QByteArray ForeignWindowsFile()
{
    TByteWriter body;
    auto record = [&](std::uint16_t function, std::initializer_list<int> words, const QByteArray& tail = {}) {
        const auto size = std::uint32_t(3 + words.size() + (tail.size() + 1) / 2);
        body.U32(size);
        body.U16(function);
        for (int w : words)
            body.I16(std::int16_t(w));
        body.Raw(tail);
        if (tail.size() % 2)
            body.U8(0);
    };
    record(META_SETWINDOWORG, {-100, -200}); // y, x
    record(META_SETWINDOWEXT, {100, 200});   // 200 x 100 logical units
    TByteWriter brush;
    brush.U16(BS_SOLID);
    brush.U32(0x0000FF); // red
    brush.U16(0);
    record(META_CREATEBRUSHINDIRECT, {}, brush.Bytes);
    record(META_SELECTOBJECT, {0});
    TByteWriter pen;
    pen.U16(PS_NULL);
    pen.U32(0);
    pen.U32(0);
    record(META_CREATEPENINDIRECT, {}, pen.Bytes);
    record(META_SELECTOBJECT, {1});
    // A polygon filling the left half (logical x -200..-100).
    record(META_POLYGON, {4, -200, -100, -100, -100, -100, 0, -200, 0});
    // A 2 x 2 palette bitmap stretched over the right quarter, its top row blue.
    TByteWriter dib;
    dib.U32(40);
    dib.I32(2);
    dib.I32(2);
    dib.U16(1);
    dib.U16(8);
    dib.U32(0);
    dib.U32(8);
    dib.I32(0);
    dib.I32(0);
    dib.U32(2);
    dib.U32(0);
    dib.U32(0x0000FF00); // palette 0: green (blue, green, red, 0 order)
    dib.U32(0x000000FF); // palette 1: blue
    dib.Raw(QByteArray::fromHex("00000000")); // bottom row: green
    dib.Raw(QByteArray::fromHex("01010000")); // top row: blue
    TByteWriter stretch;
    stretch.U32(SRCCOPY);
    for (int w : {2, 2, 0, 0, 100, 50, -100, -50}) // srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst
        stretch.I16(std::int16_t(w));
    stretch.Raw(dib.Bytes);
    const auto size = std::uint32_t(3 + stretch.Size() / 2);
    body.U32(size);
    body.U16(META_DIBSTRETCHBLT);
    body.Raw(stretch.Bytes);
    record(META_SETTEXTCOLOR, {}, QByteArray::fromHex("00000000"));
    record(META_SETBKMODE, {int(TRANSPARENT)});
    record(META_SETTEXTALIGN, {int(TA_BOTTOM | TA_RIGHT)});
    record(META_TEXTOUT, {2}, QByteArray("Hi") + QByteArray::fromHex("F6FF" "C4FF")); // y = -10, x = -60
    record(META_EOF, {});
    TByteWriter file;
    file.U16(1);
    file.U16(9);
    file.U16(0x0300);
    file.U32(std::uint32_t(9 + body.Size() / 2));
    file.U16(2);
    file.U32(64);
    file.U16(0);
    return file.Bytes + body.Bytes;
}

// A 16-bit text record holds its characters as bytes of its font's character set: a text that
// the ANSI code page lacks goes in a font of a set that holds it all, and plays back as written.
TEST_F(Metafile, WindowsTextKeepsCharactersTheAnsiPageLacks)
{
    SetAnsiCodePageOverride(CodePages::Western);
    const struct
    {
        QString Text;
        int Charset; // of the font the record is written in
    } cases[] = {
        {QStringLiteral("Temperature 25 \u00B0C"), 1},
        {QStringLiteral("NTC resistance (k\u03A9)"), 161},
        {QStringLiteral("R = 100.02 \u03A9 + 0.3861 \u03A9/\u00B0C"), 161},
        {QStringLiteral("\u0414\u0430\u0432\u043B\u0435\u043D\u0438\u0435 hPa"), 204},
        {QStringLiteral("\u6E29\u5EA6 \u2103"), 128},
    };
    TMetafile mf;
    mf.SetWidth(400);
    mf.SetHeight(300);
    {
        TMetafileCanvas canvas(mf);
        canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
        canvas.Font.SetHeight(-12);
        canvas.Brush.Style = TBrushStyle::bsClear;
        int y = 10;
        for (const auto& c : cases) {
            canvas.TextOut(10, y, c.Text);
            y += 30;
        }
        canvas.Close();
    }
    const QByteArray wmf = mf.WindowsBytes();
    // Each text record with the character set of the font created last before it.
    std::vector<std::pair<int, QString>> texts;
    int charset = -1;
    for (const TRecord& rec : WmfRecords(wmf)) {
        if (rec.Type == META_CREATEFONTINDIRECT)
            charset = std::uint8_t(rec.Params[13]);
        if (rec.Type == META_EXTTEXTOUT) {
            const int n = rec.I16(4);
            const int at = 8 + ((std::uint16_t(rec.I16(6)) & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
            texts.emplace_back(charset, DecodeFontCharsetBytes(rec.Params.constData() + at, n, charset));
        }
    }
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].first, cases[i].Charset) << cases[i].Text.toStdString();
        EXPECT_EQ(texts[i].second, cases[i].Text);
    }
    // Played back, the texts are drawn as they were written.
    TMetafile loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(wmf));
    TRecordingDevice recorder(QSize(400, 300));
    TCanvas canvas(&recorder);
    loaded.DrawOn(canvas, TRect(0, 0, 400, 300));
    const QString played = recorder.Text();
    for (const auto& c : cases)
        EXPECT_TRUE(played.contains(c.Text)) << c.Text.toStdString() << "\n" << played.toStdString();
    SetAnsiCodePageOverride(0);
}

// Half of a surrogate pair standing alone (a title read from a damaged UTF-16 file can hold
// one) is drawn as nothing on the page. Both formats leave it out as well, keep every character
// beside it and place each where the page does.
TEST_F(Metafile, TextKeepsEveryCharacterBesideAHalfPair)
{
    SetAnsiCodePageOverride(CodePages::Western);
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    const struct
    {
        QString Text;
        QString Drawn;    // the units the enhanced record carries
        QString Windows;  // what the 16-bit record's bytes read as
        int Charset;      // of the font the 16-bit record is written in
    } cases[] = {
        {u"a"_qs + high + u"b after"_qs, u"ab after"_qs, u"ab after"_qs, 1},
        {u"end"_qs + high, u"end"_qs, u"end"_qs, 1},
        {u"x"_qs + low + u"y after"_qs, u"xy after"_qs, u"xy after"_qs, 1},
        {u"pair "_qs + smile + u" z"_qs, u"pair "_qs + smile + u" z"_qs, u"pair ? z"_qs, 1},
        {high + smile + u"q"_qs, smile + u"q"_qs, u"?q"_qs, 1},
        {high + high + u"tt"_qs + low, u"tt"_qs, u"tt"_qs, 1},
        {u"\u0394"_qs + high + u"p = 5 hPa"_qs, u"\u0394p = 5 hPa"_qs, u"\u0394p = 5 hPa"_qs, 161},
    };
    TMetafile mf;
    mf.SetWidth(300);
    mf.SetHeight(300);
    TCanvas measure;
    {
        TMetafileCanvas canvas(mf);
        for (TCanvas* c : {static_cast<TCanvas*>(&canvas), &measure}) {
            c->Font.SetName(QStringLiteral("DejaVu Sans"));
            c->Font.SetHeight(-12);
        }
        canvas.Brush.Style = TBrushStyle::bsClear;
        int y = 10;
        for (const auto& c : cases) {
            canvas.TextOut(10, y, c.Text);
            y += 30;
        }
        canvas.Close();
    }
    // Where the page puts each character it draws: the width of the text before it.
    auto pagePlaces = [&](const QString& text) {
        std::vector<int> places;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype start = i;
            if (!QChar::isSurrogate(NextCharacter(text, i)))
                places.push_back(measure.TextWidth(text.left(start)));
        }
        places.push_back(measure.TextWidth(text));
        return places;
    };

    const auto emf = OfType(EmfRecords(mf.EnhancedBytes()), EMR_EXTTEXTOUTW);
    ASSERT_EQ(emf.size(), std::size(cases));
    for (std::size_t k = 0; k < emf.size(); ++k) {
        const auto& c = cases[k];
        const TRecord& rec = emf[k];
        const int units = int(rec.U32(36));
        const int textAt = int(rec.U32(40)) - 8;
        const int dxAt = int(rec.U32(64)) - 8;
        QString text;
        for (int i = 0; i < units; ++i)
            text.append(QChar(TByteReader(rec.Params.constData(), rec.Params.size()).U16(textAt + 2 * i)));
        EXPECT_EQ(text, c.Drawn) << k;
        // The place of each character is the sum of the advances of the units before it.
        std::vector<int> places;
        int x = 0;
        for (qsizetype i = 0; i < text.size();) {
            places.push_back(x);
            const qsizetype start = i;
            NextCharacter(text, i);
            for (qsizetype u = start; u < i; ++u)
                x += rec.I32(dxAt + 4 * int(u));
        }
        places.push_back(x);
        EXPECT_EQ(places, pagePlaces(c.Text)) << k;
    }

    const QByteArray wmfBytes = mf.WindowsBytes();
    std::size_t k = 0;
    int charset = -1;
    for (const TRecord& rec : WmfRecords(wmfBytes)) {
        if (rec.Type == META_CREATEFONTINDIRECT)
            charset = std::uint8_t(rec.Params[13]);
        if (rec.Type != META_EXTTEXTOUT)
            continue;
        ASSERT_LT(k, std::size(cases));
        const auto& c = cases[k++];
        const int n = rec.I16(4);
        const int at = 8 + ((std::uint16_t(rec.I16(6)) & (ETO_OPAQUE | ETO_CLIPPED)) ? 8 : 0);
        EXPECT_EQ(charset, c.Charset) << c.Windows.toStdString();
        EXPECT_EQ(DecodeFontCharsetBytes(rec.Params.constData() + at, n, charset), c.Windows);
        // Every set here takes a byte a character.
        std::vector<int> places;
        int x = 0;
        for (int i = 0; i < n; ++i) {
            places.push_back(x);
            x += rec.I16(at + ((n + 1) & ~1) + 2 * i);
        }
        places.push_back(x);
        EXPECT_EQ(places, pagePlaces(c.Text)) << c.Windows.toStdString();
    }
    EXPECT_EQ(k, std::size(cases));

    // Played back by this program, both draw the texts the page draws.
    for (const QByteArray& bytes : {mf.EnhancedBytes(), wmfBytes}) {
        TMetafile loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(bytes));
        TRecordingDevice recorder(QSize(300, 300));
        TCanvas canvas(&recorder);
        loaded.DrawOn(canvas, TRect(0, 0, 300, 300));
        const QString played = recorder.Text();
        for (const auto& c : cases)
            EXPECT_TRUE(played.contains(bytes == wmfBytes ? c.Windows : c.Drawn))
                << c.Windows.toStdString() << "\n" << played.toStdString();
    }
    SetAnsiCodePageOverride(0);
}

// The face name of a font record holds 31 units: a longer name is cut between characters, never
// through a surrogate pair.
TEST_F(Metafile, ALongFaceNameIsCutBetweenCharacters)
{
    SetAnsiCodePageOverride(CodePages::Western);
    const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    const struct
    {
        QString Name;
        QString Enhanced; // the face name the 32-bit record holds
        QByteArray Windows; // and the 16-bit one
    } cases[] = {
        {QString(30, u'A') + smile, QString(30, u'A'), QByteArray(30, 'A')},
        {QString(29, u'A') + smile + u"B"_qs, QString(29, u'A') + smile, QByteArray(29, 'A') + '?'},
        {QString(40, u'C'), QString(31, u'C'), QByteArray(31, 'C')},
    };
    for (const auto& c : cases) {
        TMetafile mf;
        mf.SetWidth(100);
        mf.SetHeight(50);
        {
            TMetafileCanvas canvas(mf);
            canvas.Font.SetName(c.Name);
            canvas.TextOut(5, 5, QStringLiteral("t"));
            canvas.Close();
        }
        const auto fonts = OfType(EmfRecords(mf.EnhancedBytes()), EMR_EXTCREATEFONTINDIRECTW);
        ASSERT_EQ(fonts.size(), 1u);
        QString face;
        for (int i = 0; i < 32; ++i)
            if (const auto unit = TByteReader(fonts[0].Params.constData(), fonts[0].Params.size()).U16(32 + 2 * i))
                face.append(QChar(unit));
            else
                break;
        EXPECT_EQ(face, c.Enhanced) << c.Windows.constData();
        const auto windowsFonts = OfType(WmfRecords(mf.WindowsBytes()), META_CREATEFONTINDIRECT);
        ASSERT_EQ(windowsFonts.size(), 1u);
        EXPECT_EQ(windowsFonts[0].Params.mid(18, 32), c.Windows + QByteArray(32 - c.Windows.size(), '\0'));
    }
    SetAnsiCodePageOverride(0);
}

TEST_F(Metafile, PlaysOtherProgramsWindowsRecords)
{
    TMetafile mf;
    ASSERT_TRUE(mf.LoadFromBytes(ForeignWindowsFile()));
    EXPECT_EQ(mf.Width(), 200);
    EXPECT_EQ(mf.Height(), 100);
    const QImage image = Played(mf, 400, 200);
    EXPECT_EQ(gfxtest::ColorBounds(image, qRgb(255, 0, 0)), TRect(0, 0, 200, 200));
    EXPECT_EQ(gfxtest::ColorBounds(image, qRgb(0, 0, 255)), TRect(300, 0, 400, 100));
    EXPECT_EQ(gfxtest::ColorBounds(image, qRgb(0, 255, 0)), TRect(300, 100, 400, 200));
    // Text aligned at its right bottom ends at its reference point, logical (-60, -10), which
    // is (280, 180) on the image.
    const TRect text = gfxtest::InkBounds(image.copy(200, 0, 100, 200));
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_NEAR(text.Right + 200, 280, 3);
    EXPECT_LE(text.Bottom, 180); // the baseline lies a descent above the cell's bottom
    EXPECT_GE(text.Bottom, 170);
    EXPECT_GT(text.Height(), 10); // the default font grows with the picture
}

} // namespace
