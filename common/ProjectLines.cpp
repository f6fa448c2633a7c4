#include "common/ProjectLines.h"

#include "common/ProjectBounds.h"
#include "platform/rtl/StrUtils.h"

TLineFault ProjectLineFault(QStringView line)
{
    for (qsizetype i = 0; i < line.size();) {
        const char32_t c = NextCharacter(line, i);
        if (c == 0 || QChar::isSurrogate(c))
            return TLineFault::Unwritable;
    }
    return line.size() > MaxProjectLineChars ? TLineFault::TooLong : TLineFault::None;
}

TFittedText FitTypedText(const QString& typed, const std::function<QString(const QString&)>& lineOf)
{
    TFittedText fit;
    QString held;
    held.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size();) {
        const char32_t c = NextCharacter(typed, i);
        ++fit.Typed;
        if (c == 0 || QChar::isSurrogate(c)) {
            fit.Replaced = true;
            held += QChar(QChar::ReplacementCharacter);
        } else {
            held += QChar::fromUcs4(c);
        }
    }
    const auto fits = [&](const QString& text) { return ProjectLineFault(lineOf(text)) == TLineFault::None; };
    fit.LineChars = lineOf(held).size();
    fit.Kept = fit.Typed;
    if (fits(held)) {
        fit.Text = held;
        return fit;
    }
    // The line grows with the text (a longer start never makes a shorter line), so the longest
    // start that fits is found by halving.
    qsizetype low = 0;
    qsizetype high = fit.Typed - 1;
    while (low < high) {
        const qsizetype mid = low + (high - low + 1) / 2;
        if (fits(LeftCharacters(held, mid)))
            low = mid;
        else
            high = mid - 1;
    }
    fit.Kept = low;
    fit.Text = LeftCharacters(held, low);
    return fit;
}

namespace {

QString Counted(qsizetype n)
{
    return QStringLiteral("%L1").arg(n);
}

} // namespace

QString FittedTextNote(const QString& what, const TFittedText& fit)
{
    if (fit.Cut())
        return QStringLiteral("%1 was cut to %2 of its %3 characters: it would have made a line of %4 characters "
                              "in the project file, more than the %5 a line may hold.")
            .arg(what, Counted(fit.Kept), Counted(fit.Typed), Counted(fit.LineChars), Counted(MaxProjectLineChars));
    if (fit.Replaced)
        return QStringLiteral("%1 held a character no project file can keep (code 0, or half a surrogate pair), "
                              "kept as \uFFFD.")
            .arg(what);
    return QString();
}

QString FittedTextRefusal(const QString& what, const TFittedText& fit)
{
    if (fit.Cut())
        return QStringLiteral("%1 would make a line of %2 characters in the project file, more than the %3 a line "
                              "may hold: at most %4 of its %5 characters fit.")
            .arg(what, Counted(fit.LineChars), Counted(MaxProjectLineChars), Counted(fit.Kept), Counted(fit.Typed));
    if (fit.Replaced)
        return QStringLiteral("%1 holds a character no project file can keep (code 0, or half a surrogate pair).")
            .arg(what);
    return QString();
}
