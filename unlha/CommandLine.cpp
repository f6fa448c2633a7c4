/*
 * Turns one UTF-16 command line into a filled TCommand. ParseCommand first has SplitCommandLine
 * cut the line into arguments, then checks the verb, hands leading switches to ReadSwitch and
 * takes the rest as paths. Any refusal returns false and can leave the output partly filled, so
 * callers should use it only after true.
 */
#include "unlha/CommandLine.h"

namespace unlha {

bool SplitCommandLine(const std::u16string& line, std::vector<std::u16string>& arguments)
{
    arguments.clear();
    std::u16string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    current.push_back(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        // Set before the quote test, so that a bare pair of quotes still yields an argument, an
        // empty one, which ParseCommand can then refuse.
        inArgument = true;
        if (c == u'"')
            quoted = true;
        else
            current.push_back(c);
    }
    if (quoted)
        return false;
    if (inArgument)
        arguments.push_back(current);
    return true;
}

namespace {

bool ReadSwitch(const std::u16string& argument, TCommand& command)
{
    if (argument.size() < 2)
        return false;
    // Letters may share one dash: -my is read as m, then y.
    for (std::size_t i = 1; i < argument.size(); ++i) {
        switch (argument[i]) {
        case u'm':
        case u'n':
            break; // quiet: the library shows nothing in any case
        case u'y':
            command.Overwrite = true;
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseCommand(const std::u16string& line, TCommand& command)
{
    command = TCommand();
    std::vector<std::u16string> arguments;
    if (!SplitCommandLine(line, arguments) || arguments.empty())
        return false;
    if (arguments[0] != u"e" && arguments[0] != u"E")
        return false;
    command.Verb = u'e';
    std::size_t i = 1;
    for (; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        if (argument == u"--") {
            ++i;
            break;
        }
        // An empty argument ends the switches and is refused below as an empty path; a lone dash
        // goes to ReadSwitch, which refuses it.
        if (argument.empty() || argument[0] != u'-')
            break;
        if (!ReadSwitch(argument, command))
            return false;
    }
    // Archive, folder and at least one member, all taken literally from here on.
    if (arguments.size() < i + 3)
        return false;
    // With e -y a.lzh out/ b.txt, i is 2 here and the five arguments just meet the minimum of i +
    // 3.
    command.Archive = arguments[i];
    command.Folder = arguments[i + 1];
    // The empty test must precede back(), which is undefined on an empty string.
    if (command.Archive.empty() || command.Folder.empty() || command.Folder.back() != u'/')
        return false;
    for (std::size_t m = i + 2; m < arguments.size(); ++m) {
        if (arguments[m].empty())
            return false;
        command.Members.push_back(arguments[m]);
    }
    return true;
}

} // namespace unlha
