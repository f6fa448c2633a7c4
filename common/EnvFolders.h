#pragma once

#include <QString>

// Well-known folder tokens in stored paths ("%APPDATA%\...", "%TEMP%\...") and their folders on
// this system. The folders are looked up once, on first use, and kept for the whole run.

// Replaces every token by its folder (expand) or every folder by its token (fold), in the
// fixed order of the table, without regard to case. An unknown folder expands to "".
QString ReplaceEnvFolders(const QString& path, bool expand);
QString ExpandEnvFolders(const QString& path);

// Tests: forget the folders looked up, so the next call reads the environment again.
void ResetEnvFolderCache();
