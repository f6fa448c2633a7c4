#include "app/Project.h"

#include "data/DoubleTbl.h"
#include "platform/ui/GridModel.h"
#include "tests/app/MainFixture.h"

#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A host that records what the project tells it and answers the save question as told.
class TRecordingHost : public TProjectHost
{
public:
    struct TChange
    {
        TProjectChange Change;
        TMainCheck Item;
        bool operator==(const TChange&) const = default;
    };
    std::vector<TChange> Changes;
    QStringList Errors;
    TSaveAnswer Answer = TSaveAnswer::No;
    int Questions = 0;

    void ProjectChanged(TProjectChange change, TMainCheck item) override
    {
        // Only the item of a switch means anything.
        Changes.push_back({change, change == TProjectChange::Check ? item : TMainCheck::BlockShow});
    }
    void ShowError(const QString& text) override { Errors.append(text); }
    TSaveAnswer AskSaveChanges(const QString&) override
    {
        ++Questions;
        return Answer;
    }
    int Count(TProjectChange change) const
    {
        return static_cast<int>(std::count_if(Changes.begin(), Changes.end(),
                                              [change](const TChange& c) { return c.Change == change; }));
    }
};

// A project with no window at all, its data reading's services pointed at it, on a settings
// file and a project file in the test's own folder.
class ProjectWithoutWindow : public ::testing::Test
{
protected:
    void SetUp() override { Open.SetHost(&Host); }
    // The smallest project file the opener takes, with extra lines after the version.
    QString WriteProject(const QString& name, const QByteArray& extra = QByteArray())
    {
        return Dir.Write(name, "[Kurvex]\r\nVersion=4.2.0.0\r\n" + extra);
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    TRecordingHost Host;
    TProject Open;
};

// The real window over the project.
class ProjectInWindow : public kvtest::MainWithModel
{
};

// The keys of a model's block rows, in row order.
QStringList BlockKeys(const TGraphModel& model)
{
    QStringList keys;
    for (int r = 1; r < model.BlockRowCount(); ++r)
        keys.append(model.StrGridBlock->Cells(TBlockRow::defaultName, r));
    return keys;
}

} // namespace

TEST_F(ProjectWithoutWindow, EachPlainValueTellsTheHostOncePerChange)
{
    using C = TRecordingHost::TChange;
    struct TCase
    {
        const char* Name;
        std::function<void(TProject&)> Set;
        std::function<bool(const TProject&)> Holds;
        C Told;
    };
    const std::vector<TCase> cases = {
        {"modified",
         [](TProject& p) { p.Edit(TDocumentEdit::Made(QStringLiteral("a change"))); },
         [](const TProject& p) { return p.Modified(); },
         {TProjectChange::Modified, TMainCheck::BlockShow}},
        {"split ratio",
         [](TProject& p) { p.SetSplitRatio(37); },
         [](const TProject& p) { return p.File.SplitRatio == 37; },
         {TProjectChange::SplitRatio, TMainCheck::BlockShow}},
        {"re-open flag",
         [](TProject& p) { p.SetLastOpen(false); },
         [](const TProject& p) { return !p.File.LastOpen; },
         {TProjectChange::LastOpen, TMainCheck::BlockShow}},
        {"tag switch",
         [](TProject& p) { p.SetChecked(TMainCheck::TagShow, false); },
         [](const TProject& p) { return !p.Checked(TMainCheck::TagShow); },
         {TProjectChange::Check, TMainCheck::TagShow}},
        {"reverse switch",
         [](TProject& p) { p.SetChecked(TMainCheck::ReverseDraw, true); },
         [](const TProject& p) { return p.Checked(TMainCheck::ReverseDraw); },
         {TProjectChange::Check, TMainCheck::ReverseDraw}},
        {"timer",
         [](TProject& p) { p.SetTimerInterval(2500); },
         [](const TProject& p) { return p.TimerInterval() == 2500; },
         {TProjectChange::TimerInterval, TMainCheck::BlockShow}},
    };
    for (const TCase& c : cases) {
        TProject project;
        TRecordingHost host;
        project.SetHost(&host);
        ASSERT_FALSE(c.Holds(project)) << c.Name;
        c.Set(project);
        EXPECT_TRUE(c.Holds(project)) << c.Name;
        // The same value again is no change: a widget that writes back what it was shown must
        // not start the round again.
        c.Set(project);
        EXPECT_EQ(host.Changes, std::vector<C>{c.Told}) << c.Name;
    }
}

