/*
 * Drives the main window's commands and the smaller windows and helpers around it, then reads back
 * the state they leave in actions, widgets, lists and the clipboard. Tests on MainCommands get a
 * fresh form and graph model from the fixture, and those that need data or a project to save open
 * the sample CSV first. The plain tests build their own objects and call EnsureApp before making
 * any widget. Most handlers are called directly or reached by sending an event, so each test must
 * first put the widgets into the state its handler reads.
 */
#include "app/AboutBox.h"
#include "app/DeadLink.h"
#include "app/FitResult.h"
#include "app/Splash.h"
#include "common/SysFacts.h"
#include "controls/KvTabControl.h"
#include "platform/rtl/StringList.h"
#include "tests/app/MainFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolBar>
#include <QWheelEvent>

namespace {

using MainCommands = kvtest::MainWithModel;

TEST_F(MainCommands, EachShortcutBelongsToOneCommand)
{
    // Grouped by key text, so two commands with the same keys land in one list and the failure
    // names both. Actions without a shortcut are left out, or they would all meet under the empty
    // key.
    std::map<QString, QStringList> owners;
    for (const QAction* a : Form->findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            owners[a->shortcut().toString()].append(a->objectName());
    for (const auto& [keys, names] : owners)
        EXPECT_EQ(names.size(), 1) << keys.toStdString() << ": " << names.join(u',').toStdString();
    // These lookups come after the loop because operator[] adds an empty list for a missing key. A
    // lost shortcut then fails the comparison here.
    EXPECT_EQ(owners[QStringLiteral("Ctrl+S")], QStringList{QStringLiteral("ActionSaveKVX")});
    EXPECT_EQ(owners[QStringLiteral("Ctrl+A")], QStringList{QStringLiteral("ActionAxisSelect")});
    EXPECT_EQ(owners[QStringLiteral("Ctrl+B")], QStringList{QStringLiteral("ActionBlockSelect")});
    EXPECT_TRUE(Form->Actions.ActionPosSelect->shortcut().isEmpty());
}

TEST_F(MainCommands, MenusShowTheStateTheyStandFor)
{
    OpenCsv();
    // Row 6 exists because OpenCsv asserts at least eight axis rows. Y3 now has a row and Y4 has
    // none, which is the difference the menu has to show once GraphMenuExecute has run.
    Model->AssignAxis(6, TAxisId::Y3);
    Form->Graph.GraphMenuExecute();
    EXPECT_TRUE(Form->Actions.AxisItems[static_cast<size_t>(TAxisId::Y3)]->isEnabled());
    EXPECT_FALSE(Form->Actions.AxisItems[static_cast<size_t>(TAxisId::Y4)]->isEnabled());
    // The ampersand makes the 3 the entry's mnemonic; the R2 entry carries none.
    EXPECT_EQ(Form->Actions.AxisItems[static_cast<size_t>(TAxisId::Y3)]->text(), QStringLiteral("Y&3 Axis"));
    EXPECT_EQ(Form->Actions.AxisItems[static_cast<size_t>(TAxisId::R2)]->text(), QStringLiteral("R2 Axis"));

    Form->ToolBar1->hide();
    Form->ComboBoxSize->setCurrentIndex(3);
    Form->ViewMenuExecute();
    EXPECT_FALSE(Form->Actions.ActionShowToolbar->isChecked());
    EXPECT_TRUE(Form->Actions.NSize[3]->isChecked());
    // A typed size is no entry: the check stays where it was.
    Form->ComboBoxSize->setCurrentIndex(-1);
    // Index -1 means the combo box has no current entry, so it must not be used to pick from
    // NSize; entry 3 keeps its check.
    Form->ViewMenuExecute();
    EXPECT_TRUE(Form->Actions.NSize[3]->isChecked());
}

TEST_F(MainCommands, ProjectChecksMarkTheProjectModified)
{
    OpenCsv();
    for (QAction* a :
         {Form->Actions.BlockShow, Form->Actions.TagShow, Form->Actions.ActionLastDatafilesOpen}) {
        // Saving at the start of each round takes the modified mark away, so an enabled save
        // command at the end of the round can only come from this trigger.
        ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(false));
        const bool before = a->isChecked();
        a->trigger();
        EXPECT_NE(a->isChecked(), before) << a->objectName().toStdString();
        EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled()) << a->objectName().toStdString();
    }
    // Dragging the slider shows its value; only letting go marks and redraws.
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(false));
    // With the slider held down, setValue counts as a drag: the tooltip follows to 40 while the
    // project stays unmodified until the release.
    Form->JvxSlider1->setSliderDown(true);
    Form->JvxSlider1->setValue(40);
    EXPECT_EQ(Form->JvxSlider1->toolTip(), QStringLiteral("40"));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    Form->JvxSlider1->setSliderDown(false);
    emit Form->JvxSlider1->sliderReleased();
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

