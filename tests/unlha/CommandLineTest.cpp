/*
 * Pins down how a command line for the archive library is read, in two layers: SplitCommandLine
 * cuts the text into arguments, and ParseCommand makes a verb, switches, archive, folder and
 * members of them. The tests cover accepted lines, switch text among the members, and lines that
 * must be refused.
 */
#include "unlha/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using unlha::ParseCommand;
using unlha::SplitCommandLine;
using unlha::TCommand;

namespace {

// Arguments is compared only when Ok is true; what a failed split leaves in the output is not
// checked.
struct TSplitCase
{
    const char16_t* Line;
    bool Ok;
    std::vector<std::u16string> Arguments;
};

TEST(UnlhaCommandLine, SplitsAtBlanksAndKeepsQuotedRunsWhole)
{
    // Quotes may open in the middle of an argument, so ab"c d"e is one: abc de. Inside quotes a
    // doubled quote stands for one quote character, which is why a "b"" is still open at its end.
    // A quoted nothing is an empty argument, while a blank line has none.
    const std::vector<TSplitCase> cases = {
        {u"", true, {}},
        {u"  \t ", true, {}},
        {u"e -mny a.lzh", true, {u"e", u"-mny", u"a.lzh"}},
        {u"e\t\t-mny   x", true, {u"e", u"-mny", u"x"}},
        {u"\"with space\" b", true, {u"with space", u"b"}},
        {u"ab\"c d\"e", true, {u"abc de"}},
        {u"\"\"", true, {u""}},
        {u"\"say \"\"hi\"\"\"", true, {u"say \"hi\""}},
        {u"\"/tmp/k x/\" \"m.csv\"", true, {u"/tmp/k x/", u"m.csv"}},
        {u"\"open", false, {}},
        {u"a \"b\"\"", false, {}},
    };
    for (const TSplitCase& c : cases) {
        std::vector<std::u16string> args;
        EXPECT_EQ(SplitCommandLine(c.Line, args), c.Ok) << std::u16string(c.Line).size();
        if (c.Ok) {
            EXPECT_EQ(args, c.Arguments);
        }
    }
}

TEST(UnlhaCommandLine, ReadsTheExtractionCommand)
{
    TCommand command;
    ASSERT_TRUE(ParseCommand(u"e -mny \"/d/a b.lzh\" \"/tmp/x/\" \"sub/r.csv\"", command));
    EXPECT_EQ(command.Verb, u'e');
    EXPECT_TRUE(command.Overwrite);
    EXPECT_EQ(command.Archive, u"/d/a b.lzh");
    EXPECT_EQ(command.Folder, u"/tmp/x/");
    EXPECT_EQ(command.Members, std::vector<std::u16string>{u"sub/r.csv"});

    // The same command is filled again, so the overwrite setting and the member of the first line
    // must not survive. The capital verb is accepted too.
    ASSERT_TRUE(ParseCommand(u"E -mn a.lzh /t/ one two", command));
    EXPECT_FALSE(command.Overwrite);
    EXPECT_EQ(command.Members, (std::vector<std::u16string>{u"one", u"two"}));
}

// A member name that carries a quote and switch text cannot become a switch: everything after
// the archive is a path.
TEST(UnlhaCommandLine, TextAfterTheArchiveIsNeverASwitch)
{
    TCommand command;
    ASSERT_TRUE(ParseCommand(u"e -mn \"a.lzh\" \"/t/\" \"x\" -y \"-r\"", command));
    EXPECT_FALSE(command.Overwrite);
    EXPECT_EQ(command.Members, (std::vector<std::u16string>{u"x", u"-y", u"-r"}));

    // A double dash ends the switches, which lets an archive name start with a dash.
    ASSERT_TRUE(ParseCommand(u"e -- -odd.lzh /t/ m", command));
    EXPECT_EQ(command.Archive, u"-odd.lzh");
}

TEST(UnlhaCommandLine, RefusesWhatItCannotReadSafely)
{
    // Apart from the empty line, each entry spoils one thing in an otherwise acceptable command,
    // so a refusal points to that one rule.
    const std::vector<std::u16string> refused = {
        u"",
        u"x -mny a.lzh /t/ m",    // unknown verb
        u"e -mnq a.lzh /t/ m",    // unknown switch letter
        u"e - a.lzh /t/ m",       // empty switch
        u"e -mny a.lzh /t m",     // folder without its separator
        u"e -mny a.lzh /t/",      // no member
        u"e -mny a.lzh /t/ \"\"", // empty member
        u"e -mny \"\" /t/ m",     // empty archive
        u"e -mny \"a.lzh /t/ m",  // quote never closed
    };
    for (const std::u16string& line : refused) {
        TCommand command;
        EXPECT_FALSE(ParseCommand(line, command)) << line.size();
    }
}

} // namespace
