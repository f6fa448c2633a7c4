// Automatic re-reading of a data file that another program keeps writing, driven by the main
// window's own timer: growth within one two-second step of the packed file date, and a logger
// that truncates and rewrites its file.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class AutoRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Program.RegistrationOffered();
        Form = std::make_unique<TFormMain>(Program.Settings.get());
        Models = std::make_unique<kvtest::ProgramModels>(*Form);
        Form->CommandLine.clear();
        Form->FormShow();
        Log = Dir.Write(QStringLiteral("log.csv"), "t,volts\n0,1\n1,2\n");
        // An even second, so that the writes below stay within its two-second step.
        SetModified(0);
        FileChooserSeam::PushAnswer({Log});
        DialogSeam::PushAnswer(mrOk);
        Form->Actions.ActionNewKVX->trigger();
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - log.kvx"));
        ASSERT_EQ(Rows(), 2);
        DialogSeam::Reset();
        Form->Project.DrawOption.bAutoRead = true;
        Form->Timer1->setInterval(20);
        Form->Timer1->start();
    }
    void TearDown() override { Form.reset(); }

    // The log's modification time: a fixed even second plus the milliseconds given.
    void SetModified(int ms) const
    {
        const timespec times[2] = {{Base, 0}, {Base + ms / 1000, (ms % 1000) * 1000000L}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Log).constData(), times, 0), 0);
    }
    void Rewrite(const QByteArray& text, int ms) const
    {
        Dir.Write(QStringLiteral("log.csv"), text);
        SetModified(ms);
    }
    int Rows() const
    {
        const TDoubleTbl* table = Models->Model.BlockRowCount() > 1 ? Models->Model.BlockTable(1) : nullptr;
        return table != nullptr ? table->GetRowCount() : -1;
    }
    QString Status() const { return Form->StatusPanels[0]->text(); }
    // Lets the window's timer run until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition) { return kvtest::WaitUntil(condition); }
    // A few ticks with nothing expected to change.
    static void Ticks()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    static constexpr time_t Base = 1767225600; // 2026-01-01 00:00:00 UTC
    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    std::unique_ptr<kvtest::ProgramModels> Models;
    std::unique_ptr<TFormMain> Form;
    QString Log;
};

// Lines added within one two-second step of the file date reach the graph: the size and the
// exact time tell the change the packed date cannot.
TEST_F(AutoRead, GrowthWithinOneFileDateStepIsRead)
{
    Rewrite("t,volts\n0,1\n1,2\n2,3\n", 600);
    EXPECT_TRUE(WaitFor([this] { return Rows() == 3; })) << Rows();
    Rewrite("t,volts\n0,1\n1,2\n2,3\n3,4\n", 1200);
    EXPECT_TRUE(WaitFor([this] { return Rows() == 4; })) << Rows();
    Ticks();
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A logger that truncates and rewrites its file: an empty, header-only or missing file keeps the
// last good data on the page and the file on the loaded list, says so in the status bar (no
// message box that would stop the timer), and the next good write is read.
TEST_F(AutoRead, TruncatedFileKeepsItsDataAndIsReadAgain)
{
    const struct
    {
        QByteArray Text; // empty with Remove: the file is deleted
        bool Remove;
        const char* Status;
    } troubles[] = {
        {"", false, "the file is empty"},
        {"t,volts\n", false, "The file holds no rows of data"},
        {"", true, "the file is missing"},
    };
    int ms = 0;
    int rows = 2;
    for (const auto& trouble : troubles) {
        if (trouble.Remove)
            ASSERT_TRUE(QFile::remove(Log));
        else
            Rewrite(trouble.Text, ms += 100);
        EXPECT_TRUE(WaitFor([&] { return Status().contains(QString::fromLatin1(trouble.Status)); }))
            << trouble.Status << " / " << Status().toStdString();
        EXPECT_TRUE(Status().startsWith(QStringLiteral("log.csv: "))) << Status().toStdString();
        EXPECT_TRUE(DialogSeam::Shown().empty()) << trouble.Status;
        EXPECT_EQ(Form->Project.LoadedDataFiles(), QStringList{QStringLiteral("log.csv")}) << trouble.Status;
        EXPECT_EQ(Rows(), rows) << trouble.Status;

        // The logger writes a whole new run.
        QByteArray run = "t,volts\n";
        ++rows;
        for (int i = 0; i < rows; ++i)
            run += QByteArray::number(i) + ',' + QByteArray::number(i * 10) + '\n';
        Rewrite(run, ms += 100);
        EXPECT_TRUE(WaitFor([&] { return Rows() == rows; })) << trouble.Status << ": " << Rows();
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

} // namespace

namespace {

// A book caught while its program saves it (here: a few bytes of a zip and nothing more) keeps
// its blocks and says so in the status bar instead of a box; the saved book is read again.
TEST_F(AutoRead, BookCaughtWhileSavedKeepsItsData)
{
    const QString book = Dir.File(QStringLiteral("growth.xlsx"));
    ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + QStringLiteral("/growth.xlsx"), book));
    FileChooserSeam::PushAnswer({book});
    DialogSeam::PushAnswers({mrNo, mrOk}); // leave log.kvx unsaved; confirm the format
    Form->Actions.ActionNewKVX->trigger();
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - growth.kvx"));
    const int blocks = Models->Model.BlockRowCount();
    ASSERT_GT(blocks, 1);
    const int rows = Models->Model.BlockTable(1)->GetRowCount();
    ASSERT_GT(rows, 0);
    DialogSeam::Reset();
    // The new project took its options from the settings.
    Form->Project.DrawOption.bAutoRead = true;

    QFile original(book);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();
    Dir.Write(QStringLiteral("growth.xlsx"), whole.left(64));
    EXPECT_TRUE(WaitFor([this] { return Status().startsWith(QStringLiteral("growth.xlsx: ")); }))
        << Status().toStdString();
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_EQ(Models->Model.BlockRowCount(), blocks);
    EXPECT_EQ(Models->Model.BlockTable(1)->GetRowCount(), rows);
    EXPECT_EQ(Form->Project.LoadedDataFiles(), QStringList{QStringLiteral("growth.xlsx")});

    Dir.Write(QStringLiteral("growth.xlsx"), whole);
    EXPECT_TRUE(WaitFor([this] { return Status().isEmpty(); })) << Status().toStdString();
    EXPECT_EQ(Models->Model.BlockTable(1)->GetRowCount(), rows);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

} // namespace
