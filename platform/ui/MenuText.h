#pragma once

#include <QString>

// A menu item's caption as a window title, a hint or a message reads it: without its mnemonic
// marks (an "&" before a letter, or the key letter in brackets after the words, as in
// "Paste(&V)") and without the ellipsis that says a dialog follows. "&&" stands for one "&".
QString StripHotkey(const QString& caption);
