#include "platform/gfx/TextShaper.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// A font asked for by a stray height from a project file must not make the glyph cache grow
// without bound.
constexpr int MaxPixelSize = 8000;

// The shaping cache holds texts of about this many characters in all (a shaped character with
// its key takes some 30 bytes), whatever their number.
constexpr qsizetype ShapeCacheUnits = qsizetype(1) << 18;
// An entry costs its characters and a little for itself, so many short texts count too.
constexpr qsizetype ShapeCacheCost(qsizetype keyUnits)
{
    return keyUnits + 16;
}

QString FontKey(const TFontData& font)
{
    return font.Name + QLatin1Char('\x1f') + QString::number(font.Height) + QLatin1Char('\x1f') +
           QString::number(int(font.Style));
}

QFont MakeQFont(const TFontData& data, int pixelSize)
{
    QFont font(data.Name);
    font.setPixelSize(std::clamp(pixelSize, 1, MaxPixelSize));
    font.setBold((data.Style & fsBold) != 0);
    font.setItalic((data.Style & fsItalic) != 0);
    font.setUnderline((data.Style & fsUnderline) != 0);
    font.setStrikeOut((data.Style & fsStrikeOut) != 0);
    // Unhinted outlines scale linearly with the pixel size, so a text measures the same on the
    // screen, in a bitmap and on a 600 dpi printer when its pixel height is the same.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // No ligatures either: every character keeps a glyph of its own, so a text cut into runs
    // measures and draws the same as the whole, and a metafile can give each character its
    // advance.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

TRealizedFont Realize(const TFontData& data)
{
    const int height = data.Height == 0 ? -11 : data.Height;
    TRealizedFont realized;
    if (height < 0) {
        const int em = height < -MaxPixelSize ? MaxPixelSize : -height;
        realized.Font = MakeQFont(data, em);
        realized.EmPixels = realized.Font.pixelSize();
        const QFontMetricsF metrics(realized.Font);
        realized.Ascent = int(std::lround(metrics.ascent()));
        realized.Descent = int(std::lround(metrics.descent()));
        realized.CellHeight = realized.Ascent + realized.Descent;
    } else {
        // A cell height: the em size whose ascent plus descent is exactly that height.
        const QFontMetricsF reference(MakeQFont(data, 1000));
        const double ascent1000 = reference.ascent();
        const double cell1000 = reference.ascent() + reference.descent();
        const int cell = std::min(height, MaxPixelSize);
        const double em = cell1000 > 0 ? cell * 1000.0 / cell1000 : double(cell);
        realized.EmPixels = std::clamp(em, 1.0, double(MaxPixelSize));
        realized.Font = MakeQFont(data, int(std::lround(realized.EmPixels)));
        realized.CellHeight = cell;
        realized.Ascent = cell1000 > 0 ? int(std::lround(cell * ascent1000 / cell1000)) : cell;
        realized.Descent = cell - realized.Ascent;
    }
    realized.InternalLeading = std::max(0, realized.CellHeight - int(std::lround(realized.EmPixels)));
    return realized;
}

struct TPlacedGlyph
{
    int Run;
    quint32 Index;
    double X;
    double Advance;
};

} // namespace

const TRealizedFont& RealizeFont(const TFontData& font)
{
    thread_local QHash<QString, TRealizedFont> cache;
    const QString key = FontKey(font);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 512)
            cache.clear();
        it = cache.insert(key, Realize(font));
    }
    return it.value();
}

TShapedText ShapeText(const TFontData& font, const QString& text)
{
    // Each entry costs its length: a few long texts cannot crowd the cache past a bound, and a
    // text longer than the whole cache is laid out and not kept.
    thread_local QCache<QString, TShapedText> cache(ShapeCacheUnits);
    const QString key = FontKey(font) + QLatin1Char('\x1e') + text;
    if (const TShapedText* hit = cache.object(key))
        return *hit;

    const TRealizedFont& realized = RealizeFont(font);
    TShapedText shaped;
    shaped.Height = realized.CellHeight;
    shaped.Ascent = realized.Ascent;

    QString clean = text;
    for (QChar& c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');

    if (!clean.isEmpty()) {
        QTextLayout layout(clean, realized.Font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1.0e7);
        layout.endLayout();

        const QList<QGlyphRun> runs = layout.glyphRuns();
        std::vector<QRawFont> rawFonts;
        std::vector<TPlacedGlyph> glyphs;
        for (int r = 0; r < runs.size(); ++r) {
            // The layout ran at a whole pixel size; glyphs and advances are taken at the exact one.
            QRawFont raw = runs[r].rawFont();
            const double layoutEm = raw.pixelSize();
            if (layoutEm > 0 && layoutEm != realized.EmPixels)
                raw.setPixelSize(realized.EmPixels);
            const double scale = layoutEm > 0 ? realized.EmPixels / layoutEm : 1.0;
            rawFonts.push_back(raw);
            const QList<quint32> indexes = runs[r].glyphIndexes();
            const QList<QPointF> positions = runs[r].positions();
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            for (qsizetype i = 0; i < indexes.size() && i < positions.size() && i < advances.size(); ++i)
                glyphs.push_back({r, indexes[i], positions[i].x() * scale, advances[i].x()});
        }
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const TPlacedGlyph& a, const TPlacedGlyph& b) { return a.X < b.X; });

        // Each glyph advances by its own rounded width; an offset that the layout gave a glyph
        // against the running sum (a combining mark) is kept, rounded.
        std::vector<QList<quint32>> runIndexes(runs.size());
        std::vector<QList<QPointF>> runPositions(runs.size());
        double exactSum = 0;
        int roundedSum = 0;
        for (const TPlacedGlyph& g : glyphs) {
            const int x = roundedSum + int(std::lround(g.X - exactSum));
            runIndexes[g.Run].append(g.Index);
            runPositions[g.Run].append(QPointF(x, realized.Ascent));
            exactSum += g.Advance;
            roundedSum += int(std::lround(g.Advance));
        }
        shaped.Width = roundedSum;
        for (int r = 0; r < runs.size(); ++r) {
            if (runIndexes[r].isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(rawFonts[r]);
            run.setGlyphIndexes(runIndexes[r]);
            run.setPositions(runPositions[r]);
            run.setUnderline(realized.Font.underline());
            run.setStrikeOut(realized.Font.strikeOut());
            shaped.Runs.append(run);
        }
    }
    if (ShapeCacheCost(key.size()) <= ShapeCacheUnits)
        cache.insert(key, new TShapedText(shaped), ShapeCacheCost(key.size()));
    return shaped;
}
