/*
 * Judges whether one line can be kept in a project file, and trims typed text until the line built
 * around it can. FitTypedText replaces unwritable characters first, then asks ProjectLineFault
 * about the finished line, has WithoutLineBreaks clean the text if a break shows up there, and
 * cuts for length last. Its TFittedText result carries the counts and flags from which the two
 * message functions build their wording. The caller's lineOf runs several times per text, so it
 * must give the same line for the same input.
 */
#include "common/ProjectLines.h"

#include "common/ProjectBounds.h"
#include "platform/rtl/StrUtils.h"

#include <QStringList>

#include <utility>

TLineFault ProjectLineFault(QStringView line)
{
    // A break is only remembered, so the scan can still meet an unwritable character further on,
    // which outranks it.
    bool broken = false;
    for (qsizetype i = 0; i < line.size();) {
        const char32_t c = NextCharacter(line, i);
        if (c == 0 || QChar::isSurrogate(c))
            return TLineFault::Unwritable;
        broken = broken || c == u'\r' || c == u'\n';
    }
    if (broken)
        return TLineFault::LineBreak;
    // A line of exactly MaxProjectLineChars units still passes.
    return line.size() > MaxProjectLineChars ? TLineFault::TooLong : TLineFault::None;
}

QString WithoutLineBreaks(const QString& text)
{
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBreak(text[first]))
        ++first;
    while (end > first && isBreak(text[end - 1]))
        --end;
    QString held;
    held.reserve(end - first);
    for (qsizetype i = first; i < end; ++i) {
        if (!isBreak(text[i])) {
            held += text[i];
            continue;
        }
        // Each break gives its own blank, so "a", CR LF, CR LF, "b" becomes "a", two blanks, "b".
        held += u' ';
        if (text[i] == u'\r' && i + 1 < end && text[i + 1] == u'\n')
            ++i;
    }
    return held;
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
    // A break the line would hold as it is ends the line there: the text goes without it.
    QString line = lineOf(held);
    // The finished line is tested, not the text, because a writer that escapes breaks leaves none
    // to find here.
    if (ProjectLineFault(line) == TLineFault::LineBreak) {
        QString taken = WithoutLineBreaks(held);
        fit.BreaksTaken = taken != held;
        held = std::move(taken);
        line = lineOf(held);
    }
    // Counted after the breaks went, so Cut() reports only what the length limit took.
    fit.Held = CharacterCount(held);
    // Only the length is left to the cut: what else the line holds is none of the text's doing.
    const auto fits = [&](const QString& text) { return lineOf(text).size() <= MaxProjectLineChars; };
    fit.LineChars = line.size();
    fit.Kept = fit.Held;
    if (fit.LineChars <= MaxProjectLineChars) {
        fit.Text = held;
        return fit;
    }
    // The line grows with the text (a longer start never makes a shorter line), so the longest
    // start that fits is found by halving.
    qsizetype low = 0;
    // The whole text has already failed, so the search starts one below it. With a lineOf that
    // puts "Key=" before 70000 ASCII letters, the line has 70004 units and the search ends at
    // 65532.
    qsizetype high = fit.Held - 1;
    while (low < high) {
        // Rounded up: with low 4 and high 5, rounding down would try 4 again and never end.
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
    // The L groups digits by the default locale, as in 65,536 for English.
    return QStringLiteral("%L1").arg(n);
}

} // namespace

QString FittedTextNote(const QString& what, const TFittedText& fit)
{
    QStringList said;
    if (fit.BreaksTaken)
        said.append(QStringLiteral("%1 held a line break, which its line in the project file cannot keep: it was "
                                   "taken without it.")
                        .arg(what));
    if (fit.Cut())
        said.append(QStringLiteral("%1 was cut to %2 of its %3 characters: it would have made a line of %4 "
                                   "characters in the project file, more than the %5 a line may hold.")
                        .arg(what, Counted(fit.Kept), Counted(fit.Held), Counted(fit.LineChars),
                             Counted(MaxProjectLineChars)));
    if (fit.Replaced)
        said.append(QStringLiteral("%1 held a character no project file can keep (code 0, or half a surrogate "
                                   "pair), kept as \uFFFD.")
                        .arg(what));
    return said.join(u' ');
}

// Gives only the first reason that applies, whereas FittedTextNote joins them all.
QString FittedTextRefusal(const QString& what, const TFittedText& fit)
{
    if (fit.BreaksTaken)
        return QStringLiteral("%1 holds a line break, which its line in the project file cannot keep.").arg(what);
    if (fit.Cut())
        return QStringLiteral("%1 would make a line of %2 characters in the project file, more than the %3 a line "
                              "may hold: at most %4 of its %5 characters fit.")
            .arg(what, Counted(fit.LineChars), Counted(MaxProjectLineChars), Counted(fit.Kept), Counted(fit.Held));
    if (fit.Replaced)
        return QStringLiteral("%1 holds a character no project file can keep (code 0, or half a surrogate pair).")
            .arg(what);
    return QString();
}
