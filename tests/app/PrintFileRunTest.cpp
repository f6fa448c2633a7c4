// Printing to a PDF file and exporting pictures as a user does it at the program's window: the
// program started as `main` starts it, on a display of the test's own, its menus, dialogs and
// boxes worked over the accessibility bus as an assistive tool works them for its user, and what
// it did judged by the files on disk, its status bar and its error output.
#include "platform/gfx/Printer.h"
#include "tests/app/DesktopReader.h"
#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Bytes;
using kvtest::Entries;

// A desktop of the test's own with the program on it, started on `project` without printers of
// the system: the PDF file is the printer.
class AtTheWindow : public ::testing::Test
{
protected:
    // A skip or a failure of the start keeps the test's body from running.
    void SetUp() override { kvtest::StartOrSkip(Desktop); }

    void Start(const QString& project)
    {
        QStringList env = Desktop.Environment();
        env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
        ASSERT_TRUE(Program.Start({project}, "xcb", nullptr, env)) << Program.Failure().toStdString();
        ASSERT_TRUE(Program.WaitForSocket()) << Program.Failure().toStdString();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !Desktop.WindowNames(Program.Pid()).isEmpty(); }))
            << "the program never showed itself on the accessibility bus";
    }

    // Presses a part once it is there; false when it never came.
    bool PressWhenThere(const QString& window, const QString& role, const QString& name)
    {
        return kvtest::WaitUntil([&] { return Desktop.Press(Program.Pid(), window, role, name); });
    }

    // Names `path` in the file dialog captioned `title` once it is open, and saves.
    void NameInFileDialog(const QString& title, const QString& path)
    {
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            return Desktop.SetText(Program.Pid(), title, QStringLiteral("File name:"), path);
        })) << "no file dialog \""
            << title.toStdString() << "\": " << Desktop.WindowNames(Program.Pid()).join(u'|').toStdString();
        ASSERT_TRUE(PressWhenThere(title, QStringLiteral("push button"), QStringLiteral("Save")));
    }

    // Until `done` holds, answers each box the program shows as its user does: yes to a
    // question, OK to a message; the texts of the boxes answered.
    QStringList AnswerBoxesUntil(const std::function<bool()>& done)
    {
        QStringList said;
        EXPECT_TRUE(Desktop.AnswerBoxesUntil(Program.Pid(), {QStringLiteral("Yes"), QStringLiteral("OK")}, done, &said))
            << "answered: " << said.join(u'|').toStdString() << "\n"
            << Program.Stderr().toStdString();
        return said;
    }

    // Until the program shows no box, its boxes are answered; their texts.
    QStringList CloseBoxes()
    {
        return AnswerBoxesUntil([&] { return Desktop.BoxNames(Program.Pid()).isEmpty(); });
    }

    kvtest::TDesktopSession Desktop;
    kvtest::TRunningKurvex Program;
};

// At a desktop without printers the user prints the sample's page to a file (File > Print...,
// Print, a name in the file dialog) while another user has put links in a folder open to all:
// `team` leading into the user's private folder, `report.pdf` onto the user's report there.
// Through either link the program refuses and says why (without first asking to replace the
// report); nothing new lands in the private folder and the report keeps its bytes. A file of the
// user's own in the shared folder is asked about, replaced at the user's yes, and holds the page
// as a PDF.
TEST_F(AtTheWindow, PrintingToAFileThroughAnotherUsersLinkIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString privateDir = dir.File(QStringLiteral("private"));
    kvtest::TSharedWithLinks folders;
    QString why;
    ASSERT_TRUE(kvtest::MakeSharedWithLinks(
        dir,
        {{QStringLiteral("team"), privateDir},
         {QStringLiteral("report.pdf"), privateDir + QStringLiteral("/report.pdf")}},
        folders, why))
        << why.toStdString();
    const QString report = dir.Write(QStringLiteral("private/report.pdf"), "the user's report");
    const QString own = dir.Write(QStringLiteral("shared/own.pdf"), "the user's own");
    Start(sample);
    if (HasFatalFailure())
        return;

    const struct
    {
        const char* What;
        QString Chosen;
        bool Refused;
    } cases[] = {
        {"another user's folder link", folders.Shared + QStringLiteral("/team/new.pdf"), true},
        {"another user's file link onto the report", folders.Shared + QStringLiteral("/report.pdf"), true},
        {"the user's own file", own, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const qsizetype saidBefore = Program.Stderr().size();
        const QStringList privateBefore = Entries(privateDir);
        ASSERT_TRUE(PressWhenThere(QString(), QStringLiteral("menu item"), QStringLiteral("Print...")));
        ASSERT_TRUE(PressWhenThere(QStringLiteral("Printer Setting Dialog"), QStringLiteral("push button"),
                                   QStringLiteral("Print")));
        NameInFileDialog(PdfPrinterName, c.Chosen);
        const auto refusalSaid = [&] {
            return Program.Stderr().mid(saidBefore).contains(QStringLiteral("Cannot write the PDF file"));
        };
        const auto privateChanged = [&] {
            return Entries(privateDir) != privateBefore || Bytes(report) != QByteArray("the user's report");
        };
        const auto printed = [&] {
            const QByteArray bytes = Bytes(c.Chosen);
            return bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF");
        };
        QStringList asked =
            AnswerBoxesUntil([&] { return refusalSaid() || privateChanged() || (!c.Refused && printed()); });
        asked << CloseBoxes();
        const bool askedToReplace = !asked.filter(QStringLiteral("already exists")).isEmpty();
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("report.pdf")});
        EXPECT_EQ(Bytes(report), QByteArray("the user's report"));
        if (c.Refused) {
            EXPECT_TRUE(refusalSaid()) << Program.Stderr().toStdString();
            EXPECT_TRUE(
                Program.Stderr().mid(saidBefore).contains(QStringLiteral(" is a link in ") + folders.Shared))
                << Program.Stderr().toStdString();
            EXPECT_FALSE(askedToReplace) << asked.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(askedToReplace) << asked.join(u'|').toStdString();
            EXPECT_TRUE(printed()) << Bytes(c.Chosen).left(40).toStdString();
        }
    }
    EXPECT_EQ(Entries(folders.Shared),
              (QStringList{QStringLiteral("own.pdf"), QStringLiteral("report.pdf"), QStringLiteral("team")}));
}

