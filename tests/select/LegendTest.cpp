/*
 * Drives the three annotation tables (texts, arrows, image files) through their editing commands
 * and through the INI sections that store them. The commands reach the user, the document and the
 * view through hooks, and TLegendScope fills these with recorders so that a test can see what was
 * asked, changed, drawn or erased. Each text row also has its own font beside its cells, and much
 * of the checking is that the font stays with its row when rows are copied, moved, deleted, saved
 * and read. The section tests write from one TAnnotations and read into another, so nothing can
 * survive except through the file.
 */
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kvtest::IniFromText;

// RowCells includes both ends of its column range, hence the ColCount() - 1.
QStringList Row(const TStringGridModel& grid, int row)
{
    return kvtest::RowCells(grid, row, 0, grid.ColCount() - 1);
}

QStringList Cells(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

// The modified mark of a main window, and an editor that answers as told.
struct TLegendScope
{
    TAnnotations Legend;
    bool Modified = false;
    // The answer of the fake editor: true stands for OK, false for Cancel.
    bool Accept = true;
    std::vector<TLegendKind> Edited;
    // What reached the view: "draw <row>" and "erase <cells>".
    QStringList View;

    // The hooks capture this, so a scope has to stay where it was built; a copy's hooks would
    // still write into the first one.
    TLegendScope()
    {
        Legend.Hooks.EditRow = [this](TLegendKind kind) {
            Edited.push_back(kind);
            return Accept;
        };
        // Modified only rises here: an edit that changes nothing returns false and leaves the mark
        // as it was. Tests that need a clean mark reset it themselves.
        Legend.Hooks.Edit = [this](const TDocumentEdit& edit) {
            const bool changed = ApplyDocumentEdit(edit);
            Modified = Modified || changed;
            return changed;
        };
        Legend.Hooks.DrawRow = [this](TLegendKind, int row) { View.append(u"draw "_qs + QString::number(row)); };
        // An erase gets the cells instead of a row number, so the record shows which content left
        // the view even when its row has been deleted.
        Legend.Hooks.EraseRow = [this](TLegendKind, const QStringList& cells) {
            View.append(u"erase "_qs + cells.join(u','));
        };
    }
    // Three text rows "a", "b", "c", each with a font of its own size.
    void ThreeTexts()
    {
        // Row 0 is the header, so entry i lands in row i + 1. The sizes 10, 11 and 12 tell later
        // which font went where. A failed ASSERT leaves only this helper, not the test that called
        // it.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Legend.AddLegendText(i, i));
            kvtest::Writable(Legend, TLegendKind::Text).SetCells(TLegendTextRow::Text, i + 1, QString(QChar(u'a' + i)));
            Legend.TextFont(i + 1).SetSize(10 + i);
        }
        // The additions above went through the hooks too; clearing their traces lets a test see
        // only its own commands.
        View.clear();
        Modified = false;
    }
};

