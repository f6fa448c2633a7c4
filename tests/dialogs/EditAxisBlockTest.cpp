/*
 * Drives the axis and block pages of TEditDlg without showing the dialog: a test writes cells into
 * a grid row, opens the page on it, works the controls or calls their handlers, and compares
 * cells, controls and messages. Services holds the grids and drawing options the editor reads and
 * writes, and its ModifiedMarks counts the edits that changed something. DialogSeam stands in for
 * the message boxes, so an answer has to be pushed before the call that shows one. The row must be
 * filled before Open, because that is when the cells are loaded into the controls.
 */
#include "tests/dialogs/EditDlgTestSupport.h"

#include "draw/Readout.h"
#include "platform/rtl/FormatSettings.h"
#include "select/GraphTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>

namespace edittest {
namespace {

// ---- axis page -------------------------------------------------------------------------------

class AxisPage : public EditDlgTest
{
protected:
    // The row has a neighbour on both sides in the eight-row grid, which the row step tests need.
    static constexpr int Row = 5;
    void SetUp() override
    {
        // The base class makes the application object and the dialog first. The format settings
        // come after them and are in place before any row is loaded, so expected texts such as 1.5
        // and 06:00:00 do not depend on the locale of the machine.
        EditDlgTest::SetUp();
        Settings = std::make_unique<TScopedFormatSettings>(InvariantFormatSettings());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the settings go first, then the base class destroys the
        // dialog.
        Settings.reset();
        EditDlgTest::TearDown();
    }
    // The arguments land in columns 5 (flags), 6 (max), 7 (min), 8 (pitch) and 10 (kind); the
    // maximum comes before the minimum, as in the grid. The other cells are fixed, so a difference
    // after OK comes from these values or from what the test does to the controls.
    void SetAxis(const QString& flags, const QString& max, const QString& min, const QString& pitch,
                 const QString& kind)
    {
        SetRow(Grid(epAxis), Row, {"1", "Y1", "T", "1", "0", flags, max, min, pitch, "5", kind, "3", "0", "0"});
    }
    std::unique_ptr<TScopedFormatSettings> Settings;
};

// Flags 15 sets all four automatic bits. The minimum is still rewritten from 1.50 to 1.5 on OK,
// yet the project is not marked, because the test for a change does not look at automatic values.
TEST_F(AxisPage, AutoLimitsAreLeftOutOfTheChangeTest)
{
    SetAxis("15", "20.50", "1.50", "2.0", "0");
    Open(epAxis, Row);
    for (QCheckBox* box : {Dlg->JvCheckBoxMin, Dlg->JvCheckBoxMax, Dlg->JvCheckBoxPitch, Dlg->JvCheckBoxGrid})
        EXPECT_TRUE(box->isChecked());
    // RowCopy is what the row is compared with later. Columns 6 to 9 hold the word auto in place
    // of their numbers, so new text in those cells cannot count as a difference.
    for (int col = 6; col <= 9; ++col)
        EXPECT_EQ(Dlg->RowCopy[col], QStringLiteral("auto"));
    Close(true);
    const QStringList row = RowOf(Grid(epAxis), Row);
    EXPECT_EQ(row[5], QStringLiteral("15"));
    EXPECT_EQ(row[7], QStringLiteral("1.5")) << "reformatted by the kind";
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

// The counterpart of the automatic case: with flags 0 the limits take part in the comparison, so
// 1.50 becoming 1.5 is a change of text and gives one mark, although the number is the same.
TEST_F(AxisPage, AFixedLimitReformattedCountsAsAChange)
{
    SetAxis("0", "20.5", "1.50", "2", "0");
    Open(epAxis, Row);
    Close(true);
    EXPECT_EQ(Grid(epAxis).Cells(7, Row), QStringLiteral("1.5"));
    EXPECT_EQ(Services.ModifiedMarks, 1);
}

// An end left as shown whose text would read back as another number than its cell (digits
// beyond those shown, a moment shown to the millisecond) keeps its cell to the last digit, fixed
// or automatic, and OK changes nothing; only a text that reads back as the cell's very number is
// written in the cell's place.
TEST_F(AxisPage, ALimitItsTextWouldChangeKeepsItsCell)
{
    // Both value forms run once with fixed and once with automatic limits, since the two take
    // different ways through the test for a change. Flags 7 and 3 set automatic bits, flags 0 sets
    // none.
    const struct
    {
        const char* Name;
        const char* Flags;
        const char* Max;
        const char* Min;
        const char* Pitch;
        const char* Kind;
    } cases[] = {
        {"numbers, fixed", "0", "20.123456789012345", "1.2345678901234567", "0.30000000000000004", "0"},
        {"numbers, automatic", "7", "20.123456789012345", "1.2345678901234567", "0.30000000000000004", "0"},
        {"moments, fixed", "0", "38637.98765432101", "38636.12345678901", "0.25", "2"},
        {"moments, automatic", "3", "38637.98765432101", "38636.12345678901", "0.25", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetAxis(c.Flags, c.Max, c.Min, c.Pitch, c.Kind);
        // The counter runs on through the cases, so each case compares with the count it started
        // from.
        const int marks = Services.ModifiedMarks;
        Open(epAxis, Row);
        // Makes sure the case tests something: if the box showed the whole cell text, keeping the
        // cell would prove nothing.
        EXPECT_NE(Dlg->MaskEditMin->text(), QString::fromLatin1(c.Min));
        Close(true);
        const QStringList row = RowOf(Grid(epAxis), Row);
        EXPECT_EQ(row[6].toStdString(), c.Max);
        EXPECT_EQ(row[7].toStdString(), c.Min);
        EXPECT_EQ(row[8].toStdString(), c.Pitch);
        EXPECT_EQ(Services.ModifiedMarks, marks);
    }
}

// Setting the text clears the Auto box by itself, without a handler call. The minimum's automatic
// bit is 1, so the flags go from 15 to 14 and the other three values stay automatic.
TEST_F(AxisPage, TypingALimitMakesItFixed)
{
    SetAxis("15", "20", "1", "2", "0");
    Open(epAxis, Row);
    Dlg->MaskEditMin->setText(QStringLiteral("-3"));
    EXPECT_FALSE(Dlg->JvCheckBoxMin->isChecked());
    Close(true);
    EXPECT_EQ(Grid(epAxis).Cells(7, Row), QStringLiteral("-3"));
    EXPECT_EQ(Grid(epAxis).Cells(5, Row), QStringLiteral("14"));
    EXPECT_EQ(Services.ModifiedMarks, 1);
}

// Covers loading a time axis and switching it to a number axis. The limits are day numbers with
// the time of day as fraction: 38636.5 is noon, and a pitch of 0.25 is a quarter of a day, shown
// as 06:00:00.
TEST_F(AxisPage, TimeKindsShowLimitsAsDatesWithAMask)
{
    SetAxis("0", "38637", "38636.5", "0.25", "2");
    Open(epAxis, Row);
    const QString minText = TimeToAxisText(38636.5, -99999.99);
    EXPECT_EQ(Dlg->MaskEditMin->text(), minText);
    EXPECT_EQ(Dlg->EditMaskOf(Dlg->MaskEditMin), TimeEditMask(minText));
    EXPECT_TRUE(Dlg->EditMaskOf(Dlg->MaskEditMin).endsWith(QStringLiteral("cccc")));
    EXPECT_EQ(Dlg->MaskEditPitch->text(), QStringLiteral("06:00:00"));
    EXPECT_FALSE(Dlg->EditMaskOf(Dlg->MaskEditPitch).isEmpty());
    EXPECT_FALSE(Dlg->GroupBoxTimeFormat->isEnabled());

    // The second Open loads the row anew over the controls, and nothing has been written in
    // between. Flags 5 is bits 1 and 4, the minimum and the pitch, so the maximum alone of the
    // three is fixed. The pitch 7 is shown as a plain number, and the mask left from 06:00:00 has
    // to go.
    SetAxis("5", "38637", "38636.5", "7", "2");
    Open(epAxis, Row);
    EXPECT_EQ(Dlg->MaskEditPitch->text(), QStringLiteral("7"));
    EXPECT_TRUE(Dlg->EditMaskOf(Dlg->MaskEditPitch).isEmpty());

    // Back to a number axis: day numbers again, Auto states untouched by the text changes.
    Dlg->SetAxisKindIndex(akNormalAuto);
    // Converting the limits sets new texts in the edits. Typing would clear the Auto boxes here,
    // so the conversion must keep them as flags 5 set them.
    Dlg->RadioGroupTypeClick();
    EXPECT_EQ(Dlg->MaskEditMin->text(), QStringLiteral("38636.5"));
    EXPECT_TRUE(Dlg->EditMaskOf(Dlg->MaskEditMin).isEmpty());
    EXPECT_TRUE(Dlg->JvCheckBoxMin->isChecked());
    EXPECT_FALSE(Dlg->JvCheckBoxMax->isChecked());
    EXPECT_TRUE(Dlg->JvCheckBoxPitch->isChecked());
}

// Ignores both arguments. The answer 11 differs from the 6 that 2*3 really gives, so seeing 11
// proves that the evaluator was asked.
double AnswersEleven(const char16_t*, double)
{
    return 11;
}

// A limit typed as an expression is computed by the evaluator of the edited document: it
// passes the check at OK and shows its value when the kind is chosen again; without an
// evaluator it is no number and OK names it.
TEST_F(AxisPage, ExpressionLimitsComputeWithTheDocumentsEvaluator)
{
    SetAxis("0", "20", "1", "2", "0");
    Services.Evaluate = AnswersEleven;
    Open(epAxis, Row);
    Dlg->MaskEditMax->setText(QStringLiteral("2*3"));
    EXPECT_TRUE(Dlg->RowCanBeSaved());
    EXPECT_TRUE(DialogSeam::Shown().empty());
    // Choosing the kind again replaces the expression by its value, so the edit holds 11 from here
    // on and the expression has to be typed anew for the second half.
    Dlg->RadioGroupTypeClick();
    EXPECT_EQ(Dlg->MaskEditMax->text(), QStringLiteral("11"));

    // Taken away while the editor is open: the check must ask the services for the evaluator each
    // time and not keep the one it had when the row was loaded.
    Services.Evaluate = nullptr;
    Dlg->MaskEditMax->setText(QStringLiteral("2*3"));
    // Pushed before the check, since the message box opens inside RowCanBeSaved and needs its
    // answer there.
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(Dlg->RowCanBeSaved());
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{QStringLiteral("\"2*3\" is not a number, a date or a time.")});
}

// Moving to another row ("Save and Next Line", "Save and Before Line") saves the row as OK does,
// so it makes OK's check: a limit that is no value is named as OK names it, and the editor stays
// on the row with the text as typed and the row as it was. A value the check takes goes with the
// step.
TEST_F(AxisPage, ARowStepRefusesWhatOKRefuses)
{
    SetAxis("0", "20", "1", "2", "0");
    // A step loads the row it moves to, so both neighbours get the same valid cells.
    for (int row : {Row - 1, Row + 1})
        SetRow(Grid(epAxis), row, RowOf(Grid(epAxis), Row));
    for (const int step : {1, -1}) {
        SCOPED_TRACE(step);
        const QStringList before = RowOf(Grid(epAxis), Row);
        Open(epAxis, Row);
        // Clears what the previous pass showed, so that the list compared at the end of the pass
        // holds just the two messages of this one.
        DialogSeam::Reset();
        Dlg->MaskEditMax->setText(QStringLiteral("tomorrow"));
        DialogSeam::PushAnswer(mrOk);
        Dlg->ToolButtonFwdNextClick(step);
        // The refused step leaves all three as they were: the current row, the text in the edit
        // and the cells of the row.
        EXPECT_EQ(Services.CurrentRow(epAxis), Row);
        EXPECT_EQ(Dlg->MaskEditMax->text(), QStringLiteral("tomorrow"));
        EXPECT_EQ(RowOf(Grid(epAxis), Row), before);
        // OK says the same of the same text.
        DialogSeam::PushAnswer(mrOk);
        // Clears the result first, so that afterwards it tells whether accept() went through or
        // stopped at the check.
        Dlg->setResult(0);
        Dlg->accept();
        EXPECT_NE(Dlg->result(), QDialog::Accepted);
        const QString message = QStringLiteral("\"tomorrow\" is not a number, a date or a time.");
        // Two equal entries, the first from the row step and the second from accept(), show that
        // both make the same check.
        EXPECT_EQ(DialogSeam::ShownTexts(), (QStringList{message, message}));
    }
    EXPECT_EQ(Services.ModifiedMarks, 0);

    // Opening again loads the row's own 20 over the refused text. The value 30 then passes the
    // check, is written to the row that is left, and gives the single mark of the whole test.
    Open(epAxis, Row);
    Dlg->MaskEditMax->setText(QStringLiteral("30"));
    Dlg->ToolButtonFwdNextClick(1);
    EXPECT_EQ(Services.CurrentRow(epAxis), Row + 1);
    EXPECT_EQ(Grid(epAxis).Cells(TAxisRow::Max, Row), QStringLiteral("30"));
    EXPECT_EQ(Services.ModifiedMarks, 1);
}

// The scale's factor and offset are read as numbers wherever they are drawn: a text that is
// none (a decimal comma) is refused with its reason by OK and by a row step alike, and the row
// keeps what it held. Left empty they are the defaults, 1 and 0.
TEST_F(AxisPage, TheScaleFactorAndOffsetAreCheckedByOkAndTheRowStepsAlike)
{
    const struct
    {
        const char* Name;
        // A pointer to member lets one table name either edit; it is applied to the dialog in the
        // loop.
        QLineEdit* TEditDlg::*Edit;
        const char* Text;
        bool Refused;
    } cases[] = {
        {"factor with a comma", &TEditDlg::EditScaleA, "1,8", true},
        {"offset with a comma", &TEditDlg::EditScaleB, "3,2", true},
        {"a word", &TEditDlg::EditScaleA, "twice", true},
        {"factor with a point", &TEditDlg::EditScaleA, "1.8", false},
        {"whole offset", &TEditDlg::EditScaleB, "32", false},
        {"empty factor", &TEditDlg::EditScaleA, "", false},
    };
    for (const auto& c : cases) {
        for (const bool step : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (step ? ", row step" : ", OK"));
            // Filled anew in each pass, because an accepted row step of an earlier pass has
            // written its text into the row.
            SetAxis("0", "20", "1", "2", "0");
            Services.Evaluate = nullptr;
            Open(epAxis, Row);
            DialogSeam::Reset();
            // Pushed for accepted texts too, where no message is expected. The Reset at the start
            // of the next pass keeps such an answer from being carried over.
            DialogSeam::PushAnswer(mrOk);
            ((*Dlg).*c.Edit)->setText(QString::fromLatin1(c.Text));
            if (step) {
                Dlg->ToolButtonFwdNextClick(-1);
                // The step goes back one row. This test never fills that row, so only the position
                // is checked and not what is loaded there.
                EXPECT_EQ(Services.CurrentRow(epAxis), c.Refused ? Row : Row - 1);
            } else {
                EXPECT_EQ(Dlg->RowCanBeSaved(), !c.Refused);
            }
            if (c.Refused) {
                EXPECT_EQ(DialogSeam::ShownTexts(),
                          QStringList{QStringLiteral("\"%1\" is not a number.").arg(QString::fromLatin1(c.Text))});
                // Both cells are checked whichever edit held the refused text: neither the text
                // itself nor a default may reach the row.
                EXPECT_EQ(RowOf(Grid(epAxis), Row).value(TAxisRow::Factor), QStringLiteral("1"));
                EXPECT_EQ(RowOf(Grid(epAxis), Row).value(TAxisRow::Offset), QStringLiteral("0"));
            } else {
                EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            }
            Close(false);
        }
    }
}

// Runs through the kinds by filling and opening the same row again and again. Nothing is closed in
// between, so the group's state has to follow each load, whatever the kind before it left behind.
TEST_F(AxisPage, OnlyTheUserFormatKindEnablesTheTimeFormat)
{
    for (int kind = 0; kind < AxisKindCount; ++kind) {
        SetAxis("15", "1", "0", "0.5", QString::number(kind));
        Open(epAxis, Row);
        EXPECT_EQ(Dlg->GroupBoxTimeFormat->isEnabled(), kind == akTimeUser) << kind;
    }
}

// The time format is kept in the drawing options and not in a cell of the row, so OK has to
// compare it separately. With flags 15 the limits cannot add a mark of their own.
TEST_F(AxisPage, ChangingOnlyTheTimeFormatIsSavedAndMarksTheProject)
{
    Services.Options.TimeFormat = QStringLiteral("h:nn");
    SetAxis("15", "1", "0", "0.5", "5");
    Open(epAxis, Row);
    // Sets a text that is in neither the options nor the chosen list entry, so the later
    // comparison shows that the click replaced it.
    Dlg->EditTimeFormat->setText(QStringLiteral("hand edit"));
    Dlg->ListBoxTimeFormat->setCurrentRow(10);
    // Selecting a row from code does not send a click in Qt, so the handler is called directly.
    Dlg->ListBoxTimeFormatClick();
    EXPECT_EQ(Dlg->EditTimeFormat->text(), QStringLiteral("AM/PMh:nn:ss"));
    Close(true);
    EXPECT_EQ(Services.Options.TimeFormat, QStringLiteral("AM/PMh:nn:ss"));
    EXPECT_EQ(Services.ModifiedMarks, 1);

    // Cancel discards the edit.
    Open(epAxis, Row);
    Dlg->EditTimeFormat->setText(QStringLiteral("yyyy"));
    Close(false);
    EXPECT_EQ(Services.Options.TimeFormat, QStringLiteral("AM/PMh:nn:ss"));
}

TEST_F(AxisPage, AKindTheListDoesNotOfferIsKept)
{
    // The fixed values 2, 1 and 0.5 are already in the form OK writes, so they add no mark. Kind 9
    // has to come back from the row, since the list has no entry that stands for it.
    SetAxis("0", "2", "1", "0.5", "9");
    EXPECT_EQ(RoundTrip(epAxis, Row)[10], QStringLiteral("9"));
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

// ---- block page ------------------------------------------------------------------------------

class BlockPage : public EditDlgTest
{
protected:
    // Row 0 is the fixed heading row of the block grid, so this is the first row with data.
    static constexpr int Row = 1;
    // The arguments go to columns 10 (flags), 17 and 18 (packed mark and line of the right side),
    // 4 (mark) and 13 (tag origin). The Y side has colour 255 and the right side 65280, so a test
    // can tell which side a control shows.
    void SetBlock(int flags, const QString& rMark = QStringLiteral("0"), const QString& rLine = QStringLiteral("0"),
                  const QString& mark = QStringLiteral("3"), const QString& origin = QStringLiteral("5"))
    {
        SetRow(Grid(epBlock), Row,
               {"on", "name", "tag", "2", mark, "1", "120", "40", "30", "150", QString::number(flags), "255", "key",
                origin, "45", "f", "65280", rMark, rLine, "", "name"});
    }
};

// The bits for tag origin and angle mean "not automatic", so with flags 0 these two boxes are
// checked while the others are clear.
TEST_F(BlockPage, FlagsZeroLeaveOnlyTheAutoBoxesChecked)
{
    SetBlock(0);
    Open(epBlock, Row);
    for (QGroupBox* g : {Dlg->JvGroupBoxBlock, Dlg->JvGroupBoxTag, Dlg->JvGroupBoxY, Dlg->JvGroupBoxMarkY,
                         Dlg->JvGroupBoxLineY})
        EXPECT_FALSE(g->isChecked()) << g->title().toStdString();
    EXPECT_FALSE(Dlg->JvCheckBoxR->isChecked());
    EXPECT_FALSE(Dlg->CheckBoxTagPos->isChecked());
    EXPECT_TRUE(Dlg->JvCheckBoxTagOrigin->isChecked());
    EXPECT_TRUE(Dlg->JvCheckBoxTagAngle->isChecked());
    for (int k = 0; k < PanelCount; ++k) {
        EXPECT_FALSE(Dlg->CheckBoxY[static_cast<size_t>(k)]->isChecked());
        EXPECT_FALSE(Dlg->CheckBoxR[static_cast<size_t>(k)]->isChecked());
    }
}

TEST_F(BlockPage, WithoutARightStyleTheYStyleIsPackedForR)
{
    // The right style bit is missing, so the right side's own colour 65280 and its zero codes must
    // give way to the Y side. Mark 3 with size 120 and width 30 packs to 3120030, and the line
    // packs to 102040150.
    SetBlock(TBlockFlags::bfMark | TBlockFlags::bfLine | 0x400000);
    Open(epBlock, Row);
    Close(true);
    const QStringList row = RowOf(Grid(epBlock), Row);
    EXPECT_EQ(row[TBlockRow::Rcolor], QStringLiteral("255"));
    EXPECT_EQ(row[TBlockRow::RMarkCode], QString::number(MarkCode({3, 120, 30})));
    EXPECT_EQ(row[TBlockRow::RLineCode], QString::number(LineCode({1, 2, 40, 150})));
    // Unknown bits go; the R bits follow the Y bits; both Auto boxes set the "not auto" bits clear.
    EXPECT_EQ(row[TBlockRow::dSW].toInt(), TBlockFlags::bfMark | TBlockFlags::bfLine | TBlockFlags::bfRightMark
                                               | TBlockFlags::bfRightLine);
}

TEST_F(BlockPage, TheRightSideShowsOnTabRAndSavingReturnsToY)
{
    // The codes are decimal fields read from the right in threes: 3012034 is mark 3, size 012 and
    // width 034; 312025100 ends in width 025 and pitch 100, with curve 12 and line type 3 before
    // them.
    SetBlock(TBlockFlags::bfRightStyle | TBlockFlags::bfRightMark, QStringLiteral("3012034"),
             QStringLiteral("312025100"));
    Open(epBlock, Row);
    EXPECT_EQ(Dlg->ComboBoxMarkY->currentIndex(), 3);
    // The same controls serve both sides, so changing the tab stores one side and loads the other
    // into them.
    Dlg->TabControlYR->setCurrentIndex(1);
    EXPECT_EQ(Dlg->ComboBoxMarkY->currentIndex(), 3);
    EXPECT_EQ(Dlg->JvSpinEditMarkSizeY->value(), 12);
    EXPECT_EQ(Dlg->JvSpinEditMarkWidthY->value(), 34);
    EXPECT_EQ(Dlg->ComboBoxCurveY->currentIndex(), 12);
    EXPECT_EQ(Dlg->JvColorComboBoxY->Color(), 65280);
    EXPECT_TRUE(Dlg->JvGroupBoxMarkY->isChecked());
    EXPECT_FALSE(Dlg->JvGroupBoxLineY->isChecked());
    // Changes the right side only: its code goes from 3012034 to 3200034, while the Y side's size
    // column stays at 120.
    Dlg->JvSpinEditMarkSizeY->setValue(200);
    Close(true);
    EXPECT_EQ(Dlg->TabControlYR->currentIndex(), 0);
    const QStringList row = RowOf(Grid(epBlock), Row);
    EXPECT_EQ(row[TBlockRow::MkSz], QStringLiteral("120")) << "Y side in columns 3 to 9";
    EXPECT_EQ(row[TBlockRow::color], QStringLiteral("255"));
    EXPECT_EQ(row[TBlockRow::RMarkCode], QStringLiteral("3200034"));
    EXPECT_EQ(row[TBlockRow::RLineCode], QStringLiteral("312025100"));
}

// A kind the list does not offer shows no selection; saving on tab R must keep it, not pack -1.
TEST_F(BlockPage, AnUnselectedListOnTabRKeepsTheRowValue)
{
    // Both sides hold marks outside the list: 77 for Y, and 45 for the right side, where 45010010
    // is mark 45 with size 10 and width 10.
    SetBlock(TBlockFlags::bfRightStyle, QStringLiteral("45010010"), QStringLiteral("0"), QStringLiteral("77"));
    Open(epBlock, Row);
    EXPECT_EQ(Dlg->ComboBoxMarkY->currentIndex(), -1);
    Dlg->TabControlYR->setCurrentIndex(1);
    EXPECT_EQ(Dlg->ComboBoxMarkY->currentIndex(), -1);
    EXPECT_EQ(Dlg->EncodeMarkCode(), 45010010);
    Close(true);
    EXPECT_EQ(Grid(epBlock).Cells(TBlockRow::RMarkCode, Row), QStringLiteral("45010010"));
    EXPECT_EQ(Grid(epBlock).Cells(TBlockRow::Mk, Row), QStringLiteral("77"));
}

// Types whose index divides by 5 (0, 5, 10 and so on) are solid. The line bit is set because Qt
// disables the children of an unchecked group box, which would hide the difference.
TEST_F(BlockPage, SolidLineTypesTakeNoPitch)
{
    SetBlock(TBlockFlags::bfLine);
    Open(epBlock, Row);
    for (int type = 0; type < LineTypeCount; ++type) {
        Dlg->ComboBoxLineY->setCurrentIndex(type);
        EXPECT_EQ(Dlg->JvSpinEditLinePitchY->isEnabled(), type % 5 != 0) << type;
    }
}

TEST_F(BlockPage, NoShowBoxesFollowThePanelCount)
{
    // Set before Open, since the boxes are enabled from the panel count when the row loads. With
    // two panels, indexes 0 and 1 can be used.
    Services.Panels = 2;
    // Bit 0x20 hides the second panel's Y side; the R box of the same panel must stay clear.
    SetBlock(TBlockFlags::bfNoShowAxes | 0x20);
    Open(epBlock, Row);
    EXPECT_TRUE(Dlg->CheckBoxY[1]->isEnabled());
    for (int k = 2; k < PanelCount; ++k)
        EXPECT_FALSE(Dlg->CheckBoxY[static_cast<size_t>(k)]->isEnabled()) << k;
    EXPECT_TRUE(Dlg->CheckBoxY[1]->isChecked());
    EXPECT_FALSE(Dlg->CheckBoxR[1]->isChecked());
}

TEST_F(BlockPage, TheTagFollowsANameItEqualledOnEntering)
{
    SetBlock(0);
    Grid(epBlock).SetCells(TBlockRow::TagName, Row, QStringLiteral("name"));
    Open(epBlock, Row);
    // Stands for the focus entering the name edit. The comparison of tag and name is made at this
    // moment, and later changes of the name go by it.
    Dlg->JvComboEditBlockNameEnter();
    Dlg->JvComboEditBlockName->setText(QStringLiteral("renamed"));
    EXPECT_EQ(Dlg->JvComboEditTagName->text(), QStringLiteral("renamed"));
    Dlg->JvComboEditTagName->setText(QStringLiteral("own"));
    // Entering again compares anew: the tag is now "own" and the name "renamed", so the tag no
    // longer follows.
    Dlg->JvComboEditBlockNameEnter();
    Dlg->JvComboEditBlockName->setText(QStringLiteral("again"));
    EXPECT_EQ(Dlg->JvComboEditTagName->text(), QStringLiteral("own"));
}

TEST_F(BlockPage, AnEmptyTagOriginLoadsAsLeftCentre)
{
    // The origin bit is set, so the origin is not automatic and its list is enabled, but the cell
    // is empty. The list then has to show the default and not an empty selection.
    SetBlock(TBlockFlags::bfTag | TBlockFlags::bfTagOrigin, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), QString());
    Open(epBlock, Row);
    EXPECT_EQ(Dlg->ComboBoxTagOrigin->currentIndex(), DefaultTagOrigin);
    EXPECT_TRUE(Dlg->ComboBoxTagOrigin->isEnabled());
}

TEST_F(BlockPage, ThePreviewDrawsTheStyle)
{
    SetBlock(TBlockFlags::bfMark | TBlockFlags::bfLine);
    Open(epBlock, Row);
    const QImage image = Dlg->Image1->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    int red = 0;
    // Counts pixels of exactly the block's colour; 255 has its red in the low byte, so it is pure
    // red here. Blended edge pixels are left out, and the low bound of 20 keeps the test free of
    // the exact drawing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 20) << "the block's red line and mark";
}

} // namespace
} // namespace edittest
