/*
 * Exercises the table of page layouts in the model, together with the reader of a project's
 * version and the function that renumbers a layout index after a row has moved. Each model test
 * builds its own TModelScope, prepares settings or cells, calls the model and then looks at the
 * grid, the current row or the fake main window. The settings have to be in place before
 * SetDefaultDrawFormats, which chooses between the user's layouts and the built-in ones during
 * that call.
 */
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace {

using kvtest::TModelScope;

TEST(DrawFormats, BuiltInLayoutsWithoutUserDefaults)
{
    // Settings that hold only some other section must lead to the same built-in layouts as the
    // settings a new scope starts with.
    for (bool withSettings : {false, true}) {
        SCOPED_TRACE(withSettings);
        TModelScope s;
        if (withSettings)
            s.Main.Settings = kvtest::IniFromText(u"[Other]\na=1\n"_qs);
        s.Model.SetDefaultDrawFormats();
        const TStringGridModel& g = *s.Model.StrGridPos;
        // Five layouts and the header row.
        EXPECT_EQ(g.RowCount(), 6);
        EXPECT_EQ(g.FixedRows(), 1);
        EXPECT_EQ(s.Model.CurrentRow(TGraphTable::Pos), 1);
        EXPECT_EQ(g.Cells(TDrawFormatRow::Title, 0), u"Title"_qs);
        EXPECT_EQ(kvtest::RowCells(g, 1, 0, 13),
                  QStringList({u"A4-vert1"_qs, u"0"_qs, u"1"_qs, u"40"_qs, u"50"_qs, u"140"_qs, u"200"_qs,
                               u"100"_qs, u"100"_qs, u"5"_qs, u"50"_qs, u"50"_qs, u"210"_qs, u"297"_qs}));
        EXPECT_EQ(g.Cells(TDrawFormatRow::Title, 5), u"A4-vert5"_qs);
        EXPECT_EQ(g.Cells(TDrawFormatRow::dy5, 4), u"55"_qs);
    }
}

TEST(DrawFormats, UserDefaultsUsedWhenTheirFirstTypeIsPositive)
{
    // The type is the third item of the first layout. If it is not a positive number the whole set
    // is dropped, although layouts 2 and 3 are well formed, and the stored current row goes with
    // it.
    const struct
    {
        const char* type;
        bool used;
    } cases[] = {{"2", true}, {"0", false}, {"x", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TModelScope s;
        // Count includes the header, so 4 means the keys 1 to 3. Current=3 is a grid row and
        // selects the layout "Three".
        s.Main.Settings = kvtest::IniFromText(u"[Draw Format]\nCount=4\nCurrent=3\n"
                                              "1=Mine,1,"_qs +
                                              QString::fromLatin1(c.type) +
                                              u",30,30,150,90,90,0,5,0,0,0,0\n"
                                              "2=Two,0,2,30,30,150,90,90,0,5,0,0,0,0\n"
                                              "3=Three,4,1,30,30,150,90,90,0,5,0,0,250,\n"_qs);
        s.Model.SetDefaultDrawFormats();
        const TStringGridModel& g = *s.Model.StrGridPos;
        if (c.used) {
            EXPECT_EQ(g.RowCount(), 4);
            EXPECT_EQ(s.Model.CurrentRow(TGraphTable::Pos), 3);
            EXPECT_EQ(g.Cells(TDrawFormatRow::Title, 1), u"Mine"_qs);
            EXPECT_EQ(g.Cells(TDrawFormatRow::Title, 0), u"Title"_qs);
        } else {
            EXPECT_EQ(g.RowCount(), 6);
            EXPECT_EQ(g.Cells(TDrawFormatRow::Title, 1), u"A4-vert1"_qs);
            EXPECT_EQ(s.Model.CurrentRow(TGraphTable::Pos), 1);
        }
    }
}

TEST(DrawFormats, ApplyPaperSizeOfTheCurrentLayout)
{
    // The aspect is width divided by height: code 4 with only a width of 250 takes the height 297
    // and gives 250/297. Two zero sides fall back to 210 by 297, so the division never meets a
    // zero.
    const struct
    {
        const char* size;
        const char* width;
        const char* height;
        double aspect;
        int paperWidth;
    } cases[] = {
        {"1", "", "", 297.0 / 210.0, 297},   {"4", "250", "", 250.0 / 297.0, 250},
        {"", "", "", 210.0 / 297.0, 210},    {"3", "", "", 420.0 / 297.0, 420},
        {"4", "0", "0", 210.0 / 297.0, 210},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TModelScope s;
        s.Model.SetDefaultDrawFormats();
        TStringGridModel& g = kvtest::Writable(s.Model, TGraphTable::Pos);
        // Row 2 is made current and only its cells are changed; row 1 keeps its A4 size, so a call
        // that used the first layout would fail for the other sizes.
        s.Model.SetCurrentRow(TGraphTable::Pos, 2);
        g.SetCells(TDrawFormatRow::size, 2, QString::fromLatin1(c.size));
        g.SetCells(TDrawFormatRow::width, 2, QString::fromLatin1(c.width));
        g.SetCells(TDrawFormatRow::height, 2, QString::fromLatin1(c.height));
        s.Model.ApplyPaperSize();
        EXPECT_DOUBLE_EQ(s.Main.PageAspect, c.aspect);
        EXPECT_EQ(s.Main.PaperWidth, c.paperWidth);
    }
}

TEST(FileVersion, VersionTextToNumber)
{
    // The number is made of the digits without the points, so 3.11 and 3.1.1 both give 311. A
    // missing, empty or non-numeric version gives 0, the same as a stored 0.00.
    const struct
    {
        const char* ini;
        int version;
    } cases[] = {
        {"[Kurvex]\nVersion=3.11\n", 311},
        {"[Kurvex]\nVersion=2.00\n", 200},
        {"[Kurvex]\nVersion=3.1.1\n", 311},
        {"[Kurvex]\nVersion=2.5.1\n", 251},
        {"[Kurvex]\nVersion=0.00\n", 0},
        {"[Kurvex]\nVersion=abc\n", 0},
        // Short texts are lengthened with zeros: 3.1 is 3.10.
        {"[Kurvex]\nVersion=3.1\n", 310},
        {"[Kurvex]\nVersion=3\n", 300},
        {"[Kurvex]\nVersion=\n", 0},
        {"[Kurvex]\nOther=1\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        EXPECT_EQ(ReadFileVersion(*kvtest::IniFromText(QString::fromLatin1(c.ini))), c.version);
    }
}

// A layout row dragged elsewhere: each tab's layout index follows its layout.
TEST(DrawFormats, MovedRowIndexFollowsTheLayout)
{
    // Moving 2 to 5 sends index 2 to 5 and lowers 3 to 5 by one, while 1 and 6 lie outside the
    // span and stay. The second case is the way back: its input is the first case's result, and 2
    // to 4 rise by one.
    const struct
    {
        int From, To;
        std::vector<int> Before, After;
    } cases[] = {
        {2, 5, {2, 3, 5, 6, 1}, {5, 2, 4, 6, 1}},
        {5, 2, {5, 2, 4, 6, 1}, {2, 3, 5, 6, 1}},
        {3, 3, {2, 3, 4}, {2, 3, 4}},
    };
    for (const auto& c : cases) {
        std::vector<int> after;
        for (int row : c.Before)
            after.push_back(MovedRowIndex(row, c.From, c.To));
        EXPECT_EQ(after, c.After) << c.From << " to " << c.To;
    }
}

} // namespace