TEST(LegendRows, FirstRowsTakeDefaultsAndLaterRowsCopyTheStyleAbove)
{
    TLegendScope s;
    TAnnotations& m = s.Legend;
    ASSERT_TRUE(m.AddLegendText(1000, 2000));
    EXPECT_EQ(m.StrGridText->RowCount(), 2) << "the empty row is reused";
    // The two arguments land in columns 3 and 4, and the other cells hold the defaults of a first
    // row.
    EXPECT_EQ(Row(*m.StrGridText, 1),
              Cells({"on", "", "0", "1000", "2000", "0", "50", "10", "", "", "", "", "0", "0", "16777215"}));
    EXPECT_EQ(m.TextFont(1).Data(), TFont().Data());
    EXPECT_TRUE(s.Modified);

    // A styled first row: the second copies every style cell and the font, not text or rectangle.
    for (auto [col, text] : {std::pair{TLegendTextRow::Pos, "4"}, {TLegendTextRow::Frame, "1"},
                             {TLegendTextRow::Space, "70"}, {TLegendTextRow::Width, "20"},
                             {TLegendTextRow::Angle, "30"}, {TLegendTextRow::BackSW, "1"},
                             {TLegendTextRow::color, "255"}, {TLegendTextRow::Text, "first"},
                             {TLegendTextRow::RectTop, "5"}})
        kvtest::Writable(m, TLegendKind::Text).SetCells(col, 1, QString::fromLatin1(text));
    m.TextFont(1).SetName(u"Serif"_qs);
    m.TextFont(1).SetColor(0x123456);
    // Row 2 takes 3000 and 4000 from the call and the seven style values from row 1, the angle of
    // 30 among them. The text "first" and the RectTop of 5 stay behind.
    ASSERT_TRUE(m.AddLegendText(3000, 4000));
    EXPECT_EQ(Row(*m.StrGridText, 2),
              Cells({"on", "", "4", "3000", "4000", "1", "70", "20", "", "", "", "", "30", "1", "255"}));
    EXPECT_EQ(m.TextFont(2).Data(), m.TextFont(1).Data());
    EXPECT_NE(&m.TextFont(2), &m.TextFont(1)) << "each row owns its font";
    EXPECT_EQ(m.CurrentRow(TLegendKind::Text), 2);

    ASSERT_TRUE(m.AddLegendArrow(1, 2, 3, 4));
    EXPECT_EQ(Row(*m.StrGridArrow, 1), Cells({"on", "1", "2", "3", "4", "0", "2", "50", "0"}));
    kvtest::Writable(m, TLegendKind::Arrow).SetCells(TLegendArrowRow::Type0, 1, u"3"_qs);
    kvtest::Writable(m, TLegendKind::Arrow).SetCells(TLegendArrowRow::color, 1, u"255"_qs);
    // The new arrow takes its end points from the call, and its type 3 and colour 255 from the
    // arrow above.
    ASSERT_TRUE(m.AddLegendArrow(5, 6, 7, 8));
    EXPECT_EQ(Row(*m.StrGridArrow, 2), Cells({"on", "5", "6", "7", "8", "3", "2", "50", "255"}));

    ASSERT_TRUE(m.AddLegendFile(10, 20, u"/tmp/dropped.png"_qs));
    EXPECT_EQ(Row(*m.StrGridFile, 1), Cells({"on", "/tmp/dropped.png", "6", "10", "20", "1", "1", "", "", "", "", ""}));
    kvtest::Writable(m, TLegendKind::File).SetCells(TLegendFileRow::scale, 1, u"0.5"_qs);
    kvtest::Writable(m, TLegendKind::File).SetCells(TLegendFileRow::AtLast, 1, u"0"_qs);
    // The path comes from the call even when it is empty; only position, scale and AtLast follow
    // the row above.
    ASSERT_TRUE(m.AddLegendFile(30, 40, QString()));
    EXPECT_EQ(Row(*m.StrGridFile, 2), Cells({"on", "", "6", "30", "40", "0.5", "0", "", "", "", "", ""}));
    // Two additions for each of the three kinds, and each asked the editor once.
    EXPECT_EQ(s.Edited.size(), 6u);
}

TEST(LegendRows, CancelledAdditionLeavesNoTrace)
{
    struct TCase
    {
        const char* name;
        bool filledFirst;
        bool modifiedBefore;
    };
    for (const TCase& c : {TCase{"empty table", false, false}, TCase{"empty table, modified", false, true},
                           TCase{"after a row", true, false}}) {
        SCOPED_TRACE(c.name);
        TLegendScope s;
        TAnnotations& m = s.Legend;
        if (c.filledFirst) {
            ASSERT_TRUE(m.AddLegendText(1, 2));
            ASSERT_TRUE(m.AddLegendArrow(1, 2, 3, 4));
            ASSERT_TRUE(m.AddLegendFile(1, 2, u"a.png"_qs));
        }
        // The state to compare with is taken before the cancelled calls. An empty table already
        // has one blank row, so this works with and without a filled row.
        const QStringList text = Row(*m.StrGridText, 1), arrow = Row(*m.StrGridArrow, 1),
                          file = Row(*m.StrGridFile, 1);
        // Set only now, because the additions that fill the tables raise the mark themselves.
        s.Modified = c.modifiedBefore;
        s.Accept = false;
        EXPECT_FALSE(m.AddLegendText(9, 9));
        EXPECT_FALSE(m.AddLegendArrow(9, 9, 9, 9));
        EXPECT_FALSE(m.AddLegendFile(9, 9, u"b.png"_qs));
        // A cancelled addition must neither raise the mark nor clear one that earlier work had
        // set.
        EXPECT_EQ(s.Modified, c.modifiedBefore);
        for (auto [grid, before] : {std::pair{m.StrGridText, text}, {m.StrGridArrow, arrow}, {m.StrGridFile, file}}) {
            // Two rows are right in both situations: an empty table keeps its blank row, and a
            // filled one loses the row that was added for the editor.
            EXPECT_EQ(grid->RowCount(), 2);
            EXPECT_EQ(Row(*grid, 1), before);
        }
        // The empty text row still has a font for the writer.
        EXPECT_NE(TextRowFont(*m.StrGridText, 1), nullptr);
    }
}

