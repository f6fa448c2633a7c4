#pragma once

#include "platform/sys/SysInfo.h"

#include <QString>

#include <optional>

// Facts about the running system and the program itself.

// Full path of the running program file, any "/./" removed.
QString GetProgramPath();
// Tests run the path-dependent helpers as if the program lay elsewhere; empty restores.
void SetProgramPathOverride(const QString& path);

// One string of a file's version block ("???" when there is none). An empty key means
// "FileVersion", an empty file the program itself, which always has one: the block it was built
// with when its file gives none. With a Japanese UI, a sibling with the extension ".jpn" is read
// in its place when present.
QString GetVersionInfoText(const QString& key = QString(), const QString& file = QString());
// Reads the program's own version block now, from the running image, for the whole run: the
// program file may be replaced while it runs (an upgrade, a rebuild). The start calls it first.
void RememberOwnVersion();

// Every system the program runs on counts as recent enough.
bool IsWinXPOrLater();
QString GetOSVersionText();

// There is no user account control: off. A policy value, were there one, turns it on only when
// it is an integer above 0; a missing or malformed value means off.
bool IsUACEnabled();
bool UACEnabledFromValue(const std::optional<QString>& enableLua);

// The mount source when `path` lies on a network file system ("server:/export",
// "//server/share", ...); "" otherwise.
QString GetDriveUNCName(const QString& path);

// The system's text for an error number.
QString GetSystemErrorText(int code);
