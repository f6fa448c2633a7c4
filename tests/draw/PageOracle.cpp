#include "tests/draw/PageOracle.h"

#include "draw/BlockList.h"
#include "draw/Graph.h"
#include "model/OneLineTitle.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/ModelFixture.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace oracle {

namespace {

// Page units to device pixels: 10 pixels a millimetre, fine enough to read a label's place to
// a tenth of a millimetre.
constexpr double Scale = 0.1;

// The smallest cell height a reader can read, device pixels (1.2 mm).
constexpr int ReadableHeight = 12;

// The smallest size, in points, an axis title is printed at and still read on paper.
constexpr int TitleFloorPoints = 6;

// Colours of the marks on Y and on R axes (0x00BBGGRR).
constexpr int YColour = 0xC0;
constexpr int RColour = 0xC000;

// ---------------------------------------------------------------------------------------------
// The page as a graph model

int XColumn()
{
    return 1;
}
int YColumn(int k)
{
    return 2 + k;
}
int RColumn(const TPagePlan& page, int k)
{
    return 2 + int(page.Y.size()) + k;
}

// The title of the axis of a data column, as the page and the status bar write it.
QString TitleOf(const TAxisPlan& axis, int column)
{
    return axis.Title.isEmpty() ? QStringLiteral("title%1").arg(column) : axis.Title;
}

void SetAxisRow(drawtest::TPageModel& model, int column, const TAxisPlan& axis)
{
    const int row = drawtest::TPageModel::AxisRow(column);
    int flags = TAxisAuto::All;
    model.SetAxis(row, TAxisRow::Kind, QString::number(axis.Kind));
    model.SetAxis(row, TAxisRow::Title, TitleOf(axis, column));
    const auto text = [](double v) { return QString::number(v, 'g', 17); };
    if (axis.Pitch) {
        flags &= ~TAxisAuto::Pitch;
        model.SetAxis(row, TAxisRow::Pitch, text(*axis.Pitch));
    }
    if (axis.Min) {
        flags &= ~TAxisAuto::Min;
        model.SetAxis(row, TAxisRow::Min, text(*axis.Min));
    }
    if (axis.Max) {
        flags &= ~TAxisAuto::Max;
        model.SetAxis(row, TAxisRow::Max, text(*axis.Max));
    }
    model.SetAxis(row, TAxisRow::AutoFlags, QString::number(flags));
}

// Lays the panels out on the sheet as the built-in layouts do on A4: the X axis two thirds of
// the width from a fifth of it, the panels three quarters of the height from a tenth of it.
void SetLayout(drawtest::TPageModel& model, const TPagePlan& page)
{
    const int panels = int(page.Y.size());
    if (page.BuiltInLayout > 0) {
        model.Model.SetCurrentRow(TGraphTable::Pos, page.BuiltInLayout);
        return;
    }
    TStringGridModel& g = kvtest::Writable(model.Model, TGraphTable::Pos);
    const int row = 1;
    const int w = page.PaperMm.width();
    const int h = page.PaperMm.height();
    const int gap = std::max(1, h / 60);
    const int total = h * 3 / 4 - gap * (panels - 1);
    const int each = page.PanelMm.isEmpty() ? std::max(2, total / panels) : page.PanelMm.height();
    const auto set = [&](int col, int v) { g.SetCells(col, row, QString::number(v)); };
    set(TDrawFormatRow::size, pcUser);
    set(TDrawFormatRow::type, panels);
    set(TDrawFormatRow::x0, w / 5);
    set(TDrawFormatRow::y0, h / 10);
    set(TDrawFormatRow::dx, page.PanelMm.isEmpty() ? w * 2 / 3 : page.PanelMm.width());
    for (int col : {TDrawFormatRow::dy1, TDrawFormatRow::dy2, TDrawFormatRow::dy3, TDrawFormatRow::dy4,
                    TDrawFormatRow::dy5})
        set(col, each);
    set(TDrawFormatRow::dyy, gap);
    set(TDrawFormatRow::width, w);
    set(TDrawFormatRow::height, h);
    model.Model.SetCurrentRow(TGraphTable::Pos, row);
}

// ---------------------------------------------------------------------------------------------
// Reading the recording

struct TRun
{
    QString Text;
    QRect Box;
    int Height = 0; // font cell height, pixels
    int Orientation = 0;
    // The background laid under a block of several lines: the runs written on it are its
    // lines.
    bool Background = false;
};

// A text as its reader sees it: the runs written one after another that continue each other
// (a raised exponent after its number, the lines of one label), rebuilt in the labels' own
// markup: "^" before a raised run, "@" after it, "\n" between lines.
struct TText
{
    QString Text;
    QRect Box;
    // The runs at full size: a raised exponent reaches above the line, and the line alone is
    // centred on its tick.
    QRect MainBox;
    int MinHeight = 0;
    // The cell height of its full-size runs.
    int Height = 0;
    int Orientation = 0;
    QPointF Centre() const { return QPointF(QRectF(Box).center().x(), QRectF(MainBox).center().y()); }
};

QPoint PointOf(const QString& text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

// The text runs and block backgrounds of a recording, as the page layout check reads them.
std::vector<TRun> Runs(const QStringList& lines)
{
    std::vector<TRun> runs;
    for (const kvtest::TRecordedText& recorded : kvtest::RecordedTexts(lines)) {
        TRun run;
        run.Box = recorded.Box;
        if (recorded.Text == QLatin1String("(background)")) {
            run.Background = true;
        } else {
            if (recorded.Text.trimmed().isEmpty())
                continue;
            run.Text = recorded.Text;
            run.Text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            run.Orientation = recorded.Orientation;
            run.Height = std::abs(recorded.Height);
        }
        runs.push_back(run);
    }
    return runs;
}

bool Touching(const QRect& a, const QRect& b)
{
    return a.adjusted(-2, -2, 2, 2).intersects(b);
}

std::vector<TText> Texts(const QStringList& lines)
{
    const std::vector<TRun> runs = Runs(lines);
    std::vector<TText> texts;
    std::vector<std::vector<TRun>> groups;
    QRect block;
    for (const TRun& run : runs) {
        if (run.Background) {
            block = run.Box.adjusted(-1, -1, 1, 1);
            groups.emplace_back();
            continue;
        }
        if (!groups.empty() && !block.isNull() && block.contains(run.Box)) {
            groups.back().push_back(run);
            continue;
        }
        block = QRect();
        if (!groups.empty() && !groups.back().empty() && groups.back().back().Orientation == run.Orientation &&
            Touching(groups.back().back().Box, run.Box))
            groups.back().push_back(run);
        else if (!groups.empty() && groups.back().empty())
            groups.back().push_back(run);
        else
            groups.push_back({run});
    }
    for (const auto& group : groups) {
        if (group.empty())
            continue;
        TText t;
        t.Orientation = group.front().Orientation;
        int full = 0;
        for (const TRun& r : group)
            full = std::max(full, r.Height);
        t.MinHeight = full;
        t.Height = full;
        bool raised = false;
        QRect line;
        for (const TRun& r : group) {
            const bool small = r.Height * 10 < full * 8;
            // A run that starts a new line lies wholly below (upright text) the line before.
            if (!line.isNull() && t.Orientation == 0 && r.Box.top() > line.top() + full / 2 &&
                r.Box.top() >= line.bottom() - full / 4) {
                if (raised)
                    t.Text += u'@';
                raised = false;
                t.Text += QStringLiteral("\n");
                line = QRect();
            }
            if (small && !raised)
                t.Text += u'^';
            else if (!small && raised)
                t.Text += u'@';
            raised = small;
            t.Text += r.Text;
            t.Box = t.Box.isNull() ? r.Box : t.Box.united(r.Box);
            if (!small) {
                line = line.isNull() ? r.Box : line.united(r.Box);
                t.MainBox = t.MainBox.isNull() ? r.Box : t.MainBox.united(r.Box);
            }
            t.MinHeight = std::min(t.MinHeight, r.Height);
        }
        texts.push_back(t);
    }
    return texts;
}

// The frames of the panels: four lines of one pen in a row, along the device axes, each
// starting where the one before ends and the last ending where the first starts (a metafile
// plays a closed path back as its lines); each frame the rectangle along the middle of its
// lines.
std::vector<QRect> Frames(const QStringList& lines)
{
    static const QRegularExpression lineTo(
        QStringLiteral(R"(^LineTo (-?\d+,-?\d+) (-?\d+,-?\d+) (pen\(.*\)))"));
    struct TSegment
    {
        QPoint From, To;
        QString Pen;
    };
    std::vector<TSegment> segments;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = lineTo.match(line);
        if (m.hasMatch())
            segments.push_back({PointOf(m.captured(1)), PointOf(m.captured(2)), m.captured(3)});
        else if (!line.startsWith(QLatin1String("MoveTo ")))
            segments.push_back({QPoint(INT_MIN, 0), QPoint(INT_MIN, 0), QString()});
    }
    std::vector<QRect> frames;
    for (std::size_t i = 0; i + 3 < segments.size(); ++i) {
        bool closed = true;
        QRect box(segments[i].From, segments[i].From);
        for (std::size_t j = i; j < i + 4 && closed; ++j) {
            const TSegment& s = segments[j];
            closed = s.From.x() != INT_MIN && s.Pen == segments[i].Pen && s.From != s.To &&
                     (s.From.x() == s.To.x() || s.From.y() == s.To.y()) &&
                     (j == i || segments[j - 1].To == s.From);
            box = box.united(QRect(s.To, s.To));
        }
        if (closed && segments[i + 3].To == segments[i].From && box.width() > 4 && box.height() > 4) {
            frames.push_back(box);
            i += 3;
        }
    }
    return frames;
}

// The boxes of the block list: framed polygons that hold texts, which are no labels. The list
// is drawn over the page: `first` is the line it starts at (the size of lines without one).
std::vector<QRect> ListBoxes(const QStringList& lines, qsizetype* first = nullptr)
{
    if (first)
        *first = lines.size();
    static const QRegularExpression framed(QStringLiteral(
        R"re(^Polygon ((?:-?\d+,-?\d+ ){4})pen\([^,]*,\d+,(?!clear)[^)]*\) brush\([^,]*,solid\))re"));
    std::vector<QRect> boxes;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = framed.match(line);
        if (!m.hasMatch())
            continue;
        QRect box;
        for (const QString& p : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
            const QPoint at = PointOf(p);
            box = box.isNull() ? QRect(at, at) : box.united(QRect(at, at));
        }
        if (box.width() > 40 && box.height() > 20) {
            if (first && boxes.empty())
                *first = &line - lines.data();
            boxes.push_back(box);
        }
    }
    return boxes;
}

