#include "app/MainLegend.h"
#include "controls/KvTabControl.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/SettingHis.h"
#include "tests/app/MainFixture.h"

#include <QAction>

namespace {

// The main window with the annotation rows joined to it, as the program starts them.
class MainLegend : public kvtest::MainWithModel
{
protected:
    void SetUp() override
    {
        MainWithModel::SetUp();
        FormLegend = &Legend;
        JoinLegendModel(*Form, Legend);
    }
    void TearDown() override
    {
        FormLegend = nullptr;
        MainWithModel::TearDown();
    }
    QString Switches(TLegendKind kind) const { return Legend.LegendOnList(kind); }

    TFormLegend Legend;
};

TEST_F(MainLegend, AnnotationsAndEachTabsSwitchesSurviveSaveAndReopen)
{
    OpenCsv();
    Model->AssignAxis(5, TAxisId::X);
    Model->AssignAxis(6, TAxisId::Y1);
    ASSERT_TRUE(Legend.AddLegendText(3000, 4000));
    Legend.StrGridText->SetCells(TLegendTextRow::Text, 1, u"first\\nsecond"_qs);
    ASSERT_TRUE(Legend.AddLegendArrow(1000, 1000, 2000, 2000));
    ASSERT_TRUE(Legend.AddLegendArrow(1000, 2000, 2000, 3000));
    EXPECT_TRUE(Form->ActionSaveKVX->isEnabled());

    // A second tab shows the first arrow off; the first tab keeps it on.
    Form->ActionInsertTabExecute(1);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    Legend.ToggleLegendRow(TLegendKind::Arrow, 1);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
    ClickTab(1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,off,on"_qs);

    // Moving a row takes each tab's choice with it.
    Legend.MoveLegendRow(TLegendKind::Arrow, 1, 2);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
    ClickTab(1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    EXPECT_EQ(Legend.StrGridArrow->Cells(TLegendArrowRow::Y0, 1), u"2000"_qs);

    ASSERT_TRUE(Form->ActionSaveKVXExecute(true));
    const QString path = Form->Project.Path();
    DialogSeam::PushAnswer(mrNo);
    ASSERT_TRUE(Form->OpenProject(path, false, false));
    ASSERT_EQ(Legend.StrGridText->RowCount(), 2);
    EXPECT_EQ(Legend.StrGridText->Cells(TLegendTextRow::Text, 1), u"first\\nsecond"_qs);
    ASSERT_EQ(Legend.StrGridArrow->RowCount(), 3);
    EXPECT_EQ(Legend.StrGridArrow->Cells(TLegendArrowRow::Y0, 1), u"2000"_qs);
    ASSERT_EQ(Form->TabControl1->TabIndex(), 1);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,off"_qs);
    ClickTab(0);
    EXPECT_EQ(Switches(TLegendKind::Arrow), u"sw,on,on"_qs);
}

} // namespace