TEST(LegendCommands, SwitchingAndEditingReachTheViewAndOnlyOkSwitchesOn)
{
    TLegendScope s;
    s.ThreeTexts();
    TAnnotations& m = s.Legend;
    // A row switched off is erased and a row switched on is drawn. The erased cells already carry
    // the new switch, "off".
    m.ToggleLegendRow(TLegendKind::Text, 2);
    EXPECT_EQ(m.StrGridText->Cells(0, 2), u"off"_qs);
    ASSERT_EQ(s.View.size(), 1);
    EXPECT_TRUE(s.View[0].startsWith(u"erase off,b,"_qs)) << s.View[0].toStdString();
    EXPECT_TRUE(s.Modified);
    m.ToggleLegendRow(TLegendKind::Text, 2);
    EXPECT_EQ(m.StrGridText->Cells(0, 2), u"on"_qs);
    EXPECT_EQ(s.View.last(), u"draw 2"_qs);

    // Cancel leaves a switched-off row off and the view alone.
    m.ToggleLegendRow(TLegendKind::Text, 2);
    s.View.clear();
    s.Modified = false;
    s.Accept = false;
    EXPECT_FALSE(m.EditLegendRow(TLegendKind::Text, 2));
    EXPECT_EQ(m.StrGridText->Cells(0, 2), u"off"_qs);
    EXPECT_TRUE(s.View.isEmpty());
    EXPECT_FALSE(s.Modified);

    // OK: the old state leaves the view, the edited row is drawn and switched on.
    s.Accept = true;
    // The editor is told only the kind and finds its row through CurrentRow, so EditLegendRow has
    // to select row 2 before it calls this hook.
    m.Hooks.EditRow = [&](TLegendKind) {
        kvtest::Writable(m, TLegendKind::Text).SetCells(TLegendTextRow::Text, m.CurrentRow(TLegendKind::Text), u"B"_qs);
        return true;
    };
    EXPECT_TRUE(m.EditLegendRow(TLegendKind::Text, 2));
    EXPECT_EQ(m.CurrentRow(TLegendKind::Text), 2);
    ASSERT_EQ(s.View.size(), 2);
    // The erased text is still "b" although the editor has written "B" by now, so the old cells
    // must be kept from before the hook ran. Erasing comes before drawing, or the new content
    // could be wiped out again.
    EXPECT_TRUE(s.View[0].startsWith(u"erase off,b,"_qs));
    EXPECT_EQ(s.View[1], u"draw 2"_qs);
    EXPECT_EQ(m.StrGridText->Cells(0, 2), u"on"_qs);
    EXPECT_TRUE(s.Modified);
}

TEST(LegendCommands, StylePastePassesOnlyBetweenRowsOfOneKind)
{
    TLegendScope s;
    s.ThreeTexts();
    TAnnotations& m = s.Legend;
    TStringGridModel& g = kvtest::Writable(m, TLegendKind::Text);
    // One value for each column of a text row, most of them unlike those in row 3, so a column
    // carried by mistake shows up in the comparison.
    const QStringList style = Cells({"off", "x", "5", "7", "8", "1", "99", "30", "1", "2", "3", "4", "45", "1", "255"});
    for (int c = 0; c < style.size(); ++c)
        g.SetCells(c, 1, style[c]);
    m.TextFont(1).SetName(u"Serif"_qs);
    EXPECT_FALSE(m.CanPasteLegendStyle(TLegendKind::Text, TLegendRowCopy())) << "nothing copied yet";
    EXPECT_TRUE(m.CopyLegendRow(TLegendKind::Text, 0).Cells.isEmpty()) << "the header is no row";
    // The copy remembers its kind, and that alone decides where it may be pasted.
    const TLegendRowCopy text = m.CopyLegendRow(TLegendKind::Text, 1);
    EXPECT_TRUE(m.CanPasteLegendStyle(TLegendKind::Text, text));
    EXPECT_FALSE(m.CanPasteLegendStyle(TLegendKind::Arrow, text));
    EXPECT_FALSE(m.PasteLegendStyle(TLegendKind::Arrow, 1, text));
    const QStringList before = Row(g, 3);
    ASSERT_TRUE(m.PasteLegendStyle(TLegendKind::Text, 3, text));
    QStringList expected = before;
    // The angle is missing from this list although a newly added row does copy it: pasting a style
    // is narrower than adding a row.
    for (int c : {TLegendTextRow::Width, TLegendTextRow::Pos, TLegendTextRow::Frame, TLegendTextRow::Space,
                  TLegendTextRow::BackSW, TLegendTextRow::color})
        expected[c] = style[c];
    EXPECT_EQ(Row(g, 3), expected) << "text, position, angle and rectangle stay";
    EXPECT_EQ(m.TextFont(3).Data(), m.TextFont(1).Data());
    EXPECT_TRUE(s.Modified);

    // The same rule from the other side: an arrow copy fits arrows, but neither texts nor files.
    ASSERT_TRUE(m.AddLegendArrow(1, 2, 3, 4));
    const TLegendRowCopy arrow = m.CopyLegendRow(TLegendKind::Arrow, 1);
    EXPECT_TRUE(m.CanPasteLegendStyle(TLegendKind::Arrow, arrow));
    EXPECT_FALSE(m.CanPasteLegendStyle(TLegendKind::Text, arrow));
    EXPECT_FALSE(m.CanPasteLegendStyle(TLegendKind::File, arrow));
}