struct TMark
{
    QPointF Centre;
    int Colour = 0;
};

int ColourOf(const QString& pen)
{
    bool ok = false;
    const int v = pen.toInt(&ok, 16);
    return ok ? v : -1;
}

std::vector<TMark> Marks(const QStringList& lines)
{
    static const QRegularExpression shape(
        QStringLiteral(R"re(^(Polygon|Rectangle|Ellipse|Polyline) ((?:-?\d+,-?\d+ )+)pen\(0x([0-9A-Fa-f]+),)re"));
    std::vector<TMark> marks;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = shape.match(line);
        if (!m.hasMatch())
            continue;
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (const QString& p : m.captured(2).split(u' ', Qt::SkipEmptyParts)) {
            const QPoint at = PointOf(p);
            left = std::min(left, at.x());
            right = std::max(right, at.x());
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
        marks.push_back({QPointF((left + right) / 2.0, (top + bottom) / 2.0), ColourOf(m.captured(3))});
    }
    return marks;
}

// ---------------------------------------------------------------------------------------------
// Reading labels back into values

// Days from 1 January of the year 1 (proleptic Gregorian) to a date, counted as 30 December
// 1899 = 0.
double CivilDays(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long fromEpoch1970 = 1LL * era * 146097 + doe - 719468;
    return double(fromEpoch1970 + 25569);
}

// The number a label writes, in the invariant form: digits with "," thousands and "." decimals,
// and "*10^e" after it.
bool ReadPlainNumber(QString text, double& value)
{
    text = text.trimmed();
    double power = 0;
    const qsizetype star = text.indexOf(QLatin1String("*10^"));
    if (star >= 0) {
        bool ok = false;
        power = text.mid(star + 4).remove(u'@').trimmed().toDouble(&ok);
        if (!ok)
            return false;
        text = text.left(star);
    }
    text.remove(u',');
    bool ok = false;
    const double w = text.toDouble(&ok);
    if (!ok)
        return false;
    value = w * std::pow(10.0, power);
    if (star >= 0 && std::isfinite(w))
        value = std::stod(text.toStdString() + "e" + QString::number(power, 'f', 0).toStdString());
    return true;
}

// An offset written once beside the labels: "*10^-3@ +12.3", "+10^15", "-25*10^9", "+0.5".
bool ReadOffset(QString text, double& power, double& offset)
{
    text = text.trimmed();
    power = 0;
    offset = 0;
    if (text.startsWith(QLatin1String("*10^"))) {
        const qsizetype at = text.indexOf(u'@');
        bool ok = false;
        power = text.mid(4, at < 0 ? -1 : at - 4).trimmed().toDouble(&ok);
        if (!ok)
            return false;
        text = at < 0 ? QString() : text.mid(at + 1).trimmed();
        if (text.isEmpty())
            return true;
    }
    if (!text.startsWith(u'+') && !text.startsWith(u'-'))
        return false;
    const double sign = text.startsWith(u'-') ? -1 : 1;
    text = text.mid(1).remove(u'@');
    if (text.startsWith(QLatin1String("10^"))) {
        bool ok = false;
        const double k = text.mid(3).toDouble(&ok);
        offset = sign * std::pow(10.0, k);
        return ok;
    }
    double v = 0;
    if (!ReadPlainNumber(text, v))
        return false;
    offset = sign * v;
    return true;
}

// The two or three numbers of a date ("7/13/1600", "5/2") or a time of day ("1:30:15"),
// written apart by sep; none when there are fewer or more, or one is no number.
std::optional<std::vector<double>> NumberFields(const QString& part, QChar sep)
{
    const QStringList f = part.split(sep);
    if (f.size() < 2 || f.size() > 3)
        return std::nullopt;
    std::vector<double> numbers;
    for (const QString& text : f) {
        bool ok = false;
        numbers.push_back(text.toDouble(&ok));
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

} // namespace

double ContinuousDays(double dateTime)
{
    const double day = std::trunc(dateTime);
    const double fraction = std::fabs(dateTime - day);
    return day + fraction;
}

TLabelReading ReadNumberLabel(const QString& text, double power, double offset)
{
    double v = 0;
    if (!ReadPlainNumber(text, v))
        return {};
    if (power != 0)
        v = std::stod(QString::number(v, 'g', 17).toStdString() + "e" +
                      QString::number(power, 'f', 0).toStdString());
    return {true, static_cast<long double>(v) + offset};
}

TLabelReading ReadTimeLabel(const QString& text, double& carriedDay)
{
    QString t = text;
    t.remove(u'@').remove(u'^');
    // Beyond the calendar a time axis writes its days as numbers.
    if (!t.contains(u'/') && !t.contains(u':')) {
        TLabelReading plain = ReadNumberLabel(t, 0, 0);
        return plain;
    }
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1);
    }
    std::optional<double> day;
    double fraction = 0;
    bool any = false;
    for (QString part : t.split(QRegularExpression(QStringLiteral(R"(\n|\s+)")), Qt::SkipEmptyParts)) {
        const bool date = part.contains(u'/');
        if (!date && !part.contains(u':'))
            return {};
        const std::optional<std::vector<double>> f = NumberFields(part, date ? u'/' : u':');
        if (!f)
            return {};
        if (date) {
            int y = 0;
            if (f->size() == 3) {
                y = int((*f)[2]);
            } else {
                // A month and day without a year: the year of the label before.
                if (!std::isfinite(carriedDay))
                    return {};
                y = 1;
                for (int step = 4096; step >= 1; step /= 2)
                    while (y + step <= 9999 && CivilDays(y + step, 1, 1) <= carriedDay)
                        y += step;
            }
            day = CivilDays(y, int((*f)[0]), int((*f)[1]));
        } else {
            fraction = ((*f)[0] * 3600 + (*f)[1] * 60 + (f->size() == 3 ? (*f)[2] : 0)) / 86400;
        }
        any = true;
    }
    if (!any)
        return {};
    if (!day) {
        if (!std::isfinite(carriedDay))
            day = 0;
        else
            day = carriedDay;
    }
    carriedDay = *day;
    // "-6:00" is the time of 30 December 1899 written for a date-time between -1 and 0.
    (void)negative;
    return {true, *day + fraction};
}

namespace {

// An axis as its labels say: each label's value in the axis' space and its place along the
// axis (device x for X, device y for Y and R).
struct TReadLabel
{
    QString Text;
    // Held in extended precision: a label "1297.4" beside an offset of 86133286170000 names a
    // value that a double holds only to a tenth of its step.
    long double Value = 0;
    double Place = 0;
    int Height = 0;
};

struct TReadAxis
{
    QString Name;
    int Kind = 0;
    std::vector<TReadLabel> Labels;
    QString Offset;
    // Where the axis runs on the page: its first and last device pixel along its direction.
    double From = 0, To = 0;
    bool Ok() const { return Labels.size() >= 2; }

