#pragma once

#include <QString>

// Where the program's settings file lives, and bringing an older copy over when it moves to the
// per-user folder.

// The maker's folder below the per-user configuration folder, as every caller passes it.
inline const QString kMakerFolder = QStringLiteral("VESTRA/");

// The per-user base folder with a trailing '/': $XDG_CONFIG_HOME, else ~/.config, else the
// temporary folder.
QString GetAppDataBase();

// Full path of the settings file ("<program>.ini"). Beside the program when the user's switch
// `inisamedir` in "_CommonSetting.ini" says so and that folder is writable (never for a
// program on a network file system); else in the per-user maker folder, which is created, and
// into which an older settings file is copied the first time.
QString GetIniFileName(bool perFolder, const QString& makerFolder, bool sameDirDefault);

// Full path of "_CommonSetting.ini" in the first component of the maker folder.
QString GetCommonSettingIniPath(const QString& makerFolder);

// True when a new file can be created in the folder. Probes with a uniquely named file that is
// created exclusively and removed again, so no file of the user's is touched.
bool IsFolderWritable(const QString& folder);
