#pragma once

#include <QString>

#include <functional>
#include <optional>

// True when the user's language is Japanese: the first of LC_ALL, LC_MESSAGES and LANG that
// is set (and not empty) starts with "ja".
bool IsJapaneseUI();

// The user's locale as a Windows-style locale identifier (primary language in the low 10 bits,
// sub-language above), taken from the same variables as IsJapaneseUI; 0x0409 when unknown.
// The version block's translations are chosen by it.
quint16 UserLocaleId();
quint16 LocaleIdFromName(const QString& localeName);

// The operating system's version text, "<name> (Version <major>.<minor>, Build <n>, <bits>)",
// built from the os-release text and the kernel's release and machine names.
QString FormatOSVersionText(const QString& osReleaseText, const QString& kernelRelease,
                            const QString& machine);
// The same for the running system (/etc/os-release, else /usr/lib/os-release, and uname).
QString CurrentOSVersionText();

// The mount source of the file system that holds `path` when that file system is a network one
// (nfs, cifs, sshfs, ...), read from a mountinfo text; "" otherwise.
QString NetworkSourceOfPath(const QString& path, const QString& mountInfoText);
// The same against /proc/self/mountinfo.
QString NetworkSourceOfPath(const QString& path);
// Tests stand in a mount table of their own; an empty function restores the system's.
void SetMountInfoSource(std::function<QString()> source);

// The system's text for an error number; empty when it has none.
QString SystemErrorText(int code);