    // The place of a value in the axis' space: between the labels around it, or on from the
    // nearest two.
    double PlaceOf(long double v) const
    {
        const std::size_t n = Labels.size();
        std::size_t i = 0;
        const bool rising = Labels.back().Value > Labels.front().Value;
        while (i + 2 < n && (rising ? v > Labels[i + 1].Value : v < Labels[i + 1].Value))
            ++i;
        const TReadLabel& a = Labels[i];
        const TReadLabel& b = Labels[i + 1];
        return double(a.Place + (v - a.Value) / (b.Value - a.Value) * (b.Place - a.Place));
    }
};

bool IsLog(int kind)
{
    return kind == akLog;
}
bool IsTime(int kind)
{
    return kind == akTimeAuto || kind == akTimeUser;
}

// A value in its axis' space, whatever the limit; false for one the axis cannot show.
bool AxisPlace(int kind, double v, double& out)
{
    if (IsLog(kind)) {
        if (!(v > 0))
            return false;
        out = std::log10(v);
        return true;
    }
    out = IsTime(kind) ? ContinuousDays(v) : v;
    return true;
}

// A data value in its axis' space; false for one the axis cannot show: beyond the limit, a
// blank cell, or not above 0 on a log axis.
bool AxisValue(int kind, double v, double limit, double& out)
{
    return IsValidValue(v, limit) && AxisPlace(kind, v, out);
}

// Reads the labels of an axis; a fault for each that cannot be read.
void ReadLabels(TReadAxis& axis, const std::vector<TText>& texts, bool isX, QStringList& faults)
{
    double power = 0, offset = 0;
    if (!axis.Offset.isEmpty() && !ReadOffset(axis.Offset, power, offset))
        faults.append(QStringLiteral("%1: the offset \"%2\" cannot be read").arg(axis.Name, axis.Offset));
    double carried = NAN;
    for (const TText& t : texts) {
        TReadLabel l;
        l.Text = t.Text;
        l.Height = t.Height;
        l.Place = isX ? t.Centre().x() : t.Centre().y();
        TLabelReading r;
        if (IsLog(axis.Kind)) {
            static const QRegularExpression decade(QStringLiteral(R"(^10\^(-?\d+)@?$)"));
            const QRegularExpressionMatch m = decade.match(t.Text);
            if (m.hasMatch()) {
                r = {true, m.captured(1).toDouble()};
            } else {
                // Inside a decade a label names its value as a number: read in the axis' space,
                // its decade.
                r = ReadNumberLabel(t.Text, 0, 0);
                r.Ok = r.Ok && r.Value > 0;
                if (r.Ok)
                    r.Value = std::log10(r.Value);
            }
        } else if (IsTime(axis.Kind)) {
            r = ReadTimeLabel(t.Text, carried);
        } else {
            r = ReadNumberLabel(t.Text, power, offset);
        }
        if (!r.Ok) {
            faults.append(QStringLiteral("%1: the label \"%2\" cannot be read").arg(axis.Name, t.Text));
            continue;
        }
        l.Value = r.Value;
        axis.Labels.push_back(l);
    }
    std::sort(axis.Labels.begin(), axis.Labels.end(),
              [](const TReadLabel& a, const TReadLabel& b) { return a.Place < b.Place; });
}

QString Show(const TReadAxis& axis)
{
    QStringList parts;
    for (const TReadLabel& l : axis.Labels)
        parts.append(
            QStringLiteral("\"%1\"=%2@%3").arg(l.Text).arg(double(l.Value), 0, 'g', 10).arg(l.Place));
    return parts.join(QStringLiteral(", ")) +
           (axis.Offset.isEmpty() ? QString() : QStringLiteral(" offset \"%1\"").arg(axis.Offset));
}

// (a): distinct, in order, evenly placed, along the axis.
void CheckLabels(const TReadAxis& axis, double tolerance, QStringList& faults)
{
    const auto& l = axis.Labels;
    if (l.size() < 2)
        return;
    const double lo = std::min(axis.From, axis.To) - tolerance;
    const double hi = std::max(axis.From, axis.To) + tolerance;
    for (const TReadLabel& x : l)
        if (x.Place < lo || x.Place > hi)
            faults.append(QStringLiteral("%1: the label \"%2\" stands at %3, off the axis %4..%5 [%6]")
                              .arg(axis.Name, x.Text)
                              .arg(x.Place)
                              .arg(lo)
                              .arg(hi)
                              .arg(Show(axis)));
    // The labels of one axis are written in one size: a label left at its full size beside
    // shrunk ones reads as another kind of text.
    for (const TReadLabel& x : l)
        if (x.Height != l.front().Height) {
            faults.append(QStringLiteral("%1: the label \"%2\" is drawn %3 px high, \"%4\" %5 px [%6]")
                              .arg(axis.Name, x.Text)
                              .arg(x.Height)
                              .arg(l.front().Text)
                              .arg(l.front().Height)
                              .arg(Show(axis)));
            break;
        }
    const bool rising = l.back().Value > l.front().Value;
    for (std::size_t i = 1; i < l.size(); ++i) {
        if (l[i].Text == l[i - 1].Text || !(rising ? l[i].Value > l[i - 1].Value : l[i].Value < l[i - 1].Value)) {
            faults.append(QStringLiteral("%1: labels not distinct and in order [%2]").arg(axis.Name, Show(axis)));
            return;
        }
    }
    const double a = l.front().Place;
    const double b = l.back().Place;
    const long double va = l.front().Value;
    const long double vb = l.back().Value;
    for (const TReadLabel& x : l) {
        const double expected = double(a + (x.Value - va) / (vb - va) * (b - a));
        if (std::fabs(expected - x.Place) > tolerance) {
            faults.append(QStringLiteral("%1: labels not evenly placed: \"%2\" at %3, its value belongs at %4 [%5]")
                              .arg(axis.Name, x.Text)
                              .arg(x.Place)
                              .arg(expected)
                              .arg(Show(axis)));
            return;
        }
    }
}

// The sentence of the status bar that begins with `head`, up to the next one that says what
// was not drawn; empty when none.
QString NoteOf(const QString& status, const QString& head)
{
    const qsizetype from = status.indexOf(head);
    if (from < 0)
        return QString();
    const qsizetype to = status.indexOf(QStringLiteral(" Not drawn, "), from + 1);
    return to < 0 ? status.mid(from) : status.mid(from, to - from);
}

// A note's count for a column title, 0 when none.
long long CountIn(const QString& note, const QString& title)
{
    // The status bar writes a title of several lines on one.
    const QRegularExpression count(QStringLiteral(R"((\d+) (?:values? )?of \")") +
                                   QRegularExpression::escape(OneLineTitle(title)) + QStringLiteral("\""));
    const QRegularExpressionMatch m = count.match(note);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The status bar's count of values beyond the limit for a column title, 0 when none.
long long CountedBeyond(const QString& status, const QString& title)
{
    return CountIn(NoteOf(status, QStringLiteral("Not drawn, beyond the validity limit")), title);
}

// The marks a number of a file is left out as under the limit, as the status bar names them.
QString MarksWithin(double limit)
{
    QStringList marks;
    for (const double mark : {MissingValue, SheetNoValue})
        if (mark < limit)
            marks.append(QStringLiteral("\u00b1") + FloatToStr(mark));
    return marks.join(QStringLiteral(" or "));
}

// The status bar's count of numbers equal to a mark for a column title, with the marks the
// limit lets be said as such; 0 when none.
long long CountedAsMark(const QString& status, const QString& title, double limit)
{
    return CountIn(NoteOf(status, QStringLiteral("Not drawn, equal to a no-number mark (%1)").arg(MarksWithin(limit))),
                   title);
}

struct TDrawing
{
    QStringList Lines;
    QString Status;
    bool Drawn = false;
    // The page as a PNG export draws it: into a bitmap, the block list over it.
    QImage Bitmap;
};

// The block list where export puts it: where the drawing placed it.
void DrawListOver(TDrawPass& pass, TCanvas& canvas, const drawtest::TPageModel&, const TDrawResult& result)
{
    if (!result.Drawn || !result.BlockList)
        return;
    const TBlockListPlacement& placed = *result.BlockList;
    DrawBlockList(pass, canvas, Scale, placed.Layout, placed.At.x(), placed.At.y(), 0, 0);
}

// Draws the page as export does, into a metafile played back into a recording.
TDrawing DrawOnce(drawtest::TPageModel& model, const TDrawOption& option, const TPagePlan& page, bool bitmap)
{
    TDrawPass pass;
    SetCurrentDrawOption(pass, &option);
    const QSize sheet(int(page.PaperMm.width() * 100 * Scale), int(page.PaperMm.height() * 100 * Scale));
    TMetafile metafile;
    metafile.SetWidth(sheet.width());
    metafile.SetHeight(sheet.height());
    TDrawResult result;
    {
        TMetafileCanvas canvas(metafile);
        result = DrawGraph(pass, canvas, model.View, Scale, QPoint(0, 0));
        DrawListOver(pass, canvas, model, result);
        canvas.Close();
    }
    TDrawing drawing;
    if (bitmap) {
        drawing.Bitmap = QImage(sheet, QImage::Format_RGB32);
        drawing.Bitmap.fill(Qt::white);
        TDrawPass bitmapPass;
        SetCurrentDrawOption(bitmapPass, &option);
        TPainterDevice device(&drawing.Bitmap, TColorScheme::Page);
        TCanvas canvas(&device);
        const TDrawResult drawn = DrawGraph(bitmapPass, canvas, model.View, Scale, QPoint(0, 0));
        DrawListOver(bitmapPass, canvas, model, drawn);
    }
    ApplyDrawResult(result, model.Model, model.View, nullptr);
    drawing.Drawn = result.Drawn;
    drawing.Status = result.LeftOut + (result.Message.isEmpty() ? QString() : u' ' + result.Message);
    TRecordingDevice device(sheet);
    TCanvas canvas(&device);
    PlayMetafile(metafile.EnhancedBytes(), canvas, TRect(0, 0, sheet.width(), sheet.height()));
    drawing.Lines = device.Lines();
    return drawing;
}

// Judges one drawing; its label texts by axis go to labels, and the offsets written beside them
// to offsets when asked for.
void Judge(const TPagePlan& page, const TDrawing& drawing, const QString& which, QStringList& faults,
           std::vector<std::pair<QString, QStringList>>& labels,
           std::vector<std::pair<QString, QString>>* offsets = nullptr)
{
    const auto fault = [&](const QString& text) { faults.append(which + QStringLiteral(": ") + text); };
    if (!drawing.Drawn) {
        fault(QStringLiteral("not drawn: ") + drawing.Status);
        return;
    }
    const QRect sheet(0, 0, int(page.PaperMm.width() * 100 * Scale), int(page.PaperMm.height() * 100 * Scale));
    const std::vector<TText> allTexts = Texts(drawing.Lines);
    // (c) every text on the sheet at a readable size.
    // The labels: neither the block list's names nor the titles (of the page and of the axes,
    // written in their own font), whatever room each found.
    std::vector<TText> texts;
    qsizetype listStart = 0;
    const std::vector<QRect> lists = ListBoxes(drawing.Lines, &listStart);
    // (d) the block list, drawn over the page, covers none of the page's texts.
    for (const TText& t : Texts(drawing.Lines.mid(0, listStart)))
        if (std::any_of(lists.begin(), lists.end(), [&](const QRect& b) { return b.intersects(t.Box); }))
            fault(QStringLiteral("\"%1\" lies under the block list").arg(t.Text));
    static const QRegularExpression axisTitle(QStringLiteral(R"(^title\d+$)"));
    // An axis title of its own may be wrapped into lines, read as one text or as several:
    // each a piece of the title, letters and all, blanks and line breaks aside.
    const auto compact = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral(R"([\s^@])")));
        return text;
    };
    QStringList ownTitles;
    for (const TAxisPlan* a : [&] {
             std::vector<const TAxisPlan*> all{&page.X};
             for (std::size_t k = 0; k < page.Y.size(); ++k) {
                 all.push_back(&page.Y[k]);
                 if (page.R[k])
                     all.push_back(&*page.R[k]);
             }
             return all;
         }())
        if (!a->Title.isEmpty())
            ownTitles.append(compact(a->Title));
    const auto isTitle = [&](const TText& t) {
        const QString piece = compact(t.Text);
        return axisTitle.match(t.Text).hasMatch() || (!page.Title1.isEmpty() && t.Text == page.Title1) ||
               (!page.Title2.isEmpty() && t.Text == page.Title2) ||
               (piece.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) &&
                std::any_of(ownTitles.begin(), ownTitles.end(),
                            [&](const QString& o) { return o.contains(piece); }));
    };
    // (c, d) the entries of the block list: each name whole in its box and on the sheet, and as
    // many of them as the status bar does not count as left out.
    if (page.BlockList) {
        int shown = 0;
        for (const kvtest::TRecordedText& name : kvtest::RecordedTexts(drawing.Lines.mid(listStart))) {
            if (name.Text != QLatin1String("f(data)") && !name.Text.startsWith(QLatin1String("f(block ")))
                continue;
            ++shown;
            if (std::none_of(lists.begin(), lists.end(),
                             [&](const QRect& b) { return b.contains(name.Box); }))
                fault(QStringLiteral("the entry \"%1\" of the block list is cut at its box").arg(name.Text));
            if (!sheet.contains(name.Box))
                fault(QStringLiteral("the entry \"%1\" of the block list leaves the sheet").arg(name.Text));
        }
        static const QRegularExpression entries(
            QStringLiteral(R"((\d+) of (\d+) entries of the block list)"));
        const QRegularExpressionMatch m = entries.match(drawing.Status);
        const bool allOut = !m.hasMatch() && drawing.Status.contains(QLatin1String("the block list"));
        const int expected = allOut         ? 0
                             : m.hasMatch() ? m.captured(2).toInt() - m.captured(1).toInt()
                                            : page.ListedBlocks;
        if (shown != expected || (m.hasMatch() && m.captured(2).toInt() != page.ListedBlocks))
            fault(QStringLiteral("the block list shows %1 of its %2 entries; the status bar says \"%3\"")
                      .arg(shown)
                      .arg(page.ListedBlocks)
                      .arg(drawing.Status));
    }
    for (const TText& t : allTexts)
        if (std::none_of(lists.begin(), lists.end(), [&](const QRect& b) { return b.intersects(t.Box); }) &&
            !isTitle(t))
            texts.push_back(t);
    // (e) no text over another: the page's texts before the block list, each box less the
    // pixel its cell may share with a neighbour's, every pair of them (a page title over an axis
    // label, an axis title over another panel's labels, an offset over a label).
    {
        const std::vector<TText> page0 = Texts(drawing.Lines.mid(0, listStart));
        for (std::size_t i = 0; i < page0.size(); ++i)
            for (std::size_t j = i + 1; j < page0.size(); ++j)
                if (page0[i].Box.adjusted(1, 1, -1, -1).intersects(page0[j].Box.adjusted(1, 1, -1, -1)))
                    fault(QStringLiteral("\"%1\" lies over \"%2\"").arg(page0[j].Text, page0[i].Text));
    }
    // (f) no ink on the outermost pixels of the bitmap.
    if (!drawing.Bitmap.isNull()) {
        const QImage& b = drawing.Bitmap;
        const QRgb paper = qRgb(255, 255, 255);
        int inked = 0;
        QPoint first;
        for (int x = 0; x < b.width(); ++x)
            for (int y = 0; y < b.height(); ++y) {
                if (x > 0 && x < b.width() - 1 && y > 0 && y < b.height() - 1)
                    y = b.height() - 2;
                else if (b.pixel(x, y) != paper && inked++ == 0)
                    first = QPoint(x, y);
            }
        if (inked > 0)
            fault(QStringLiteral("%1 pixels inked at the sheet's edge, the first at %2,%3: a text cut there")
                      .arg(inked)
                      .arg(first.x())
                      .arg(first.y()));
    }
    for (const TText& t : allTexts) {
        if (!sheet.contains(t.Box))
            fault(QStringLiteral("\"%1\" leaves the sheet").arg(t.Text));
        if (t.MinHeight < ReadableHeight)
            fault(QStringLiteral("\"%1\" is %2 px high, too small to read").arg(t.Text).arg(t.MinHeight));
    }
    std::vector<QRect> frames = Frames(drawing.Lines);
    std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    const int panels = int(page.Y.size());
    // An axis whose column holds no value it can show is left out, and the status bar says so
    // by its name: a panel (its frame with it), or a right-hand axis.
    const auto leftOutSaid = [&](int k, bool right) {
        const TAxisPlan& plan = right ? *page.R[std::size_t(k)] : page.Y[std::size_t(k)];
        const int kind = right && IsLog(page.Y[std::size_t(k)].Kind) ? int(akLog) : plan.Kind;
        const bool none = std::none_of(plan.Values.begin(), plan.Values.end(), [&](double v) {
            double out = 0;
            return AxisValue(kind, v, page.Limit, out);
        });
        const QString name = (right ? QStringLiteral("R%1 axis \"%2\"") : QStringLiteral("Y%1 axis \"%2\""))
                                 .arg(k + 1)
                                 .arg(OneLineTitle(TitleOf(plan, right ? RColumn(page, k) : YColumn(k))));
        const QString notDrawn = right ? QStringLiteral("The right-hand axis of panel %1 is not drawn.").arg(k + 1)
                                       : QStringLiteral("Panel %1 is not drawn.").arg(k + 1);
        return none && drawing.Status.contains(name) && drawing.Status.contains(notDrawn);
    };
    // The frame of each panel drawn, in order from the top; -1 for a panel left out.
    std::vector<int> frameOf(std::size_t(panels), -1);
    int drawnPanels = 0;
    for (int k = 0; k < panels; ++k)
        if (!leftOutSaid(k, false))
            frameOf[std::size_t(k)] = drawnPanels++;
    if (int(frames.size()) != drawnPanels || drawnPanels == 0) {
        fault(QStringLiteral("%1 panel frames drawn for %2 panels").arg(frames.size()).arg(drawnPanels));
        return;
    }
    const auto shownAxis = [&](int k, bool right) {
        return frameOf[std::size_t(k)] >= 0 && (!right || (page.R[std::size_t(k)] && !leftOutSaid(k, true)));
    };
    const double tolerance = 3 + 0.003 * std::max(frames[0].width(), frames[0].height());
    // Grid lines (the grid's grey pen) stay inside the plot areas, or as near them as a
    // label's place is read: a tick within a hundredth of a step beyond an end counts as the
    // tick at that end, and its line lies that far outside.
    {
        const int near = int(std::ceil(tolerance));
        static const QRegularExpression grid(QStringLiteral(R"(^LineTo (-?\d+,-?\d+) (-?\d+,-?\d+) pen\(clGray,)"));
        int outside = 0;
        QString example;
        for (const QString& line : drawing.Lines) {
            const QRegularExpressionMatch m = grid.match(line);
            if (!m.hasMatch())
                continue;
            const QPoint a = PointOf(m.captured(1));
            const QPoint b = PointOf(m.captured(2));
            if (std::none_of(frames.begin(), frames.end(),
                             [&](const QRect& f) {
                                 const QRect area = f.adjusted(-near, -near, near, near);
                                 return area.contains(a) && area.contains(b);
                             }) &&
                outside++ == 0)
                example = line;
        }
        if (outside > 0)
            fault(QStringLiteral("%1 grid lines leave the plot areas, such as %2").arg(outside).arg(example));
    }
    const QRect& bottom = frames.back();
    const std::vector<TMark> marks = Marks(drawing.Lines);

    // The X labels: the row nearest under the bottom frame; its offset under the row.
    TReadAxis x{QStringLiteral("X"), page.X.Kind, {}, {}, double(bottom.left()), double(bottom.right())};
    {
        std::vector<TText> below;
        for (const TText& t : texts)
            if (t.Orientation == 0 && t.Box.top() > bottom.bottom() && t.Centre().x() > bottom.left() - tolerance &&
                t.Centre().x() < bottom.right() + tolerance)
                below.push_back(t);
        int rowTop = INT_MAX;
        for (const TText& t : below)
            rowTop = std::min(rowTop, t.Box.top());
        std::vector<TText> row;
        for (const TText& t : below) {
            double p = 0, o = 0;
            if (std::abs(t.Box.top() - rowTop) <= 2)
                row.push_back(t);
            else if (x.Offset.isEmpty() && ReadOffset(t.Text, p, o) && t.Box.top() < rowTop + 4 * t.Box.height())
                x.Offset = t.Text;
        }
        ReadLabels(x, row, true, faults);
    }
    std::vector<TReadAxis> axes{x};
    std::vector<TReadAxis> ys, rs;
    for (int k = 0; k < panels; ++k) {
        if (frameOf[std::size_t(k)] < 0)
            continue;
        const QRect& f = frames[std::size_t(frameOf[std::size_t(k)])];
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 1;
            if (!shownAxis(k, right))
                continue;
            TReadAxis a{(right ? QStringLiteral("R%1") : QStringLiteral("Y%1")).arg(k + 1),
                        right ? (IsLog(page.Y[std::size_t(k)].Kind) ? int(akLog)
                                 : IsLog(page.R[std::size_t(k)]->Kind) ? int(akNormalAuto)
                                                                         : page.R[std::size_t(k)]->Kind)
                              : page.Y[std::size_t(k)].Kind,
                        {}, {}, double(f.top()), double(f.bottom())};
            std::vector<TText> column;
            for (const TText& t : texts) {
                const bool beside = right ? t.Box.left() > f.right() : t.Box.right() < f.left();
                const double cy = t.Centre().y();
                if (!beside || cy < f.top() - tolerance || cy > f.bottom() + tolerance)
                    continue;
                if (t.Orientation == 0 && (right || t.Box.top() <= f.bottom()))
                    column.push_back(t);
                double p = 0, o = 0;
                if (t.Orientation != 0 && a.Offset.isEmpty() && ReadOffset(t.Text, p, o))
                    a.Offset = t.Text;
            }
            ReadLabels(a, column, false, faults);
            (right ? rs : ys).push_back(a);
            axes.push_back(a);
        }
    }
    for (const TReadAxis& a : axes) {
        QStringList texts;
        for (const TReadLabel& l : a.Labels)
            texts.append(l.Text);
        labels.push_back({a.Name, texts});
        if (offsets && !a.Offset.isEmpty())
            offsets->push_back({a.Name, a.Offset});
        // An axis whose labels have no room is said on the status bar by its name.
        const bool leftOutSaid = drawing.Status.contains(a.Name + QStringLiteral(" labels"));
        if (!a.Ok() && !leftOutSaid)
            fault(QStringLiteral("%1 has %2 labels, too few to read a value [%3]").arg(a.Name).arg(a.Labels.size()).arg(Show(a)));
        CheckLabels(a, tolerance, faults);
    }

    // (g) every axis title of a panel drawn whole, at the smallest size a title is drawn at
    // (6 points, or the axis font's own when smaller) or larger, where its axis is: the Y title
    // left of its panel, the right-hand one right of it, the X title below the bottom panel; or,
    // not drawn, said by its name on the status bar. What is said is missing from the page.
    {
        const int axisPt = page.AxisPt > 0 ? page.AxisPt : TDrawOption().AxisFont.Size();
        const int floor = int(std::min(axisPt, TitleFloorPoints) * 35.278 * Scale);
        const auto compactTitle = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral(R"([\s^@])")));
            return text;
        };
        const auto checkTitle = [&](const QString& name, const QString& title, bool expected,
                                    const std::function<bool(const TText&)>& where) {
            const QString whole = compactTitle(title);
            const bool numbered = axisTitle.match(title).hasMatch();
            qsizetype found = 0;
            for (const TText& t : allTexts) {
                const QString piece = compactTitle(t.Text);
                if (piece.isEmpty() || !where(t) ||
                    (numbered ? piece != whole
                              : !piece.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))) ||
                                    !whole.contains(piece)))
                    continue;
                found += piece.size();
                if (t.Height < floor)
                    fault(QStringLiteral(
                              "the %1 title \"%2\" is %3 px high, below the %4 px a title is read at")
                              .arg(name, t.Text)
                              .arg(t.Height)
                              .arg(floor));
            }
            const bool said = drawing.Status.contains(name + QStringLiteral(" title"));
            if (found > 0 && said)
                fault(QStringLiteral("the %1 title is drawn and said to be left out: %2")
                          .arg(name, drawing.Status));
            else if (found > 0 && found != whole.size())
                fault(QStringLiteral("the %1 title \"%2\" is drawn in part").arg(name, title));
            else if (found == 0 && expected && !said)
                fault(QStringLiteral("the %1 title \"%2\" is neither drawn nor said").arg(name, title));
        };
        const auto ownTitle = [&](const TText& t) { return t.Text != page.Title1 && t.Text != page.Title2; };
        checkTitle(QStringLiteral("X"), TitleOf(page.X, XColumn()), true, [&](const TText& t) {
            return ownTitle(t) && t.Orientation == 0 && t.Box.top() > bottom.bottom();
        });
        for (int k = 0; k < panels; ++k) {
            // A panel left out (and said so) takes its titles with it.
            if (frameOf[std::size_t(k)] < 0)
                continue;
            const QRect& f = frames[std::size_t(frameOf[std::size_t(k)])];
            const auto beside = [&](const TText& t, bool right) {
                const double cy = t.Centre().y();
                return ownTitle(t) && t.Orientation != 0 && cy >= f.top() && cy <= f.bottom() &&
                       (right ? t.Box.left() > f.right() : t.Box.right() < f.left());
            };
            checkTitle(QStringLiteral("Y%1").arg(k + 1), TitleOf(page.Y[std::size_t(k)], YColumn(k)), true,
                       [&](const TText& t) { return beside(t, false); });
            if (!page.R[std::size_t(k)])
                continue;
            // A right-hand axis is drawn only where its range holds; its title with it.
            const QString name = QStringLiteral("R%1").arg(k + 1);
            const bool shown = std::any_of(axes.begin(), axes.end(), [&](const TReadAxis& a) {
                return a.Name == name && !a.Labels.empty();
            });
            checkTitle(name, TitleOf(*page.R[std::size_t(k)], RColumn(page, k)), shown,
                       [&](const TText& t) { return beside(t, true); });
        }
    }

    // (b) every point through the printed labels inside its panel, its mark there.
    std::map<std::pair<int, int>, std::vector<const TMark*>> markGrid;
    constexpr int Cell = 16;
    for (const TMark& m : marks)
        markGrid[{int(std::floor(m.Centre.x() / Cell)), int(std::floor(m.Centre.y() / Cell))}].push_back(&m);
    const auto markNear = [&](double px, double py, int colour) {
        const int cx = int(std::floor(px / Cell));
        const int cy = int(std::floor(py / Cell));
        for (int i = cx - 1; i <= cx + 1; ++i)
            for (int j = cy - 1; j <= cy + 1; ++j) {
                const auto it = markGrid.find({i, j});
                if (it == markGrid.end())
                    continue;
                for (const TMark* m : it->second)
                    if (m->Colour == colour && std::fabs(m->Centre.x() - px) <= tolerance &&
                        std::fabs(m->Centre.y() - py) <= tolerance)
                        return true;
            }
        return false;
    };
    const std::size_t n = page.X.Values.size();
    std::map<QString, long long> beyond, asMark;
    // A number of a file equal to a mark is beyond a limit that reaches the mark, else left out
    // as equal to it; in a page not read from a file it is a blank cell.
    const auto tell = [&](double v, const QString& title) {
        if (IsBeyondLimit(v, page.Limit) || (page.FromFile && IsNoNumber(v) && std::fabs(v) >= page.Limit))
            ++beyond[title];
        else if (page.FromFile && IsNoNumber(v))
            ++asMark[title];
    };
    for (std::size_t i = 0; i < n; ++i)
        tell(page.X.Values[i], TitleOf(page.X, XColumn()));
    // The values of every axis beyond the limit are counted, drawn or not.
    for (int k = 0; k < panels; ++k)
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 1;
            if (right && !page.R[std::size_t(k)])
                continue;
            const TAxisPlan& plan = right ? *page.R[std::size_t(k)] : page.Y[std::size_t(k)];
            for (const double v : plan.Values)
                tell(v, TitleOf(plan, right ? RColumn(page, k) : YColumn(k)));
        }
    int yAt = 0, rAt = 0;
    for (int k = 0; k < panels; ++k) {
        if (frameOf[std::size_t(k)] < 0)
            continue;
        const QRect& f = frames[std::size_t(frameOf[std::size_t(k)])];
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 1;
            if (!shownAxis(k, right))
                continue;
            const TAxisPlan& plan = right ? *page.R[std::size_t(k)] : page.Y[std::size_t(k)];
            const TReadAxis& a = right ? rs[std::size_t(rAt++)] : ys[std::size_t(yAt++)];
            const int column = right ? RColumn(page, k) : YColumn(k);
            int missing = 0, outside = 0, phantom = 0;
            QString example, phantomExample;
            // The places of the points drawn, in page pixels.
            std::vector<QPointF> drawnAt;
            // A right-hand axis whose end has no place beside a log panel shows the decades
            // below its other end; the status bar says so, and the values under them are off
            // the panel.
            const bool endOffSaid =
                right && drawing.Status.contains(a.Name + QStringLiteral(" axis \"%1\"").arg(OneLineTitle(TitleOf(plan, column)))) &&
                drawing.Status.contains(QStringLiteral("has no place beside a logarithmic Y axis"));
            for (std::size_t i = 0; i < n && x.Ok() && a.Ok(); ++i) {
                double xv = 0, yv = 0;
                if (AxisValue(x.Kind, page.X.Values[i], page.Limit, xv) &&
                    AxisValue(a.Kind, plan.Values[i], page.Limit, yv))
                    drawnAt.emplace_back(x.PlaceOf(xv), a.PlaceOf(yv));
            }
            for (std::size_t i = 0; i < n; ++i) {
                // A value not drawn (a blank cell, one past the limit) has no mark where the
                // missing value would stand, unless a drawn point stands there too.
                double xv = 0, mv = 0;
                if (!IsValidValue(plan.Values[i], page.Limit) && x.Ok() && a.Ok() &&
                    AxisValue(x.Kind, page.X.Values[i], page.Limit, xv) &&
                    AxisPlace(a.Kind, MissingValue, mv)) {
                    const double px = x.PlaceOf(xv), py = a.PlaceOf(mv);
                    const bool shared = std::any_of(drawnAt.begin(), drawnAt.end(), [&](const QPointF& p) {
                        return std::fabs(p.x() - px) <= 2 * tolerance &&
                               std::fabs(p.y() - py) <= 2 * tolerance;
                    });
                    if (std::fabs(px) < 1e9 && std::fabs(py) < 1e9 && f.contains(QPoint(int(px), int(py))) &&
                        !shared && markNear(px, py, right ? RColour : YColour) && phantom++ == 0)
                        phantomExample = QStringLiteral("(%1, %2) at %3,%4")
                                             .arg(page.X.Values[i], 0, 'g', 17)
                                             .arg(plan.Values[i], 0, 'g', 17)
                                             .arg(px)
                                             .arg(py);
                }
                double yv = 0;
                if (!AxisValue(x.Kind, page.X.Values[i], page.Limit, xv) ||
                    !AxisValue(a.Kind, plan.Values[i], page.Limit, yv))
                    continue;
                if (!x.Ok() || !a.Ok())
                    continue;
                // A zoomed axis shows the values between its ends only.
                const auto offZoom = [](const TAxisPlan& axis, double v) {
                    double lo = 0, hi = 0;
                    return axis.Zoomed && ((axis.Min && AxisPlace(axis.Kind, *axis.Min, lo) && v < lo) ||
                                           (axis.Max && AxisPlace(axis.Kind, *axis.Max, hi) && v > hi));
                };
                if (offZoom(page.X, xv) || offZoom(plan, yv))
                    continue;
                const double px = x.PlaceOf(xv);
                const double py = a.PlaceOf(yv);
                if (endOffSaid && std::isfinite(py) && py > f.bottom() - tolerance)
                    continue;
                if (px < f.left() - tolerance || px > f.right() + tolerance || py < f.top() - tolerance ||
                    py > f.bottom() + tolerance || !std::isfinite(px) || !std::isfinite(py)) {
                    if (outside++ == 0)
                        example = QStringLiteral("(%1, %2) at %3,%4")
                                      .arg(page.X.Values[i], 0, 'g', 17)
                                      .arg(plan.Values[i], 0, 'g', 17)
                                      .arg(px)
                                      .arg(py);
                    continue;
                }
                if (!markNear(px, py, right ? RColour : YColour)) {
                    if (missing++ == 0 && outside == 0)
                        example = QStringLiteral("(%1, %2) at %3,%4")
                                      .arg(page.X.Values[i], 0, 'g', 17)
                                      .arg(plan.Values[i], 0, 'g', 17)
                                      .arg(px)
                                      .arg(py);
                }
            }
            if (outside > 0)
                fault(QStringLiteral("%1: %2 of %3 points read outside the panel %4,%5-%6,%7, such as %8 [X: %9] "
                                     "[%1: %10]")
                          .arg(a.Name)
                          .arg(outside)
                          .arg(n)
                          .arg(f.left())
                          .arg(f.top())
                          .arg(f.right())
                          .arg(f.bottom())
                          .arg(example, Show(x), Show(a)));
            if (phantom > 0)
                fault(
                    QStringLiteral("%1: %2 values not drawn have a mark where the missing value would stand, "
                                   "such as %3 [X: %4] [%1: %5]")
                        .arg(a.Name)
                        .arg(phantom)
                        .arg(phantomExample, Show(x), Show(a)));
            if (missing > 0)
                fault(QStringLiteral("%1: %2 of %3 points have no mark where their labels put them, such as %4 "
                                     "[X: %5] [%1: %6]")
                          .arg(a.Name)
                          .arg(missing)
                          .arg(n)
                          .arg(example, Show(x), Show(a)));
        }
    }
    // (d) the values not drawn counted on the status bar.
    for (const auto& [title, count] : beyond)
        if (CountedBeyond(drawing.Status, title) != count)
            fault(QStringLiteral("%1 values of %2 are beyond the limit; the status bar says \"%3\"")
                      .arg(count)
                      .arg(title, drawing.Status));
    for (const auto& [title, count] : asMark)
        if (CountedAsMark(drawing.Status, title, page.Limit) != count)
            fault(QStringLiteral("%1 numbers of %2 equal a no-number mark; the status bar says \"%3\"")
                      .arg(count)
                      .arg(title, drawing.Status));
}

} // namespace

