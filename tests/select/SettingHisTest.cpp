#include "data/DoubleTbl.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "select/SettingHis.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using kvtest::IniFromText;
using kvtest::TModelScope;

// A project document of the given version with tab 0's keys.
std::unique_ptr<TMemIniFile> TabIni(const QString& version, const QString& keys)
{
    return IniFromText(u"[Kurvex]\nVersion="_qs + version + u"\n[Tabs]\n"_qs + keys);
}

std::vector<int> Rows(const TSettingHis& his)
{
    std::vector<int> rows{his.ScaleX.Row, his.DrawFormat};
    for (size_t k = 0; k < PanelCount; ++k) {
        rows.push_back(his.ScaleY[k].Row);
        rows.push_back(his.ScaleR[k].Row);
    }
    return rows;
}

TEST(SettingHis, MissingHistoryReadsTheDefaultRecord)
{
    TModelScope s;
    auto ini = TabIni(u"3.11"_qs, QString());
    TSettingHis his;
    his.LegendOnText = u"keep"_qs;
    const TSettingHisRead read =
        ReadSettingHis(his, *ini, u"Tabs"_qs, 0, 42, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(read.Caption, u"test"_qs);
    EXPECT_TRUE(his.IsEmpty());
    EXPECT_EQ(Rows(his), (std::vector<int>{-1, 1, -1, -1, -1, -1, -1, -1, 0, 0, -1, -1}));
    EXPECT_EQ(his.BlockLeft, 0);
    EXPECT_EQ(his.BlockTop, 0);
    EXPECT_EQ(his.LegendOnText, u"keep"_qs);
    EXPECT_EQ(his.splitRatio, 42);
    EXPECT_EQ(his.ShowBlock, -1);
    EXPECT_EQ(read.ShowXAxis, -1);
}

TEST(SettingHis, HiddenXAxisMarkerSurvivesCaptureWriteAndRead)
{
    TModelScope s;
    s.AddDataColumns(3);
    s.Model.AssignAxis(5, TAxisId::X);
    TSettingHis his;
    s.Model.CaptureSettingHis(his, false);
    EXPECT_EQ(his.ScaleX.Row, 10005);

    // The tab's own marker is written, whatever the check shows at the save; a tab captured
    // with the axis shown stays shown.
    TSettingHis shown;
    s.Model.CaptureSettingHis(shown, true);
    TMemIniFile ini;
    ini.WriteString(u"Kurvex"_qs, u"Version"_qs, u"3.11"_qs);
    WriteSettingHis(his, ini, u"Tabs"_qs, 0, u"t"_qs);
    WriteSettingHis(shown, ini, u"Tabs"_qs, 1, u"u"_qs);
    TStringList history;
    history.SetCommaText(ini.ReadString(u"Tabs"_qs, u"History0"_qs, QString()));
    EXPECT_EQ(history[1], u"10005"_qs);
    history.SetCommaText(ini.ReadString(u"Tabs"_qs, u"History1"_qs, QString()));
    EXPECT_EQ(history[1], u"5"_qs);

    // Read back, the snapshot keeps the marker (an older save's doubled one counts once).
    const struct
    {
        QString Item;
        int Row;
        int ShowX;
    } cases[] = {{u"20005"_qs, 10005, 0}, {u"10005"_qs, 10005, 0}, {u"5"_qs, 5, 1}, {u"-1"_qs, -1, -1}};
    for (const auto& c : cases) {
        auto doc =
            TabIni(u"3.11"_qs, u"History0=t,"_qs + c.Item + u",1,6,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,0,eos"_qs);
        TSettingHis back;
        const TSettingHisRead read =
            ReadSettingHis(back, *doc, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
        EXPECT_EQ(back.ScaleX.Row, c.Row) << c.Item.toStdString();
        EXPECT_EQ(read.ShowXAxis, c.ShowX) << c.Item.toStdString();
        EXPECT_EQ(read.Caption, u"t"_qs);
        // Written again unseen, the tab stores what it read.
        TMemIniFile again;
        WriteSettingHis(back, again, u"Tabs"_qs, 0, u"t"_qs);
        history.SetCommaText(again.ReadString(u"Tabs"_qs, u"History0"_qs, QString()));
        EXPECT_EQ(history[1], QString::number(c.Row)) << c.Item.toStdString();
    }
    // Applying a marked X row assigns the plain row.
    TModelScope t;
    t.AddDataColumns(3);
    his.DrawFormat = 1;
    ASSERT_TRUE(t.Model.ApplySettingHis(his, true, true));
    EXPECT_EQ(t.Model.RowX, 5);
}

double AnswersTwelve(const char16_t*, double)
{
    return 12;
}

// A tab's snapshot takes the axis cells that hold an expression as the model's evaluator
// computes them, and so does a scale list read back.
TEST(SettingHis, ExpressionCellsComputeWithTheModelsEvaluator)
{
    TModelScope s;
    s.AddDataColumns(3);
    TEvaluateEquation twelve = AnswersTwelve;
    s.Model.SetEvaluator(&twelve);
    s.Model.AssignAxis(5, TAxisId::X);
    kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::Factor, 5, u"1+1"_qs);
    kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::Max, 5, u"2*3"_qs);
    TSettingHis his;
    s.Model.CaptureSettingHis(his, true);
    EXPECT_EQ(his.ScaleX.Factor, 12);
    EXPECT_EQ(his.ScaleX.Max, 12);

    TStringList list;
    list.SetCommaText(u"1,0,15,sqrt(4),3,4,5,6,7"_qs);
    TAxisScaleRec rec;
    rec.Row = 5;
    ListToAxisScale(rec, list, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(rec.Max, 12);
    EXPECT_EQ(rec.Min, 3);
}

TEST(SettingHis, HistoryListLengthDecidesTheAnnotationSwitches)
{
    TModelScope s;
    const QString head = u"History0=cap,5,1,6,-1,-1,-1,-1,-1,-1,-1,-1,-1,100,200"_qs;
    TSettingHis his;
    his.LegendOnText = u"a"_qs;
    his.LegendOnArrow = u"b"_qs;
    his.LegendOnFile = u"c"_qs;
    auto shortList = TabIni(u"3.11"_qs, head + u",eos"_qs);
    ReadSettingHis(his, *shortList, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(his.LegendOnText + his.LegendOnArrow + his.LegendOnFile, u"abc"_qs);
    EXPECT_EQ(his.BlockLeft, 100);
    EXPECT_EQ(his.BlockTop, 200);

    auto longList = TabIni(u"3.11"_qs, head + uR"(,"sw,on,off","sw,on",sw,eos)"_qs);
    ReadSettingHis(his, *longList, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(his.LegendOnText, u"sw,on,off"_qs);
    EXPECT_EQ(his.LegendOnArrow, u"sw,on"_qs);
    EXPECT_EQ(his.LegendOnFile, u"sw"_qs);
}

// The widest line a tab's record may come to hold: every number at its widest and each switch
// list, entry by entry, the longer of the tab's own and the tables' (at least "off"), so no
// capture, toggle or move makes the record longer than this.
TEST(SettingHis, TheWidestRecordLineHoldsEveryNumberAndSwitchAtItsWidest)
{
    TSettingHis his;
    his.ScaleX.Row = 5;
    his.DrawFormat = 1;
    his.LegendOnText = u"sw,on,on,on"_qs;
    his.LegendOnArrow = u"sw,on"_qs;
    const QString line =
        SettingHisWidestHistoryLine(his, 999, u"Run 5"_qs, {u"sw,on"_qs, u"sw,on,on,toggled"_qs, QString()});
    ASSERT_TRUE(line.startsWith(u"History999="_qs));
    TStringList items;
    items.SetCommaText(line.mid(11));
    QStringList expected{u"Run 5"_qs};
    // The X row, the layout, five Y and R rows, the block list's place.
    for (int i = 0; i < 14; ++i)
        expected.append(u"-2147483648"_qs);
    expected.append({u"off,off,off,off"_qs, u"off,off,off,toggled"_qs, QString(), u"eos"_qs});
    ASSERT_EQ(items.Count(), expected.size()) << line.toStdString();
    for (int i = 0; i < items.Count(); ++i)
        EXPECT_EQ(items[i], expected[i]) << i;
    // Without a list anywhere the record keeps none.
    items.SetCommaText(SettingHisWidestHistoryLine(TSettingHis{}, 0, u"a"_qs, {}).mid(9));
    EXPECT_EQ(items.Count(), 16);
}

TEST(SettingHis, OldProjectsShiftRowsAndStopAtABrokenList)
{
    TModelScope s;
    // Before 2.00 there were no equation rows: rows above 0 move down by four.
    auto v1 = TabIni(u"1.50"_qs, u"History0=old,3,1,0,-1,2,-1,-1,-1,10,20,eos"_qs);
    TSettingHis his;
    const TSettingHisRead read =
        ReadSettingHis(his, *v1, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(read.Caption, u"old"_qs);
    EXPECT_EQ(Rows(his), (std::vector<int>{7, 1, 0, -1, 6, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(his.BlockLeft, 10);
    EXPECT_EQ(his.BlockTop, 20);

    // Over 13 items without "eos" at item 13: the text is one quoted item and the read fails
    // after the titles, ratio and block flag.
    auto broken =
        TabIni(u"2.50"_qs, u"History0=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\nTitleU0=up\nsplitRatio0=7\n"
                           u"onList0=k"_qs);
    TSettingHis failed;
    const TSettingHisRead none =
        ReadSettingHis(failed, *broken, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_TRUE(none.Caption.isEmpty());
    EXPECT_EQ(failed.TitleU, u"up"_qs);
    EXPECT_EQ(failed.splitRatio, 7);
    EXPECT_TRUE(failed.onList.isEmpty());
    EXPECT_TRUE(failed.IsEmpty());
}

TEST(SettingHis, ScaleListsAlignAxesOldAndNew)
{
    TModelScope s;
    s.AddDataColumns(4);
    const QString history = u"History0=t,5,1,6,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,0,eos\n"_qs;
    const struct
    {
        const char* Name;
        QString Scale;
        TAxisScaleRec X;
        TAxisScaleRec Y1;
    } cases[] = {
        {"nine values each",
         u"2,0.5,3,10,1,1,4,0,2, 1,0,15,100,0,10,5,2,0"_qs,
         {5, 2, 0.5, 3, 10, 1, 1, 4, 0, 2},
         {6, 1, 0, 15, 100, 0, 10, 5, 2, 0}},
        {"eight values each (old)",
         u"2,0.5,10,1,1,4,0,2, 1,0,100,0,10,5,2,0"_qs,
         {5, 2, 0.5, 15, 10, 1, 1, 4, 0, 2},
         {6, 1, 0, 15, 100, 0, 10, 5, 2, 0}},
    };
    for (const auto& c : cases) {
        auto ini = TabIni(u"3.11"_qs, history + u"Scale0="_qs + c.Scale);
        TSettingHis his;
        ReadSettingHis(his, *ini, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
        for (const auto& [got, want] : {std::pair{his.ScaleX, c.X}, std::pair{his.ScaleY[0], c.Y1}}) {
            EXPECT_EQ(got.Row, want.Row) << c.Name;
            EXPECT_DOUBLE_EQ(got.Factor, want.Factor) << c.Name;
            EXPECT_DOUBLE_EQ(got.Offset, want.Offset) << c.Name;
            EXPECT_EQ(got.AutoFlags, want.AutoFlags) << c.Name;
            EXPECT_DOUBLE_EQ(got.Max, want.Max) << c.Name;
            EXPECT_DOUBLE_EQ(got.Min, want.Min) << c.Name;
            EXPECT_DOUBLE_EQ(got.Pitch, want.Pitch) << c.Name;
            EXPECT_EQ(got.SubCount, want.SubCount) << c.Name;
            EXPECT_EQ(got.Kind, want.Kind) << c.Name;
            EXPECT_EQ(got.MeanCount, want.MeanCount) << c.Name;
        }
    }

    // Nine axes of eight values make 72, a multiple of nine: the number of axes tells the
    // layout, not the list's length.
    const QString nineAxes = u"History0=t,5,1,6,10,7,11,8,12,9,13,-1,-1,0,0,eos\n"_qs;
    for (int perAxis : {8, 9}) {
        SCOPED_TRACE(perAxis);
        TStringList values;
        for (int axis = 0; axis < 9; ++axis) {
            // Factor, Offset, [AutoFlags,] Max, Min, Pitch, SubCount, Kind, MeanCount.
            values.Add(QString::number(axis + 1));
            values.Add(u"0"_qs);
            if (perAxis == 9)
                values.Add(u"3"_qs);
            values.Add(QString::number(100 + axis));
            for (const char* v : {"0", "10", "5", "0", "0"})
                values.Add(QString::fromLatin1(v));
        }
        ASSERT_EQ(values.Count(), perAxis * 9);
        auto ini = TabIni(u"3.11"_qs, nineAxes + u"Scale0="_qs + values.CommaText());
        TSettingHis his;
        ReadSettingHis(his, *ini, u"Tabs"_qs, 0, 0, *s.Model.StrGridAxis, s.Model.Evaluator());
        const auto order = his.FileOrder();
        for (int axis = 0; axis < 9; ++axis) {
            const TAxisScaleRec& rec = *order[static_cast<size_t>(axis)];
            EXPECT_DOUBLE_EQ(rec.Factor, axis + 1) << axis;
            EXPECT_EQ(rec.AutoFlags, perAxis == 9 ? 3 : 15) << axis;
            EXPECT_DOUBLE_EQ(rec.Max, 100 + axis) << axis;
            EXPECT_EQ(rec.SubCount, 5) << axis;
        }
    }

    // A flags item above 15 is the maximum: the axis takes eight values and leaves its last
    // for the next axis.
    TStringList list;
    list.SetCommaText(u"1,0,31,2,3,4,5,6,7"_qs);
    TAxisScaleRec rec;
    rec.Row = 5;
    ListToAxisScale(rec, list, *s.Model.StrGridAxis, s.Model.Evaluator());
    EXPECT_EQ(rec.AutoFlags, 15);
    EXPECT_DOUBLE_EQ(rec.Max, 31);
    EXPECT_EQ(rec.MeanCount, 6);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], u"7"_qs);

    // Written back: only assigned axes take values, nine each.
    TSettingHis two;
    s.Model.AssignAxis(5, TAxisId::X);
    s.Model.AssignAxis(6, TAxisId::Y1);
    s.Model.CaptureSettingHis(two, true);
    TStringList written;
    for (TAxisScaleRec* r : two.FileOrder())
        AxisScaleToList(*r, written);
    EXPECT_EQ(written.Count(), 18);
}

TEST(SettingHis, ApplyClampsTheLayoutAndSwitchesBlocksByKey)
{
    TModelScope s;
    s.AddDataColumns(2);
    s.Model.SetDefaultDrawFormats();
    kvtest::Writable(s.Model, TGraphTable::Pos).SetRowCount(7);
    for (const char* name : {"a", "b", "c"})
        s.Model.RegisterBlock(u"f"_qs, u"f"_qs, QString(), QString::fromLatin1(name), true);
    TStringGridModel& blocks = kvtest::Writable(s.Model, TGraphTable::Block);
    ASSERT_EQ(blocks.RowCount(), 4);
    blocks.SetCells(TBlockRow::sw, 1, u"On"_qs);
    blocks.SetCells(TBlockRow::sw, 2, u"on"_qs);
    blocks.SetCells(TBlockRow::sw, 3, u"on"_qs);
    TSettingHis his;
    s.Model.CaptureSettingHis(his, true);
    EXPECT_EQ(his.onList, u"f(b),f(c)"_qs);
    EXPECT_EQ(his.offList, u"f(a)"_qs);

    his.ScaleX.Row = 5;
    his.DrawFormat = 9;
    his.onList = u"F(A)"_qs;
    his.offList = u"f(c),gone"_qs;
    ASSERT_TRUE(s.Model.ApplySettingHis(his, true, false));
    EXPECT_EQ(his.DrawFormat, 6);
    EXPECT_EQ(s.Model.CurrentRow(TGraphTable::Pos), 6);
    EXPECT_EQ(blocks.Cells(TBlockRow::sw, 1), u"on"_qs);
    EXPECT_EQ(blocks.Cells(TBlockRow::sw, 2), u"on"_qs);
    EXPECT_EQ(blocks.Cells(TBlockRow::sw, 3), u"off"_qs);

    // A layout row above the first layout (a hand-edited file) becomes the first; the rest of
    // the snapshot still applies.
    for (int layout : {0, -3}) {
        his.DrawFormat = layout;
        his.ScaleY[0].Row = 6;
        s.Model.AssignAxis(5, TAxisId::Y1);
        ASSERT_TRUE(s.Model.ApplySettingHis(his, true, false));
        EXPECT_EQ(his.DrawFormat, 1) << layout;
        EXPECT_EQ(s.Model.CurrentRow(TGraphTable::Pos), 1) << layout;
        EXPECT_EQ(s.Model.RowY[0], 6) << layout;
    }

    // Without blocks the switches stay; an empty snapshot applies nothing.
    his.onList.clear();
    his.offList = u"f(b)"_qs;
    s.Model.ApplySettingHis(his, false, false);
    EXPECT_EQ(blocks.Cells(TBlockRow::sw, 2), u"on"_qs);
    TSettingHis empty;
    s.Model.AssignAxis(6, TAxisId::X);
    EXPECT_FALSE(s.Model.ApplySettingHis(empty, true, true));
    EXPECT_EQ(s.Model.RowX, 6);
}

// Blocks whose keys differ only in letter case take each its own switch from the tab; a block
// the tab lists only in another letter case (a project of an older version) takes that one.
TEST(SettingHis, BlocksDifferingInCaseTakeTheirOwnSwitches)
{
    TModelScope s;
    s.AddDataColumns(2);
    for (const char* name : {"A", "a", "b"})
        s.Model.RegisterBlock(u"f"_qs, u"f"_qs, QString(), QString::fromLatin1(name), true);
    const TStringGridModel& blocks = *s.Model.StrGridBlock;
    ASSERT_EQ(blocks.RowCount(), 4);
    TSettingHis his;
    s.Model.CaptureSettingHis(his, true);
    his.ScaleX.Row = 5;
    for (const auto& [on, off, expected] :
         {std::tuple{"f(a)", "f(A),f(b)", "off,on,off"}, {"f(A),F(B)", "f(a)", "on,off,on"}}) {
        SCOPED_TRACE(on);
        his.onList = QString::fromLatin1(on);
        his.offList = QString::fromLatin1(off);
        ASSERT_TRUE(s.Model.ApplySettingHis(his, true, false));
        QStringList switches;
        for (int r = 1; r < blocks.RowCount(); ++r)
            switches.append(blocks.Cells(TBlockRow::sw, r));
        EXPECT_EQ(switches.join(u','), QString::fromLatin1(expected));
    }
}

TEST(SettingHis, ScalesGoIntoTheAxisTableOnlyWhenAsked)
{
    TModelScope s;
    s.AddDataColumns(2);
    s.Model.SetDefaultDrawFormats();
    TSettingHis his;
    his.ScaleX = {5, 2, 1, 0, 50, -50, 10, 2, 0, 3};
    his.DrawFormat = 1;
    TStringGridModel& axis = kvtest::Writable(s.Model, TGraphTable::Axis);
    const QString before = axis.Cells(TAxisRow::Max, 5);
    s.Model.ApplySettingHis(his, false, false);
    EXPECT_EQ(axis.Cells(TAxisRow::Max, 5), before);
    s.Model.ApplySettingHis(his, false, true);
    EXPECT_EQ(kvtest::RowCells(axis, 5, TAxisRow::Factor, TAxisRow::Kind),
              (QStringList{u"2"_qs, u"1"_qs, u"0"_qs, u"50"_qs, u"-50"_qs, u"10"_qs, u"2"_qs, u"0"_qs}));
    EXPECT_EQ(axis.Cells(TAxisRow::MeanCount, 5), u"3"_qs);
}

} // namespace

// Every ASCII character, amid a block name and at its end, goes into the block's exact key as
// the rule for any character has it: as itself where a key line's reading keeps it, a capital
// as a backslash and its small letter, any other as "\{" and its code.
TEST(ExactBlockKey, EveryAsciiCharacterAmidAndAtTheEnd)
{
    for (char16_t c = 0; c < 0x80; ++c) {
        const QString ch(QChar{c});
        const bool control = QChar::category(char32_t(c)) == QChar::Other_Control;
        const auto expected = [&](bool last) -> QString {
            if (c >= u'A' && c <= u'Z')
                return u"\\"_qs + ch.toLower();
            if (c == u'\\' || c == u'=' || control || (last && QChar::isSpace(char32_t(c))) || ch.toCaseFolded() != ch)
                return u"\\{"_qs + QString::number(uint(c), 16) + u'}';
            return ch;
        };
        EXPECT_EQ(ExactBlockHistoryKey(u"a"_qs + ch + u"b"_qs), u"\\~a"_qs + expected(false) + u"b"_qs) << int(c);
        EXPECT_EQ(ExactBlockHistoryKey(u"a"_qs + ch), u"\\~a"_qs + expected(true)) << int(c);
    }
}

// Characters beyond ASCII go into the exact key by the same rule, the same the first time a
// character is met and every time after: a small letter as itself, a capital and what a key
// line's reading would change as "\{" and its code, a pair as one character.
TEST(ExactBlockKey, CharactersBeyondAsciiTheFirstTimeAndEveryTimeAfter)
{
    const struct
    {
        QString Name;
        QString Key;
    } cases[] = {
        {u"\u00e9t\u00e9"_qs, u"\\~\u00e9t\u00e9"_qs},
        {u"\u00c9t\u00c9"_qs, u"\\~\\{c9}t\\{c9}"_qs},
        {u"\u03a9\u03c9"_qs, u"\\~\\{3a9}\u03c9"_qs},
        {u"a\u2028b\u00ad"_qs, u"\\~a\\{2028}b\\{ad}"_qs},
        {u"\U0001F600x\U00010400\U00010428\U0001D400"_qs, u"\\~\U0001F600x\\{10400}\U00010428\U0001D400"_qs},
        {u"x"_qs + QChar(0xD800) + u"y"_qs, u"\\~x\\{d800}y"_qs},
        {u"Gr\u00fc\u00dfe\u3000"_qs, u"\\~\\gr\u00fc\u00dfe\\{3000}"_qs},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(ExactBlockHistoryKey(c.Name), c.Key) << c.Name.toStdString() << " round " << round;
}
