/*
 * Asks a web server for a small text file of versions, picks the line of one program and offers to
 * open the home page when that version is higher. CheckWebUpdate drives the path: it settles the
 * address and file name, has FetchLatestVersion load and search the file, passes the result to
 * IsNewerVersion and tells the user the outcome. Web and browser access go through two wrappers
 * that prefer a replacement service over the system's own. The home page and the replacements are
 * file-wide state, so they must be set before a check that relies on them.
 */
#include "update/WebUpdate.h"

#include "common/MessageSink.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "platform/sys/SysInfo.h"
#include "update/NetClient.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString g_homePage;
TWebUpdateServices g_services;

bool Fetch(const QString& address, QByteArray* body)
{
    return g_services.Fetch ? g_services.Fetch(address, body) : HttpGet(address, body);
}

bool OpenBrowser(const QString& address, TMessageSink* messages)
{
    // The answer ends the program at start, so an opener that fails after a few seconds (as
    // xdg-open does when it finds no browser) must be seen failing.
    return g_services.OpenBrowser ? g_services.OpenBrowser(address)
                                  : OpenUrl(address, BrowserWatchMs, messages);
}

// A box of the check: at the pointer unless said otherwise, closing after `seconds` (0: never).
TUserMessage CheckMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, unsigned seconds)
{
    TUserMessage message;
    message.Text = text;
    message.Kind = kind;
    message.Buttons = buttons;
    message.Owner = TMessageOwner::Cursor;
    message.Seconds = seconds;
    return message;
}

// Gives -1 for an empty or non-numeric part, so it ranks below "0": "1.x" loses to "1.0".
int PartValue(const QString& part)
{
    bool ok = false;
    const int v = part.toInt(&ok, 10);
    return ok ? v : -1;
}

} // namespace

void SetHomePageUrl(const QString& address)
{
    g_homePage = address;
}

QString HomePageUrl()
{
    return g_homePage;
}

void SetWebUpdateServices(TWebUpdateServices services)
{
    // Replaces the whole set: a member left empty here goes back to the system's own, even if an
    // earlier call had filled it.
    g_services = std::move(services);
}

QString NoHomePageMessage(bool japanese)
{
    return japanese ? QStringLiteral("ホームページのアドレスが設定されていないため、新しいバージョンを確認できません。")
                    : QStringLiteral("No home page address is set: the update check has nowhere to ask for a new version.");
}

QString VersionOfProgram(const QByteArray& versionFile, const QString& programFileName)
{
    QString text = QString::fromUtf8(versionFile);
    // A byte order mark left in front would become part of the first line's key, and that entry
    // would not be found.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Once both replacements are done only "\n" ends a line, so no version keeps a trailing "\r"
    // that would spoil the equality test in IsNewerVersion.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    // The first matching line wins, and the line is cut at its first "=". Nothing is trimmed:
    // "App.exe =1.2" has the key "App.exe " and does not match "App.exe".
    const auto lookup = [&lines](const QString& key) {
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        return QString();
    };
    const QString own = lookup(programFileName + QStringLiteral("(32)"));
    // An entry with "(32)" but no value counts as missing too, so the plain name is tried.
    return own.isEmpty() ? lookup(programFileName) : own;
}

QString FetchLatestVersion(const QString& address, const QString& programFileName)
{
    QByteArray body;
    if (!Fetch(address, &body))
        return QString();
    const QString name =
        programFileName.isEmpty() ? QFileInfo(GetProgramPath()).fileName() : programFileName;
    return VersionOfProgram(body, name);
}

bool IsNewerVersion(const QString& latest, const QString& current)
{
    const QString mine = current.isEmpty() ? GetVersionInfoText() : current;
    if (latest.isEmpty() || latest.compare(mine, Qt::CaseInsensitive) == 0)
        return false;
    const QStringList l = latest.split(u'.');
    QStringList c = mine.split(u'.');
    // Padding makes l[i] and c[i] both valid in the loop: "1.2.1" against "1.2" compares 1 with an
    // added 0 and is newer.
    while (c.size() < l.size())
        c.append(QStringLiteral("0"));
    // The first differing part decides, as a number: "1.10" beats "1.9" because 10 > 9, though as
    // text it would sort lower.
    for (qsizetype i = 0; i < l.size(); ++i) {
        const int a = PartValue(l[i]);
        const int b = PartValue(c[i]);
        if (a != b)
            return a > b;
    }
    // Reached when the compared parts are equal though the texts differ, as with "1.02" and "1.2".
    return false;
}

bool CheckWebUpdate(const QString& baseAddress, const QString& programFileName, bool reportAlways,
                    unsigned seconds, TMessageSink* messages)
{
    const QString base = baseAddress.isEmpty() ? HomePageUrl() : baseAddress;
    const bool japanese = IsJapaneseUI();
    // No address: nothing to fetch, and no half address ("VersionInfo.txt", "http://") to try.
    if (base.trimmed().isEmpty()) {
        if (reportAlways)
            TellUser(messages, CheckMessage(NoHomePageMessage(japanese), mtError, mbOKOnly, seconds));
        return false;
    }
    // Resolved here and not left to FetchLatestVersion, because the messages need the name as
    // well.
    const QString file =
        programFileName.isEmpty() ? QFileInfo(GetProgramPath()).fileName() : programFileName;
    const QString program = QFileInfo(file).completeBaseName();
    // The name is appended as is, so the base must end with "/": "site/app" would ask for
    // "site/appVersionInfo.txt".
    const QString latest = FetchLatestVersion(base + QStringLiteral("VersionInfo.txt"), file);
    const QString current = GetVersionInfoText();

    // A failed fetch and a missing entry both arrive as empty text, so they share one message.
    if (latest.isEmpty()) {
        if (reportAlways)
            TellUser(messages,
                     CheckMessage(japanese ? QStringLiteral("ネットワーク上にファイルが見つかりません。")
                                           : QStringLiteral("Can't connect to Internet Web page."),
                                  mtError, mbOKOnly, seconds));
        return false;
    }
    if (IsNewerVersion(latest, current)) {
        const QString text =
            japanese ? program + QStringLiteral(" の新しいバージョン\n   Ver. ") + latest +
                           QStringLiteral("\nがリリースされています。\n\n[OK] でホームページを開きます。")
                     : program + QStringLiteral("(Ver.") + latest +
                           QStringLiteral(") is Released.\n\n[OK]Button: Goto Web page.");
        // Left alone, the question declines: nothing is opened for a user who was not there.
        TUserMessage question = CheckMessage(text, mtInformation, mbOKCancel, seconds);
        question.DefaultButton = mbCancel;
        if (TellUser(messages, question) == mrOk)
            return OpenBrowser(base, messages);
        return false;
    }
    if (reportAlways) {
        TUserMessage latestNote = CheckMessage(
            japanese ? QStringLiteral("このバージョンの ") + program + QStringLiteral(" Ver. ") + current +
                           QStringLiteral(" は最新バージョンです。")
                     : program + QStringLiteral("(Ver.") + latest + QStringLiteral(") is Latest version."),
            mtInformation, mbOKOnly, seconds);
        // Must follow CheckMessage, which sets the owner to Cursor.
        latestNote.Owner = TMessageOwner::Active;
        TellUser(messages, latestNote);
    }
    return false;
}
