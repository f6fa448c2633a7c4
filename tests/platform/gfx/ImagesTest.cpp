#include "platform/gfx/Images.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

namespace {

class Images : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }

    // A graph-like picture: white ground, a few solid shapes, a gradient band.
    static QImage Sample()
    {
        TBitmap bitmap(120, 80);
        TCanvas& c = bitmap.Canvas();
        c.Brush.Color = clRed;
        c.Rectangle(10, 10, 50, 40);
        c.Pen.Color = clBlue;
        c.Pen.Width = 3;
        c.MoveTo(0, 79);
        c.LineTo(119, 0);
        QImage image = bitmap.Image();
        for (int x = 0; x < 120; ++x)
            for (int y = 60; y < 70; ++y)
                image.setPixel(x, y, qRgb(x * 2, 255 - x * 2, 128));
        return image;
    }

    static qint64 FileSize(const QString& path) { return QFileInfo(path).size(); }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The image data of a PNG file unpacked: a filter byte and the row's bytes per row (empty
    // when the data is not one whole zlib stream).
    static QByteArray FilteredRows(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        QByteArray data;
        for (qsizetype at = 8; at + 12 <= bytes.size();) {
            const auto length = qFromBigEndian<quint32>(bytes.constData() + at);
            if (bytes.mid(at + 4, 4) == "IDAT")
                data.append(bytes.mid(at + 8, length));
            at += 12 + qsizetype(length);
        }
        QByteArray rows;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return {};
        z.next_in = reinterpret_cast<Bytef*>(data.data());
        z.avail_in = uInt(data.size());
        int result = Z_OK;
        char buffer[1 << 14];
        while (result == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            result = inflate(&z, Z_NO_FLUSH);
            rows.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        }
        inflateEnd(&z);
        return result == Z_STREAM_END && z.avail_in == 0 ? rows : QByteArray();
    }

    // A bitmap file whose header claims 60000 x 60000 pixels but holds a few bytes: loading it
    // must fail instead of asking for gigabytes.
    static QByteArray HugeBitmapHeader()
    {
        QByteArray b;
        auto u16 = [&](int v) {
            b.append(char(v & 0xFF));
            b.append(char((v >> 8) & 0xFF));
        };
        auto u32 = [&](std::uint32_t v) {
            u16(int(v & 0xFFFF));
            u16(int(v >> 16));
        };
        b.append("BM");
        u32(54 + 16);
        u32(0);
        u32(54);
        u32(40);
        u32(60000);
        u32(60000);
        u16(1);
        u16(24);
        u32(0);
        u32(0);
        u32(2835);
        u32(2835);
        u32(0);
        u32(0);
        b.append(QByteArray(16, '\x7f'));
        return b;
    }
};

TEST_F(Images, BitmapFileReadsBackPixelForPixel)
{
    kvtest::TempDir dir;
    TBitmap bitmap;
    bitmap.Assign(Sample());
    const QString path = dir.File(QStringLiteral("graph.bmp"));
    ASSERT_TRUE(bitmap.SaveToFile(path));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage back = reader.read();
    ASSERT_EQ(back.size(), QSize(120, 80));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), Sample().convertToFormat(QImage::Format_RGB32));

    TBitmap loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Width(), 120);
    EXPECT_EQ(loaded.Height(), 80);
    EXPECT_FALSE(TBitmap().SaveToFile(dir.File(QStringLiteral("empty.bmp"))));
    EXPECT_FALSE(bitmap.SaveToFile(dir.File(QStringLiteral("missing/folder/x.bmp"))));
}

TEST_F(Images, JpegQualityIsApplied)
{
    kvtest::TempDir dir;
    const QString low = dir.File(QStringLiteral("low.jpg"));
    const QString high = dir.File(QStringLiteral("high.jpg"));
    ASSERT_TRUE(SaveJpegFile(Sample(), low, 10));
    ASSERT_TRUE(SaveJpegFile(Sample(), high, 95));
    EXPECT_LT(FileSize(low), FileSize(high));
    for (const QString& path : {low, high}) {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.read().size(), QSize(120, 80));
    }
    // A high quality keeps a solid area close to its colour.
    const QImage back = QImage(high);
    const QColor red = back.pixelColor(30, 25);
    EXPECT_GT(red.red(), 230);
    EXPECT_LT(red.green(), 25);
}

