#include "app/OptionDlg.h"
#include "dialogs/EditWidgets.h"
#include "dialogs/StListEdit.h"
#include "tests/app/MainFixture.h"

#include <QTest>
#include <QToolButton>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

using OptionDialog = kvtest::MainWithModel;

TEST_F(OptionDialog, CommandsOpenTheirPageAndTagZeroTheLastOne)
{
    DialogSeam::PushAnswer(mrCancel);
    Form->Graph.ActionOptionDlgExecute(3);
    EXPECT_EQ(OptionPageForTag(0), 2);
    DialogSeam::PushAnswer(mrOk);
    Form->Graph.ActionOptionDlgExecute(0);
    EXPECT_EQ(OptionPageForTag(0), 2);
    EXPECT_TRUE(Form->Timer1->isActive());
}

TEST_F(OptionDialog, GridTypeEnablesItsGroups)
{
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    dialog.FormActivate();
    const struct
    {
        int Type;
        bool Frame, Grid, SubGrid, Pitch;
    } cases[] = {{0, true, false, false, false},  {1, true, true, false, false}, {2, true, true, false, true},
                 {3, false, false, false, false}, {4, true, true, true, false},  {5, true, true, true, true}};
    const QList<QRadioButton*> types =
        dialog.Control<QGroupBox>("RadioGroupGridType")->findChildren<QRadioButton*>();
    for (const auto& c : cases) {
        types[c.Type]->setChecked(true);
        dialog.RadioGroupGridTypeClick();
        EXPECT_EQ(dialog.Control<QGroupBox>("JvGroupBoxFrame")->isEnabled(), c.Frame) << c.Type;
        EXPECT_EQ(dialog.Control<QGroupBox>("JvGroupBoxGrid")->isEnabled(), c.Grid) << c.Type;
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>("JvSpinEditSGridW")->isEnabledTo(&dialog), c.SubGrid)
            << c.Type;
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>("JvSpinEditGridP")->isEnabledTo(&dialog), c.Pitch) << c.Type;
    }
}

// Edits reach the options only at OK: the axis group takes one value, the back colour's check
// mark is the inverted clear flag, the interval is in seconds; a second activation keeps edits.
TEST_F(OptionDialog, EditsReachTheOptionsOnlyAtOk)
{
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    dialog.FormActivate();
    auto* y2 = dialog.Control<QDoubleSpinBox>("JvSpinEditAxisY2dx");
    y2->setValue(-1500);
    dialog.AxisGroupDblClick(y2);
    for (const char* name : {"JvSpinEditAxisY0dx", "JvSpinEditAxisY4dx"})
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>(name)->value(), -1500) << name;
    EXPECT_NE(dialog.Control<QDoubleSpinBox>("JvSpinEditAxisR0dx")->value(), -1500);
    dialog.Control<QGroupBox>("JvGroupBoxBack")->setChecked(false);
    dialog.Control<QDoubleSpinBox>("JvSpinEditInterval")->setValue(3);
    dialog.Control<QLineEdit>("EditInvaliCheck")->setText(QStringLiteral("1e5x"));
    dialog.FormActivate();
    EXPECT_EQ(y2->value(), -1500);
    EXPECT_NE(Form->Project.DrawOption.AxisYdx[0], -1500);
    EXPECT_EQ(Form->Timer1->interval(), 1000);

    dialog.OKBtnClick();
    EXPECT_EQ(Form->Project.DrawOption.AxisYdx,
              (std::array<std::int32_t, 5>{-1500, -1500, -1500, -1500, -1500}));
    EXPECT_TRUE(Form->Project.DrawOption.bBackClear);
    EXPECT_EQ(Form->Timer1->interval(), 3000);
    EXPECT_EQ(Form->Project.DrawOption.InvalidValueCheck, 1e20);
}

// A double click on the value of an axis offset gives its whole group that value; the value
// itself is not stepped by the click.
TEST_F(OptionDialog, DoubleClickOnAValueSetsItsGroup)
{
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    dialog.PageControl1->setCurrentIndex(4);
    dialog.show();
    dialog.FormActivate();
    const struct
    {
        const char* clicked;
        const char* first;
        const char* last;
        const char* other;
    } cases[] = {{"JvSpinEditAxisY2dx", "JvSpinEditAxisY0dx", "JvSpinEditAxisY4dx", "JvSpinEditAxisY2dy"},
                 {"JvSpinEditAxisR4dy", "JvSpinEditAxisR0dy", "JvSpinEditAxisR3dy", "JvSpinEditAxisR4dx"}};
    double value = -1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        auto* clicked = dialog.Control<QDoubleSpinBox>(c.clicked);
        const double other = dialog.Control<QDoubleSpinBox>(c.other)->value();
        clicked->setValue(value);
        QLineEdit* field = clicked->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
        EXPECT_EQ(clicked->value(), value);
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>(c.first)->value(), value);
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>(c.last)->value(), value);
        EXPECT_EQ(dialog.Control<QDoubleSpinBox>(c.other)->value(), other);
        value = 700;
    }
    dialog.hide();
}

