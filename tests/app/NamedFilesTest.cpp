// Files the user names in the main window's dialogs, from the start of the program on: the
// picture file output, data files asked for again by name, the new project's name and the
// places of a project's sections over several saves.
#include "tests/app/ProgramRun.h"

#include "app/FileChooser.h"
#include "app/Main.h"
#include "platform/rtl/StringList.h"
#include "tests/support/RemoteClient.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// File > Output > File Output: the type the user chooses in the dialog decides the extension
// of a name typed without one, and each type shows its masks once.
TEST_F(ProgramRun, FileOutputWritesTheTypeChosenInTheDialog)
{
    Run([&](TFormMain& main) {
        QAction* item =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Output(&Z)"),
                                              QStringLiteral("&File Output...")});
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        const struct
        {
            const char* Type;
            const char* Name;
            QByteArray Head;
        } cases[] = {
            {"PNG files (*.png)", "pic", QByteArray("\x89PNG", 4)},
            {"Bitmap files (*.bmp)", "bmp", QByteArray("BM")},
            {"Enhanced Metafiles (*.emf)", "meta", QByteArray("\x01\x00\x00\x00", 4)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Type);
            QStringList types;
            bool driven = false;
            FileChooserSeam::PushShowForReal();
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                if (combo == nullptr || edit == nullptr || buttons == nullptr) {
                    dialog->reject();
                    return;
                }
                for (int i = 0; i < combo->count(); ++i)
                    types << combo->itemText(i);
                const int index = combo->findText(QString::fromLatin1(c.Type));
                if (index < 0) {
                    dialog->reject();
                    return;
                }
                // Chosen as the user does it: the list by its arrow keys, then the name typed.
                combo->setFocus();
                while (combo->currentIndex() != index)
                    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, QString::fromLatin1(c.Name));
                driven = true;
                buttons->button(QDialogButtonBox::Save)->click();
                if (dialog->isVisible())
                    dialog->reject();
            });
            item->trigger();
            ASSERT_TRUE(driven) << types.join(QStringLiteral(" / ")).toStdString();
            EXPECT_EQ(types, (QStringList{QStringLiteral("Enhanced Metafiles (*.emf)"),
                                          QStringLiteral("JPEG files (*.jpg *.jpeg)"),
                                          QStringLiteral("PNG files (*.png)"),
                                          QStringLiteral("Bitmap files (*.bmp)")}));
            const QString ext = QString::fromLatin1(c.Type).section(u'.', -1).chopped(1);
            const QString written = Dir.File(QString::fromLatin1(c.Name) + u'.' + ext);
            QFile file(written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
            EXPECT_EQ(file.read(c.Head.size()), c.Head);
            for (const char* other : {"emf", "png", "bmp", "jpg"}) {
                if (QString::fromLatin1(other) != ext) {
                    EXPECT_FALSE(
                        QFile::exists(Dir.File(QString::fromLatin1(c.Name) + u'.' + QLatin1String(other))))
                        << other;
                }
            }
        }
    });
}

// The section headers of a project file, in the order the file holds them.
QStringList SectionsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList sections;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed().startsWith('['))
            sections << QString::fromLatin1(line.trimmed());
    return sections;
}

// Project Save As, twice over: the sections read from the file keep their places, and those
// the program adds follow them, in every file of the line.
TEST_F(ProgramRun, SavingUnderNewNamesKeepsTheSectionsInPlace)
{
    Run([&](TFormMain& main) {
        QAction* saveAs = kvtest::MenuItem(main.menuBar(),
                                           {QStringLiteral("&File"), QStringLiteral("Project Save &As...")});
        ASSERT_NE(saveAs, nullptr);
        const QStringList original = SectionsOf(Dir.File(QStringLiteral("sample.kvx")));
        ASSERT_TRUE(original.contains(QStringLiteral("[Tabs]")));
        QStringList previous = original;
        for (const char* name : {"sample2.kvx", "sample3.kvx", "sample4.kvx"}) {
            SCOPED_TRACE(name);
            FileChooserSeam::PushAnswer({Dir.File(QString::fromLatin1(name))});
            saveAs->trigger();
            const QStringList sections = SectionsOf(Dir.File(QString::fromLatin1(name)));
            ASSERT_GE(sections.size(), original.size());
            const auto text = [](const QStringList& list) { return list.join(u' ').toStdString(); };
            EXPECT_EQ(text(sections.mid(0, original.size())), text(original));
            EXPECT_EQ(text(sections.mid(0, previous.size())), text(previous));
            previous = sections;
        }
    });
}