// At the window the user exports the page (File > Output > File Output...) and saves the project
// under another name (File > Project Save As...) onto another user's file in a folder open to
// all, as /tmp: each is refused with whose the file is, and the user is asked nothing about
// replacing it, neither by the file dialog nor after it; their file keeps its bytes and owner.
// The user's own file there is asked about, and replaced at the user's yes.
TEST_F(AtTheWindow, ExportAndSaveAsRefuseAnotherUsersFileBeforeAskingToReplace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a file to another user";
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString shared = dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    Start(sample);
    if (HasFatalFailure())
        return;

    const struct
    {
        const char* What;
        QString MenuItem;
        QString DialogTitle;
        QString Extension;
        std::function<bool(const QString&)> Written;
    } commands[] = {
        {"export", QStringLiteral("File Output..."), QStringLiteral("File Output"), QStringLiteral(".png"),
         [](const QString& path) { return !QImage(path).isNull(); }},
        {"save as", QStringLiteral("Project Save As..."), QStringLiteral("Project Save As"),
         QStringLiteral(".kvx"), [](const QString& path) { return Bytes(path).startsWith("[Kurvex]"); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.What);
        const QString theirs = shared + QStringLiteral("/theirs") + c.Extension;
        {
            QFile made(theirs);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.write("their file");
        }
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
        const QString own = dir.Write(QStringLiteral("shared/own") + c.Extension, "the user's own");
        const QString told = theirs + QStringLiteral(" belongs to another user.");
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(refused ? "another user's file" : "the user's own file");
            const QString chosen = refused ? theirs : own;
            ASSERT_TRUE(PressWhenThere(QString(), QStringLiteral("menu item"), c.MenuItem));
            NameInFileDialog(c.DialogTitle, chosen);
            if (HasFatalFailure())
                return;
            QStringList said;
            EXPECT_TRUE(Desktop.AnswerBoxesUntil(
                Program.Pid(), {QStringLiteral("Yes"), QStringLiteral("OK")},
                [&] { return refused ? said.join(u'|').contains(told) : c.Written(chosen); }, &said))
                << "answered: " << said.join(u'|').toStdString() << "\n"
                << Program.Stderr().toStdString();
            said << CloseBoxes();
            const bool askedToReplace = !said.filter(QStringLiteral("already exists")).isEmpty();
            if (refused) {
                EXPECT_FALSE(askedToReplace) << said.join(u'|').toStdString();
                EXPECT_EQ(Bytes(theirs), QByteArray("their file"));
                struct stat st = {};
                ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
                EXPECT_EQ(st.st_uid, kvtest::kOtherUser);
            } else {
                EXPECT_TRUE(askedToReplace) << said.join(u'|').toStdString();
                EXPECT_TRUE(c.Written(own)) << Bytes(own).left(20).toStdString();
            }
        }
    }
}