TEST_F(MainCommands, TheWheelScrollsTheViewNeverTheTabs)
{
    OpenCsv();
    // A second tab gives the wheel somewhere to go if the tab control were to handle it itself.
    Form->Tabs.ActionInsertTabExecute(1);
    Form->resize(600, 500);
    Form->show();
    Form->ComboBoxSize->setCurrentIndex(1);
    Form->ComboBoxSizeChange();
    const int tab = Form->TabControl1->TabIndex();
    QScrollBar* bar = Form->ScrollBox1->verticalScrollBar();
    // Without a scroll range the bar would stay at 0 whatever the wheel did, and the steps below
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // One notch (a delta of 120) moves the view by a 32nd of its visible height, in whole pixels:
    // a viewport 480 high would give 15.
    const int step = Form->ScrollBox1->viewport()->height() / 32;
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Form->TabControl1, &down);
    EXPECT_EQ(Form->TabControl1->TabIndex(), tab);
    EXPECT_EQ(bar->value(), step);
    // The same event sent to the view itself must add exactly one more step, so the notch is not
    // counted twice on its way.
    QCoreApplication::sendEvent(Form->ScrollBox1->viewport(), &down);
    EXPECT_EQ(bar->value(), 2 * step);
}

TEST(DeadLinks, ChecksGreyOutDeadEntriesAndDeletesRemoveOnlyLocalDeadOnes)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString live = dir.Write(QStringLiteral("live.kvx"), "x");
    TStringList list;
    // The live file stands on both sides of the dead one, so the results must go by position:
    // actions 0 and 2 stay enabled, 1 does not.
    for (const QString& entry : {live, dir.File(QStringLiteral("gone.kvx")), live})
        list.Add(entry);
    std::array<QAction*, 16> actions{};
    for (auto& a : actions)
        a = new QAction(qApp);
    QAction deadLink;
    TDeadLinkChecks checks;
    checks.StartCheck(list, actions, &deadLink);
    list.Clear(); // the worker tests its own copy
    // StartCheck hands the test to a worker, so the actions are read only after this wait.
    checks.WaitForAll();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_TRUE(deadLink.isEnabled());
    // The list is empty now: with no dead entry left, the command that was enabled above must be
    // disabled again.
    checks.StartCheck(list, actions, &deadLink);
    checks.WaitForAll();
    EXPECT_FALSE(deadLink.isEnabled());
    for (QAction* a : actions)
        delete a;

    // Dead at 2 and 5 of six (an empty text among them); a network path is never tested.
    TStringList six;
    for (const QString& entry : {live, QStringLiteral("//server/share/a.kvx"), QString(), live,
                                 QStringLiteral("\\\\server\\b.kvx"), dir.File(QStringLiteral("none.kvx"))})
        six.Add(entry);
    // The callback holds this flag by reference, so the flag must outlive the delete; WaitForAll
    // returns only after the callback has run.
    bool done = false;
    checks.StartDelete(six, [&done] { done = true; });
    checks.WaitForAll();
    EXPECT_TRUE(done);
    // The survivors keep their order and the repeated live entry stays. Positions shift as entries
    // go: with 2 removed, the entry at 5 stands at 4.
    EXPECT_EQ(kvtest::Entries(six), (QStringList{live, QStringLiteral("//server/share/a.kvx"), live,
                                                 QStringLiteral("\\\\server\\b.kvx")}));

    // A delete examines every entry, in chunks of 64; a check only the first 64.
    QStringList many;
    // Of 130 entries, 64 is the first of the second chunk and 129 the last of the short third one,
    // so a delete that stopped early would miss one.
    for (int i = 0; i < 130; ++i)
        many.append(i == 129 || i == 64 ? dir.File(QStringLiteral("none%1").arg(i)) : live);
    EXPECT_EQ(DeadLocalEntries(many).size(), 2);
    EXPECT_EQ(DeadLinkMask(many, 0, false, 500), 0u);
    // Bit 0 stands for the entry the chunk starts at. From 64 the mask covers 64 to 127, so only
    // the dead entry 64 sets a bit and the result is 1; 129 lies beyond it.
    EXPECT_EQ(DeadLinkMask(many, 64, false, 500), 1u);
}