// After an axis row is deleted the tables need the data read again: the file the user asks for
// by name, from the recent list or the open dialog, is offered to be read again although it is
// loaded and unchanged, and Yes reads it so the graph draws again.
TEST_F(ProgramRun, AFileAskedForByNameIsReadAgainAfterAnAxisRowIsDeleted)
{
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const int rows = model.StrGridAxis->RowCount();
        ASSERT_GT(rows, TAxisRow::EquationRows + 1);
        const QString csv = Dir.File(QStringLiteral("weather.csv"));
        const auto deleteAxisRow = [&] {
            // The station column, before the X axis's row: the tables keep their old columns.
            DialogSeam::PushAnswer(mrOk);
            model.DeleteAxisRow(TAxisRow::EquationRows);
            ASSERT_EQ(DialogSeam::ShownTexts().last(), QStringLiteral("You must reload data files."));
            main.Actions.ActionDraw->trigger();
            ASSERT_FALSE(main.View.GraphValid) << "the tables still fit the deleted row";
        };
        const QString question = QStringLiteral("weather.csv is already opened.\nRe-Open?");

        // From the recent list: No keeps what is held, Yes reads.
        deleteAxisRow();
        QAction* recent =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Re-open &Data File")});
        ASSERT_NE(recent, nullptr);
        ASSERT_NE(recent->menu(), nullptr);
        QAction* entry = nullptr;
        for (QAction* a : recent->menu()->actions())
            if (a->isVisible() && a->toolTip().endsWith(QStringLiteral("weather.csv")))
                entry = a;
        if (entry == nullptr)
            entry = main.Actions.ActionReOpenData[0];
        DialogSeam::PushAnswer(mrNo);
        entry->trigger();
        EXPECT_EQ(DialogSeam::Shown().back().Text, question);
        EXPECT_EQ(DialogSeam::Shown().back().Buttons, MsgDlgButtons({mbYes, mbNo}));
        main.Actions.ActionDraw->trigger();
        EXPECT_FALSE(main.View.GraphValid);
        DialogSeam::PushAnswer(mrYes);
        entry->trigger();
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.View.GraphValid) << DialogSeam::ShownTexts().join(u'|').toStdString();

        // From the open dialog, the same, on the project as it was saved.
        DialogSeam::PushAnswer(mrNo); // the deleted row is not saved
        ASSERT_TRUE(main.Project.Open(Dir.File(QStringLiteral("sample.kvx")), true, false));
        main.Actions.ActionDraw->trigger();
        ASSERT_TRUE(main.View.GraphValid);
        deleteAxisRow();
        QAction* open =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&File"), QStringLiteral("Open(Data&File)...")});
        ASSERT_NE(open, nullptr);
        FileChooserSeam::PushAnswer({csv});
        DialogSeam::PushAnswer(mrYes);
        open->trigger();
        EXPECT_EQ(DialogSeam::Shown().back().Text, question);
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.View.GraphValid) << DialogSeam::ShownTexts().join(u'|').toStdString();
    });
}

