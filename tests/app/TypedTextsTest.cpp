// Texts a user types are judged where they are typed, by the line of the project file they go
// into: a text of 32,767 characters (the most an edit field takes), most of them double quotes,
// doubled in its line, is cut or refused at once and said so, and the project then saves and opens again as it was
// held. A name typed in the Save As dialog names the file written, double quotes and all.
#include "tests/app/ProgramRun.h"

#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/OptionDlg.h"
#include "common/ProjectBounds.h"
#include "controls/KvTabControl.h"
#include "dialogs/EditDlg.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// As many characters as an edit field takes: a blank, which has a value stored in quotes as a
// comma list's entry is, then double quotes, each doubled in its line.
const QString Quotes = u' ' + QString(32766, u'"');

// A text cut from the one typed: a start of it, most of it.
bool CutFromQuotes(const QString& text)
{
    return text.size() < Quotes.size() && text.size() > Quotes.size() / 2 && Quotes.startsWith(text);
}

// What the project holds of each text typed below, read again after the reopen.
struct THeld
{
    QString TabName, AxisTitle, AnnotationText, BlockName, Equation;
};

THeld Held(TFormMain& main)
{
    THeld held;
    const TGraphModel& model = main.Project.Model();
    held.TabName = main.Project.Tabs.Name(0);
    held.AxisTitle = model.StrGridAxis->Cells(TAxisRow::Title, model.RowX);
    held.AnnotationText = main.Project.Annotations().StrGridText->Cells(TLegendTextRow::Text, 1);
    held.BlockName = model.StrGridBlock->Cells(TBlockRow::BlockName, 1);
    held.Equation = model.UserEqu[0];
    return held;
}

// Opens the editor through `open`, types the quotes into its field as `field` finds it and
// presses OK; whether the editor was reached.
bool TypeInEditor(TFormMain& main, const std::function<QLineEdit*(TEditDlg&)>& field,
                  const std::function<void()>& open)
{
    bool driven = false;
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    QTimer::singleShot(0, &main, [&] {
        TEditDlg& dialog = main.EditServices.Editor();
        field(dialog)->setText(Quotes);
        driven = true;
        dialog.OKBtn->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    open();
    return driven;
}

// Each road a text takes into the project, typed as the user types it, in the real windows;
// the project then saves, and opens again holding what it held.
TEST_F(ProgramRun, TypedTextsOfQuotesAreCutWhereTheyAreTypedAndTheProjectSaves)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        const auto status = [&] { return main.StatusText(); };
        QApplication::setActiveWindow(&main);

        // The tab's name, in the tab bar's own editor (Rename Tab), taken with Enter.
        main.Actions.ActionRenameTab->trigger();
        auto* editor = main.TabControl1->findChild<QLineEdit*>(QStringLiteral("EditWindow"));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        editor->setText(Quotes);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(CutFromQuotes(main.Project.Tabs.Name(0))) << main.Project.Tabs.Name(0).size();
        EXPECT_EQ(main.TabControl1->tabText(0), main.Project.Tabs.Name(0));
        EXPECT_TRUE(status().startsWith(QStringLiteral("The tab name was cut to "))) << status().toStdString();

        // The X axis's title, in the axis editor (Graph > Axis Properties > X Axis), with OK.
        QAction* axisItem = kvtest::MenuItem(
            main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), QStringLiteral("&X Axis")});
        ASSERT_NE(axisItem, nullptr);
        ASSERT_TRUE(TypeInEditor(main, [](TEditDlg& dialog) { return dialog.JvComboEditTitle->Edit; },
                                 [&] { axisItem->trigger(); }));
        const TGraphModel& model = main.Project.Model();
        EXPECT_TRUE(CutFromQuotes(model.StrGridAxis->Cells(TAxisRow::Title, model.RowX)));
        EXPECT_TRUE(status().contains(QStringLiteral("\"Title\" in row %1 of the axis table was cut").arg(model.RowX)))
            << status().toStdString();

        // The first annotation's text, in the annotation editor, with OK.
        TAnnotations& legend = main.Project.Annotations();
        ASSERT_TRUE(TypeInEditor(main, [](TEditDlg& dialog) { return dialog.JvComboEdit1->Edit; },
                                 [&] { legend.EditLegendRow(TLegendKind::Text, 1); }));
        EXPECT_TRUE(CutFromQuotes(legend.StrGridText->Cells(TLegendTextRow::Text, 1)));
        EXPECT_TRUE(status().contains(QStringLiteral("annotation text table was cut"))) << status().toStdString();

        // A block's label and an equation, through the commands the selection window's grid and
        // equation box give their texts to.
        TDocumentEdit label = TDocumentEdit::CellTexts(QStringLiteral("block label"), *model.StrGridBlock);
        label.Set(TBlockRow::BlockName, 1, Quotes);
        main.Project.Edit(label);
        EXPECT_TRUE(CutFromQuotes(model.StrGridBlock->Cells(TBlockRow::BlockName, 1)));
        EXPECT_TRUE(status().contains(QStringLiteral("block table was cut"))) << status().toStdString();
        main.Project.Model().CommitUserEquation(0, Quotes);
        EXPECT_TRUE(CutFromQuotes(model.UserEqu[0]));
        EXPECT_TRUE(status().startsWith(QStringLiteral("The equation A was cut to "))) << status().toStdString();

        // Everything cut is saved, and the project opens again holding it.
        const THeld before = Held(main);
        ASSERT_TRUE(main.Actions.ActionSaveKVX->isEnabled());
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << status().toStdString();
        const QString project = Dir.File(ProjectName);
        const QByteArray bytes = kvtest::FileBytes(project);
        EXPECT_TRUE(bytes.contains(QByteArray(before.TabName.size(), '"'))) << "the file holds the name";
        const int blockRows = main.Project.Model().BlockRowCount();
        ReopenThroughTheMenu(main, project, blockRows);
        const THeld after = Held(main);
        EXPECT_EQ(after.TabName, before.TabName);
        EXPECT_EQ(after.AxisTitle, before.AxisTitle);
        EXPECT_EQ(after.AnnotationText, before.AnnotationText);
        EXPECT_EQ(after.BlockName, before.BlockName);
        EXPECT_EQ(after.Equation, before.Equation);
    });
}