TVerdict JudgePage(const TPagePlan& page)
{
    kvtest::EnsureApp();
    TScopedFormatSettings format{InvariantFormatSettings()};
    const int panels = int(page.Y.size());
    drawtest::TPageModel model(1 + 2 * panels);
    model.Limit = page.Limit;
    model.View.InvalidValueCheck = page.Limit;
    TDrawOption option;
    option.InvalidValueCheck = page.Limit;
    option.Title1 = page.Title1;
    option.Title2 = page.Title2;
    option.Title1Enabled = !page.Title1.isEmpty();
    option.Title2Enabled = !page.Title2.isEmpty();
    if (page.ScalePt > 0)
        option.ScaleFont.SetSize(page.ScalePt);
    if (page.AxisPt > 0)
        option.AxisFont.SetSize(page.AxisPt);
    if (page.TitlePt > 0) {
        option.Title1Font.SetSize(page.TitlePt);
        option.Title2Font.SetSize(page.TitlePt);
    }
    std::vector<std::vector<double>> rows(page.X.Values.size(), std::vector<double>(std::size_t(1 + 2 * panels),
                                                                                      MissingValue));
    // Numbers of a file reach the table as its reader hands them on.
    const auto read = [&](double v) { return page.FromFile ? FileNumber(v) : v; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][0] = read(page.X.Values[i]);
        for (int k = 0; k < panels; ++k) {
            rows[i][std::size_t(YColumn(k) - 1)] = read(page.Y[std::size_t(k)].Values[i]);
            if (page.R[std::size_t(k)])
                rows[i][std::size_t(RColumn(page, k) - 1)] = read(page.R[std::size_t(k)]->Values[i]);
        }
    }
    const int block = model.AddBlock(QStringLiteral("data"), rows);
    using namespace TBlockFlags;
    model.SetBlock(block, TBlockRow::dSW,
                   bfMark | bfRightStyle | bfRightMark | (page.BlockList ? bfListed : 0));
    // The other entries of the list: blocks of the same rows that draw neither mark nor line.
    for (int i = 2; i <= page.ListedBlocks; ++i)
        model.SetBlock(model.AddBlock(QStringLiteral("block %1").arg(i), rows), TBlockRow::dSW,
                       page.BlockList ? bfListed : 0);
    model.SetBlock(block, TBlockRow::Mk, 1);
    model.SetBlock(block, TBlockRow::MkSz, 60);
    model.SetBlock(block, TBlockRow::color, YColour);
    model.SetBlock(block, TBlockRow::Rcolor, RColour);
    model.SetBlock(block, TBlockRow::RMarkCode, 1 * 1000000 + 60 * 1000 + 1);
    SetAxisRow(model, XColumn(), page.X);
    model.Model.AssignAxis(drawtest::TPageModel::AxisRow(XColumn()), TAxisId::X);
    for (int k = 0; k < panels; ++k) {
        SetAxisRow(model, YColumn(k), page.Y[std::size_t(k)]);
        model.Model.AssignAxis(drawtest::TPageModel::AxisRow(YColumn(k)), TAxisId(int(TAxisId::Y1) + k));
        if (page.R[std::size_t(k)]) {
            SetAxisRow(model, RColumn(page, k), *page.R[std::size_t(k)]);
            model.Model.AssignAxis(drawtest::TPageModel::AxisRow(RColumn(page, k)), TAxisId(int(TAxisId::R1) + k));
        }
    }
    SetLayout(model, page);
    if (page.BlockList)
        model.View.BlockListAt =
            page.ListAtMm ? *page.ListAtMm * 100
                          : QPoint(page.PaperMm.width() * 100 * 3 / 4, page.PaperMm.height() * 100 / 20);

    TVerdict verdict;
    const TDrawing first = DrawOnce(model, option, page, true);
    const TDrawing next = DrawOnce(model, option, page, false);
    verdict.Status = first.Status;
    verdict.Bitmap = first.Bitmap;
    verdict.Lines = first.Lines;
    std::vector<std::pair<QString, QStringList>> nextLabels;
    Judge(page, first, QStringLiteral("first drawing"), verdict.Faults, verdict.Labels, &verdict.Offsets);
    Judge(page, next, QStringLiteral("next drawing"), verdict.Faults, nextLabels);
    if (first.Drawn && next.Drawn && verdict.Labels != nextLabels) {
        QStringList a, b;
        for (const auto& [axis, texts] : verdict.Labels)
            a.append(axis + u':' + texts.join(u' '));
        for (const auto& [axis, texts] : nextLabels)
            b.append(axis + u':' + texts.join(u' '));
        verdict.Faults.append(QStringLiteral("the next drawing labels the page otherwise: %1 | then %2")
                                  .arg(a.join(QStringLiteral("; ")), b.join(QStringLiteral("; "))));
    }
    return verdict;
}

