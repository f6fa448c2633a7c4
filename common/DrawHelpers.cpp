#include "common/DrawHelpers.h"

#include "platform/gfx/Images.h"
#include "platform/ui/StringGrid.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QPalette>
#include <QWidget>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

TErrorMessageSink& ErrorSink()
{
    static TErrorMessageSink sink;
    return sink;
}

QString SystemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void ReportStretchDrawError(const QString& head, int code)
{
    const QString message = head + SystemErrorText(code);
    if (ErrorSink())
        ErrorSink()(message);
    else
        qWarning("%s", qPrintable(message));
}

bool ShowsCaption(QWidget* control)
{
    // Group boxes stand for both group boxes and radio groups; the program's tables are string
    // grids, and any other item view is greyed alike.
    return qobject_cast<QGroupBox*>(control) != nullptr || dynamic_cast<TStringGrid*>(control) != nullptr ||
           qobject_cast<QAbstractItemView*>(control) != nullptr;
}

} // namespace

void FontToLogFont(TLogFont& logFont, const TFont& font, int angle)
{
    logFont = TLogFont{};
    logFont.lfHeight = font.Height();
    logFont.lfWidth = 0;
    // Raising a negative angle by 360 until it is not negative is the same as taking it modulo
    // 360 into 0..359; larger angles are kept as they are. Computed in 64 bits so that no angle
    // overflows, then stored as the record's 32-bit field holds it.
    std::int64_t a = angle;
    if (a < 0) {
        a %= 360;
        if (a < 0)
            a += 360;
    }
    logFont.lfEscapement = std::int32_t(std::uint32_t(std::uint64_t(a * 10)));
    logFont.lfOrientation = 0;
    logFont.lfWeight = (font.Style() & fsBold) ? 700 : 0;
    logFont.lfItalic = (font.Style() & fsItalic) ? 1 : 0;
    logFont.lfUnderline = (font.Style() & fsUnderline) ? 1 : 0;
    logFont.lfStrikeOut = (font.Style() & fsStrikeOut) ? 1 : 0;
    logFont.lfCharSet = 1;
    logFont.lfOutPrecision = 0;
    logFont.lfClipPrecision = 16;
    logFont.lfQuality = 0;
    logFont.lfPitchAndFamily = 0;
    const QString name = font.Name();
    qsizetype n = std::min<qsizetype>(name.size(), 31);
    if (n > 0 && n < name.size() && name[n - 1].isHighSurrogate())
        --n;
    for (qsizetype i = 0; i < n; ++i)
        logFont.lfFaceName[i] = name[i].unicode();
    logFont.lfFaceName[n] = 0;
}

void EnableControlTree(QWidget* control, bool enabled, bool colourCaptions)
{
    if (!control)
        return;
    control->setEnabled(enabled);
    const QObjectList children = control->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A dialog owned by the control is a window of its own, not part of the tree.
        if (!widget || widget->isWindow())
            continue;
        EnableControlTree(widget, enabled, true);
    }
    if (colourCaptions && ShowsCaption(control)) {
        const TColor textColour = enabled ? clWindowText : clGrayText;
        const QColor colour = ColorToQColor(textColour, TColorScheme::Desktop);
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        control->setPalette(palette);
        // A string grid draws its cells with its own font, not with the palette.
        if (auto* grid = dynamic_cast<TStringGrid*>(control))
            grid->Font.SetColor(textColour);
    }
    control->update();
}

bool StretchDrawBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap)
{
    const QImage& source = bitmap.Image();
    if (source.isNull()) {
        ReportStretchDrawError(QStringLiteral("StretchDrawBitmap error!!\n"), EINVAL);
        return false;
    }
    errno = 0;
    // A 24-bit copy with rows padded to whole 32-bit words, as a device-independent bitmap
    // keeps them; the pixels are drawn from it whatever the bitmap's own format.
    const QImage copy = source.convertToFormat(QImage::Format_RGB888);
    if (copy.isNull()) {
        ReportStretchDrawError(QStringLiteral("StretchDrawBitmap Memory error!!\n"),
                               errno != 0 ? errno : ENOMEM);
        return false;
    }
    if (!canvas.DrawImage(rect, copy, Bounds(0, 0, copy.width(), copy.height()))) {
        // A failed drawing step is a failure for the caller too, not a silent success.
        ReportStretchDrawError(QStringLiteral("StretchDrawBitmap error!!\n"), errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void SetStretchDrawErrorSink(TErrorMessageSink sink)
{
    ErrorSink() = std::move(sink);
}