// Each kind passes its own style columns and nothing else: every other cell of the target row
// stays, whatever the copied row held there.
TEST(LegendCommands, StylePasteCarriesExactlyTheStyleColumnsOfEachKind)
{
    struct TCase
    {
        TLegendKind kind;
        std::vector<int> style;
    };
    const TCase cases[] = {
        {TLegendKind::Text,
         {TLegendTextRow::Width, TLegendTextRow::Pos, TLegendTextRow::Frame, TLegendTextRow::Space,
          TLegendTextRow::BackSW, TLegendTextRow::color}},
        {TLegendKind::Arrow,
         {TLegendArrowRow::Width, TLegendArrowRow::color, TLegendArrowRow::Type0, TLegendArrowRow::Type1}},
        {TLegendKind::File,
         {TLegendFileRow::Spare, TLegendFileRow::scale, TLegendFileRow::Pos, TLegendFileRow::AtLast}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TLegendScope s;
        TAnnotations& m = s.Legend;
        TStringGridModel& g = kvtest::Writable(m, c.kind);
        g.SetRowCount(3);
        // The arrow and file cases ask for TextFont(1) and TextFont(2) as well, so the text table
        // needs these rows whichever kind is tested.
        kvtest::Writable(m, TLegendKind::Text).SetRowCount(3);
        // Every cell of the two rows differs: "s<col>" in the source, "t<col>" in the target.
        for (int col = 0; col < g.ColCount(); ++col) {
            g.SetCells(col, 1, u"s"_qs + QString::number(col));
            g.SetCells(col, 2, u"t"_qs + QString::number(col));
        }
        // Two different sizes make it visible whether the font went along: 31 in the target means
        // it was passed, 7 means it was left alone.
        m.TextFont(1).SetSize(31);
        m.TextFont(2).SetSize(7);
        const TLegendRowCopy copy = m.CopyLegendRow(c.kind, 1);
        ASSERT_TRUE(m.PasteLegendStyle(c.kind, 2, copy));
        for (int col = 0; col < g.ColCount(); ++col) {
            const bool style = std::find(c.style.begin(), c.style.end(), col) != c.style.end();
            EXPECT_EQ(g.Cells(col, 2), (style ? u"s"_qs : u"t"_qs) + QString::number(col)) << "column " << col;
        }
        EXPECT_EQ(m.TextFont(2).Size(), c.kind == TLegendKind::Text ? 31 : 7) << "only texts pass their font";
        EXPECT_TRUE(s.Modified);
        EXPECT_TRUE(s.View.isEmpty()) << "the pasted style shows at the next drawing";
        // The header row and a row past the table take nothing.
        s.Modified = false;
        EXPECT_FALSE(m.PasteLegendStyle(c.kind, 0, copy));
        EXPECT_FALSE(m.PasteLegendStyle(c.kind, 3, copy));
        EXPECT_EQ(g.Cells(1, 0), m.Grid(c.kind).Cells(1, 0));
        EXPECT_FALSE(s.Modified);
    }
}

TEST(LegendCommands, FillMoveAndDeleteKeepFontsWithTheirRowsAndMarkTheProject)
{
    TLegendScope s;
    s.ThreeTexts();
    TAnnotations& m = s.Legend;
    TStringGridModel& g = kvtest::Writable(m, TLegendKind::Text);
    g.SetCells(0, 3, u"off"_qs);
    // The first row given supplies the state and the range may run upwards: row 3 is off, so rows
    // 2 and 1 become off.
    m.FillLegendSwitches(TLegendKind::Text, 3, 1);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(g.Cells(0, r), u"off"_qs) << r;
    EXPECT_TRUE(s.Modified);
    EXPECT_TRUE(s.View.isEmpty()) << "a fill does not redraw";
    s.Modified = false;
    // Rows 1 and 2 are both off already, so this fill edits nothing and must not mark the project.
    m.FillLegendSwitches(TLegendKind::Text, 1, 2);
    EXPECT_FALSE(s.Modified) << "nothing changed";

    std::vector<std::pair<int, int>> moves;
    m.Hooks.RowMoved = [&](TLegendKind, int from, int to) { moves.emplace_back(from, to); };
    // "a" goes from row 1 to row 3 and the others move up, which gives b, c, a. The fonts follow:
    // size 11 of "b" is now in row 1 and size 10 of "a" in row 3.
    m.MoveLegendRow(TLegendKind::Text, 1, 3);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(s.Modified);
    const QStringList order = {g.Cells(1, 1), g.Cells(1, 2), g.Cells(1, 3)};
    EXPECT_EQ(order, (QStringList{u"b"_qs, u"c"_qs, u"a"_qs}));
    EXPECT_EQ(m.TextFont(1).Size(), 11);
    EXPECT_EQ(m.TextFont(3).Size(), 10);

    s.Modified = false;
    // Row 2 holds "c" at this point. After its removal "a" moves up into row 2 and brings its font
    // of size 10.
    m.KdeleteClick(TLegendKind::Text, 2);
    EXPECT_TRUE(s.Modified);
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(1, 2), u"a"_qs);
    EXPECT_EQ(m.TextFont(2).Size(), 10);
    EXPECT_TRUE(s.View.last().startsWith(u"erase off,c,"_qs));
    // The first call removes "b" and the second "a", which had moved up into row 1. Removing the
    // last row leaves a blank one, so the table does not shrink to its header.
    m.KdeleteClick(TLegendKind::Text, 1);
    m.KdeleteClick(TLegendKind::Text, 1);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(Row(g, 1), QStringList(TLegendTextRow::ColCount, QString()));
    EXPECT_EQ(m.TextFont(1).Data(), TFont().Data()) << "the empty row gets a fresh font";
}