// ---------------------------------------------------------------------------------------------
// Random pages

namespace {

struct TRandom
{
    std::mt19937_64 Engine;
    // Magnitudes up to 10 to this power.
    double MaxExp = 300;
    double Unit() { return std::uniform_real_distribution<double>(0, 1)(Engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Engine); }
    bool Chance(double p) { return Unit() < p; }
};

// Values of one axis over n points: a ramp, a noisy curve, a constant, with a magnitude and a
// place of their own.
TAxisPlan RandomAxis(TRandom& r, int kind, std::size_t n, bool allowGiven)
{
    TAxisPlan a;
    a.Kind = kind;
    const int shape = r.Int(0, 9);
    double lo = 0, hi = 1;
    if (IsLog(kind)) {
        const double e0 = -r.MaxExp + (2 * r.MaxExp - 10) * r.Unit();
        const double decades = shape == 0 ? 0 : r.Chance(0.3) ? 0.05 + r.Unit() : 1 + 14 * r.Unit();
        lo = e0;
        hi = e0 + decades;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = n > 1 ? double(i) / double(n - 1) : 0;
            const double e = lo + (hi - lo) * (shape < 5 ? t : r.Unit());
            a.Values.push_back(std::pow(10.0, e) * (1 + 0.5 * r.Unit()));
        }
        return a;
    }
    if (IsTime(kind)) {
        // Dates from the year 1600 to 9999.
        const double start = CivilDays(r.Int(1600, 9990), r.Int(1, 12), r.Int(1, 28)) + r.Unit();
        const double spans[] = {1.0 / 1440, 1.0 / 24, 0.3, 1, 3, 20, 90, 400, 3000};
        const double span = shape == 0 ? 0 : spans[r.Int(0, 8)] * (0.3 + r.Unit());
        for (std::size_t i = 0; i < n; ++i) {
            const double t = n > 1 ? double(i) / double(n - 1) : 0;
            const double c = start + span * (shape < 6 ? t : r.Unit());
            // As a date-time: before 1900 the time of day is a negative fraction.
            const double day = std::floor(c);
            const double frac = c - day;
            a.Values.push_back(day < 0 ? day - frac : day + frac);
        }
        if (allowGiven && r.Chance(0.2)) {
            const double pitches[] = {1.0 / 24, 1.5 / 24, 5.0 / 24, 90.0 / 86400, 1.5, 45, 0.25};
            const double p = pitches[r.Int(0, 6)];
            if (span / p < 40 && span / p > 0.5)
                a.Pitch = p;
        }
        return a;
    }
    const double magnitude = std::pow(10.0, -r.MaxExp + 2 * r.MaxExp * r.Unit());
    const double centre = (r.Chance(0.3) ? -1 : 1) * magnitude * (r.Chance(0.2) ? 0 : 0.1 + r.Unit());
    const double width = shape == 0 ? 0 : magnitude * std::pow(10.0, -8 * r.Unit()) * (0.05 + 2 * r.Unit());
    lo = centre - width / 2;
    hi = centre + width / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / double(n - 1) : 0;
        a.Values.push_back(lo + (hi - lo) * (shape < 4 ? t : shape < 7 ? 0.5 + 0.5 * std::sin(7 * t) : r.Unit()));
    }
    if (allowGiven && width > 0 && r.Chance(0.25)) {
        const double p = std::pow(10.0, std::floor(std::log10(width))) * (r.Chance(0.5) ? 1 : 2);
        if (width / p < 30)
            a.Pitch = p;
    }
    if (allowGiven && width > 0 && r.Chance(0.15)) {
        a.Min = lo - width * 0.1;
        a.Max = hi + width * 0.1;
    }
    return a;
}

