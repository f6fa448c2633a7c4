// A save keeps what the user chose, as the program a user starts meets it: the data files a
// project lists stay listed when it was opened without reading them; pasted data, which a
// project file does not keep, are said to be left out when the project is saved. Each is judged by the saved bytes and
// by what the program shows when it opens the file again.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "dialogs/SelectWindow.h"
#include "model/BlockTable.h"
#include "select/Select.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using kvtest::FileBytes;

// The lines of one section of saved project bytes, its header left out.
QStringList SavedSection(const QByteArray& saved, const QByteArray& section)
{
    QStringList lines;
    bool inside = false;
    for (const QByteArray& raw : saved.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']'))
            inside = line == '[' + section + ']';
        else if (inside && !line.isEmpty())
            lines.append(QString::fromUtf8(line));
    }
    return lines;
}

// The value of `key=` in a section of saved project bytes; "<none>" when it is missing.
QString SavedValue(const QByteArray& saved, const QByteArray& section, const QString& key)
{
    for (const QString& line : SavedSection(saved, section))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return QStringLiteral("<none>");
}

class SaveKeepsChoices : public kvtest::ProgramRun
{
protected:
    // File > Project Save, as the user gives it; false when it was not offered.
    static bool SaveFromMenu(TFormMain& main)
    {
        QAction* save = main.Actions.ActionSaveKVX;
        if (!save->isEnabled())
            return false;
        save->trigger();
        return !main.Project.Modified();
    }
};

// The sample saved with "Last DataFiles Open at a time" off is opened: nothing is read. The user
// turns the switch on again and saves. The file still lists the sample's data and the tab its
// blocks' switches, and the next start reads and draws them.
TEST_F(SaveKeepsChoices, AProjectOpenedWithoutItsDataKeepsItsDataFiles)
{
    const QString path = Dir.File(ProjectName);
    const QByteArray sample = FileBytes(path);
    const QString onList = SavedValue(sample, "Tabs", QStringLiteral("onList0"));
    ASSERT_EQ(SavedValue(sample, "LastOpen", QStringLiteral("0")), QStringLiteral("weather.csv"));
    ASSERT_FALSE(onList.isEmpty());

    Run([&](TFormMain& main) {
        ASSERT_EQ(main.Project.Model().BlockRowCount(), 3);
        main.Actions.ActionLastDatafilesOpen->trigger();
        ASSERT_FALSE(main.Project.File.LastOpen);
        ASSERT_TRUE(SaveFromMenu(main));
    });
    ASSERT_EQ(SavedValue(FileBytes(path), "LastOpen", QStringLiteral("bool")), QStringLiteral("0"));

    // Opened with File > Open Project: with nothing read there is no graph to wait for.
    Run(
        [&](TFormMain& main) {
            FileChooserSeam::PushAnswer({path});
            main.Actions.ActionOpenKVX->trigger();
            ASSERT_TRUE(kvtest::WaitUntil([&] { return main.Project.File.Format.ProjectName == ProjectName; }));
            EXPECT_EQ(main.Project.Model().BlockRowCount(), 1) << "the switch is off: no data is read";
            main.Actions.ActionLastDatafilesOpen->trigger();
            ASSERT_TRUE(main.Project.File.LastOpen);
            ASSERT_TRUE(SaveFromMenu(main));
        },
        false);
    const QByteArray saved = FileBytes(path);
    EXPECT_EQ(SavedValue(saved, "LastOpen", QStringLiteral("bool")), QStringLiteral("1"));
    EXPECT_EQ(SavedValue(saved, "LastOpen", QStringLiteral("Count")), QStringLiteral("1"));
    EXPECT_EQ(SavedValue(saved, "LastOpen", QStringLiteral("0")), QStringLiteral("weather.csv"));
    EXPECT_EQ(SavedValue(saved, "Tabs", QStringLiteral("onList0")), onList);

    Run([&](TFormMain& main) {
        const TGraphModel& model = main.Project.Model();
        ASSERT_EQ(model.BlockRowCount(), 3) << "the data are read again";
        for (int r = 1; r < 3; ++r)
            EXPECT_TRUE(IsBlockOn(model.StrGridBlock->Cells(TBlockRow::sw, r))) << r;
        EXPECT_TRUE(main.View.GraphValid);
    });
}

// Data pasted into the sample and the project saved: the save says, where the user sees it,
// that the pasted block is not kept, naming it; a second save of the same blocks says nothing
// new. Opened again, the project shows the blocks of its file, as the message said.
TEST_F(SaveKeepsChoices, ASaveSaysThatPastedDataAreNotKept)
{
    Run([&](TFormMain& main) {
        QGuiApplication::clipboard()->setText(
            QStringLiteral("Station,Time,Temperature,Humidity,Pressure\r\nEast,2024-05-01 00:00,9.5,60,1012.0\r\n"
                           "East,2024-05-01 02:00,9.0,61,1012.5\r\n"));
        QAction* paste = main.Actions.ActionPasteFromClip;
        ASSERT_TRUE(kvtest::WaitUntil([&] { return paste->isEnabled(); })) << "Paste is offered";
        paste->trigger();
        const TStringGridModel& g = *main.Project.Model().StrGridBlock;
        ASSERT_EQ(g.RowCount(), 4) << "the pasted block is listed";
        const QString pasted = g.Cells(TBlockRow::defaultName, 3);

        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(SaveFromMenu(main));
        const QStringList told = DialogSeam::ShownTexts();
        ASSERT_EQ(told.size(), 1) << "the save says so";
        EXPECT_TRUE(told[0].contains(QStringLiteral("not keep pasted data"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("\n1 block (") + pasted +
                                     QStringLiteral(") will be missing when the project is opened again.\n"
                                                    "To keep it, save the data as a file")))
            << told[0].toStdString();
        EXPECT_EQ(DialogSeam::Shown().front().Kind, mtWarning);

        // Changed and saved again with nothing new pasted: told before, not again.
        main.Actions.ActionLastDatafilesOpen->trigger();
        main.Actions.ActionLastDatafilesOpen->trigger();
        DialogSeam::Reset();
        ASSERT_TRUE(SaveFromMenu(main));
        EXPECT_TRUE(DialogSeam::ShownTexts().isEmpty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    });
    Run([&](TFormMain& main) { EXPECT_EQ(main.Project.Model().BlockRowCount(), 3); });
}

} // namespace
