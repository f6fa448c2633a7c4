#pragma once

#include <QString>

#include <optional>

// The user's runtime folder as the session named it ($XDG_RUNTIME_DIR; empty when unset). The
// program's start may hand the toolkit a folder of its own judgement under that variable; what
// the program decides about the user's runtime folder itself (where its socket lies, where its
// temporary files may go, what it says of that folder) goes by what the session named, which the
// start keeps here before it changes the variable. Nothing until the start kept it: the
// variable as it stands counts then, read as the caller reads the environment.
std::optional<QString> KeptSessionRuntimeDir();
// Keeps the variable's value as it stands now as the session's (the first call only).
void KeepSessionRuntimeDir();
// Tests only: forgets the kept value, so the variable counts again.
void ForgetSessionRuntimeDirForTests();