int RandomKind(TRandom& r)
{
    const int kinds[] = {akNormalAuto, akNormalAuto, akLog, akTimeAuto, akNormalFixed, akNormalNumber};
    return kinds[r.Int(0, 5)];
}

} // namespace

TPagePlan RandomPage(std::uint64_t seed)
{
    TRandom r{std::mt19937_64(seed)};
    TPagePlan page;
    page.Name = QStringLiteral("seed %1").arg(seed);
    const QSize sheets[] = {{210, 297}, {297, 420}, {420, 297}, {50, 50}, {100, 70}, {148, 210}, {297, 210}};
    page.PaperMm = sheets[r.Int(0, 6)];
    // On some pages the validity limit stays at its 1e20, magnitudes keep below it, and the
    // values beyond it are to be counted on the status bar.
    const bool limited = r.Chance(0.2);
    r.MaxExp = limited ? 15 : 300;
    const int panels = r.Int(1, 5);
    const std::size_t n = r.Chance(0.1) ? 1 : std::size_t(r.Int(2, 60));
    page.X = RandomAxis(r, RandomKind(r), n, true);
    for (int k = 0; k < panels; ++k) {
        page.Y.push_back(RandomAxis(r, RandomKind(r), n, true));
        if (r.Chance(0.5)) {
            // Beside a log panel the right-hand axis is logarithmic too, whatever its kind:
            // its values are positive there.
            const int kind = RandomKind(r);
            TAxisPlan right = RandomAxis(r, IsLog(page.Y.back().Kind) ? int(akLog) : kind, n, true);
            right.Kind = kind;
            page.R.push_back(right);
        } else {
            page.R.push_back(std::nullopt);
        }
    }
    // Magnitudes up to 1e300 need the validity limit above them.
    page.Limit = 1e305;
    if (limited) {
        page.Limit = 1e20;
        const auto beyond = [&](std::vector<double>& values) {
            for (double& v : values)
                if (values.size() > 3 && r.Chance(0.05))
                    v = (r.Chance(0.5) ? -1 : 1) * 1e21 * (1 + r.Unit());
        };
        beyond(page.X.Values);
        for (auto& y : page.Y)
            beyond(y.Values);
        for (auto& rr : page.R)
            if (rr)
                beyond(rr->Values);
    }
    return page;
}

