// What a read of data changes in the project goes through its command like any other change:
// a title taken from the data marks the project when it differs, and only then.
#include "app/Main.h"
#include "tests/app/MainFixture.h"

#include <QAction>

namespace {

using kvtest::MainWithModel;

class ReadSteps : public MainWithModel
{
};

// The upper title follows the data: a file read again puts its name back over a title the
// user typed, and the project is marked, so that closing asks and a save keeps it. The same
// read once more changes nothing and marks nothing.
TEST_F(ReadSteps, ATitleTakenFromTheDataMarksTheProjectWhenItDiffers)
{
    OpenCsv(QStringLiteral("station.csv"));
    Form->Project.DrawOption.Title1Auto = true;
    Form->Project.DrawOption.Title1 = QStringLiteral("typed by hand");
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    ASSERT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());

    const auto readAgain = [this] {
        DialogSeam::PushAnswer(mrYes); // "station.csv is already opened. Re-Open?"
        Form->Files.ActionReOpenDataExecute(0);
    };
    readAgain();
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("station"));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled()) << "the title the read took is to be saved";

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    readAgain();
    EXPECT_EQ(Form->Project.DrawOption.Title1, QStringLiteral("station"));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled()) << "the same title again is no change";
}

} // namespace