TEST_F(Images, PngCompressionLevelChangesOnlyTheSize)
{
    kvtest::TempDir dir;
    const QString stored = dir.File(QStringLiteral("stored.png"));
    const QString packed = dir.File(QStringLiteral("packed.png"));
    ASSERT_TRUE(SavePngFile(Sample(), stored, 0));
    ASSERT_TRUE(SavePngFile(Sample(), packed, 9));
    // Level 0 stores the rows as they are: at least three bytes per pixel.
    EXPECT_GT(FileSize(stored), 120 * 80 * 3);
    EXPECT_LT(FileSize(packed) * 4, FileSize(stored));
    const QImage a = QImage(stored).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(packed).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(a, Sample().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(b, a);
}

// A page-sized picture (packed in parts on several cores) comes back pixel for pixel at every
// level, and its image data is one zlib stream whose check sum holds, of one filter byte and
// the row's bytes per row.
TEST_F(Images, BigPngIsOneStreamThatGivesThePictureBack)
{
    QImage page(1200, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    std::uint32_t seed = 12345;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Noise on the left, smooth shades in the middle, white on the right: every row
            // filter has rows where it is the best.
            if (x < 300)
                page.setPixel(x, y, seed >> 8);
            else if (x < 800)
                page.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        }
    kvtest::TempDir dir;
    for (int level : {0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const QString path = dir.File(QStringLiteral("page%1.png").arg(level));
        ASSERT_TRUE(SavePngFile(page, path, level, clWhite));
        const qsizetype rowBytes = 1 + 3 * page.width();
        const QByteArray rows = FilteredRows(path);
        ASSERT_EQ(rows.size(), rowBytes * page.height());
        for (int y = 0; y < page.height(); ++y)
            ASSERT_LE(quint8(rows[y * rowBytes]), 4) << y;
        const QImage back = QImage(path).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(back, page);
        // The streams' state from the heap instead of the room laid out for them: the same file.
        const QString heapPath = dir.File(QStringLiteral("heap%1.png").arg(level));
        SetPackingRoomOff(true);
        const bool saved = SavePngFile(page, heapPath, level, clWhite);
        SetPackingRoomOff(false);
        ASSERT_TRUE(saved);
        EXPECT_EQ(FileBytes(heapPath), FileBytes(path));
    }
}

// Each row is written with the filter whose bytes, read as signed, sum to the least magnitude
// (the first of equal ones), whatever the row's width: widths that leave a few bytes over after
// whole groups of sixteen, rows where each filter is the best, rows of ties.
TEST_F(Images, PngRowFilterIsTheOneOfLeastMagnitude)
{
    const auto paeth = [](int a, int b, int c) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    kvtest::TempDir dir;
    for (int width : {1, 5, 16, 37, 250}) {
        SCOPED_TRACE(width);
        QImage picture(width, 60, QImage::Format_RGB32);
        std::uint32_t seed = 99;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Bands of rows: noise, ramps across and down, a row repeated, and one colour.
                const int band = (y / 6) % 5;
                const QRgb colour = band == 0   ? QRgb(seed >> 8)
                                    : band == 1 ? qRgb(x * 7 % 256, 40, 200 - x % 200)
                                    : band == 2 ? qRgb(y * 9 % 256, x * 3 % 256, (x * y) % 256)
                                    : band == 3 ? qRgb((x * x + y) % 256, 128, x % 2 ? 255 : 0)
                                                : qRgb(250, 250, 250);
                picture.setPixel(x, y, colour);
            }
        const QString path = dir.File(QStringLiteral("rows%1.png").arg(width));
        ASSERT_TRUE(SavePngFile(picture, path, 9));
        const QByteArray rows = FilteredRows(path);
        const qsizetype length = 3 * width;
        ASSERT_EQ(rows.size(), (length + 1) * picture.height());
        std::vector<int> row(static_cast<std::size_t>(length), 0), above(row);
        std::set<int> chosen;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb p = picture.pixel(x, y);
                row[std::size_t(3 * x)] = qRed(p);
                row[std::size_t(3 * x + 1)] = qGreen(p);
                row[std::size_t(3 * x + 2)] = qBlue(p);
            }
            long sums[5] = {0, 0, 0, 0, 0};
            for (qsizetype i = 0; i < length; ++i) {
                const int x = row[std::size_t(i)], b = above[std::size_t(i)];
                const int a = i >= 3 ? row[std::size_t(i - 3)] : 0,
                          c = i >= 3 ? above[std::size_t(i - 3)] : 0;
                const int predicted[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
                for (int f = 0; f < 5; ++f)
                    sums[f] += std::abs(int(std::int8_t(std::uint8_t(x - predicted[f]))));
            }
            const int best = int(std::min_element(sums, sums + 5) - sums);
            ASSERT_EQ(int(rows[y * (length + 1)]), best) << "row " << y;
            chosen.insert(best);
            above = row;
        }
        if (width >= 37) {
            EXPECT_GE(chosen.size(), 4u);
        }
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
    }
}