TEST(LegendCommands, EachTabsOnListFollowsTheMovedRow)
{
    // Row k of the list is grid row k; the header entry stays first. A tab's list made before
    // the later rows were added does not reach them: it takes them as the table shows them
    // (its column 0 after the move, given as "shown"), so its own entries still move with
    // their rows.
    const struct
    {
        const char* list;
        int from, to;
        const char* shown;
        const char* moved;
    } cases[] = {
        {"sw,on,off,off", 1, 3, "sw,on,on,on", "sw,off,off,on"},
        {"sw,off,on,on", 3, 1, "sw,off,off,off", "sw,on,off,on"},
        // Rows before the move on,on,off,on,off; row 1 moved to the end.
        {"sw,on,off", 1, 5, "sw,on,off,on,off,on", "sw,off,off,on,off,on"},
        // Rows before the move on,on,off; row 3 moved to the top.
        {"sw,off,on", 3, 1, "sw,off,on,on", "sw,off,off,on"},
        {"sw,on", 2, 1, "sw,off,on", "sw,off,on"},
        // A table that does not reach the rows either leaves the list alone, and so does a
        // tab without a list.
        {"sw,on,off", 1, 5, "sw,on", "sw,on,off"},
        {"", 1, 2, "sw,on,off", ""},
    };
    // In the third case the list knows rows 1 and 2 as on, off. Undoing the move in the shown
    // column gives rows 3 to 5 as off, on, off. Taking row 1 to the end of on, off, off, on, off
    // then gives off, off, on, off, on.
    for (const auto& c : cases)
        EXPECT_EQ(MoveOnListEntry(QString::fromLatin1(c.list), c.from, c.to, QString::fromLatin1(c.shown)),
                  QString::fromLatin1(c.moved))
            << c.list << " " << c.from << ">" << c.to;

    // No hooks are set here, and the additions still succeed.
    TAnnotations m;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m.AddLegendArrow(i, i, i, i));
    // The list covers two of the three arrows. The third keeps the switch it was added with, and
    // the list read back covers all three rows.
    m.ApplyLegendOnList(TLegendKind::Arrow, u"sw,off,on"_qs);
    EXPECT_EQ(m.LegendOnList(TLegendKind::Arrow), u"sw,off,on,on"_qs);
}

