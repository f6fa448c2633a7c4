// Arbitrary UTF-16 text as the library's command line. Only read, never run: a fuzzed line
// could name any file on the machine.
#include "unlha/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string line;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        line.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    unlha::TCommand command;
    if (unlha::ParseCommand(line, command)) {
        // What was read must be what the line holds: the parts are never empty.
        if (command.Archive.empty() || command.Folder.back() != u'/' || command.Members.empty())
            __builtin_trap();
    }
    std::vector<std::u16string> arguments;
    unlha::SplitCommandLine(line, arguments);
    return 0;
}
