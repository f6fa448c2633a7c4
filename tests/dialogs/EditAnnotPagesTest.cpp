/*
 * Drives the pages of a settings dialog through the grid rows behind them. A typical page test
 * writes a row of cells, opens the page on it, works the controls through Dlg, closes with true
 * for OK or false for Cancel, and reads the cells back. Services supplies fonts, options and the
 * data folder, and its ModifiedMarks count shows whether a pass through the dialog counted as a
 * change of the project. The line-list editor is run without a user, by a queued answer and a show
 * hook that reads or fills it. The owner-drawn items are checked against the drawing calls a
 * recording device keeps.
 */
#include "tests/dialogs/EditDlgTestSupport.h"

#include "dialogs/StListEdit.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/FormatSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace edittest {
namespace {

// ---- position page ---------------------------------------------------------------------------

class PositionPage : public EditDlgTest
{
protected:
    void SetLayout(const QString& size, const QString& type, const QString& w = QStringLiteral("210"),
                   const QString& h = QStringLiteral("297"))
    {
        // The cells go in by position: the paper size code is cell 1, the panel layout cell 2,
        // then the panel measures, with the paper's width and height last. The measures differ
        // from one another, so a value saved to the wrong column shows up in the row comparison.
        SetRow(Grid(epPosition), 1, {"L", size, type, "25", "20", "150", "100", "50", "30", "15", "40", "45", w, h});
    }
};

TEST_F(PositionPage, OnePanelDisablesTheOthersButSavesThem)
{
    SetLayout(QStringLiteral("0"), QStringLiteral("1"));
    Open(epPosition, 1);
    EXPECT_EQ(Dlg->PreviewFrames.size(), 1u);
    // The loop starts at 1 because the first panel's height stays in use with a single panel.
    for (int k = 1; k < 5; ++k)
        EXPECT_FALSE(Dlg->JvSpinEditDY[static_cast<size_t>(k)]->isEnabled()) << k;
    EXPECT_FALSE(Dlg->JvSpinEditDYY->isEnabled());
    Close(true);
    // The heights and the gap behind disabled controls must come back as they were, so that a
    // later switch to more panels finds them again.
    EXPECT_EQ(RowOf(Grid(epPosition), 1),
              (QStringList{"L", "0", "1", "25", "20", "150", "100", "50", "30", "15", "40", "45", "210", "297"}));
}

TEST_F(PositionPage, ThePreviewIsThePaperAtHalfScale)
{
    struct Case
    {
        const char* Size;
        const char* W;
        const char* H;
        QSize Preview;
        bool UserSize;
    };
    // Halves are cut down, not rounded: a user size of 211 x 299 gives 105 x 149. Code 7 is given
    // the same two cells but must ignore them, which shows in its height of 148 where the cells
    // would give 149.
    const Case cases[] = {
        {"1", "210", "297", QSize(148, 105), false},
        {"2", "210", "297", QSize(148, 210), false},
        {"4", "211", "299", QSize(105, 149), true},
        {"7", "211", "299", QSize(105, 148), false},
    };
    for (const Case& c : cases) {
        SetLayout(QString::fromLatin1(c.Size), QStringLiteral("2"), QString::fromLatin1(c.W), QString::fromLatin1(c.H));
        Open(epPosition, 1);
        EXPECT_EQ(Dlg->Image2->size(), c.Preview) << c.Size;
        EXPECT_EQ(Dlg->JvSpinEditW->isEnabled(), c.UserSize) << c.Size;
        EXPECT_EQ(Dlg->JvSpinEditH->isEnabled(), c.UserSize) << c.Size;
    }
}

TEST_F(PositionPage, PanelFramesStackWithTheirGap)
{
    SetLayout(QStringLiteral("0"), QStringLiteral("2"));
    Open(epPosition, 1);
    ASSERT_EQ(Dlg->PreviewFrames.size(), 2u);
    // The cells give left 25, top 20, width 150, heights 100 and 50 and a gap of 15. The first
    // frame runs from 20 to 120, halved to 10 and 60. The second runs from 20 + 100 + 15 = 135 to
    // 185, halved and cut to 67 and 92. The sides are 25 / 2 = 12 and 175 / 2 = 87.
    EXPECT_EQ(Dlg->PreviewFrames[0], TRect(12, 10, 87, 60));
    EXPECT_EQ(Dlg->PreviewFrames[1], TRect(12, 67, 87, 92));
    const QImage image = Dlg->Image2->pixmap().toImage();
    // One pixel on the first frame's corner and one inside it show that the frames are really
    // painted, not just computed.
    EXPECT_EQ(image.pixelColor(12, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::white));
}

TEST_F(PositionPage, ASizeCodeTheListDoesNotOfferIsKept)
{
    SetLayout(QStringLiteral("7"), QStringLiteral("2"));
    // OK with nothing touched must write the stored code back instead of the list's first or empty
    // choice, and must not mark the project as modified.
    EXPECT_EQ(RoundTrip(epPosition, 1)[1], QStringLiteral("7"));
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

// ---- text page -------------------------------------------------------------------------------

class TextPage : public EditDlgTest
{
protected:
    void SetText(const QString& origin, const QString& angle, const QString& noBack)
    {
        // The frame switch, space and width are fixed at 1, 50 and 10, so that the tests can tell
        // a kept value from a default one. The colour comes last.
        SetRow(Grid(epText), 1,
               {"on", "one\\ntwo", origin, "0", "0", "1", "50", "10", "", "", "", "", angle, noBack, "65535"});
    }
};

TEST_F(TextPage, CellsLoadAndSave)
{
    struct Case
    {
        const char* Angle;
        const char* Saved;
    };
    // Text that is no number loads as 0, and 200 is held to the limit of 180. The corrected value
    // is what OK saves, so the cell changes although nobody touched the control.
    for (const Case& c : {Case{"word", "0"}, Case{"200", "180"}, Case{"-45", "-45"}}) {
        SetText(QStringLiteral("5"), QString::fromLatin1(c.Angle), QStringLiteral("1"));
        Open(epText, 1);
        // The cell and the box have opposite senses: a 1 in the cell means no background, so the
        // box is clear. Ticking it further down therefore saves 0.
        EXPECT_FALSE(Dlg->CheckBoxBack->isChecked());
        Close(true);
        EXPECT_EQ(Grid(epText).Cells(TLegendTextRow::Angle, 1), QString::fromLatin1(c.Saved)) << c.Angle;
    }
    Open(epText, 1);
    Dlg->CheckBoxBack->setChecked(true);
    Dlg->JvGroupBoxBox->setChecked(false);
    // Switching the frame off disables its width, yet only the switch itself may change in the
    // row: the width of 10 and the space of 50 are still saved.
    EXPECT_FALSE(Dlg->JvSpinEditWidth->isEnabled());
    Close(true);
    const QStringList row = RowOf(Grid(epText), 1);
    EXPECT_EQ(row[TLegendTextRow::BackSW], QStringLiteral("0"));
    EXPECT_EQ(row[TLegendTextRow::Frame], QStringLiteral("0"));
    EXPECT_EQ(row[TLegendTextRow::Width], QStringLiteral("10"));
    EXPECT_EQ(row[TLegendTextRow::Space], QStringLiteral("50"));
    EXPECT_EQ(row[TLegendTextRow::color], QStringLiteral("65535"));
}

TEST_F(TextPage, TheLineListOpensWithTheAlignmentOfTheOrigin)
{
    SetText(QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0"));
    Open(epText, 1);
    struct Case
    {
        int Origin;
        TLineAlign Align;
    };
    for (const Case& c : {Case{5, TLineAlign::Right}, Case{7, TLineAlign::Centre}, Case{0, TLineAlign::Left}}) {
        // Only the control is changed and nothing is saved, so the alignment has to come from the
        // origin shown on the page at that moment, not from the grid.
        Dlg->ComboBox1->setCurrentIndex(c.Origin);
        EXPECT_EQ(Dlg->LineListAlign(Dlg->JvComboEdit1), c.Align) << c.Origin;
    }
    // The title's and the block name's editors do not follow the row: the title is centred
    // whatever the origin, and the block name borrows the font object of the options itself, hence
    // the comparison of addresses.
    EXPECT_EQ(Dlg->LineListAlign(Dlg->JvComboEditTitle), TLineAlign::Centre);
    EXPECT_EQ(Dlg->LineListFont(Dlg->JvComboEditBlockName), &Services.Options.BlockFont);

    QStringList shown;
    SetLineEditorShowHook([&shown](TStListEditDlg& editor) { shown = editor.Lines(); });
    // The answer must be queued before the click, since the click runs the line editor to its end
    // before it returns.
    DialogSeam::PushAnswer(mrOk);
    Dlg->JvComboEditButtonClick(Dlg->JvComboEdit1);
    // The hook refers to a local list, so it has to be removed before that list goes away.
    SetLineEditorShowHook(nullptr);
    // The cell holds a backslash and an n as two characters. The editor shows them as a line
    // break, and OK turns the break back into the same two characters.
    EXPECT_EQ(shown, (QStringList{"one", "two"}));
    EXPECT_EQ(Dlg->JvComboEdit1->text(), QStringLiteral("one\\ntwo"));
}

TEST_F(TextPage, TheRowFontChangesOnlyWithOk)
{
    SetText(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    Services.TextFonts[1]->SetName(QStringLiteral("DejaVu Sans"));
    Services.ChosenFace = QStringLiteral("DejaVu Serif");
    Open(epText, 1);
    // Button 0 changes the row's font, which is held by the dialog until OK; button 3 changes the
    // block font of the options, which takes effect at once. The Cancel that follows thus drops
    // the first choice and keeps the second.
    Dlg->FontButtonClick(0);
    Dlg->FontButtonClick(3);
    Close(false);
    EXPECT_EQ(Services.TextFonts[1]->Name(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Services.Options.BlockFont.Name(), QStringLiteral("DejaVu Serif")) << "option fonts change at once";
    EXPECT_EQ(Services.ModifiedMarks, 1) << "and are a change of the project, Cancel or not";
    Open(epText, 1);
    Dlg->FontButtonClick(3);
    Close(false);
    EXPECT_EQ(Services.ModifiedMarks, 1) << "the same font chosen again changes nothing";
    Open(epText, 1);
    Dlg->FontButtonClick(0);
    Close(true);
    EXPECT_EQ(Services.TextFonts[1]->Name(), QStringLiteral("DejaVu Serif"));
    // The count runs on through the whole test: one mark from the block font earlier and one from
    // this OK.
    EXPECT_EQ(Services.ModifiedMarks, 2);
}

TEST_F(TextPage, ARowWithoutAFontGetsTheDefault)
{
    SetText(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    Services.TextFonts[1].reset();
    // A face left over in the dialog, as if from a row opened before. Without it the test could
    // not tell a font reset on opening from one that was never set.
    Dlg->TextFont.SetName(QStringLiteral("DejaVu Serif"));
    Open(epText, 1);
    EXPECT_TRUE(Dlg->RowLoaded());
    EXPECT_EQ(Dlg->TextFont.Data(), TFont().Data());
    Close(true);
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

// ---- arrow and image pages -------------------------------------------------------------------

TEST_F(EditDlgTest, ArrowCoordinatesAreFreeAndTheWidthIsLimited)
{
    // Only the width of 1200 is out of bounds and comes back as 1000. The last cell lies just 8
    // above the lowest 32-bit signed integer and must keep its sign and every digit.
    SetRow(Grid(epArrow), 1, {"on", "-50000", "900000", "0", "0", "3", "1", "1200", "-2147483640"});
    Open(epArrow, 1);
    EXPECT_EQ(Dlg->JvSpinEditXA0->value(), -50000);
    EXPECT_EQ(Dlg->JvSpinEditYA0->value(), 900000);
    EXPECT_EQ(Dlg->JvSpinEditWidth2->value(), 1000);
    Close(true);
    EXPECT_EQ(RowOf(Grid(epArrow), 1),
              (QStringList{"on", "-50000", "900000", "0", "0", "3", "1", "1000", "-2147483640"}));
}

class ImagePage : public EditDlgTest
{
protected:
    void SetImage(const QString& path, const QString& scale, const QString& last)
    {
        SetRow(Grid(epImage), 1, {"on", path, "4", "100", "200", scale, last, "", "", "", "", ""});
    }
};

TEST_F(ImagePage, TheScaleIsShownInPercentAndWrittenWithAPoint)
{
    TFormatSettings comma = InvariantFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    // With a comma as the decimal sign, a cell written by the current settings would read "1,5".
    // The grid's text must not depend on the locale, so "1.5" is expected.
    TScopedFormatSettings scoped(comma);
    SetImage(QStringLiteral("a.png"), QStringLiteral("0.5"), QStringLiteral("1"));
    Open(epImage, 1);
    EXPECT_DOUBLE_EQ(Dlg->JvSpinEditScale->value(), 50);
    Dlg->JvSpinEditScale->setValue(150);
    Close(true);
    EXPECT_EQ(Grid(epImage).Cells(TLegendFileRow::scale, 1), QStringLiteral("1.5"));

    // Open and OK keep a value the two-decimal control cannot show.
    SetImage(QStringLiteral("a.png"), QStringLiteral("0.12346"), QStringLiteral("1"));
    Open(epImage, 1);
    // 0.12346 is 12.346 percent, shown as 12.35. Writing the control's value back would store
    // 0.1235, so an untouched control has to leave the cell alone.
    EXPECT_DOUBLE_EQ(Dlg->JvSpinEditScale->value(), 12.35);
    Close(true);
    EXPECT_EQ(Grid(epImage).Cells(TLegendFileRow::scale, 1), QStringLiteral("0.12346"));
    // The one mark is from the change to 150 percent above; the untouched pass adds none.
    EXPECT_EQ(Services.ModifiedMarks, 1);
}

TEST_F(ImagePage, DrawAtLastDefaultsToTicked)
{
    // An empty cell is not the same as a stored 0: it opens as ticked, and OK then writes the
    // default out as 1.
    SetImage(QStringLiteral("a.png"), QStringLiteral("1"), QString());
    Open(epImage, 1);
    EXPECT_TRUE(Dlg->CheckBox2->isChecked());
    Close(true);
    EXPECT_EQ(Grid(epImage).Cells(TLegendFileRow::AtLast, 1), QStringLiteral("1"));
}

TEST_F(ImagePage, PathsAreRelativeToTheDataFolder)
{
    kvtest::TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkpath(QStringLiteral("project/pics")));
    Services.DataFolder = dir.File(QStringLiteral("project"));
    SetImage(QString(), QStringLiteral("1"), QStringLiteral("0"));
    Open(epImage, 1);
    // An empty path must stay empty and not turn into the data folder when made absolute; the
    // folder serves only as the place where browsing starts.
    EXPECT_TRUE(Dlg->JvFilenameEdit1->text().isEmpty());
    EXPECT_EQ(Dlg->ImageInitialDir, Services.DataFolder);
    struct Case
    {
        QString Chosen;
        QString Saved;
    };
    // A file below the data folder loses the folder's part, one beside the folder is reached
    // through "..", and one in an unrelated tree keeps its absolute path.
    const Case cases[] = {
        {dir.File(QStringLiteral("project/pics/a.png")), QStringLiteral("pics/a.png")},
        {dir.File(QStringLiteral("b.png")), QStringLiteral("../b.png")},
        {QStringLiteral("/nowhere-else/c.png"), QStringLiteral("/nowhere-else/c.png")},
    };
    for (const Case& c : cases) {
        // The row is not reset between the cases, so each one opens on the path that the case
        // before it saved.
        Open(epImage, 1);
        Dlg->JvFilenameEdit1->setText(c.Chosen);
        Close(true);
        EXPECT_EQ(Grid(epImage).Cells(TLegendFileRow::path, 1), c.Saved) << c.Chosen.toStdString();
    }
    // A stored path opens absolute and is kept in its own form when not changed.
    SetImage(QStringLiteral("pics\\a.png"), QStringLiteral("1"), QStringLiteral("0"));
    Open(epImage, 1);
    // The stored backslash counts as a folder separator when the path is resolved, and browsing
    // now starts in the picture's own folder. Since the text is not edited, OK keeps the backslash
    // form instead of writing "pics/a.png".
    EXPECT_EQ(Dlg->JvFilenameEdit1->text(), dir.File(QStringLiteral("project/pics/a.png")));
    EXPECT_EQ(Dlg->ImageInitialDir, dir.File(QStringLiteral("project/pics/")));
    Close(true);
    EXPECT_EQ(Grid(epImage).Cells(TLegendFileRow::path, 1), QStringLiteral("pics\\a.png"));
}

// ---- line-list editor ------------------------------------------------------------------------

class LineListEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
        // A widget needs a running application object, so the edit is made here, after EnsureApp,
        // and not as a plain member, which would be built before SetUp runs.
        Owned = std::make_unique<QLineEdit>();
    }
    void TearDown() override
    {
        // The hook and the queued answers outlive a test. Clearing them here keeps a test that
        // stopped early from steering the next one.
        SetLineEditorShowHook(nullptr);
        DialogSeam::Reset();
    }
    std::unique_ptr<QLineEdit> Owned;
    QLineEdit& Edit() { return *Owned; }
};

TEST_F(LineListEditor, OkWithoutEditsGivesTheTextBackQuotesIncluded)
{
    // The cases cover what splitting and joining lines could lose: quotes, a break at the very
    // end, an empty text, and a backslash sequence that is not a line break.
    for (const char* text : {"\"quoted\"", "a\\n\"b\"\\n", "", "x\\ty"}) {
        Edit().setText(QString::fromLatin1(text));
        DialogSeam::PushAnswer(mrOk);
        EditAsLines(nullptr, &Edit(), TLineAlign::Left, nullptr);
        EXPECT_EQ(Edit().text(), QString::fromLatin1(text));
    }
}

TEST_F(LineListEditor, TypedLinesAreJoinedOnOkAndDiscardedOnCancel)
{
    // The hook stands in for typing and puts a real line break into the memo. It runs for both
    // calls, so only the answer decides whether the edit takes the text.
    SetLineEditorShowHook([](TStListEditDlg& editor) { editor.Memo1->setPlainText(QStringLiteral("first\nsecond")); });
    Edit().setText(QStringLiteral("old"));
    DialogSeam::PushAnswer(mrCancel);
    EditAsLines(nullptr, &Edit(), TLineAlign::Left, nullptr);
    EXPECT_EQ(Edit().text(), QStringLiteral("old"));
    DialogSeam::PushAnswer(mrOk);
    EditAsLines(nullptr, &Edit(), TLineAlign::Left, nullptr);
    EXPECT_EQ(Edit().text(), QStringLiteral("first\\nsecond"));
}

TEST_F(LineListEditor, TheNextEditorOpensAtTheLastSizeWithTheCallersFont)
{
    TFont font;
    font.SetName(QStringLiteral("DejaVu Serif"));
    QString family;
    Qt::Alignment alignment;
    SetLineEditorShowHook([&](TStListEditDlg& editor) {
        family = editor.Memo1->font().family();
        alignment = editor.Memo1->alignment();
        editor.resize(500, 300);
    });
    // One answer for each of the two calls below. Both are Cancel, which shows that the size is
    // remembered even when the text is discarded.
    DialogSeam::PushAnswers({mrCancel, mrCancel});
    EditAsLines(nullptr, &Edit(), TLineAlign::Right, &font);
    EXPECT_EQ(family, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(alignment, Qt::AlignRight);
    EXPECT_EQ(RememberedLineEditorSize(), QSize(500, 300));
    QSize opened;
    // A new hook replaces the one that resizes, so that the size seen is the one the editor opened
    // with.
    SetLineEditorShowHook([&](TStListEditDlg& editor) { opened = editor.size(); family = editor.Memo1->font().family(); });
    EditAsLines(nullptr, &Edit(), TLineAlign::Left, nullptr);
    EXPECT_EQ(opened, QSize(500, 300));
    EXPECT_NE(family, QStringLiteral("DejaVu Serif")) << "without a font the memo keeps its own";
}

// ---- owner-drawn items -----------------------------------------------------------------------

TEST(OwnerDrawnItems, OriginDotSitsOnThePointOfTheCode)
{
    kvtest::EnsureApp();
    TRecordingDevice device(QSize(200, 100));
    TCanvas canvas(&device);
    const TRect rect(0, 0, 120, 20);
    // Box 4..32 x 2..18: "C / C" in the middle, "R / T" at the top right corner.
    DrawOriginItem(canvas, 4, rect, false, false, QStringLiteral("C / C"));
    // The dot reaches 2 to each side of its point. The middle of the box is (18, 10), giving
    // 16,8,20,12; the top right corner is (32, 2), giving 30,0,34,4, so half of the dot lies
    // outside the box.
    DrawOriginItem(canvas, 8, rect, false, false, QStringLiteral("R / T"));
    QStringList ellipses;
    for (const QString& line : device.Lines())
        if (line.startsWith(QStringLiteral("Ellipse ")))
            ellipses.append(line.section(QLatin1Char(' '), 1, 1));
    EXPECT_EQ(ellipses, (QStringList{"16,8,20,12", "30,0,34,4"}));
    EXPECT_TRUE(device.Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Rectangle 4,2,32,18")));
}

TEST(OwnerDrawnItems, ArrowEndsPointOutwards)
{
    kvtest::EnsureApp();
    TRecordingDevice device(QSize(200, 100));
    TCanvas canvas(&device);
    const TRect rect(0, 0, 120, 20);
    // The fifth argument picks the end: -1 draws the start of the line and 1 its end.
    DrawArrowEndItem(canvas, 3, rect, false, -1, QStringLiteral("Triangle"));
    DrawArrowEndItem(canvas, 3, rect, false, 1, QStringLiteral("Triangle"));
    DrawArrowEndItem(canvas, 1, rect, false, -1, QStringLiteral("Dot"));
    QStringList shapes;
    // A recorded line is the call's name followed by its coordinates. The name and three points
    // are kept for a polygon, the name and one rectangle for an ellipse, so later fields do not
    // matter.
    for (const QString& line : device.Lines())
        if (line.startsWith(QStringLiteral("Polygon ")))
            shapes.append(line.section(QLatin1Char(' '), 0, 3));
        else if (line.startsWith(QStringLiteral("Ellipse ")))
            shapes.append(line.section(QLatin1Char(' '), 0, 1));
    // Line from x 4 to 34 at y 10; the start's head points left, the end's right; the dot lies
    // inside the line's start.
    EXPECT_EQ(shapes, (QStringList{"Polygon 10,7 4,10 10,13", "Polygon 28,7 34,10 28,13", "Ellipse 4,8,8,12"}));
}

} // namespace
} // namespace edittest