// A page picture is white 32-bit RGB of the size asked, small, page-sized or a large export's
// (whitened in bands, none past the picture's end); what is drawn on it stays on it (no copy is
// drawn on instead), and a copy keeps its pixels after the picture itself is gone.
TEST_F(Images, PagePictureIsWhiteAndOutlivesItsCopies)
{
    for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(793, 1121), QSize(3000, 700),
                             QSize(4096, 2048)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage picture = NewPagePicture(size);
        ASSERT_EQ(picture.size(), size);
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(picture, white);
        const uchar* pixels = picture.constBits();
        {
            TPainterDevice device(&picture, TColorScheme::Page);
            TCanvas canvas(&device);
            canvas.Brush.Color = clRed;
            canvas.Pen.Color = clRed;
            canvas.Rectangle(0, 0, size.width(), size.height());
        }
        EXPECT_EQ(picture.constBits(), pixels);
        const QRgb last = picture.pixel(size.width() - 1, size.height() - 1);
        EXPECT_EQ(last, qRgb(255, 0, 0));
        QImage copy = picture;
        picture = QImage();
        EXPECT_EQ(copy.pixel(size.width() - 1, size.height() - 1), last);
        EXPECT_EQ(copy.pixel(0, 0), qRgb(255, 0, 0));
    }
    EXPECT_TRUE(NewPagePicture(QSize(0, 5)).isNull());
}

// The memory of a page picture given up serves the next picture of its size (a watched file's
// page is drawn anew every second): the next page is white all the same, whatever was drawn on
// the memory before, and a copy still held keeps its own pixels.
TEST_F(Images, APagePictureGivenUpServesTheNextWhite)
{
    const QSize size(1366, 768);
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage picture = NewPagePicture(size);
    const uchar* const memory = picture.constBits();
    picture.fill(Qt::red);
    picture = QImage();
    QImage next = NewPagePicture(size);
    EXPECT_EQ(next.constBits(), memory) << "the memory given up was not used again";
    EXPECT_EQ(next, white);

    // Held by a copy, the memory is not the next picture's.
    next.fill(Qt::blue);
    const QImage held = next;
    next = QImage();
    const QImage other = NewPagePicture(size);
    EXPECT_NE(other.constBits(), held.constBits());
    EXPECT_EQ(other, white);
    EXPECT_EQ(held.pixel(size.width() - 1, size.height() - 1), QColor(Qt::blue).rgb());
}

namespace {

// The memory the process holds in pages of its own (what a process monitor shows), in KiB.
long long HeldKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').front().toLongLong();
    return -1;
}

} // namespace