// The colour lists are the parameter editor's: named colours with the dialog's names, any other
// colour as "Custom", and "Custom..." opening the colour chooser; a cancelled chooser keeps the
// colour chosen before.
TEST_F(OptionDialog, ColourListsOfferTheColourChooser)
{
    Form->Project.DrawOption.GridColor = RGBColor(1, 2, 3);
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    dialog.FormActivate();
    for (const char* name : {"JvColorComboBoxBlkBack", "JvColorComboBoxShadow", "JvColorComboBoxBackTag",
                             "JvColorComboBoxFrame", "JvColorComboBoxBack", "JvColorComboBoxGrid"}) {
        SCOPED_TRACE(name);
        auto* box = dialog.Control<QComboBox>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->itemText(box->count() - 1), QStringLiteral("Custom..."));
        EXPECT_EQ(box->itemText(16), QStringLiteral("Money green"));
    }
    auto* grid = dialog.Control<QComboBox>("JvColorComboBoxGrid");
    EXPECT_EQ(grid->currentText(), QStringLiteral("Custom"));
    const int before = grid->currentIndex();
    const size_t shown = DialogSeam::Shown().size();
    DialogSeam::PushAnswer(mrCancel);
    grid->setCurrentIndex(grid->count() - 1);
    emit grid->activated(grid->count() - 1);
    ASSERT_EQ(DialogSeam::Shown().size(), shown + 1);
    EXPECT_EQ(DialogSeam::Shown().back().Result, mrCancel);
    EXPECT_EQ(grid->currentIndex(), before);
    dialog.OKBtnClick();
    EXPECT_EQ(Form->Project.DrawOption.GridColor, RGBColor(1, 2, 3));
}

// The title fields have the line-list editor behind their "..." button; the title changes only
// at OK of the dialog.
TEST_F(OptionDialog, TitleFieldsEditTheirLines)
{
    Form->Project.DrawOption.Title2 = QStringLiteral("one\\ntwo");
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    dialog.FormActivate();
    QStringList shown;
    SetLineEditorShowHook([&shown](TStListEditDlg& editor) {
        shown = editor.Lines();
        editor.SetLines({QStringLiteral("first"), QStringLiteral("second")});
    });
    DialogSeam::PushAnswer(mrOk);
    auto* button = dialog.findChild<QToolButton*>(QStringLiteral("JvComboEdit2Button"));
    ASSERT_NE(button, nullptr);
    button->click();
    SetLineEditorShowHook(nullptr);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(Form->Project.DrawOption.Title2, QStringLiteral("one\\ntwo"));
    dialog.OKBtnClick();
    EXPECT_EQ(Form->Project.DrawOption.Title2, QStringLiteral("first\\nsecond"));
}

// A font changed through a font button is told apart from the fonts the dialog opened with.
TEST_F(OptionDialog, TellsAChangedFont)
{
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    EXPECT_FALSE(dialog.FontsChanged());
    const int size = Form->Project.DrawOption.TagFont.Size();
    Form->Project.DrawOption.TagFont.SetSize(size + 7);
    EXPECT_TRUE(dialog.FontsChanged());
}

// Action-bound check boxes run their action at once, whatever the dialog's end.
TEST_F(OptionDialog, ActionCheckBoxesActAtOnce)
{
    TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
    auto* reverse = dialog.Control<QCheckBox>("CheckBoxBlockRev");
    const bool before = Form->Actions.ActionBlockRevDraw->isChecked();
    reverse->click();
    EXPECT_NE(Form->Actions.ActionBlockRevDraw->isChecked(), before);
    EXPECT_EQ(reverse->isChecked(), Form->Actions.ActionBlockRevDraw->isChecked());
}

} // namespace

namespace {

// Options confirmed in the dialog and saved as the user's defaults are what the next project
// started from a data file takes.
TEST_F(OptionDialog, DefaultsRoundTripThroughTheSettingsFile)
{
    {
        TOptionDlg dialog(*Form, Form->Project, Form->Actions, *Form, *Form, Form->Graph);
        dialog.FormActivate();
        dialog.Control<QDoubleSpinBox>("JvSpinEditJPEG")->setValue(55);
        dialog.Control<QDoubleSpinBox>("JvSpinEditAxisXdy")->setValue(-1234);
        dialog.OKBtnClick();
    }
    Form->Graph.KINI1Click(2);
    TMemIniFile onDisk(Program.Settings->FileName());
    TDrawOption read;
    read.Read(onDisk, nullptr, nullptr);
    EXPECT_EQ(read.JPEGquality, 55);
    EXPECT_EQ(read.AxisXdy, -1234);

    Form->Project.DrawOption = TDrawOption();
    OpenCsv(QStringLiteral("next.csv"));
    EXPECT_EQ(Form->Project.DrawOption.JPEGquality, 55);
    EXPECT_EQ(Form->Project.DrawOption.AxisXdy, -1234);
}

} // namespace

namespace {

// "Save to INI" and the write at exit, on a disk that takes no more: the user is told, once
// for each write, and the settings file on disk stays whole.
TEST_F(OptionDialog, FailedSettingsSavesAreReportedAndKeepTheOldFile)
{
    const QString path = Program.Settings->FileName();
    const QByteArray old = "[Kurvex]\r\nVersion=old\r\n";
    Dir.Write(QStringLiteral("Kurvex.ini"), old);
    auto onDisk = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto* item = Form->findChild<QAction*>(QStringLiteral("KINI2"));
    ASSERT_NE(item, nullptr);
    const QString expected = QStringLiteral("The settings were not saved.\nCannot write file \"%1\". %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)));
    DialogSeam::Reset();
    {
        kvtest::FileSizeLimit full(40);
        item->trigger();
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{expected});
        EXPECT_EQ(onDisk(), old);
        DialogSeam::Reset();
        Form.reset();
    }
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{expected});
    EXPECT_EQ(DialogSeam::Shown().front().Kind, mtError);
    EXPECT_EQ(onDisk(), old);
}

} // namespace
