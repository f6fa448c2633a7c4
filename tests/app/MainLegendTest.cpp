#include "app/MainLegend.h"
#include "controls/KvTabControl.h"
#include "draw/Series.h"
#include "platform/ui/GridModel.h"
#include "select/DocumentEdit.h"
#include "select/Legend.h"
#include "select/SettingHis.h"
#include "tests/app/MainFixture.h"
#include "tests/support/ModelFixture.h"

#include <QAction>

namespace {

// The main window with the annotation rows joined to it, as the program starts them.
class MainLegend : public kvtest::MainWithModel
{
protected:
    void SetUp() override
    {
        MainWithModel::SetUp();
        Legend = &Form->Project.Annotations();
        JoinLegendModel(*Form);
    }
    void TearDown() override
    {
        Legend = nullptr;
        MainWithModel::TearDown();
    }
    QString Switches(TLegendKind kind) const { return Legend->LegendOnList(kind); }

    // The window's own annotation rows.
    TAnnotations* Legend = nullptr;
};

TEST_F(MainLegend, AnnotationsAndEachTabsSwitchesSurviveSaveAndReopen)
{
    OpenCsv();
    Model->AssignAxis(5, TAxisId::X);
    Model->AssignAxis(6, TAxisId::Y1);
    ASSERT_TRUE(Legend->AddLegendText(3000, 4000));
    kvtest::Writable(*Legend, TLegendKind::Text).SetCells(TLegendTextRow::Text, 1, u"first\\nsecond"_qs);
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 1000, 2000, 2000));
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 2000, 2000, 3000));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());

    // A second tab shows the first arrow off; the first tab keeps it on.
    Form->Tabs.ActionInsertTabExecute(1);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    Legend->ToggleLegendRow(TLegendKind::Arrow, 1);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
    ClickTab(1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,off,on"_qs);

    // Moving a row takes each tab's choice with it.
    Legend->MoveLegendRow(TLegendKind::Arrow, 1, 2);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
    ClickTab(1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    EXPECT_EQ(Legend->StrGridArrow->Cells(TLegendArrowRow::Y0, 1), u"2000"_qs);

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const QString path = Form->Project.File.Path();
    DialogSeam::PushAnswer(mrNo);
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    ASSERT_EQ(Legend->StrGridText->RowCount(), 2);
    EXPECT_EQ(Legend->StrGridText->Cells(TLegendTextRow::Text, 1), u"first\\nsecond"_qs);
    ASSERT_EQ(Legend->StrGridArrow->RowCount(), 3);
    EXPECT_EQ(Legend->StrGridArrow->Cells(TLegendArrowRow::Y0, 1), u"2000"_qs);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
}

// A tab whose choice was kept before a row was added in another tab: after that row is moved
// to the top, the tab's own choices still go with their rows, and the new row shows as it was.
TEST_F(MainLegend, ATabsOlderChoicesFollowARowAddedAndMovedInAnotherTab)
{
    OpenCsv();
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 1000, 2000, 2000));
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 2000, 2000, 3000));
    Legend->ToggleLegendRow(TLegendKind::Arrow, 1);
    ASSERT_EQ(Switches(TLegendKind::Arrow), u"sw,off,on"_qs);
    Form->Tabs.ActionInsertTabExecute(1);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    Legend->ToggleLegendRow(TLegendKind::Arrow, 1);
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 3000, 2000, 4000));
    Legend->ToggleLegendRow(TLegendKind::Arrow, 2);
    ASSERT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off,on"_qs);
    Legend->MoveLegendRow(TLegendKind::Arrow, 3, 1);
    ASSERT_EQ(Legend->StrGridArrow->Cells(TLegendArrowRow::Y0, 1), u"3000"_qs);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on,off"_qs);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off,on"_qs);
    ClickTab(1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on,off"_qs);
}

