/*
 * Saves and restores form positions, grid contents and column widths through ini settings, and
 * reads the results back with separate ini objects. The fixture points the settings at a file in a
 * temporary folder and fixes the monitor layout. Writes go to that file unless a test registers a
 * program settings object, which then takes them in memory until it is flushed. The last test
 * needs no fixture, as it works on an ini object without a file.
 */
#include "common/unreferenced/SettingsLayout.h"

#include "common/IniPlacement.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class SettingsLayoutTest : public ::testing::Test
{
protected:
    kvtest::TempDir dir;
    // Must stay below dir: members are initialised in order of declaration, and this one uses it.
    QString file = dir.File(u"Kurvex.ini"_qs);

    void SetUp() override
    {
        kvtest::EnsureApp();
        // One fixed screen, with 40 pixels taken off its height for the work area, keeps the
        // expected positions independent of the machine.
        SetMonitorSource([] {
            return std::vector<TMonitorInfo>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
        });
        SetSettingsFileOverride(file);
    }
    // A settings object registered by a test is a local of its body and already gone here, so the
    // pointer has to be dropped before anything else uses it.
    void TearDown() override
    {
        SetSettingsFileOverride(QString());
        SetProgramSettings(nullptr);
        SetMonitorSource({});
    }
    void WriteSettings(const QString& section, std::initializer_list<std::pair<QString, QString>> keys)
    {
        TMemIniFile ini(file);
        for (const auto& [key, value] : keys)
            ini.WriteString(section, key, value);
        // The keys reach the file only with this call. A failed assertion leaves just this helper,
        // not the test that called it.
        ASSERT_TRUE(ini.UpdateFile());
    }
};

TEST_F(SettingsLayoutTest, FormBoundsWithOffsets)
{
    QWidget form;
    form.setObjectName(u"FormTool"_qs);
    form.setGeometry(300, 200, 400, 300);
    RestoreFormBounds(form, nullptr); // no section: stays where it is
    EXPECT_EQ(form.pos(), QPoint(300, 200));

    WriteSettings(u"Tool"_qs, {{u"Left"_qs, u"100"_qs}, {u"Top"_qs, u"50"_qs}});
    // The offset is added to both stored coordinates: 100 + 20 and 50 + 20.
    LoadFormBoundsOffset(form, 20, u"Tool"_qs);
    EXPECT_EQ(form.pos(), QPoint(120, 70));
    LoadFormBoundsOffset(form, 20, u"Missing"_qs); // placed from 0, 0, then moved
    EXPECT_EQ(form.pos(), QPoint(20, 20));

    // Here the caller's own ini object is the source, not the settings file: 10 + 5 and 30 + 5.
    TMemIniFile own;
    own.WriteInteger(u"Other"_qs, u"Left"_qs, 10);
    own.WriteInteger(u"Other"_qs, u"Top"_qs, 30);
    LoadFormBoundsOffsetFrom(own, form, 5, u"Other"_qs);
    EXPECT_EQ(form.pos(), QPoint(15, 35));

    form.move(210, 220);
    SaveFormBoundsToSettings(form, u"Saved"_qs);
    // A new object reads the file afresh, so the values must have been written to disk by the
    // save.
    TMemIniFile check(file);
    EXPECT_EQ(check.ReadInteger(u"Saved"_qs, u"Left"_qs, -1), 210);
    EXPECT_EQ(check.ReadInteger(u"Saved"_qs, u"Top"_qs, -1), 220);
}