// The dialogs whose fields go into the project at OK refuse such a text there with the reason,
// and stay open on it: the option dialog's titles, the axis editor's time format and the
// format dialog's texts. Nothing of it reaches the project, which still saves.
TEST_F(ProgramRun, DialogsRefuseATextTheSaveWouldRefuseAtOK)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        const QString refusal =
            QStringLiteral("in the project file, more than the %L1 a line may hold: at most ").arg(MaxProjectLineChars);
        struct
        {
            const char* What;
            QAction* Item;
            std::function<QLineEdit*(QWidget* dialog)> Field;
            QString Said;
            std::function<QString()> Held;
        } cases[] = {
            {"upper title", main.Actions.ActionOptionDlg,
             [](QWidget* dialog) {
                 QWidget* combo = dialog->findChild<QWidget*>(QStringLiteral("JvComboEdit1"));
                 return combo != nullptr ? combo->findChild<QLineEdit*>() : nullptr;
             },
             QStringLiteral("The upper title "), [&] { return main.Project.DrawOption.Title1; }},
            {"time format",
             kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"),
                                               QStringLiteral("&X Axis")}),
             [&](QWidget*) { return main.EditServices.Editor().EditTimeFormat; }, QStringLiteral("The time format "),
             [&] { return main.Project.DrawOption.TimeFormat; }},
            {"file name pattern", main.Actions.ActionEditKVX,
             [](QWidget* dialog) {
                 auto* format = dynamic_cast<TFormatFileDlg*>(dialog);
                 return format != nullptr ? format->EditWildCard : nullptr;
             },
             QStringLiteral("The file name pattern "), [&] { return main.Project.File.Format.WildCard; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            ASSERT_NE(c.Item, nullptr);
            const QString held = c.Held();
            DialogSeam::Reset();
            DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
            bool stayed = false;
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QLineEdit* field = dialog != nullptr ? c.Field(dialog) : nullptr;
                if (field == nullptr) {
                    if (dialog != nullptr)
                        dialog->reject();
                    return;
                }
                field->setText(Quotes);
                auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"));
                if (ok == nullptr)
                    for (QPushButton* button : dialog->findChildren<QPushButton*>())
                        if (button->text() == QStringLiteral("OK"))
                            ok = button;
                if (ok != nullptr)
                    ok->click();
                stayed = dialog->isVisible() && field->text() == Quotes && field->hasSelectedText();
                dialog->reject();
            });
            c.Item->trigger();
            EXPECT_TRUE(stayed);
            const QStringList shown = DialogSeam::ShownTexts().filter(QStringLiteral("project file"));
            EXPECT_EQ(shown.size(), 1) << DialogSeam::ShownTexts().join(u'\n').toStdString();
            if (shown.size() != 1)
                continue;
            EXPECT_TRUE(shown.front().startsWith(c.Said)) << shown.front().toStdString();
            EXPECT_TRUE(shown.front().contains(refusal)) << shown.front().toStdString();
            EXPECT_EQ(c.Held(), held);
        }
        DialogSeam::Reset();
        main.Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
        main.Actions.ActionSaveKVX->trigger();
        EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << main.StatusText().toStdString();
    });
}

// Project Save As in the real file dialog, with a name typed holding double quotes: the file
// written bears that very name, and the project is bound to it.
TEST_F(ProgramRun, SaveAsWritesTheNameTypedWithItsQuotes)
{
    Run([&](TFormMain& main) {
        const struct
        {
            const char* Typed;
            const char* Written;
        } cases[] = {
            {"q\"uo.kvx", "q\"uo.kvx"},
            {"\"quoted\"", "\"quoted\".kvx"},
            {"\"a.kvx\" \"b.kvx\"", "\"a.kvx\" \"b.kvx\""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Typed);
            bool driven = false;
            FileChooserSeam::PushShowForReal();
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                auto* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
                auto* buttons =
                    dialog != nullptr ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
                if (edit == nullptr || buttons == nullptr) {
                    if (dialog != nullptr)
                        dialog->reject();
                    return;
                }
                dialog->setDirectory(Dir.Path());
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromUtf8(c.Typed));
                driven = true;
                buttons->button(QDialogButtonBox::Save)->click();
                if (dialog->isVisible())
                    dialog->reject();
            });
            main.Actions.ActionSaveAsKVX->trigger();
            ASSERT_TRUE(driven);
            const QString written = Dir.File(QString::fromUtf8(c.Written));
            EXPECT_TRUE(QFile::exists(written));
            EXPECT_EQ(main.Project.File.Path(), written);
            EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
            EXPECT_TRUE(kvtest::FileBytes(written).startsWith("[Kurvex]"));
        }
        for (const char* other : {"uo.kvx", "quoted.kvx", "a.kvx", "b.kvx"})
            EXPECT_FALSE(QFile::exists(Dir.File(QString::fromLatin1(other)))) << other;
    });
}

} // namespace
