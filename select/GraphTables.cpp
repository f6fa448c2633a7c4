#include "select/GraphTables.h"

#include "platform/rtl/NumberText.h"

const std::array<QString, AxisKindCount> AxisKindNames = {
    QStringLiteral("Normal(Auto)"),   QStringLiteral("Log"),
    QStringLiteral("Time(Auto)"),     QStringLiteral("Normal(fixed)"),
    QStringLiteral("Normal(number)"), QStringLiteral("Time(user format)"),
};

QString AxisMarker(TAxisId axis)
{
    const int i = static_cast<int>(axis);
    if (axis == TAxisId::X)
        return QStringLiteral("X");
    if (axis == TAxisId::Z)
        return QStringLiteral("Z");
    if (i <= static_cast<int>(TAxisId::Y5))
        return QStringLiteral("Y") + QString::number(i);
    return QStringLiteral("R") + QString::number(i - static_cast<int>(TAxisId::Y5));
}

int AxisMenuTag(TAxisId axis)
{
    const int i = static_cast<int>(axis);
    if (axis == TAxisId::X)
        return 0;
    if (axis == TAxisId::Z)
        return 100;
    if (i <= static_cast<int>(TAxisId::Y5))
        return i;
    return -(i - static_cast<int>(TAxisId::Y5));
}

bool AxisFromMenuTag(int tag, TAxisId& axis)
{
    for (int i = 0; i < AxisIdCount; ++i) {
        if (AxisMenuTag(static_cast<TAxisId>(i)) == tag) {
            axis = static_cast<TAxisId>(i);
            return true;
        }
    }
    return false;
}

const std::array<QString, TBlockRow::CaptionCount> BlockColumnNames = {
    QStringLiteral("sw"),          QStringLiteral("BlockName"), QStringLiteral("TagName"),
    QStringLiteral("Curve"),       QStringLiteral("Mk"),        QStringLiteral("Ln"),
    QStringLiteral("MkSz"),        QStringLiteral("LnW"),       QStringLiteral("MkW"),
    QStringLiteral("LnP"),         QStringLiteral("dSW"),       QStringLiteral("color"),
    QStringLiteral("defaultName"), QStringLiteral("TagOrigin"), QStringLiteral("TagAngle"),
    QStringLiteral("FileName"),
};

const QString DefaultBlockTemplate = QStringLiteral("on,,,0,0,0,120,40,40,150,7,0,default,default");

bool BlockShownOnAxis(int flags, int panel, bool right, bool marks)
{
    if (panel < 0 || panel >= PanelCount)
        return false;
    int need = marks ? TBlockFlags::bfMark : TBlockFlags::bfLine;
    if (right && (flags & TBlockFlags::bfRightStyle) != 0)
        need = marks ? TBlockFlags::bfRightMark : TBlockFlags::bfRightLine;
    if ((flags & need) == 0)
        return false;
    if ((flags & TBlockFlags::bfNoShowAxes) == 0)
        return true;
    const int entry =
        right ? NoShowREntry[static_cast<size_t>(panel)] : NoShowYEntry[static_cast<size_t>(panel)];
    return (flags & NoShowAxisBits[static_cast<size_t>(entry)]) == 0;
}

const std::array<QString, MarkKindCount> MarkNames = {
    QStringLiteral("circle"),  QStringLiteral("4kaku"),   QStringLiteral("hishi"),
    QStringLiteral("3kaku"),   QStringLiteral("r3kaku"),  QStringLiteral("dblCircle"),
    QStringLiteral("circleP"), QStringLiteral("4kakuP"),  QStringLiteral("hishiP"),
    QStringLiteral("3kakuP"),  QStringLiteral("r3kakuP"), QStringLiteral("hoshi"),
    QStringLiteral("hoshiP"),  QStringLiteral("circle+"), QStringLiteral("cirlceR"),
    QStringLiteral("circleL"), QStringLiteral("circleT"), QStringLiteral("circleB"),
    QStringLiteral("4kakuR"),  QStringLiteral("4kakuL"),  QStringLiteral("4kakuT"),
    QStringLiteral("4kakuB"),  QStringLiteral("hishiR"),  QStringLiteral("hishiL"),
    QStringLiteral("hishiT"),  QStringLiteral("hishiB"),  QStringLiteral("3kakuR"),
    QStringLiteral("3kakuL"),  QStringLiteral("r3kakuR"), QStringLiteral("r3kakuL"),
    QStringLiteral("hoshiH"),
};