// New Project: the format dialog opens with the keys in the project's name, and a name that
// cannot name the project's file is refused with a message while the dialog stays; Edit Project
// Properties opens on the name too and refuses the same.
TEST_F(ProgramRun, TheNewProjectsNameIsTypedFirstAndAnEmptyOneIsRefused)
{
    Run(
        [&](TFormMain& main) {
            const QString csv = Dir.Write(QStringLiteral("fresh.csv"), "t,u\r\n1,2\r\n3,4\r\n");
            QAction* item = kvtest::MenuItem(
                main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&New Project(KVX)...")});
            ASSERT_NE(item, nullptr);
            struct
            {
                QString Focused, Typed;
                QStringList Refusals;
                bool Driven = false;
            } seen;
            // Every name but the last is to be refused, the last too when `lastRefused`.
            const auto drive = [&](const QStringList& names, bool lastRefused) {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(kvtest::WaitForFocusIn(dialog));
                QWidget* focus = QApplication::focusWidget();
                // The spin boxes hold line edits of their own: the field is told by its parent.
                seen.Focused = focus == dialog->EditName ? QStringLiteral("name")
                               : focus == nullptr
                                   ? QStringLiteral("none")
                                   : QString::fromLatin1(focus->parentWidget()->metaObject()->className());
                // Typed where the keys are, as the user types.
                for (int n = 0; n < names.size(); ++n) {
                    const QString& name = names[n];
                    QWidget* target = QApplication::focusWidget();
                    if (target == nullptr)
                        break;
                    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(target, Qt::Key_Delete);
                    if (!name.isEmpty())
                        QTest::keyClicks(target, name);
                    seen.Typed = dialog->EditName->text();
                    const std::size_t before = DialogSeam::Shown().size();
                    // The user has been in another field before OK.
                    dialog->JvSpinEditDummyLine->setFocus(Qt::MouseFocusReason);
                    if (n + 1 < names.size() || lastRefused)
                        DialogSeam::PushAnswer(mrOk);
                    dialog->OKBtn->click();
                    for (std::size_t i = before; i < DialogSeam::Shown().size(); ++i)
                        if (DialogSeam::Shown()[i].Kind == mtError)
                            seen.Refusals << DialogSeam::Shown()[i].Text;
                    if (!dialog->isVisible())
                        break;
                }
                seen.Driven = true;
                if (dialog->isVisible())
                    dialog->reject();
            };

            FileChooserSeam::PushAnswer({csv});
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QTimer::singleShot(0, &main, [&] {
                drive({QString(), QStringLiteral("a/b"), QStringLiteral("my run")}, false);
            });
            item->trigger();
            ASSERT_TRUE(seen.Driven);
            EXPECT_EQ(seen.Focused, QStringLiteral("name")) << "the keys start elsewhere";
            EXPECT_EQ(seen.Refusals.size(), 2) << seen.Refusals.join(u'|').toStdString();
            EXPECT_TRUE(seen.Refusals.value(0).contains(QStringLiteral("name is empty")));
            EXPECT_TRUE(seen.Refusals.value(1).contains(QStringLiteral("\"a/b\"")));
            EXPECT_EQ(seen.Typed, QStringLiteral("my run"));
            EXPECT_EQ(main.Project.File.Format.ProjectName, QStringLiteral("my run.kvx"));
            EXPECT_EQ(main.Project.File.Path(), Dir.File(QStringLiteral("my run.kvx")));

            // Project properties: the name refused there too, the project keeps its own.
            seen = {};
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QTimer::singleShot(0, &main, [&] { drive({QStringLiteral("  ")}, true); });
            main.Actions.ActionEditKVX->trigger();
            ASSERT_TRUE(seen.Driven);
            EXPECT_EQ(seen.Focused, QStringLiteral("name"));
            EXPECT_EQ(seen.Refusals.size(), 1);
            EXPECT_EQ(main.Project.File.Format.ProjectName, QStringLiteral("my run.kvx"));
            main.Actions.ActionSaveKVX->trigger();
            EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("my run.kvx"))));
            EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral(".kvx"))));
        },
        false);
}

// The format dialog opens with the keys in its first field, the project's name, and the name
// selected, however the user left it the time before.
TEST_F(ProgramRun, TheFormatDialogOpensOnTheProjectsName)
{
    Run([&](TFormMain& main) {
        QAction* item = kvtest::MenuItem(
            main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Edit Project Properties...")});
        ASSERT_NE(item, nullptr);
        // How the user leaves the dialog each time: the keys in another field, then in the name
        // with the cursor inside it and nothing selected.
        const std::function<void(TFormatFileDlg&)> leave[] = {
            [](TFormatFileDlg& dialog) { dialog.JvSpinEditDummyLine->setFocus(Qt::MouseFocusReason); },
            [](TFormatFileDlg& dialog) {
                dialog.EditName->setFocus(Qt::MouseFocusReason);
                dialog.EditName->setCursorPosition(2);
            },
            [](TFormatFileDlg&) {},
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            bool onName = false, selected = false;
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(kvtest::WaitForFocusIn(dialog));
                onName = QApplication::focusWidget() == dialog->EditName;
                selected = dialog->EditName->selectedText() == dialog->EditName->text();
                leave[round](*dialog);
                dialog->CancelBtn->click();
            });
            item->trigger();
            EXPECT_TRUE(onName);
            EXPECT_TRUE(selected);
        }
    });
}

// On the sample project (blocks named by a column, a heading line skipped), a file opened by
// another process that gives no row is answered 0 with the reason and leaves no loaded file.
TEST_F(ProgramRun, ARemoteOpenThatReadsNoRowAnswersZero)
{
    Run([&](TFormMain& main) {
        const TStringList loaded = main.Project.File.DataFiles;
        const struct
        {
            const char* Name;
            QByteArray Text;
        } cases[] = {
            {"words.txt", "Station,Time\nno,numbers\nat,all\n"},
            {"prose.txt", "Hello world.\nNothing here is a number.\n"},
            {"heading.csv", "Station,Time,Temperature\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            const QString file = Dir.Write(QString::fromLatin1(c.Name), c.Text);
            main.SetStatusText(QString());
            DialogSeam::Reset();
            // The command as the window's server hands it over.
            EXPECT_FALSE(main.Remote.HandleCopyData(1001, kvtest::Utf16(file)));
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            EXPECT_TRUE(main.StatusPanels[0]->text().contains(QString::fromLatin1(c.Name)))
                << main.StatusPanels[0]->text().toStdString();
            EXPECT_EQ(main.Project.File.DataFiles.CommaText(), loaded.CommaText());
        }
    });
}

} // namespace
