#pragma once

#include <QString>

// The user's runtime folder as the session named it ($XDG_RUNTIME_DIR; empty when unset). The
// program's start may hand the toolkit a folder of its own judgement under that variable; what
// the program decides about the user's runtime folder itself (where its socket lies, where its
// temporary files may go, what it says of that folder) goes by what the session named, which the
// start keeps here before it changes the variable. Until then, the variable as it stands.
QString SessionRuntimeDir();
// Keeps the variable's value as it stands now as the session's (the first call only).
void KeepSessionRuntimeDir();
// Tests only: forgets the kept value, so the variable counts again.
void ForgetSessionRuntimeDirForTests();
