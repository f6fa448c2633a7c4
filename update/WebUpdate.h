#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class TMessageSink;

// The version check against the maker's web server: the version file "VersionInfo.txt" beside
// the home page lists "<program file>=<version>" lines (UTF-8, keys in any letter case, an
// entry "<program file>(32)" first). Nothing is downloaded or installed.

// The home page (ending with "/"); from the settings file, empty when none is known.
void SetHomePageUrl(const QString& address);
QString HomePageUrl();

// The version of a program in a version file's text: the entry of the file name with "(32)",
// else of the plain file name; empty when neither is there.
QString VersionOfProgram(const QByteArray& versionFile, const QString& programFileName);

// Fetches the version file at the address: the latest version of the program file (empty:
// the running program's), or empty text when the file was not fetched or has no entry.
QString FetchLatestVersion(const QString& address, const QString& programFileName);

// True when latest is a higher dotted version than current (empty current: the program's own
// version). Parts compare as numbers, a part that is no number as -1; current is padded with
// "0" parts, and its parts beyond latest's count are not looked at.
bool IsNewerVersion(const QString& latest, const QString& current);

// What the check reaches outside the program; tests replace them. An empty member is the
// system's own.
struct TWebUpdateServices
{
    // Fetches an address into *body; true when a body came (default: the HTTP client).
    std::function<bool(const QString& address, QByteArray* body)> Fetch;
    // Shows the address in the user's browser; true only when a browser is going (default:
    // the desktop's browser, each opener watched until it ends, for up to BrowserWatchMs).
    std::function<bool(const QString& address)> OpenBrowser;
};
void SetWebUpdateServices(TWebUpdateServices services);

// How long an opener of the home page is watched for its exit status. A desktop opener that
// hands the address on ends within this time; one that still runs is the browser itself.
inline constexpr int BrowserWatchMs = 10000;

// The message of a check that has no address to ask (no home page is set).
QString NoHomePageMessage(bool japanese);

// Fetches the version file, compares and tells the user through `messages`: a newer version
// asks whether to open the home page (true when the browser was started; a question nobody
// answers opens nothing); with reportAlways the other outcomes are reported too. seconds closes
// the boxes on their own (0: never). Without a home page nothing is fetched; with reportAlways
// the user is told that no address is set.
bool CheckWebUpdate(const QString& baseAddress, const QString& programFileName, bool reportAlways,
                    unsigned seconds, TMessageSink* messages);
