#pragma once

#include <QString>

// Where the program's settings file lives, and bringing an older copy over when it moves to the
// per-user folder.

// The maker's folder below the per-user configuration folder, as every caller passes it.
inline const QString kMakerFolder = QStringLiteral("VESTRA/");

// The per-user base folder with a trailing '/': $XDG_CONFIG_HOME, else $HOME/.config, else
// .config in the home folder of the account's entry in the user database (a service or a cron
// job may run without HOME); empty when there is none of them. Never a shared folder such as
// the temporary one: other users could put their own files or links there.
QString GetAppDataBase();

// Why the settings file (or the switch file) at `path` may be neither read nor written; empty
// when it may. Another user must not choose what is read as the settings or what writing them
// overwrites: every folder on the way belongs to root or to the user and may be changed by
// others only when it is sticky, the file's own folder may be written by nobody else, and no
// link on the way lies in a folder that others may write.
QString SettingsPathProblem(const QString& path);

// Full path of the settings file ("<program>.ini"). Beside the program when the user's switch
// `inisamedir` in "_CommonSetting.ini" says so and that folder is writable (never for a
// program on a network file system); else in the per-user maker folder, which is created, and
// into which an older settings file is copied the first time. Empty, with the reason in
// *problem, when there is no per-user folder or SettingsPathProblem refuses the file there:
// the program then runs on its defaults and writes no settings.
QString GetIniFileName(bool perFolder, const QString& makerFolder, bool sameDirDefault,
                       QString* problem = nullptr);

// Full path of "_CommonSetting.ini" in the first component of the maker folder; empty when
// there is no per-user folder.
QString GetCommonSettingIniPath(const QString& makerFolder);

// True when a new file can be created in the folder. Probes with a uniquely named file that is
// created exclusively and removed again, so no file of the user's is touched.
bool IsFolderWritable(const QString& folder);