// Three tabs, each with its own axes, scales, layout, titles, block switch, annotation choice
// and X axis shown or hidden, come back as they were after a save and a reopen.
TEST_F(MainLegend, ThreeTabsComeBackWholeAfterSaveAndReopen)
{
    OpenCsv();
    ASSERT_TRUE(Legend->AddLegendArrow(1000, 1000, 2000, 2000));
    ASSERT_GE(Model->StrGridPos->RowCount(), 4);
    struct TTab
    {
        int Y1, R1, Layout;
        const char* Factor;
        const char* Max;
        const char* Title;
        bool BlockOn, ArrowOn, ShowX;
    };
    const TTab tabs[] = {
        {6, -1, 1, "2", "10", "zero", true, true, true},
        {7, 6, 2, "3", "20", "one", false, false, false},
        {7, -1, 3, "4", "30", "two", true, false, true},
    };
    const auto set = [&](const TTab& t) {
        Model->AssignAxis(5, TAxisId::X);
        Model->AssignAxis(t.Y1, TAxisId::Y1);
        Model->AssignAxis(t.R1, Model->RowR[0], QStringLiteral("R1"));
        kvtest::Writable(*Model, TGraphTable::Axis).SetCells(TAxisRow::Factor, 5, QString::fromLatin1(t.Factor));
        // A fixed maximum: the drawing ranges automatic ones afresh.
        kvtest::Writable(*Model, TGraphTable::Axis).SetCells(TAxisRow::AutoFlags, t.Y1, QStringLiteral("0"));
        kvtest::Writable(*Model, TGraphTable::Axis).SetCells(TAxisRow::Max, t.Y1, QString::fromLatin1(t.Max));
        Model->SetCurrentRow(TGraphTable::Pos, t.Layout);
        Form->Project.DrawOption.Title1 = QString::fromLatin1(t.Title);
        Form->Project.DrawOption.Title2 = QString::fromLatin1(t.Title) + u'2';
        Model->SetBlockSwitch(1, t.BlockOn);
        if ((Switches(TLegendKind::Arrow) == u"sw,on"_qs) != t.ArrowOn)
            Legend->ToggleLegendRow(TLegendKind::Arrow, 1);
        Form->Actions.ActionShowXaxis->setChecked(t.ShowX);
    };
    const auto check = [&](int i) {
        SCOPED_TRACE(i);
        const TTab& t = tabs[i];
        EXPECT_EQ(Model->RowX, 5);
        EXPECT_EQ(Model->RowY[0], t.Y1);
        EXPECT_EQ(Model->RowR[0], t.R1);
        EXPECT_EQ(Model->StrGridAxis->Cells(TAxisRow::Factor, 5), QString::fromLatin1(t.Factor));
        EXPECT_EQ(Model->StrGridAxis->Cells(TAxisRow::Max, t.Y1), QString::fromLatin1(t.Max));
        EXPECT_EQ(Model->CurrentRow(TGraphTable::Pos), t.Layout);
        EXPECT_EQ(Form->Project.DrawOption.Title1, QString::fromLatin1(t.Title));
        EXPECT_EQ(Form->Project.DrawOption.Title2, QString::fromLatin1(t.Title) + u'2');
        EXPECT_EQ(Model->StrGridBlock->Cells(TBlockRow::sw, 1), t.BlockOn ? u"on"_qs : u"off"_qs);
        EXPECT_EQ(Switches(TLegendKind::Arrow), t.ArrowOn ? u"sw,on"_qs : u"sw,off"_qs);
        EXPECT_EQ(Form->Actions.ActionShowXaxis->isChecked(), t.ShowX);
        // The switch reaches the page drawing through the view.
        EXPECT_EQ(Form->CurrentGraphView().ShowXAxisTexts, t.ShowX);
    };
    set(tabs[0]);
    for (int i = 1; i < 3; ++i) {
        Form->Tabs.ActionInsertTabExecute(1);
        ASSERT_EQ(Form->TabControl1->TabIndex(), i);
        set(tabs[i]);
    }
    for (int i : {0, 1, 2, 1}) {
        ClickTab(i);
        check(i);
    }

    // Saved while a tab with the X axis shown is current: the hidden one stays hidden.
    ClickTab(2);
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const QString path = Form->Project.File.Path();
    ClickTab(0);
    DialogSeam::PushAnswer(mrNo);
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    ASSERT_EQ(Form->TabControl1->TabCount(), 3);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 2);
    check(2);
    for (int i : {1, 0, 2}) {
        ClickTab(i);
        check(i);
    }
}

} // namespace

// A text switched on in the annotation window is drawn at once, and where it stands goes into
// its row's rectangle cells through the document's command, as the page drawing puts it there:
// the same cells a whole drawing of the page gives, and no change of the user's.
TEST_F(MainLegend, ATextSwitchedOnTakesThePlaceAWholeDrawingGivesIt)
{
    OpenCsv();
    Model->AssignAxis(5, TAxisId::X);
    Model->AssignAxis(6, TAxisId::Y1);
    ASSERT_TRUE(Legend->AddLegendText(3000, 4000));
    Form->ActionDrawExecute(true);
    const auto rect = [this] {
        QStringList cells;
        for (int col = TLegendTextRow::RectTop; col < TLegendTextRow::RectTop + 4; ++col)
            cells << Legend->StrGridText->Cells(col, 1);
        return cells;
    };
    const QStringList drawn = rect();
    ASSERT_FALSE(drawn.join(QString()).isEmpty()) << "the drawing gives the text its place";
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    ASSERT_FALSE(Form->Project.Modified());

    // The places a drawing writes are emptied, as a file that kept none would have them; the
    // window's drawing of the one row puts them back.
    TDocumentEdit none = TDocumentEdit::CellTexts(u"places lost"_qs, *Legend->StrGridText);
    for (int col = TLegendTextRow::RectTop; col < TLegendTextRow::RectTop + 4; ++col)
        none.SetDrawn(col, 1, QString());
    Legend->Edit(none);
    ASSERT_TRUE(rect().join(QString()).isEmpty());
    int edits = 0;
    Legend->Hooks.Edit = [this, &edits](const TDocumentEdit& edit) {
        ++edits;
        return Form->Project.Edit(edit);
    };
    Legend->Hooks.DrawRow(TLegendKind::Text, 1);
    EXPECT_EQ(rect(), drawn);
    EXPECT_EQ(edits, 1) << "the place goes through the command";
    EXPECT_FALSE(Form->Project.Modified()) << "a place drawn is no change of the user's";
}