TEST_F(ProjectWithoutWindow, ModifiedFollowsOpeningEditsAndSaves)
{
    const QString path = WriteProject(QStringLiteral("p.kvx"));
    ASSERT_TRUE(Open.Open(path, false, false));
    EXPECT_TRUE(Open.IsOpen());
    EXPECT_FALSE(Open.Modified());

    // An edit of the model marks the project; a save in full clears the mark.
    Open.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    EXPECT_TRUE(Open.Modified());
    ASSERT_TRUE(Open.Save());
    EXPECT_FALSE(Open.Modified());

    // A save that cannot be written keeps the mark and says why.
    Open.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    EXPECT_FALSE(Open.SaveAs(Dir.File(QStringLiteral("no-such-folder/q.kvx"))));
    EXPECT_TRUE(Open.Modified());
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_TRUE(Host.Errors[0].startsWith(QStringLiteral("Project save failed.")));
    EXPECT_EQ(Open.File.Path(), path);

    // Leaving a modified project: a caller that may not ask keeps it, Cancel keeps it, No
    // leaves it without writing.
    EXPECT_FALSE(Open.OfferSave(TSaveQuestion::Refuse));
    EXPECT_EQ(Host.Questions, 0);
    Host.Answer = TSaveAnswer::Cancel;
    EXPECT_FALSE(Open.OfferSave());
    Host.Answer = TSaveAnswer::No;
    EXPECT_TRUE(Open.OfferSave());
    EXPECT_EQ(Host.Questions, 2);
    EXPECT_EQ(kvtest::Entries(Open.ProjectHistory), QStringList{path});
}

TEST_F(ProjectWithoutWindow, SavedValuesComeBackWhenTheProjectIsOpenedAgain)
{
    const QString path = WriteProject(QStringLiteral("p.kvx"));
    ASSERT_TRUE(Open.Open(path, false, false));
    Open.SetSplitRatio(37);
    Open.SetLastOpen(false);
    Open.SetChecked(TMainCheck::ReverseDraw, true);
    Open.SetChecked(TMainCheck::TagShow, false);
    Open.DrawOption.Title1 = QStringLiteral("Round trip");
    Open.File.BlockLeft = 1234;
    ASSERT_TRUE(Open.Save());

    TProject reopened;
    TRecordingHost host;
    reopened.SetHost(&host);
    ASSERT_TRUE(reopened.Open(path, false, false));
    EXPECT_EQ(reopened.File.SplitRatio, 37);
    EXPECT_FALSE(reopened.File.LastOpen);
    EXPECT_TRUE(reopened.Checked(TMainCheck::ReverseDraw));
    EXPECT_FALSE(reopened.Checked(TMainCheck::TagShow));
    EXPECT_EQ(reopened.DrawOption.Title1, QStringLiteral("Round trip"));
    EXPECT_EQ(reopened.File.BlockLeft, 1234);
    EXPECT_FALSE(reopened.Modified());
    // What the window shows of the values read was told once each.
    EXPECT_EQ(host.Count(TProjectChange::SplitRatio), 1);
    EXPECT_EQ(host.Count(TProjectChange::LastOpen), 1);
    EXPECT_EQ(host.Count(TProjectChange::Check), 2);
    EXPECT_TRUE(host.Errors.isEmpty());
}

TEST_F(ProjectWithoutWindow, AFileThatIsNoProjectLeavesTheOpenOneAlone)
{
    const QString path = WriteProject(QStringLiteral("p.kvx"));
    ASSERT_TRUE(Open.Open(path, false, false));
    Open.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    const QString other = Dir.Write(QStringLiteral("other.kvx"), "[Kurvex]\r\nNoVersion=1\r\n");
    EXPECT_FALSE(Open.Open(other, false, false));
    EXPECT_EQ(Open.File.Path(), path);
    EXPECT_TRUE(Open.Modified());
    ASSERT_EQ(Host.Errors.size(), 1);
    EXPECT_EQ(Host.Errors[0], other + QStringLiteral("\n is not Kurvex project file."));
}

