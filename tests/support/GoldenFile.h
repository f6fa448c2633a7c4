#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace kvtest {

// Compares a drawing's text (a recording device's listing) with its expected file
// tests/fixtures/<folder>/<name>. On a mismatch the failure shows the first differing lines
// with their numbers. With KURVEX_REGENERATE=1 in the environment the expected file is
// rewritten from the text instead, and the test says so; nothing is ever rewritten without it.
// A missing expected file fails and names the switch that creates it.
::testing::AssertionResult MatchesGolden(const QString& folder, const QString& name, const QString& actual);

// True while expected files are being rewritten.
bool RegeneratingGoldens();

} // namespace kvtest

#define EXPECT_GOLDEN(folder, name, text) EXPECT_TRUE(::kvtest::MatchesGolden((folder), (name), (text)))