TEST_F(SettingsLayoutTest, GridCellsAndWidthsReachTheFile)
{
    TStringGrid grid;
    grid.setObjectName(u"GridList"_qs);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    grid.SetCells(0, 1, u"a"_qs);
    // The blank makes this cell need quotes in the comma-separated row text.
    grid.SetCells(1, 1, u"b c"_qs);
    grid.SetCells(2, 2, u"z"_qs);
    grid.SetColWidths(1, 77);
    // With an empty section name the grid's object name is used. Count becomes 3, the fixed row
    // included, and each row is stored under its own index.
    SaveGridCellsToSettings(grid, QString(), 1, -1, false);
    EXPECT_EQ(SaveGridColWidthsToSettings(grid, QString(), QString(), true).split(u',').value(1), u"77"_qs);

    TMemIniFile check(file);
    EXPECT_EQ(check.ReadString(u"GridList"_qs, u"Count"_qs, QString()), u"3"_qs);
    EXPECT_TRUE(check.ReadString(u"GridList"_qs, u"1"_qs, QString()).startsWith(u"a,\"b c\""_qs));
    EXPECT_EQ(check.ReadString(u"GridList"_qs, u"GridListColWidths"_qs, QString()).split(u',').value(1),
              u"77"_qs);

    // The same object name leads the copy to the same section. It starts with one row, so loading
    // has to grow it to three.
    TStringGrid copy;
    copy.setObjectName(u"GridList"_qs);
    copy.SetColCount(3);
    copy.SetRowCount(1);
    LoadGridCellsFromSettings(copy, QString(), 1, false, false);
    LoadGridColWidthsFromSettings(copy, QString(), QString(), true);
    EXPECT_EQ(copy.RowCount(), 3);
    EXPECT_EQ(copy.Cells(1, 1), u"b c"_qs);
    EXPECT_EQ(copy.Cells(2, 2), u"z"_qs);
    EXPECT_EQ(copy.ColWidths(1), 77);
}

TEST_F(SettingsLayoutTest, WritesGoThroughTheProgramsSettingsObject)
{
    WriteSettings(u"Keep"_qs, {{u"x"_qs, u"1"_qs}});
    TMemIniFile program(file);
    SetProgramSettings(&program);
    QWidget form;
    form.setGeometry(40, 60, 100, 100);
    SaveFormBoundsToSettings(form, u"Saved"_qs);
    // The program's object has it, and writes it at its end; the file is not written behind it.
    EXPECT_EQ(program.ReadInteger(u"Saved"_qs, u"Left"_qs, -1), 40);
    EXPECT_FALSE(TMemIniFile(file).SectionExists(u"Saved"_qs));
    // These values are never flushed before the load, so the position 333, 44 can only come from
    // the registered object.
    program.WriteInteger(u"Tool"_qs, u"Left"_qs, 333);
    program.WriteInteger(u"Tool"_qs, u"Top"_qs, 44);
    LoadFormBoundsOffset(form, 0, u"Tool"_qs);
    EXPECT_EQ(form.pos(), QPoint(333, 44));
    ASSERT_TRUE(program.UpdateFile());
    EXPECT_EQ(TMemIniFile(file).ReadInteger(u"Saved"_qs, u"Top"_qs, -1), 60);
}

TEST(ReplaceStringList, RemovesTheOldNumberedKeys)
{
    TMemIniFile ini;
    // Keys 0 to 9 form an unbroken run. After three new entries are written, 3 to 9 must be gone,
    // or old texts would remain behind the new list.
    for (int i = 0; i < 10; ++i)
        ini.WriteString(u"L"_qs, QString::number(i), u"old"_qs);
    ini.WriteString(u"L"_qs, u"12"_qs, u"beyond a gap"_qs);
    ini.WriteInteger(u"L"_qs, u"Count"_qs, 10);
    TStringList list;
    list.Add(u"a"_qs);
    list.Add(u"b"_qs);
    list.Add(u"c"_qs);
    ReplaceStringList(ini, list, u"L"_qs, false);
    TStringList keys;
    ini.ReadSection(u"L"_qs, keys);
    QStringList names;
    for (int i = 0; i < keys.Count(); ++i)
        names << keys[i];
    // Sorting makes the comparison independent of key order; as texts, "12" comes before "2".
    names.sort();
    EXPECT_EQ(names, (QStringList{u"0"_qs, u"1"_qs, u"12"_qs, u"2"_qs, u"Count"_qs}));
    EXPECT_EQ(ini.ReadInteger(u"L"_qs, u"Count"_qs, 0), 3);
    EXPECT_EQ(ini.ReadString(u"L"_qs, u"2"_qs, QString()), u"c"_qs);
}

} // namespace
