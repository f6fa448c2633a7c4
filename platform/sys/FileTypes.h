#pragma once

#include <QByteArray>
#include <QString>

// A file type that opens with a program: the extension (".kvx" or "kvx"), the name of the type
// (a programmatic identifier such as "KurvexProjectFile"), the text the desktop shows for it,
// and the program that opens it.
struct TFileTypeRegistration
{
    QString ProgramPath;
    QString Extension;
    QString ProgId;
    QString Description;
    // The picture the desktop shows for the program and its files: an SVG installed as the
    // icon `IconName` of the user's icon theme. Empty: the entry names no icon.
    QString IconName;
    QByteArray IconSvg;
};

// The MIME type a registration declares: "application/x-" and the identifier in lower case.
QString FileTypeMimeName(const QString& progId);

// Registers the file type for the current user the way a freedesktop desktop finds it:
// - a shared-mime-info package `<data>/mime/packages/<id>.xml` declaring the MIME type with the
//   description as its comment and "*<extension>" as its pattern (the extension in lower case,
//   a missing "." put in front);
// - a desktop entry `<data>/applications/<id>.desktop` whose command is the program path (used
//   as given, quoted as the entry format needs) followed by the file;
// - that entry as the default application of the type in `<config>/mimeapps.list`, every other
//   line of that file kept;
// - with an icon, the SVG as `<data>/icons/hicolor/scalable/apps/<icon>.svg` and the entry's Icon
//   key naming it;
// then the desktop's caches are refreshed with update-mime-database and
// update-desktop-database when they are installed and every folder they write (<data>/mime and
// each folder in it; <data>/applications) is closed to others as the folder of a file of the
// program's own must be; otherwise the cache stays as it was and *notice says why. The desktop
// entry and the icon are made readable by all (0644), the other files are the user's alone. <data> is $XDG_DATA_HOME (default
// ~/.local/share), <config> $XDG_CONFIG_HOME (default ~/.config); <id> is the identifier in
// lower case.
//
// The extension and the identifier name files and patterns, so only letters, digits and
// "_", "+", "-" (and "." inside the identifier) are accepted. False, with the reason in *error,
// for an unusable extension or identifier (nothing written) or a file that could not be saved
// (what was saved before stays). Running it again gives the same files.
bool RegisterFileType(const TFileTypeRegistration& registration, QString* error = nullptr,
                      QString* notice = nullptr);

// The Exec value of a desktop entry that runs `program` with one file: the program quoted
// when it needs to be, with the entry format's escapes, followed by " %f".
QString DesktopExecForProgram(const QString& program);
