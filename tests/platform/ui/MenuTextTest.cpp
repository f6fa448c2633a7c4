/*
 * Runs StripHotkey over a table of caption and title pairs and compares each result exactly,
 * spaces included.
 */
#include "platform/ui/MenuText.h"

#include <gtest/gtest.h>

namespace {

// A caption as a title reads it: the words the menu shows, no key marks, no ellipsis.
TEST(MenuText, StripHotkeyLeavesTheWordsAsTheyRead)
{
    // A bracketed key such as "(&V)" goes whole, but "&&" stands for a literal ampersand, so
    // "(&&)" keeps its brackets and becomes "(&)".
    const struct
    {
        const char* caption;
        const char* title;
    } cases[] = {
        {"Project Save &As...", "Project Save As"},
        {"&File Output...", "File Output"},
        {"Paste(&V)", "Paste"},
        {"Paste Grid(&V)", "Paste Grid"},
        {"Re-Open(Last Finished)(&B)", "Re-Open(Last Finished)"},
        {"Output(&Z)", "Output"},
        {"Y&1 Axis", "Y1 Axis"},
        {"Save && Close", "Save & Close"},
        {"Fits (&&) Data", "Fits (&) Data"},
        {"(&A)", ""},
        {"Trailing &", "Trailing"},
        {"R1 Axis", "R1 Axis"},
        {"Wait\u2026", "Wait"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Names the failing caption, since every row shares one assertion.
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(StripHotkey(QString::fromUtf8(c.caption)), QString::fromUtf8(c.title));
    }
}

} // namespace