TEST(LegendSections, RoundTripKeepsRowsFontsLineBreaksAndSwitch)
{
    TLegendScope s;
    TAnnotations& a = s.Legend;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(a.AddLegendText(100 * i, 200 * i));
    // A break typed as "\n" and one that reached the cell as CR LF both come back as "\n".
    kvtest::Writable(a, TLegendKind::Text).SetCells(TLegendTextRow::Text, 1, u"one\\ntwo"_qs);
    // The comma in this text must not split the row, which is stored as a comma-separated list.
    kvtest::Writable(a, TLegendKind::Text).SetCells(TLegendTextRow::Text, 2, u"x^2@, y\r\nz"_qs);
    a.TextFont(3).SetName(u"Liberation Serif"_qs);
    a.TextFont(3).SetSize(24);
    a.TextFont(3).SetColor(0x0000FF);
    a.TextFont(3).SetStyle(fsBold | fsItalic);
    ASSERT_TRUE(a.AddLegendArrow(1, 2, 3, 4));
    ASSERT_TRUE(a.AddLegendFile(5, 6, u"pics/logo.png"_qs));
    // A name written on Windows, whose "\n" is no line break.
    ASSERT_TRUE(a.AddLegendFile(7, 8, u"c:\\pics\\north.bmp"_qs));
    a.NoShow = true;

    TMemIniFile ini;
    a.WriteLegends(ini);
    // Count includes the header row, so three texts give 4; the single arrow gives 2 and the two
    // files give 3 in the same way.
    EXPECT_EQ(ini.ReadString(u"Legend Text"_qs, u"Count"_qs, {}), u"4"_qs);
    EXPECT_EQ(ini.ReadString(u"Legend Text"_qs, u"NoShow"_qs, {}), u"1"_qs);
    EXPECT_TRUE(ini.ReadString(u"Legend Text"_qs, u"2"_qs, {}).contains(u"y\\nz"_qs));
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(ini.ValueExists(u"Legend Text Font"_qs, u"FontName"_qs + QString::number(r))) << r;
    EXPECT_EQ(ini.ReadString(u"Legend Text Font"_qs, u"FontStyle3"_qs, {}), u"Bold Italic"_qs);
    EXPECT_EQ(ini.ReadString(u"Legend Arrow"_qs, u"Count"_qs, {}), u"2"_qs);
    EXPECT_EQ(ini.ReadString(u"Legend File"_qs, u"Count"_qs, {}), u"3"_qs);

    TAnnotations b;
    kvtest::Writable(b, TLegendKind::Arrow).SetRowCount(6); // whatever was there before goes
    b.ReadLegends(ini);
    EXPECT_TRUE(b.NoShow);
    ASSERT_EQ(b.StrGridText->RowCount(), 4);
    EXPECT_EQ(b.StrGridText->Cells(TLegendTextRow::Text, 1), u"one\\ntwo"_qs);
    EXPECT_EQ(b.StrGridText->Cells(TLegendTextRow::Text, 2), u"x^2@, y\\nz"_qs);
    for (int r = 1; r < 4; ++r) {
        // The first two columns are left out: the text of row 2 comes back with its line break in
        // another form, so texts are compared on their own above.
        EXPECT_EQ(Row(*b.StrGridText, r).mid(2), Row(*a.StrGridText, r).mid(2)) << r;
        EXPECT_EQ(b.TextFont(r).Data(), a.TextFont(r).Data()) << r;
    }
    ASSERT_EQ(b.StrGridArrow->RowCount(), 2);
    EXPECT_EQ(Row(*b.StrGridArrow, 1), Row(*a.StrGridArrow, 1));
    ASSERT_EQ(b.StrGridFile->RowCount(), 3);
    // This row holds the Windows path, which must return with its backslashes and the "\n" inside
    // it as they were.
    EXPECT_EQ(Row(*b.StrGridFile, 2), Row(*a.StrGridFile, 2));

    // Saved again as it was read, the file is the same.
    TMemIniFile again;
    // The line break was brought to its stored form by the first save, so a second save has
    // nothing left to change. Without that, a project would alter each time it is opened and
    // saved.
    b.WriteLegends(again);
    for (const char* section : {"Legend Text", "Legend Text Font", "Legend Arrow", "Legend File"}) {
        TStringList x, y;
        ini.ReadSectionValues(QString::fromLatin1(section), x);
        again.ReadSectionValues(QString::fromLatin1(section), y);
        EXPECT_EQ(y.Text(), x.Text()) << section;
    }
}

