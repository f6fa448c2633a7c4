#include "common/TextHelpers.h"

#include "platform/gfx/TextFit.h"
#include "platform/rtl/PathNames.h"
#include "common/TempPaths.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>

namespace {

// Paths of this system use "/"; a path from a file written on Windows uses "\".
QChar PathSeparatorOf(const QString& path)
{
    return (path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/'))) ? QLatin1Char('\\')
                                                                                  : QLatin1Char('/');
}

// Drops leading folders one at a time ("C:\A\B\x" -> "C:\...\B\x" -> "C:\...\x" ->
// "...\x" -> "x") until the text fits.
QString ShortenPath(const QString& path, int maxWidth, const TTextWidth& width)
{
    const QChar sep = PathSeparatorOf(path);
    const QString ellipsis = QStringLiteral("...") + sep;
    const QString rootedEllipsis = sep + ellipsis;

    QString drive;
    if (path.size() >= 2 && path[1] == QLatin1Char(':'))
        drive = path.left(2);
    const QString rest = path.mid(drive.size());
    const qsizetype lastSep = rest.lastIndexOf(sep);
    QString folder = rest.left(lastSep + 1);
    const QString name = rest.mid(lastSep + 1);

    QString text = path;
    // Every step shortens the folder part or drops the drive; the bound only guards
    // against a form of path that would not.
    for (qsizetype steps = 0; steps <= path.size() + 2; ++steps) {
        if (width(text) <= maxWidth || (drive.isEmpty() && folder.isEmpty()))
            break;
        if (folder == rootedEllipsis) {
            drive.clear();
            folder = ellipsis;
        } else if (folder.isEmpty()) {
            drive.clear();
        } else {
            const bool rooted = folder.startsWith(sep);
            if (rooted)
                folder.remove(0, 1);
            if (folder.startsWith(ellipsis))
                folder.remove(0, ellipsis.size());
            const qsizetype next = folder.indexOf(sep);
            folder = next < 0 ? QString() : ellipsis + folder.mid(next + 1);
            // A lone root separator would come back unchanged for ever; it goes instead.
            if (rooted && !folder.isEmpty())
                folder.prepend(sep);
        }
        text = drive + folder + name;
    }
    return text;
}

} // namespace

void SetPathCaption(QAction* action, const QString& path, int number, int maxWidth, const TTextWidth& width,
                    bool shortenAsPath)
{
    if (!action)
        return;
    TTextWidth measure = width;
    if (!measure) {
        const QFontMetrics metrics(QApplication::font());
        measure = [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    }

    // The full path is the hint, shown in the status bar and as tool tip.
    action->setStatusTip(path);
    action->setToolTip(path);

    QString shown;
    if (shortenAsPath) {
        QString trimmed = path;
        if (trimmed.endsWith(PathSeparatorOf(path)))
            trimmed.chop(1);
        shown = ShortenPath(trimmed, maxWidth, measure);
    } else {
        shown = ElideEnd(path, maxWidth, measure);
    }
    action->setText(QLatin1Char('&') + QString::number(static_cast<uint>(number), 16).toUpper() +
                    QLatin1Char(' ') + EscapeAmpersands(shown));
    action->setVisible(true);
}

QString AddRecentItem(TStringList& list, const QString& text, int max)
{
    if (text.isEmpty())
        return text;
    // The entries are file paths, and paths that differ only in letter case name two files
    // here, whatever comparison the list itself was given.
    const int index = IndexOfPath(list, text);
    if (index < 0)
        list.Insert(0, text);
    else
        list.Move(index, 0);
    // Trimmed from the end: a damaged project can bring a list of a million entries, and
    // taking them out behind the first ones would move the rest each time.
    if (max > 0) {
        while (list.Count() > max)
            list.Delete(list.Count() - 1);
    }
    return text;
}

double StrToFloatStrict(const QString& text, double fallback)
{
    const QString s = Trim(text);
    if (s.isEmpty())
        return fallback;
    const QChar separator = FormatSettings.DecimalSeparator;
    bool seenExponent = false;
    bool seenSeparator = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (i == 0 || s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e'))
                continue;
            return fallback;
        }
        if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
            if (seenExponent)
                return fallback;
            seenExponent = true;
            continue;
        }
        if (c == separator) {
            if (seenSeparator)
                return fallback;
            seenSeparator = true;
            continue;
        }
        return fallback;
    }
    double value = 0.0;
    return TryStrToFloat(s, value) ? value : fallback;
}

bool IniNeedsUnicode(const TMemIniFile& ini)
{
    TStringList lines;
    ini.GetStrings(lines);
    return HasNonAnsiLine(lines);
}

bool HasNonAnsiLine(const TStringList& lines)
{
    for (int i = 0; i < lines.Count(); ++i) {
        if (!SurvivesAnsiCodePage(lines[i]))
            return true;
    }
    return false;
}

QString CountedNoun(qsizetype count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}