TPagePlan RandomWidePage(std::uint64_t seed)
{
    TPagePlan page = RandomPage(seed);
    page.Name = QStringLiteral("wide seed %1").arg(seed);
    // A generator of its own: the pages of RandomPage stay as they were kept.
    TRandom r{std::mt19937_64(seed * 0x9E3779B97F4A7C15ULL + 84)};
    static const char* const words[] = {"Pressure", "and", "temperature", "of", "the", "northern",
                                        "stations", "with", "in", "levels", "1 - 3 May 2024", "(hPa)",
                                        "Wwwwww", "mean", "daily", "x", "Position (mm)", "over", "time"};
    const auto title = [&] {
        if (r.Chance(0.15))
            return QString();
        QStringList w;
        for (int i = r.Int(0, 16); i >= 0; --i)
            w.append(QString::fromLatin1(words[r.Int(0, int(std::size(words)) - 1)]));
        return w.join(u' ');
    };
    page.Title1 = title();
    page.Title2 = title();
    page.ScalePt = r.Int(8, 20);
    page.AxisPt = r.Int(8, 20);
    page.TitlePt = r.Int(8, 20);
    page.BlockList = r.Chance(0.4);
    // Log axes: given ends around their data, values of 0 and below among them.
    const auto widen = [&](TAxisPlan& a, bool log) {
        if (!log)
            return;
        if (r.Chance(0.2))
            for (double& v : a.Values)
                if (a.Values.size() > 2 && r.Chance(0.1))
                    v = r.Chance(0.5) ? 0 : -std::fabs(v);
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const double v : a.Values)
            if (v > 0 && v < page.Limit) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        if (!(lo <= hi) || !r.Chance(0.35))
            return;
        const double below = std::pow(10.0, 2 * r.Unit());
        const double above = std::pow(10.0, 2 * r.Unit());
        if (lo / below > 1e-305 && hi * above < std::min(page.Limit, 1e305)) {
            a.Min = lo / below;
            a.Max = hi * above;
        }
    };
    widen(page.X, IsLog(page.X.Kind));
    for (std::size_t k = 0; k < page.Y.size(); ++k) {
        widen(page.Y[k], IsLog(page.Y[k].Kind));
        if (page.R[k] && IsLog(page.Y[k].Kind) && r.Chance(0.2))
            for (double& v : page.R[k]->Values)
                if (page.R[k]->Values.size() > 2 && r.Chance(0.1))
                    v = 0;
    }
    // Right-hand axes of given ends beside log panels, of whatever kind their row is: ends
    // around their data, anywhere within their decades or across several, and now and then a
    // linear axis given from 0, which has no place on the panel's decades. A generator of its
    // own again, so that the pages above stay as they were.
    TRandom ends{std::mt19937_64(seed * 0x9E3779B97F4A7C15ULL + 96)};
    for (std::size_t k = 0; k < page.Y.size(); ++k) {
        if (!page.R[k] || !IsLog(page.Y[k].Kind) || !ends.Chance(0.5))
            continue;
        TAxisPlan& right = *page.R[k];
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const double v : right.Values)
            if (v > 0 && v < page.Limit) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        if (!(lo <= hi))
            continue;
        const double below = ends.Chance(0.5) ? 1 + 0.1 * ends.Unit() : std::pow(10.0, 3 * ends.Unit());
        const double above = ends.Chance(0.5) ? 1 + 0.1 * ends.Unit() : std::pow(10.0, 3 * ends.Unit());
        if (!(lo / below > 1e-305 && hi * above < std::min(page.Limit, 1e305)))
            continue;
        right.Min = ends.Chance(0.15) && !IsLog(right.Kind) ? 0 : lo / below;
        right.Max = hi * above;
        if (ends.Chance(0.2))
            std::swap(right.Min, right.Max);
    }
    // Raised limits and blank cells under them: on some pages whose values all lie far below
    // 1e50 the limit is raised to it and values past it stand among the data; on others blank
    // cells (the missing value) do, under the limit the page has. Neither is a point.
    std::vector<std::vector<double>*> columns{&page.X.Values};
    for (auto& y : page.Y)
        columns.push_back(&y.Values);
    for (auto& rr : page.R)
        if (rr)
            columns.push_back(&rr->Values);
    double largest = 0;
    for (const std::vector<double>* values : columns)
        for (const double v : *values)
            if (std::isfinite(v))
                largest = std::max(largest, std::fabs(v));
    // Not a page whose limit was kept at 1e20 for the values it holds past it: raised, those
    // would become data.
    const bool raised = page.Limit > 1e50 && largest < 1e45 && r.Chance(0.3);
    const bool blanks = r.Chance(0.3);
    if (raised)
        page.Limit = 1e50;
    for (std::vector<double>* values : columns)
        for (double& v : *values)
            if (values->size() > 3 && ((raised && r.Chance(0.05)) || (blanks && r.Chance(0.08))))
                v = raised && r.Chance(0.5) ? (r.Chance(0.5) ? -1 : 1) * 1e60 * (1 + r.Unit()) : MissingValue;
    return page;
}