// Three text rows: Count 4, keys 1 to 3 and nothing after, and a whole set of font keys per
// row, numbered like the rows.
TEST(LegendSections, ThreeTextRowsWriteThreeKeysAndThreeFontSets)
{
    TLegendScope s;
    TAnnotations& m = s.Legend;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m.AddLegendText(10 * i, 10 * i));
        // Sizes 8, 9 and 10 for rows 1 to 3, which the check below expects as 7 + r. A font stored
        // under the number of its neighbour would fail.
        m.TextFont(i + 1).SetSize(8 + i);
    }
    m.TextFont(2).SetStyle(fsUnderline | fsStrikeOut);
    TMemIniFile ini;
    m.WriteLegends(ini);
    const QString text = u"Legend Text"_qs, fonts = u"Legend Text Font"_qs;
    EXPECT_EQ(ini.ReadString(text, u"Count"_qs, {}), u"4"_qs);
    EXPECT_EQ(ini.ReadString(text, u"NoShow"_qs, {}), u"0"_qs);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(ini.ReadString(text, QString::number(r), {}).startsWith(u"on,,0,"_qs)) << r;
    EXPECT_FALSE(ini.ValueExists(text, u"4"_qs));
    for (int r = 1; r <= 3; ++r) {
        const QString n = QString::number(r);
        for (const char* key : {"FontName", "FontCharset", "FontSize", "FontColor", "FontStyle"})
            EXPECT_TRUE(ini.ValueExists(fonts, QString::fromLatin1(key) + n)) << key << r;
        EXPECT_EQ(ini.ReadString(fonts, u"FontSize"_qs + n, {}), QString::number(7 + r));
    }
    EXPECT_EQ(ini.ReadString(fonts, u"FontStyle2"_qs, u"?"_qs), u"Underline StrikeOut"_qs);
    // The fallback "?" separates the two cases: an empty result means that the key is there with
    // no value, while a missing key would give "?".
    EXPECT_EQ(ini.ReadString(fonts, u"FontStyle1"_qs, u"?"_qs), QString()) << "a plain font writes no word";
    EXPECT_FALSE(ini.ValueExists(fonts, u"FontName4"_qs));
    // Neither the header row nor an unnumbered key may appear among the fonts.
    EXPECT_FALSE(ini.ValueExists(fonts, u"FontName0"_qs));
    EXPECT_FALSE(ini.ValueExists(fonts, u"FontName"_qs));
}

// Text rows that reached the table without a font (rows added by the grid itself) get the
// default font wherever one is needed: the writer, the copy command and the reader after them.
TEST(LegendSections, TextRowsWithoutAFontTakeTheDefaultFont)
{
    TAnnotations m;
    TStringGridModel& g = kvtest::Writable(m, TLegendKind::Text);
    // Growing the grid directly bypasses AddLegendText, which is what leaves these rows without a
    // font.
    g.SetRowCount(4);
    for (int r = 1; r < 4; ++r) {
        g.SetCells(0, r, u"on"_qs);
        g.SetCells(TLegendTextRow::Text, r, u"row "_qs + QString::number(r));
    }
    // Confirms the starting point: TextRowFont reports a row without a font as null, so the checks
    // that follow really meet that case.
    ASSERT_EQ(TextRowFont(g, 3), nullptr);
    TMemIniFile ini;
    m.WriteLegends(ini);
    const TFont defaults;
    for (int r = 1; r < 4; ++r) {
        const QString n = QString::number(r);
        EXPECT_EQ(ini.ReadString(u"Legend Text Font"_qs, u"FontName"_qs + n, {}), defaults.Name()) << r;
        // The fallback of -1 lets a missing key fail instead of passing as a size.
        EXPECT_EQ(ini.ReadInteger(u"Legend Text Font"_qs, u"FontSize"_qs + n, -1), defaults.Size()) << r;
    }
    // Neither row was given a font by the test, so the copied row has to hand over the default
    // font for the paste to work.
    ASSERT_TRUE(m.PasteLegendStyle(TLegendKind::Text, 1, m.CopyLegendRow(TLegendKind::Text, 3)));
    EXPECT_EQ(m.TextFont(1).Data(), defaults.Data());
    TAnnotations b;
    b.ReadLegends(ini);
    ASSERT_EQ(b.StrGridText->RowCount(), 4);
    for (int r = 1; r < 4; ++r)
        EXPECT_EQ(b.TextFont(r).Data(), defaults.Data()) << r;
}

// Image scales are stored with a decimal point; one that an older file wrote with a comma is
// taken over in the same form, so the next save writes a point. Cells that are no number stay.
TEST(LegendSections, ImageScalesComeBackWithADecimalPoint)
{
    // A comma inside an item needs quotes, or it would end the item. "0,5" turns into 0.5, but
    // 1,2,3 is not a number with either separator and is kept as it is.
    const struct
    {
        const char* stored;
        const char* cell;
    } cases[] = {{"0.5", "0.5"}, {"\"0,5\"", "0.5"}, {"\"1,25\"", "1.25"}, {"2", "2"},
                 {"x", "x"},     {"", ""},             {"\"1,2,3\"", "1,2,3"}};
    for (const auto& c : cases) {
        TAnnotations m;
        m.ReadLegends(*IniFromText(u"[Legend File]\nCount=2\n1=on,a.png,6,1,2,"_qs + QString::fromLatin1(c.stored) +
                                   u",1,,,,,\n"_qs));
        EXPECT_EQ(m.StrGridFile->Cells(TLegendFileRow::scale, 1), QString::fromLatin1(c.cell)) << c.stored;
        EXPECT_EQ(m.StrGridFile->Cells(TLegendFileRow::path, 1), u"a.png"_qs) << c.stored;
        // AtLast follows the scale, so finding its 1 here shows that a comma in the scale did not
        // push the later cells along.
        EXPECT_EQ(m.StrGridFile->Cells(TLegendFileRow::AtLast, 1), u"1"_qs) << c.stored;
    }
}