// Exports from the menu (File > Output > File Output...) and from another process (command
// 1100) say why one failed on the error output and the status bar, and one that succeeds after
// it, whichever way, takes the failure off the status bar.
TEST_F(AtTheWindow, AnExportSaysItsFailureUntilOneSucceeds)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    Start(sample);
    if (HasFatalFailure())
        return;
    const auto statusShows = [&](const QString& text) {
        const QStringList panels = Desktop.StatusBarTexts(Program.Pid());
        return !panels.isEmpty() && panels.first().contains(text);
    };
    const auto statusClear = [&](const QString& text) {
        const QStringList panels = Desktop.StatusBarTexts(Program.Pid());
        return !panels.isEmpty() && !panels.first().contains(text);
    };
    const auto menuExport = [&](const QString& path) {
        ASSERT_TRUE(PressWhenThere(QString(), QStringLiteral("menu item"), QStringLiteral("File Output...")));
        NameInFileDialog(QStringLiteral("File Output"), path);
    };

    // Another process's export into a folder that is not there fails, and says so.
    const QString nowhere = dir.File(QStringLiteral("not there/remote.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(Program.Socket(), 1100, kvtest::Utf16(nowhere)), 0);
    EXPECT_TRUE(Program.WaitForStderr(QStringLiteral("Remote export failed: Cannot write file \"") + nowhere))
        << Program.Stderr().toStdString();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return statusShows(nowhere); }));
    // The user's export from the menu succeeds: the failure is no longer shown.
    const QString fromMenu = dir.File(QStringLiteral("menu.png"));
    menuExport(fromMenu);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !QImage(fromMenu).isNull(); }));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return statusClear(nowhere); }))
        << Desktop.StatusBarTexts(Program.Pid()).join(u'|').toStdString();

    // The user's export into a folder that is not there: the box says why, and so do the error
    // output and the status bar.
    const QString menuNowhere = dir.File(QStringLiteral("not there/menu.png"));
    menuExport(menuNowhere);
    const QStringList boxes = AnswerBoxesUntil([&] {
        return Program.Stderr().contains(
            QStringLiteral("Cannot write the picture file: Cannot write file \"") + menuNowhere);
    });
    CloseBoxes();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return statusShows(menuNowhere); }));
    // Another process's export succeeds: the failure goes.
    const QString remote = dir.File(QStringLiteral("remote.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(Program.Socket(), 1100, kvtest::Utf16(remote)), 1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return statusClear(menuNowhere); }))
        << Desktop.StatusBarTexts(Program.Pid()).join(u'|').toStdString();
    EXPECT_FALSE(QImage(remote).isNull());
}

} // namespace

// At the window the user prints the page to a PDF file on their FAT stick, which keeps no modes
// of its own and answers every change of one "not implemented", mounted in three ways: with
// fusefat's own mode (0700), for its owner alone (every file 0755) and open to all (0777). On each,
// first as a new file, then over the user's old file there (asked about, yes). Both are written as
// PDF with the disk's mode; nothing says the file could not be written. Where the disk lets others
// change what is saved (0777), the status bar and the error output say so, once for the stick.
TEST_F(AtTheWindow, PrintingToAFileOnAFatStickWritesIt)
{
    const mode_t umaskBefore = ::umask(022);
    const auto umaskBack = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const struct
    {
        const char* What;
        int Umask;
        mode_t Every;
        bool Told;
    } sticks[] = {
        {"fusefat's own mode", -1, 0700, false},
        {"a stick of mode 0755", 022, 0755, false},
        {"a stick of mode 0777", 0, 0777, true},
    };
    bool started = false;
    for (const auto& s : sticks) {
        SCOPED_TRACE(s.What);
        kvtest::TFatDisk stick(::geteuid(), ::getegid(), s.Umask);
        if (!stick.Mounted())
            GTEST_SKIP() << stick.Reason().toStdString();
        if (!started) {
            Start(sample);
            if (HasFatalFailure())
                return;
            started = true;
        }
        const QString printedFile = stick.File(QStringLiteral("page.pdf"));
        const QString notice =
            QStringLiteral("Files saved in %1 get the mode 0777 that its disk gives every file, not "
                           "0644: other users can change them.")
                .arg(stick.Root());
        for (const bool over : {false, true}) {
            SCOPED_TRACE(over ? "over the user's old file" : "a new file");
            if (over) {
                QFile old(printedFile);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
                old.write("the old page");
            }
            const QByteArray before = Bytes(printedFile);
            ASSERT_TRUE(PressWhenThere(QString(), QStringLiteral("menu item"), QStringLiteral("Print...")));
            ASSERT_TRUE(PressWhenThere(QStringLiteral("Printer Setting Dialog"),
                                       QStringLiteral("push button"), QStringLiteral("Print")));
            NameInFileDialog(PdfPrinterName, printedFile);
            const auto printed = [&] {
                const QByteArray bytes = Bytes(printedFile);
                return bytes != before && bytes.startsWith("%PDF") && bytes.trimmed().endsWith("%%EOF");
            };
            const auto refused = [&] { return Program.Stderr().contains(QStringLiteral("Cannot write")); };
            AnswerBoxesUntil([&] { return printed() || refused(); });
            CloseBoxes();
            EXPECT_TRUE(printed()) << Program.Stderr().toStdString();
            EXPECT_FALSE(refused()) << Program.Stderr().toStdString();
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(printedFile).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, s.Every) << std::oct << (st.st_mode & 07777);
            if (s.Told && !over) {
                EXPECT_TRUE(kvtest::WaitUntil([&] {
                    return Desktop.StatusBarTexts(Program.Pid()).join(u'|').contains(notice);
                })) << Desktop.StatusBarTexts(Program.Pid()).join(u'|').toStdString();
            }
        }
        EXPECT_EQ(Program.Stderr().count(notice), s.Told ? 1 : 0) << Program.Stderr().toStdString();
    }
}
