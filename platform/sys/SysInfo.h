#pragma once

#include <QString>

// True when the user's language is Japanese: the first of LC_ALL, LC_MESSAGES and LANG that
// is set (and not empty) starts with "ja".
bool IsJapaneseUI();
