#include "dialogs/EditWidgets.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The parameter editor's colour box offers the twenty standard colours under its own words,
// the option dialog's boxes under theirs; either way an entry holds its colour, and any other
// colour is kept as "Custom" before the chooser's entry.
TEST(ColorCombo, TheStandardColoursUnderTheEditorsAndTheOptionDialogsWords)
{
    kvtest::EnsureApp();
    TColorCombo box;
    ASSERT_EQ(box.count(), 21);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Black"));
    EXPECT_EQ(box.itemText(3), QStringLiteral("Olive green"));
    EXPECT_EQ(box.itemText(16), QStringLiteral("MoneyGreen"));
    EXPECT_EQ(box.itemText(17), QStringLiteral("SkyBlue"));
    EXPECT_EQ(box.itemText(19), QStringLiteral("MedGray"));
    EXPECT_EQ(box.itemText(20), QStringLiteral("Custom..."));
    box.ShowDisplayNames();
    EXPECT_EQ(box.itemText(16), QStringLiteral("Money green"));
    EXPECT_EQ(box.itemText(17), QStringLiteral("Sky blue"));
    EXPECT_EQ(box.itemText(19), QStringLiteral("Medium gray"));
    EXPECT_EQ(box.itemText(20), QStringLiteral("Custom..."));
    box.SetColor(clMoneyGreen);
    EXPECT_EQ(box.currentIndex(), 16);
    EXPECT_EQ(box.Color(), clMoneyGreen);
    box.SetColor(RGBColor(1, 2, 3));
    EXPECT_EQ(box.currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(box.Color(), RGBColor(1, 2, 3));
}

} // namespace