TEST_F(MainCommands, SplashLivesOnlyWhileTheCommandLineProjectOpens)
{
    // The fixture empties the command line before FormShow, so no project opens at the start and
    // no splash is left.
    EXPECT_EQ(Form->Splash, nullptr);
    std::unique_ptr<TFormSplash> splash(ShowSplash(QColor(0, 255, 255), 14, QColor(0, 0, 128)));
    const int widest = std::max({splash->LabelProductName->width(), splash->LabelCopyright->width(),
                                 splash->LabelDescription->width()});
    // The widest of the three labels sets the window's width: with labels at x 100 and the widest
    // 200, it is 100 + 200 + 36 = 336.
    EXPECT_EQ(splash->width(), splash->LabelProductName->x() + widest + 36);
    EXPECT_EQ(splash->LabelComment->width(), splash->width() - splash->LabelComment->x() - 12);
    // The file's name does not touch "Loading..." before it.
    EXPECT_GE(splash->LabelComment->x(), splash->LabelLoading->geometry().right() + 6);
    EXPECT_GE(splash->LabelComment->x(), splash->LabelVersion->x());
    EXPECT_EQ(splash->LabelVersion->text(), QStringLiteral("Version ") + GetVersionInfoText());
    // Losing activation hides it; its owner may still write to it and frees it.
    splash->hide();
    splash->SetComment(QStringLiteral("/data/file.csv"));
    EXPECT_EQ(splash->LabelComment->text(), QStringLiteral("/data/file.csv"));
}

TEST(AboutBox, ShowsTheVersionBlockAsItStands)
{
    kvtest::EnsureApp();
    TAboutBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.Comments->text(), GetVersionInfoText(QStringLiteral("Comments")));
    EXPECT_EQ(box.Version->text(),
              QStringLiteral("Version ") + GetVersionInfoText(QStringLiteral("FileVersion")));
    // Qt's default would guess the format and could read markup in the name; plain text shows it
    // as it stands.
    EXPECT_EQ(box.LabelProductName->textFormat(), Qt::PlainText);
}