TEST(LegendSections, ReadingFillsOnlyTheTextDefaults)
{
    struct TCase
    {
        const char* name;
        const char* ini;
        // Rows without the header, hence the + 1 in the checks.
        int textRows, arrowRows;
        QStringList text1, arrow1;
    };
    const QStringList emptyArrow = Cells({"", "", "", "", "", "", "", "", ""});
    // Texts get 0 and 16777215 in the last two columns when these are missing or, as in the second
    // case, hold only a blank; blank arrow cells stay blank. The third case has no Count, so the
    // rows are found by their keys 1 and 2. With no sections each table keeps one row.
    const TCase cases[] = {
        {"no sections", "[Kurvex]\nVersion=3.11\n", 1, 1,
         Cells({"", "", "", "", "", "", "", "", "", "", "", "", "", "0", "16777215"}), emptyArrow},
        {"blank background cells", "[Legend Text]\nCount=2\n1=on,hi,0,1,2,0,50,10,,,,,0, ,\n[Legend Arrow]\nCount=2\n1=on,1,2,3,4,,,,\n",
         1, 1, Cells({"on", "hi", "0", "1", "2", "0", "50", "10", "", "", "", "", "0", "0", "16777215"}),
         Cells({"on", "1", "2", "3", "4", "", "", "", ""})},
        {"rows without Count", "[Legend Text]\n1=on,a,0,1,2,0,50,10,,,,,0,1,255\n2=on,b,0,1,2,0,50,10,,,,,0,1,255\n", 2,
         1, Cells({"on", "a", "0", "1", "2", "0", "50", "10", "", "", "", "", "0", "1", "255"}), emptyArrow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAnnotations m;
        // Set beforehand because none of the texts has a NoShow key: the read has to switch it
        // off, not leave it.
        m.NoShow = true;
        m.ReadLegends(*IniFromText(QString::fromUtf8(c.ini)));
        EXPECT_FALSE(m.NoShow);
        EXPECT_EQ(m.StrGridText->RowCount(), c.textRows + 1);
        EXPECT_EQ(m.StrGridArrow->RowCount(), c.arrowRows + 1);
        EXPECT_EQ(Row(*m.StrGridText, 1), c.text1);
        EXPECT_EQ(Row(*m.StrGridArrow, 1), c.arrow1);
        for (int r = 1; r < m.StrGridText->RowCount(); ++r) {
            ASSERT_NE(TextRowFont(*m.StrGridText, r), nullptr) << r;
            EXPECT_EQ(m.TextFont(r).Data(), TFont().Data()) << "no font keys: the default font";
        }
    }
}

TEST(LegendSections, WriterLeavesKeysOfALongerSaveAndTheReaderIgnoresThem)
{
    TLegendScope s;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.Legend.AddLegendArrow(i, i, i, i));
    TMemIniFile ini;
    s.Legend.WriteLegends(ini);
    // Going from the last row upwards keeps the remaining row numbers valid between the two calls.
    s.Legend.DeleteLegendRow(TLegendKind::Arrow, 3);
    s.Legend.DeleteLegendRow(TLegendKind::Arrow, 2);
    s.Legend.WriteLegends(ini);
    EXPECT_EQ(ini.ReadString(u"Legend Arrow"_qs, u"Count"_qs, {}), u"2"_qs);
    // The key of the old third arrow is still in the file. Count is 2, so the reader stops after
    // row 1 and does not bring the deleted arrows back.
    EXPECT_TRUE(ini.ValueExists(u"Legend Arrow"_qs, u"3"_qs));
    TAnnotations b;
    b.ReadLegends(ini);
    EXPECT_EQ(b.StrGridArrow->RowCount(), 2);
}

TEST(LegendScale, ReadsEitherSeparatorAndWritesPoint)
{
    // Blanks around the number are accepted and one separator of either sort, but an empty cell, a
    // word or a second separator is refused.
    const struct
    {
        const char* cell;
        bool ok;
        double value;
    } cases[] = {{"1", true, 1}, {"0.25", true, 0.25}, {"0,25", true, 0.25}, {" 2.5 ", true, 2.5},
                 {"", false, 0},  {"x", false, 0},     {"1.2.3", false, 0}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(ReadLegendScale(QString::fromLatin1(c.cell), v), c.ok) << c.cell;
        // The value is compared only after a success; what a refused cell leaves in v is not part
        // of the check.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.cell;
        }
    }
    EXPECT_EQ(LegendScaleText(0.25), u"0.25"_qs);
    // A whole scale is written without a point or trailing zeros.
    EXPECT_EQ(LegendScaleText(1), u"1"_qs);
}

} // namespace