// The memory of page pictures given up is kept only for the next pictures of the last sizes: a
// window resized through many sizes holds no more than the last two pages' memory after, and a
// large export gives all of its memory back at once.
TEST_F(Images, GivenUpPagePicturesHoldNoMoreThanTheLastTwoPages)
{
#ifdef KURVEX_SANITIZE
    // The sanitizer keeps a shadow of every page's memory and a quarantine of what is freed:
    // what the process holds there says nothing of what the program gives back.
    GTEST_SKIP() << "judged in the normal build: the sanitizer's allocator keeps its own books";
#endif
    std::vector<QSize> resized;
    for (int k = 1; k <= 10; ++k)
        resized.push_back(QSize(1024, 512 * k)); // 2 MiB, 4 MiB, ... 20 MiB
    const struct
    {
        const char* What;
        std::vector<QSize> Sizes;
        long long MostHeldMiB; // more than before, after the pictures are given up
    } cases[] = {
        {"a window resized through ten sizes (110 MiB of pages)", resized, 20 + 18 + 12},
        {"a large export (101 MiB)", {QSize(5000, 5300)}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const long long before = HeldKiB();
        ASSERT_GT(before, 0);
        for (const QSize size : c.Sizes) {
            QImage picture = NewPagePicture(size);
            ASSERT_EQ(picture.size(), size);
            ASSERT_EQ(picture.pixel(size.width() - 1, size.height() - 1), QColor(Qt::white).rgb());
        }
        EXPECT_LE(HeldKiB() - before, c.MostHeldMiB * 1024) << "the memory of pages given up is held on";
    }
}

TEST_F(Images, PngTransparentColourIsAColourKey)
{
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("keyed.png"));
    const QImage sample = Sample();
    const TColor key = QColorToColor(sample.pixelColor(0, 0));
    EXPECT_EQ(key, clWhite);
    ASSERT_TRUE(SavePngFile(sample, path, 9, key));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes[25], char(2)) << "written as RGB, not RGBA";
    EXPECT_GT(bytes.indexOf("tRNS"), 0);
    EXPECT_LT(bytes.indexOf("tRNS"), bytes.indexOf("IDAT"));

    const QImage back(path);
    ASSERT_EQ(back.size(), sample.size());
    ASSERT_TRUE(back.hasAlphaChannel());
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(back.pixel(119, 79)), 0);
    EXPECT_EQ(qAlpha(back.pixel(30, 25)), 255);
    EXPECT_EQ(back.pixel(30, 25), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(back.pixel(5, 65)), 255);

    // Drawn as a picture, the keyed pixels let the ground show through.
    TPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path));
    EXPECT_EQ(picture.Bitmap()->PixelFormat(), TPixelFormat::pf32bit);
    TBitmap ground(120, 80);
    ground.Canvas().Brush.Color = clLime;
    ground.Canvas().FillRect(TRect(0, 0, 120, 80));
    ground.Canvas().Draw(0, 0, *picture.Graphic());
    EXPECT_EQ(ground.Image().pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ground.Image().pixel(30, 25) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Images, PictureLoadsByExtension)
{
    kvtest::TempDir dir;
    const QImage sample = Sample();
    ASSERT_TRUE(SavePngFile(sample, dir.File(QStringLiteral("a.png")), 6));
    ASSERT_TRUE(SavePngFile(sample, dir.File(QStringLiteral("b.PNG")), 6));
    ASSERT_TRUE(SaveJpegFile(sample, dir.File(QStringLiteral("c.jpeg")), 80));
    ASSERT_TRUE(SaveJpegFile(sample, dir.File(QStringLiteral("d.JPG")), 80));
    TBitmap bmp;
    bmp.Assign(sample);
    ASSERT_TRUE(bmp.SaveToFile(dir.File(QStringLiteral("e.bmp"))));
    QImageWriter icon(dir.File(QStringLiteral("f.ico")), "ico");
    ASSERT_TRUE(icon.write(sample.scaled(32, 32)));
    ASSERT_TRUE(SavePngFile(sample, dir.File(QStringLiteral("png-inside.bmp")), 6));
    ASSERT_TRUE(SavePngFile(sample, dir.File(QStringLiteral("g.gif")), 6));
    dir.Write(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
    dir.Write(QStringLiteral("empty.jpg"), QByteArray());
    dir.Write(QStringLiteral("huge.bmp"), HugeBitmapHeader());
    // A named pipe in a project's image path must not wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QStringLiteral("pipe.png"))).constData(), 0600), 0);

    const struct
    {
        const char* Name;
        bool Loads;
        QSize Size;
    } cases[] = {
        {"a.png", true, {120, 80}},    {"b.PNG", true, {120, 80}}, {"c.jpeg", true, {120, 80}},
        {"d.JPG", true, {120, 80}},    {"e.bmp", true, {120, 80}}, {"f.ico", true, {32, 32}},
        {"png-inside.bmp", false, {}}, {"g.gif", false, {}},       {"broken.png", false, {}},
        {"empty.jpg", false, {}},      {"huge.bmp", false, {}},    {"missing.png", false, {}},
        {"pipe.png", false, {}},
    };
    for (const auto& c : cases) {
        TPicture picture;
        EXPECT_EQ(picture.LoadFromFile(dir.File(QString::fromLatin1(c.Name))), c.Loads) << c.Name;
        EXPECT_EQ(QSize(picture.Width(), picture.Height()), c.Loads ? c.Size : QSize(0, 0)) << c.Name;
        EXPECT_EQ(picture.Graphic() != nullptr, c.Loads) << c.Name;
    }

    TBitmap fromPipe;
    EXPECT_FALSE(fromPipe.LoadFromFile(dir.File(QStringLiteral("pipe.png"))));

    TPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(dir.File(QStringLiteral("a.png"))));
    TBitmap target(200, 100);
    target.Canvas().StretchDraw(TRect(0, 0, 60, 40), *picture.Graphic());
    EXPECT_EQ(target.Image().pixel(15, 12) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Images, SaveThatCannotBeWrittenKeepsTheOldFile)
{
    // Every image save fails as a whole: the picture that was there stays.
    kvtest::TempDir dir;
    const QImage sample = Sample();
    TBitmap bitmap;
    bitmap.Assign(sample);
    const struct
    {
        const char* Name;
        std::function<bool(const QString&)> Save;
    } savers[] = {
        {"old.png", [&](const QString& path) { return SavePngFile(sample, path, 6); }},
        {"old.jpg", [&](const QString& path) { return SaveJpegFile(sample, path, 80); }},
        {"old.bmp", [&](const QString& path) { return bitmap.SaveToFile(path); }},
    };
    for (const auto& saver : savers) {
        const QString path = dir.Write(QString::fromLatin1(saver.Name), "the old picture");
        {
            kvtest::FileSizeLimit limit(100);
            EXPECT_FALSE(saver.Save(path)) << saver.Name;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the old picture")) << saver.Name;
        EXPECT_TRUE(saver.Save(path)) << saver.Name;
    }
}

} // namespace