TMarkShape MarkShape(int kind)
{
    static constexpr std::array<TMarkShape, MarkKindCount> shapes = {
        TMarkShape::Circle,      TMarkShape::Square,       TMarkShape::Diamond,     TMarkShape::Triangle,
        TMarkShape::InvTriangle, TMarkShape::DoubleCircle, TMarkShape::Circle,      TMarkShape::Square,
        TMarkShape::Diamond,     TMarkShape::Triangle,     TMarkShape::InvTriangle, TMarkShape::Star,
        TMarkShape::Star,        TMarkShape::CirclePlus,   TMarkShape::Circle,      TMarkShape::Circle,
        TMarkShape::Circle,      TMarkShape::Circle,       TMarkShape::Square,      TMarkShape::Square,
        TMarkShape::Square,      TMarkShape::Square,       TMarkShape::Diamond,     TMarkShape::Diamond,
        TMarkShape::Diamond,     TMarkShape::Diamond,      TMarkShape::Triangle,    TMarkShape::Triangle,
        TMarkShape::InvTriangle, TMarkShape::InvTriangle,  TMarkShape::Star,
    };
    return kind >= 0 && kind < MarkKindCount ? shapes[static_cast<size_t>(kind)] : TMarkShape::None;
}

const std::array<QString, CurveKindCount> CurveNames = {
    QStringLiteral("MultiLine(Open)"), QStringLiteral("MultiLine(Close)"), QStringLiteral("1 LSQ fit"),
    QStringLiteral("2 LSQ fit"),       QStringLiteral("3 LSQ fit"),        QStringLiteral("4 LSQ fit"),
    QStringLiteral("5 LSQ fit"),       QStringLiteral("6 LSQ fit"),        QStringLiteral("7 LSQ fit"),
    QStringLiteral("Spline(Open)"),    QStringLiteral("Spline(Close)"),    QStringLiteral("B-Spline(Open)"),
    QStringLiteral("B-Spline(Close)"),
};

const std::array<QString, TagOriginCount> TagOriginNames = {
    QStringLiteral("L / B"), QStringLiteral("C / B"), QStringLiteral("R / B"),
    QStringLiteral("L / C"), QStringLiteral("C / C"), QStringLiteral("R / C"),
    QStringLiteral("L / T"), QStringLiteral("C / T"), QStringLiteral("R / T"),
};

const std::array<QString, TDrawFormatRow::ColCount> DrawFormatColumnNames = {
    QStringLiteral("Title"), QStringLiteral("size"),   QStringLiteral("type"), QStringLiteral("x0"),
    QStringLiteral("y0"),    QStringLiteral("dx"),     QStringLiteral("dy1"),  QStringLiteral("dy2"),
    QStringLiteral("dy3"),   QStringLiteral("dyy"),    QStringLiteral("dy4"),  QStringLiteral("dy5"),
    QStringLiteral("width"), QStringLiteral("height"),
};

const std::array<QString, PaperCodeCount> PaperNames = {
    QStringLiteral("A4 Vertical"),   QStringLiteral("A4 Horizontal"), QStringLiteral("A3 Vertical"),
    QStringLiteral("A3 Horizontal"), QStringLiteral("User Defined"),
};

TPaperSize PaperSizeOf(const QString& sizeCell, const QString& widthCell, const QString& heightCell)
{
    static constexpr std::array<TPaperSize, 4> papers = {TPaperSize{210, 297}, TPaperSize{297, 210},
                                                         TPaperSize{297, 420}, TPaperSize{420, 297}};
    const int code = StrToIntDef(sizeCell, 0);
    if (code >= 0 && code < pcUser)
        return papers[static_cast<size_t>(code)];
    if (code != pcUser)
        return papers[pcA4Vertical];
    TPaperSize user;
    const int width = StrToIntDef(widthCell, user.Width);
    const int height = StrToIntDef(heightCell, user.Height);
    if (width > 0)
        user.Width = width;
    if (height > 0)
        user.Height = height;
    return user;
}