// The window's widgets are views of the project: set from it, and writing into it.
TEST_F(ProjectInWindow, WidgetsShowTheProjectsValuesAndWriteThemBack)
{
    TProject& project = Form->Project;
    project.SetChecked(TMainCheck::TagShow, false);
    EXPECT_FALSE(Form->Actions.TagShow->isChecked());
    Form->Actions.ActionBlockRevDraw->trigger();
    EXPECT_TRUE(project.Checked(TMainCheck::ReverseDraw));

    project.SetSplitRatio(64);
    EXPECT_EQ(Form->JvxSlider1->value(), 64);
    Form->JvxSlider1->setValue(12);
    EXPECT_EQ(project.File.SplitRatio, 12);

    project.SetLastOpen(false);
    EXPECT_FALSE(Form->Actions.ActionLastDatafilesOpen->isChecked());
    Form->Actions.ActionLastDatafilesOpen->trigger();
    EXPECT_TRUE(project.File.LastOpen);

    project.SetTimerInterval(3000);
    EXPECT_EQ(Form->Timer1->interval(), 3000);

    OpenCsv();
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    EXPECT_FALSE(project.Modified());
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

// A second project open beside the window's, with its own host (as another window would give
// it) or none, and with blocks, equations and switches other than the window's: it reads its
// data into its own model, its edits mark only itself modified, and its save writes its own
// switches. The window's project keeps what it had.
TEST_F(ProjectInWindow, ASecondProjectReadsEditsAndSavesOnlyItself)
{
    OpenCsv();
    TProject& windows = Form->Project;
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    ASSERT_FALSE(windows.Modified());
    const QStringList windowsBlocks = BlockKeys(*Model);
    const std::vector<QStringList> windowsAxes = Model->AxisRows();
    ASSERT_FALSE(windows.Checked(TMainCheck::ReverseDraw));

    for (const bool withHost : {true, false}) {
        SCOPED_TRACE(withHost ? "with a host" : "without a host");
        Dir.Write(QStringLiteral("other.csv"), "p,q\r\n10,20\r\n11,21\r\n12,22\r\n13,23\r\n");
        const QString path =
            Dir.Write(QStringLiteral("other.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n"
                                                   "[FormFile]\r\nType=1\r\n"
                                                   "[LastOpen]\r\nbool=1\r\nCount=1\r\n0=other.csv\r\n"
                                                   "[Option(Block)]\r\nReverse=1\r\n"
                                                   "[Option(Title1)]\r\nTitle1=Other\r\n"
                                                   "[Axis Setting]\r\nUserEqu0=%1*2\r\n"
                                                   "[Axis]\r\nCount=7\r\n"
                                                   "0=A,,\"User Trans. Equ. A\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "1=B,,\"User Trans. Equ. B\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "2=C,,\"User Trans. Equ. C\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "3=D,,\"User Trans. Equ. D\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "4=E,,\"User Trans. Equ. E\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "5=1,,p,1,0,15,0,0,0,0,0,0,0,0\r\n"
                                                   "6=2,,q,1,0,15,0,0,0,0,0,1,0,0\r\n");
        TRecordingHost host;
        TProject other;
        if (withHost)
            other.SetHost(&host);
        ASSERT_TRUE(other.Open(path, true, true));

        TGraphModel& model = other.Model();
        ASSERT_EQ(model.BlockRowCount(), 2);
        ASSERT_NE(model.BlockTable(1), nullptr);
        EXPECT_EQ(model.BlockTable(1)->GetRowCount(), 4);
        EXPECT_EQ(model.UserEqu[0], QStringLiteral("%1*2"));
        EXPECT_TRUE(other.Checked(TMainCheck::ReverseDraw));
        EXPECT_EQ(other.DrawOption.Title1, QStringLiteral("Other"));
        EXPECT_FALSE(other.Modified());

        // An edit of its model marks the project it belongs to.
        EXPECT_FALSE(model.SetBlockSwitch(1, false));
        EXPECT_TRUE(other.Modified());
        EXPECT_TRUE(host.Errors.isEmpty()) << host.Errors.join(u'|').toStdString();

        // Its save writes its own switches, not the window's.
        ASSERT_TRUE(other.Save());
        EXPECT_FALSE(other.Modified());
        const TMemIniFile saved(path);
        EXPECT_TRUE(saved.ReadBool(QStringLiteral("Option(Block)"), QStringLiteral("Reverse"), false));

        EXPECT_EQ(BlockKeys(*Model), windowsBlocks);
        EXPECT_EQ(Model->AxisRows(), windowsAxes);
        EXPECT_TRUE(Model->UserEqu[0].isEmpty());
        EXPECT_FALSE(windows.Modified());
        EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
        EXPECT_FALSE(windows.Checked(TMainCheck::ReverseDraw));
        EXPECT_FALSE(Form->Actions.ActionBlockRevDraw->isChecked());
        EXPECT_NE(windows.DrawOption.Title1, QStringLiteral("Other"));
    }
}