// At the desktop's font, small or large, every line of the about box stands apart from the
// others and shows its whole text: at 12 points the copyright and the company were drawn over
// each other.
TEST(AboutBox, LinesStandApartAndShowWholeAtAnyFontSize)
{
    kvtest::EnsureApp();
    // The application font is shared by the whole process. The guard keeps the old one by value
    // and restores it even when an assertion leaves the test early.
    const auto restore = qScopeGuard([desktop = QApplication::font()] { QApplication::setFont(desktop); });
    for (const int points : {9, 12, 16}) {
        SCOPED_TRACE(testing::Message() << points << " points");
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        TAboutBox box(nullptr);
        box.show();
        QCoreApplication::processEvents();
        const QRect inside = box.rect();
        // Labels may sit in different parents, so their places are mapped to the box's coordinates
        // before being compared.
        const auto placeOf = [&box](const QWidget* w) { return QRect(w->mapTo(&box, QPoint(0, 0)), w->size()); };
        QList<QLabel*> labels = box.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 7);
        for (const QLabel* label : labels) {
            const std::string name = label->objectName().toStdString();
            const QRect at = placeOf(label);
            EXPECT_TRUE(inside.contains(at)) << name;
            EXPECT_TRUE(placeOf(box.findChild<QWidget*>(QStringLiteral("Panel1"))).contains(at)) << name;
            const QFontMetrics metrics(label->font());
            // A wrapped label's needed height depends on its width, while a single line must fit
            // its full text advance. The icon is only held to its place.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            } else if (label != box.ProgramIcon) {
                EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text())) << name;
                EXPECT_GE(label->height(), metrics.height()) << name;
            }
            for (const QLabel* other : labels)
                if (other != label)
                    EXPECT_FALSE(at.intersects(placeOf(other))) << name << " and " << other->objectName().toStdString();
        }
        // The titles follow the font with the text.
        EXPECT_GT(QFontInfo(box.LabelProductName->font()).pixelSize(), QFontInfo(box.Copyright->font()).pixelSize());
        EXPECT_TRUE(inside.contains(placeOf(box.OKButton)));
        EXPECT_FALSE(placeOf(box.OKButton).intersects(placeOf(box.findChild<QWidget*>(QStringLiteral("Panel1")))));
        EXPECT_GE(box.OKButton->width(), QFontMetrics(box.OKButton->font()).horizontalAdvance(box.OKButton->text()));
    }
}

TEST(FitResults, CopyTakesTheSelectionOrAllAndDrawingsClearOnlyWhenTicked)
{
    kvtest::EnsureApp();
    TFormLSQ window(nullptr);
    window.AppendText(QStringLiteral("block a\ny=1+2x"));
    window.AppendText(QStringLiteral("block b"));
    // Nothing is selected yet, so the whole text is copied, with each AppendText starting a new
    // line.
    window.ToolButtonCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("block a\ny=1+2x\nblock b"));
    QTextCursor cursor = window.Memo1->textCursor();
    cursor.setPosition(0);
    // Moving the cursor from 0 to 7 with the anchor kept selects the seven characters of "block
    // a".
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    window.Memo1->setTextCursor(cursor);
    window.ToolButtonCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("block a"));
    EXPECT_FALSE(window.Memo1->textCursor().hasSelection());

    window.CheckBoxClear->setChecked(false);
    window.ClearForDrawing();
    EXPECT_FALSE(window.Memo1->toPlainText().isEmpty());
    window.CheckBoxClear->setChecked(true);
    window.ClearForDrawing();
    EXPECT_TRUE(window.Memo1->toPlainText().isEmpty());
}

} // namespace

namespace {

// The message panel takes what the six value panels, the last one (318 together) and the gaps
// between them leave, and ends before the first of them.
TEST_F(MainCommands, MessagePanelTakesTheRestOfTheStatusBar)
{
    QStatusBar* bar = Form->statusBar();
    for (const int width : {700, 1000}) {
        // The frame's margins are added so that the contents come out at exactly this width: a bar
        // of 900 with contents of 896 is resized to 704 for 700.
        bar->resize(width + bar->width() - bar->contentsRect().width(), bar->height());
        Form->StatusBarMainResize();
        const QRect message = Form->StatusPanels[0]->geometry();
        EXPECT_LT(message.right(), Form->StatusPanels[1]->geometry().left()) << width;
        // 318 goes to the other panels and up to 80 is allowed for the gaps, so the message must
        // be wider than 302 at 700 and 602 at 1000.
        EXPECT_GT(message.width(), width - 318 - 80) << width;
        EXPECT_LE(Form->StatusPanels[7]->geometry().right(), bar->contentsRect().right()) << width;
    }
}

} // namespace