TPagePlan RandomCrampedPage(std::uint64_t seed)
{
    TPagePlan page = RandomWidePage(seed);
    page.Name = QStringLiteral("cramped seed %1").arg(seed);
    TRandom r{std::mt19937_64(seed * 0xD1B54A32D192ED03ULL + 96)};
    static const char* const words[] = {"Pressure", "and",      "temperature", "of",   "the",
                                        "northern", "stations", "with",        "in",   "levels",
                                        "mean",     "daily",    "over",        "time", "Wwwwww"};
    const auto longTitle = [&] {
        QStringList w;
        for (int i = r.Int(6, 24); i >= 0; --i)
            w.append(QString::fromLatin1(words[r.Int(0, int(std::size(words)) - 1)]));
        return w.join(u' ');
    };
    // Sheets a user keeps small, and panels a few millimetres high on them.
    page.PaperMm = QSize(r.Int(60, 140), r.Int(60, 120));
    page.BuiltInLayout = 0;
    // Panels that still end on the sheet, as the layout on the sheet places them.
    const int panels = int(page.Y.size());
    const int gap = std::max(1, page.PaperMm.height() / 60);
    const int tallest = std::max(2, (page.PaperMm.height() * 3 / 4 - gap * (panels - 1)) / panels);
    if (r.Chance(0.6))
        page.PanelMm = QSize(r.Int(20, page.PaperMm.width() * 2 / 3), std::min(r.Int(4, 20), tallest));
    for (std::size_t k = 0; k < page.Y.size(); ++k) {
        if (r.Chance(0.5))
            page.Y[k].Title = longTitle();
        if (page.R[k] && r.Chance(0.3))
            page.R[k]->Title = longTitle();
    }
    page.BlockList = r.Chance(0.8);
    page.ListedBlocks = r.Chance(0.5) ? r.Int(1, 4) : r.Int(5, 40);
    // Anywhere on the sheet, its bottom edge too.
    page.ListAtMm =
        QPoint(r.Int(0, page.PaperMm.width() - 5),
               r.Chance(0.3) ? page.PaperMm.height() - r.Int(0, 4) : r.Int(0, page.PaperMm.height()));
    return page;
}

QString PageSource(const TPagePlan& page)
{
    const auto values = [](const std::vector<double>& v) {
        QStringList parts;
        for (double x : v)
            parts.append(QString::number(x, 'g', 17));
        return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    };
    const auto optional = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'g', 17) : QStringLiteral("std::nullopt");
    };
    const auto axis = [&](const TAxisPlan& a) {
        return QStringLiteral("{%1, %2, %3, %4, %5, QStringLiteral(\"%6\")}")
            .arg(a.Kind)
            .arg(values(a.Values), optional(a.Pitch), optional(a.Min), optional(a.Max), a.Title);
    };
    QStringList ys, rs;
    for (const TAxisPlan& y : page.Y)
        ys.append(axis(y));
    for (const auto& rr : page.R)
        rs.append(rr ? axis(*rr) : QStringLiteral("std::nullopt"));
    return QStringLiteral("{\"%1\", {%2, %3}, %4, %5, {%6}, {%7}, %8, %9, QStringLiteral(\"%10\"), "
                          "QStringLiteral(\"%11\"), %12, %13, %14, QSize(%15, %16), %17, %18}")
        .arg(page.Name)
        .arg(page.PaperMm.width())
        .arg(page.PaperMm.height())
        .arg(page.BuiltInLayout)
        .arg(axis(page.X), ys.join(QStringLiteral(", ")), rs.join(QStringLiteral(", ")))
        .arg(page.Limit, 0, 'g', 17)
        .arg(page.BlockList ? QStringLiteral("true") : QStringLiteral("false"), page.Title1, page.Title2)
        .arg(page.ScalePt)
        .arg(page.AxisPt)
        .arg(page.TitlePt)
        .arg(page.PanelMm.width())
        .arg(page.PanelMm.height())
        .arg(page.ListedBlocks)
        .arg(page.ListAtMm ? QStringLiteral("QPoint(%1, %2)").arg(page.ListAtMm->x()).arg(page.ListAtMm->y())
                           : QStringLiteral("std::nullopt"));
}

} // namespace oracle
