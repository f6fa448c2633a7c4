#pragma once

// The command line of the library's command entry, read without any shell.

#include <string>
#include <vector>

namespace unlha {

// Splits a command line into arguments. Blanks (space, tab) separate arguments outside double
// quotes; a double quote opens or closes a quoted run, which may sit inside an argument
// (ab"c d" is one argument, abc d); inside a quoted run two double quotes stand for one.
// False for a quoted run that is never closed: a line we cannot read unambiguously is refused.
bool SplitCommandLine(const std::u16string& line, std::vector<std::u16string>& arguments);

struct TCommand
{
    char16_t Verb = 0; // 'e'
    bool Overwrite = false;
    std::u16string Archive;
    std::u16string Folder; // ends with "/"
    std::vector<std::u16string> Members;
};

// Reads "e [switches] archive folder/ member...". Switches come only before the archive: every
// argument after it is a path, so a member name can never turn into a switch. "--" ends the
// switches early. Switch letters m, n (quiet) and y (overwrite); any other switch, any other
// verb, a folder without a trailing separator or no member at all is refused.
bool ParseCommand(const std::u16string& line, TCommand& command);

} // namespace unlha
