#include "app/RemoteServer.h"
#include "common/unreferenced/HandOver.h"
#include "controls/KvTabControl.h"
#include "data/DataFiles.h"
#include "data/DoubleTbl.h"
#include "draw/DrawContext.h"
#include "draw/Graph.h"
#include "draw/Page.h"
#include "platform/gfx/Images.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "tests/app/NarrowSheet.h"
#include "tests/app/MainFixture.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

// A command sent over the socket from another thread, as another process sends it, while the
// window serves it here; the reply, or -1 when it could not be delivered.
int Send(const QString& socket, quint32 dwData, const QByteArray& payload)
{
    std::atomic<int> reply{-2};
    std::thread sender([&] { reply = TSocketWindowServices().SendCommand(socket, dwData, payload); });
    while (reply == -2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    return reply;
}

// A sender that is connected (it waits in the window's queue) before it says anything.
int ConnectTo(const QString& socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends a command over a connected sender from another thread while the window serves it
// here; the reply, or -1. The connection is closed afterwards.
int SendOn(int fd, quint32 dwData, const QByteArray& payload)
{
    QByteArray message(8, '\0');
    qToLittleEndian<quint32>(dwData, message.data());
    qToLittleEndian<quint32>(quint32(payload.size()), message.data() + 4);
    message += payload;
    std::atomic<int> reply{-2};
    std::thread sender([&] {
        char answer[4] = {0, 0, 0, 0};
        const bool sent =
            ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size();
        reply = sent && ::recv(fd, answer, sizeof answer, MSG_WAITALL) == 4 ? answer[0] : -1;
    });
    kvtest::WaitUntil([&] { return reply != -2; });
    sender.join();
    ::close(fd);
    return reply;
}

// Moves a file's modification time by `seconds` from now.
void Touch(const QString& path, int seconds)
{
    const timespec when{time(nullptr) + seconds, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class MainRemote : public kvtest::MainWithModel
{
protected:
    void SetUp() override
    {
        MainWithModel::SetUp();
        Socket = Dir.File(QStringLiteral("k.sock"));
        ASSERT_TRUE(Form->Remote.StartRemoteServer(Socket));
    }
    QStringList Loaded() const
    {
        QStringList files;
        for (int i = 0; i < Form->Project.File.DataFiles.Count(); ++i)
            files.append(Form->Project.File.DataFiles[i]);
        return files;
    }
    int DataRows(int block = 1) const
    {
        const TDoubleTbl* table = Model->BlockTable(block);
        return table != nullptr ? table->GetRowCount() : -1;
    }
    QString Socket;
};

TEST(ImageFiles, KnownByTheirExtension)
{
    const struct
    {
        const char* Path;
        bool Image;
    } cases[] = {{"a.bmp", true}, {"a.JPG", true}, {"x/a.jpeg", true}, {"a.emf", true},  {"a.wmf", true},
                 {"a.png", true}, {"a.ico", true}, {"a.gif", false},   {"a.csv", false}, {"png", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsImageFileName(QString::fromLatin1(c.Path)), c.Image) << c.Path;
}

// The same file named in ANSI (command 1), in UTF-16 (1001) and in UTF-16 under 2001, the
// length taken from the message whether or not a zero ends the text.
TEST_F(MainRemote, OpenCommandsReadTheFileInEitherEncoding)
{
    const QString path = Dir.Write(QStringLiteral("d\u00e4ta.csv"), "t,u\r\n1,2\r\n3,4\r\n");
    DialogSeam::PushAnswer(mrOk);
    EXPECT_EQ(Send(Socket, 1, path.toLatin1()), 1);
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("d\u00e4ta.csv")});
    EXPECT_EQ(DataRows(), 2);
    EXPECT_TRUE(Form->View.GraphValid);

    QFile::resize(path, 0);
    Dir.Write(QStringLiteral("d\u00e4ta.csv"), "t,u\r\n1,2\r\n3,4\r\n5,6\r\n");
    Touch(path, 10);
    EXPECT_EQ(Send(Socket, 1001, Utf16(path) + QByteArray(2, '\0') + "junk"), 1);
    EXPECT_EQ(DataRows(), 3);
    EXPECT_EQ(Send(Socket, 2001, Utf16(path)), 1);
    EXPECT_EQ(Loaded().size(), 1);
    // A file that is not there is answered 0.
    EXPECT_EQ(Send(Socket, 1, Dir.File(QStringLiteral("none.csv")).toLatin1()), 0);
    // Commands without a meaning do nothing and say so.
    for (quint32 command : {0u, 6u, 99u, 200u})
        EXPECT_EQ(Send(Socket, command, QByteArray()), 0) << command;
}

// 102 exports the third tab at 100 % and keeps it selected; the size box shows its setting
// again. 150 with three tabs writes nothing; a format the export does not write is
// refused and nothing is written.
TEST_F(MainRemote, ExportCommandsWriteTheTabPicture)
{
    OpenCsv();
    Form->Tabs.ActionInsertTabExecute(1);
    Form->Tabs.ActionInsertTabExecute(1);
    Form->Project.ChooseTab(0);
    Form->ComboBoxSize->setCurrentIndex(5);
    Form->ComboBoxSizeChange();
    const QString png = Dir.File(QStringLiteral("tab.png"));
    EXPECT_EQ(Send(Socket, 102, png.toLatin1()), 1);
    EXPECT_EQ(Form->TabControl1->TabIndex(), 2);
    EXPECT_EQ(Form->ComboBoxSize->currentIndex(), 5);
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), ComputeViewSize(3, QStringLiteral("100%"), Form->logicalDpiX(),
                                               Form->Project.PaperWidth, Form->Project.PageAspect, 0, 0, 0)
                                   .Width);

    // A tab that does not exist is refused: the tab shown is not written in its place.
    const QString current = Dir.File(QStringLiteral("current.bmp"));
    EXPECT_EQ(Send(Socket, 150, current.toLatin1()), 0);
    EXPECT_FALSE(QFile::exists(current));
    EXPECT_EQ(Form->TabControl1->TabIndex(), 2);
    EXPECT_TRUE(Form->StatusPanels[0]->text().contains(current));
    const QString gif = Dir.File(QStringLiteral("tab.gif"));
    EXPECT_EQ(Send(Socket, 1100, Utf16(gif)), 0);
    EXPECT_FALSE(QFile::exists(gif));
}

// The export draws the page at 100 % apart from the view: the file holds the picture the view
// shows at 100 %, and the view keeps its size and its picture (no drawing for nothing). A
// zoomed view is exported whole and, once the sender has its answer, loses its zoom as any
// fresh drawing of the view does.
TEST_F(MainRemote, ExportDrawsThePageApartFromTheView)
{
    OpenCsv();
    Form->Actions.BlockShow->setChecked(true);
    Form->NSizeChangeClick(3);
    ASSERT_TRUE(Form->View.GraphValid);
    const QString shown = Dir.File(QStringLiteral("shown.png"));
    ASSERT_TRUE(Form->Output.ExportImage(shown, true));
    const QImage full(shown);
    ASSERT_FALSE(full.isNull());

    Form->NSizeChangeClick(5);
    const QSize viewSize = Form->Image1->size();
    const qint64 viewPicture = Form->Image1->Picture.cacheKey();
    const QString png = Dir.File(QStringLiteral("remote.png"));
    EXPECT_EQ(Send(Socket, 100, png.toLatin1()), 1);
    EXPECT_EQ(QImage(png), full);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Image1->size(), viewSize);
    EXPECT_EQ(Form->Image1->Picture.cacheKey(), viewPicture);
    EXPECT_EQ(Form->ComboBoxSize->currentIndex(), 5);

    Form->View.AxisRowForZoom = Model->RowY[0];
    Form->View.ZoomMin = 4;
    Form->View.ZoomMax = 6;
    Form->RedrawGraph();
    ASSERT_TRUE(Form->View.GraphValid);
    const QImage zoomed = Form->Image1->Picture.copy();
    const QString whole = Dir.File(QStringLiteral("whole.png"));
    EXPECT_EQ(Send(Socket, 100, whole.toLatin1()), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->View.AxisRowForZoom, -1);
    EXPECT_NE(Form->Image1->Picture, zoomed);
    EXPECT_EQ(Form->Image1->size(), viewSize);
    // What the view now shows at 100 % is what was exported.
    Form->NSizeChangeClick(3);
    ASSERT_TRUE(Form->Output.ExportImage(shown, true));
    EXPECT_EQ(QImage(whole), QImage(shown));
}

// The export puts the block list straight onto the page it drew. The picture must be the one
// the block list drawn on a copy of the page gives, pixel for pixel: the sample project's page
// with and without its list, the list composed here on a bitmap of the bare page.
TEST_F(MainRemote, ExportDrawsTheBlockListOntoThePageItDrew)
{
    const QString samples = kvtest::SamplesDir() + u'/';
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(samples + QString::fromLatin1(name), Dir.File(QString::fromLatin1(name))));
    ASSERT_EQ(Send(Socket, 1, Dir.File(QStringLiteral("sample.kvx")).toLatin1()), 1);
    ASSERT_GT(Form->Project.Model().BlockRowCount(), 0);

    const auto exported = [this](bool blockList, const char* name) {
        Form->Actions.BlockShow->setChecked(blockList);
        const QString path = Dir.File(QString::fromLatin1(name));
        EXPECT_EQ(Send(Socket, 100, path.toLatin1()), 1) << name;
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    };
    const QImage bare = exported(false, "bare.bmp");
    const QImage withList = exported(true, "list.bmp");
    ASSERT_FALSE(bare.isNull());

    const double scale = ComputeViewSize(-1, QStringLiteral("100"), Form->logicalDpiX(),
                                         Form->Project.PaperWidth, Form->Project.PageAspect, 0, 0, 0)
                             .Scale;
    // The list goes where the drawing of the page placed it.
    TBitmap page(bare.width(), bare.height());
    TDrawPass pass;
    pass.DrawOptionPtr = &Form->Project.DrawOption;
    const TDrawResult drawn = DrawGraph(pass, page.Canvas(), Form->CurrentGraphView(), scale, QPoint(0, 0));
    ASSERT_TRUE(drawn.Drawn);
    TBitmap composed;
    composed.Assign(bare);
    ASSERT_TRUE(drawn.BlockList);
    DrawPlacedBlockList(pass, composed.Canvas(), scale, *drawn.BlockList);
    const QImage expected = composed.Image().convertToFormat(QImage::Format_RGB32);
    ASSERT_NE(expected, bare) << "the sample's block list draws nothing";
    EXPECT_EQ(withList, expected);
    // The same page as a PNG (the bench's and the users' usual type) holds the same pixels.
    const QString png = Dir.File(QStringLiteral("list.png"));
    ASSERT_EQ(Send(Socket, 100, png.toLatin1()), 1);
    QImage fromPng = QImage(png).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < fromPng.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(fromPng.scanLine(y));
        for (int x = 0; x < fromPng.width(); ++x)
            line[x] |= 0xff000000u; // the page's corner colour is keyed transparent
    }
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB32), expected);
}

// An export another process asks for says on the status bar what its page left out, as the
// view says it for its own drawing: the sample on a sheet of 80 x 160 mm has no room for its X
// labels and title.
TEST_F(MainRemote, AnExportThatLeavesTextsOutSaysSo)
{
    const QString narrow = kvtest::WriteSampleOnNarrowSheet(Dir);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Send(Socket, 1, narrow.toLatin1()), 1);
    ASSERT_GT(Form->Project.Model().BlockRowCount(), 0);

    Form->SetStatusText(QString());
    const QString png = Dir.File(QStringLiteral("narrow.png"));
    ASSERT_EQ(Send(Socket, 100, png.toLatin1()), 1);
    EXPECT_FALSE(QImage(png).isNull());
    EXPECT_EQ(Form->StatusPanels[0]->text(), QStringLiteral("No room on the sheet, left out: X labels, X title."));
}

// Work left for after the start (the update check) waits while another process is connected
// and runs once its command is answered: a sender that came first is served first.
TEST_F(MainRemote, WorkAfterTheStartWaitsForWaitingSenders)
{
    OpenCsv();
    const int fd = ConnectTo(Socket);
    ASSERT_GE(fd, 0);
    const QString png = Dir.File(QStringLiteral("first.png"));
    int runs = 0;
    bool answeredBefore = false;
    Form->Remote.WhenRemoteIdle([&] {
        ++runs;
        answeredBefore = QFile::exists(png);
    });
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(runs, 0);

    // The sender now says what it wants.
    EXPECT_EQ(SendOn(fd, 100, png.toLatin1() + '\0'), 1);
    kvtest::WaitUntil([&] { return runs != 0; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(answeredBefore);
}

// A sender already waiting while the start opens the project of the command line is answered
// before the view is drawn and before the start asks anything; the view is drawn right after,
// and the picture the sender gets is the one of a start without anyone waiting.
class StartWithSenders : public kvtest::ProjectRuns
{
};

TEST_F(StartWithSenders, AWaitingSenderIsAnsweredBeforeTheViewIsDrawn)
{
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                Dir.File(QString::fromLatin1(name))));
    // A first start of this version, which asks whether to register the project file type:
    // the question, too, comes after the waiting sender is answered.
    kvtest::ScopedEnv data("XDG_DATA_HOME", Dir.File(QStringLiteral("xdg-data")));
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", Dir.File(QStringLiteral("xdg-config")));
    const QString question = QStringLiteral("FileExt(kvx) associate to Kurvex?");
    QStringList pictures;
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting);
        Program.Settings->WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"),
                                      QStringLiteral("3.21"));
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrNo);
        Models.reset();
        Form = std::make_unique<TFormMain>(Program.Settings.get());
        Models = std::make_unique<kvtest::ProgramModels>(*Form);
        JoinLegendModel(*Form);
        Form->CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
        Form->resize(900, 800);
        const QString socket = Dir.File(QStringLiteral("k%1.sock").arg(int(waiting)));
        ASSERT_TRUE(Form->Remote.StartRemoteServer(socket));
        pictures.append(Dir.File(QStringLiteral("first%1.png").arg(int(waiting))));
        if (!waiting) {
            Form->FormShow();
            EXPECT_TRUE(Form->View.GraphValid);
            EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{question});
            EXPECT_EQ(SendOn(ConnectTo(socket), 100, pictures.back().toLatin1() + '\0'), 1);
        } else {
            const int fd = ConnectTo(socket);
            ASSERT_GE(fd, 0);
            Form->FormShow();
            EXPECT_FALSE(Form->View.GraphValid);
            EXPECT_TRUE(DialogSeam::Shown().empty());
            EXPECT_EQ(SendOn(fd, 100, pictures.back().toLatin1() + '\0'), 1);
            kvtest::WaitUntil([&] { return Form->View.GraphValid && !DialogSeam::Shown().empty(); });
            EXPECT_TRUE(Form->View.GraphValid);
            EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{question});
        }
        Stop();
    }
    const QImage first(pictures[0]);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(QImage(pictures[1]), first);
}

// A script started with the program sends its next command as soon as it has the answer to
// the last: the view's first drawing, left by the start for the sender that was waiting, waits
// until the script has gone quiet, not only until no sender is connected. Then the view shows
// the page, as a drawing of its own gives it, and each export wrote that page.
TEST_F(StartWithSenders, AScriptIsServedWholeBeforeTheViewIsDrawn)
{
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                Dir.File(QString::fromLatin1(name))));
    Form = std::make_unique<TFormMain>(Program.Settings.get());
    Models = std::make_unique<kvtest::ProgramModels>(*Form);
    JoinLegendModel(*Form);
    Form->CommandLine = QStringList{Dir.File(QStringLiteral("sample.kvx"))};
    Form->resize(900, 800);
    const QString socket = Dir.File(QStringLiteral("s.sock"));
    ASSERT_TRUE(Form->Remote.StartRemoteServer(socket));
    // Long enough that the script's second command surely comes within it.
    Form->Remote.QuietMs = 3000;
    const int fd = ConnectTo(socket);
    ASSERT_GE(fd, 0);
    Form->FormShow();
    ASSERT_FALSE(Form->View.GraphValid);
    const QString first = Dir.File(QStringLiteral("first.png"));
    const QString second = Dir.File(QStringLiteral("second.png"));
    EXPECT_EQ(SendOn(fd, 100, first.toLatin1() + '\0'), 1);
    EXPECT_FALSE(Form->View.GraphValid);
    EXPECT_EQ(Send(socket, 100, second.toLatin1() + '\0'), 1);
    EXPECT_FALSE(Form->View.GraphValid);

    kvtest::WaitUntil([&] { return Form->View.GraphValid; });
    ASSERT_TRUE(Form->View.GraphValid);
    const QImage shown = Form->Image1->Picture.copy();
    Form->RedrawGraph();
    EXPECT_EQ(Form->Image1->Picture, shown);
    ASSERT_FALSE(QImage(first).isNull());
    EXPECT_EQ(QImage(second), QImage(first));
}

// A refused export is answered 0 without a box, also while the user sees the window: the
// sender waits for the answer, and nobody may be there to close a box. The status bar says it.
TEST_F(MainRemote, ARefusedExportOpensNoBox)
{
    OpenCsv();
    Form->show();
    const struct
    {
        const char* Why;
        QString Path;
    } cases[] = {
        {"unknown type", Dir.File(QStringLiteral("tab.gif"))},
        {"no such folder", Dir.File(QStringLiteral("none/tab.png"))},
    };
    for (const auto& c : cases) {
        const size_t boxes = DialogSeam::Shown().size();
        EXPECT_EQ(Send(Socket, 1100, Utf16(c.Path)), 0) << c.Why;
        EXPECT_EQ(DialogSeam::Shown().size(), boxes) << c.Why;
        EXPECT_TRUE(Form->StatusPanels[0]->text().contains(c.Path)) << c.Why;
        EXPECT_FALSE(QFile::exists(c.Path)) << c.Why;
    }
    // A write the disk refuses says the system's reason there too.
    kvtest::TinyFileSystem disk(64);
    if (disk.Mounted()) {
        disk.FillUp();
        const QString full = disk.File(QStringLiteral("tab.png"));
        EXPECT_EQ(Send(Socket, 1100, Utf16(full)), 0);
        const QString status = Form->StatusPanels[0]->text();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Remote export failed: "))) << status.toStdString();
        EXPECT_TRUE(status.contains(full)) << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << status.toStdString();
        EXPECT_FALSE(QFile::exists(full));
    }
    // Data text with nothing in it reads nothing, whatever the page shows already.
    for (const QByteArray& empty : {QByteArray(), QByteArray("\r\n", 2), QByteArray(1, '\0')})
        EXPECT_EQ(Send(Socket, 4, empty), 0) << empty.toHex().toStdString();
}

// An open that fails answers 0 at once and says why on the status bar, with no box for the
// sender to wait on; what was not read does not enter the history of data files. A folder or
// a device is named as what it is, not as missing.
TEST_F(MainRemote, AFailedOpenAnswersAtOnceWithItsReason)
{
    OpenCsv();
    Form->show();
    const QStringList loaded = Loaded();
    const struct
    {
        QString Path;
        const char* Says;
    } cases[] = {
        {Dir.File(QStringLiteral("none.csv")), "none.csv is not exist."},
        {Dir.Path(), " is a folder, not a file."},
        {QStringLiteral("/dev/zero"), "/dev/zero is a device, not a file."},
        // A file that opens but cannot be read.
        {QStringLiteral("/proc/self/mem"), "mem"},
        // A file that says it is empty but gives bytes, made as it is read.
        {QStringLiteral("/proc/self/maps"), "/proc/self/maps cannot be read as data: it gives bytes though its size is 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        DialogSeam::Reset();
        EXPECT_EQ(Send(Socket, 1001, Utf16(c.Path)), 0);
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_TRUE(Form->StatusPanels[0]->text().contains(QString::fromLatin1(c.Says)))
            << Form->StatusPanels[0]->text().toStdString();
        EXPECT_EQ(Loaded(), loaded);
        EXPECT_FALSE(Form->Project.File.DataFileHistory.Text().contains(ExtractFileName(c.Path)))
            << Form->Project.File.DataFileHistory.Text().toStdString();
    }
    // The same names dropped on the window: the box says what is there.
    DialogSeam::Reset();
    DialogSeam::PushAnswers({mrOk, mrOk});
    Form->Remote.JvDragDrop1Drop({QStringLiteral("/dev/zero"), Dir.Path()});
    EXPECT_EQ(DialogSeam::ShownTexts(),
              (QStringList{QStringLiteral("Open file failed.\n/dev/zero is a device, not a file."),
                           QStringLiteral("Open file failed.\n") + Dir.Path() +
                               QStringLiteral(" is a folder, not a file.")}));
}

// A file opened remotely that gives no row of data is answered 0, with the reason in the status
// bar and no box, and it is not left among the loaded files.
TEST_F(MainRemote, AnOpenThatReadsNoRowAnswersZero)
{
    OpenCsv();
    Form->show();
    const QStringList loaded = Loaded();
    const struct
    {
        const char* Name;
        QByteArray Text;
    } cases[] = {
        {"words.txt", "no,numbers\nat,all\n"},
        {"prose.txt", "Hello world.\nNothing here is a number.\n"},
        {"empty.txt", ""},
        {"header.csv", "t,u,v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Dir.Write(QString::fromLatin1(c.Name), c.Text);
        DialogSeam::Reset();
        Form->SetStatusText(QString());
        EXPECT_EQ(Send(Socket, 1001, Utf16(file)), 0);
        EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_FALSE(Form->StatusPanels[0]->text().isEmpty());
        EXPECT_EQ(Loaded(), loaded);
    }
    // A file that gives rows is still answered 1.
    const QString rows = Dir.Write(QStringLiteral("rows.csv"), "t,u,v\n1,2,3\n4,5,6\n");
    EXPECT_EQ(Send(Socket, 1001, Utf16(rows)), 1);
    EXPECT_TRUE(Loaded().contains(QStringLiteral("rows.csv")));
}

// With no project open, a file that cannot be read is refused at once with the system's reason,
// as with a project open: no question about its format, for nobody may be there to answer it.
TEST_F(MainRemote, AnUnreadableFileWithNoProjectIsRefusedAtOnce)
{
    Form->show();
    ASSERT_FALSE(Form->Project.IsOpen());
    DialogSeam::Reset();
    EXPECT_EQ(Send(Socket, 1001, Utf16(QStringLiteral("/proc/self/mem"))), 0);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    const QString status = Form->StatusPanels[0]->text();
    EXPECT_TRUE(status.contains(QStringLiteral("/proc/self/mem"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << status.toStdString();
    EXPECT_FALSE(Form->Project.IsOpen());

    // With a project open the reason is the same.
    OpenCsv();
    const QStringList loaded = Loaded();
    Form->SetStatusText(QString());
    DialogSeam::Reset();
    EXPECT_EQ(Send(Socket, 1001, Utf16(QStringLiteral("/proc/self/mem"))), 0);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    EXPECT_TRUE(Form->StatusPanels[0]->text().contains(QString::fromLocal8Bit(std::strerror(EIO))))
        << Form->StatusPanels[0]->text().toStdString();
    EXPECT_EQ(Loaded(), loaded);
}

// Data text that gives no row is answered 0 and said in the status bar, without a box: the
// sender waits for the answer. Text that gives rows is answered 1 and leaves the bar empty.
TEST_F(MainRemote, DataTextThatGivesNothingIsSaidInTheStatusBar)
{
    OpenCsv();
    Form->show();
    const struct
    {
        const char* what;
        QByteArray text;
        int answer;
        const char* said; // empty: nothing said
    } cases[] = {
        {"words", "no,numbers\nat,all\n", 0, "Remote data text: No row of data was read"},
        {"bytes", QByteArray("\x01\x80\xFF\x7F\xC3", 5), 0, "Remote data text: No row of data was read"},
        {"one column", "t,u,v\nx,1,y\nz,2,w\n", 0, "column 1"},
        {"rows", "t,u,v\n1,2,3\n4,5,6\n", 1, ""},
    };
    for (const auto& c : cases) {
        Form->SetStatusText(QStringLiteral("before"));
        const size_t boxes = DialogSeam::Shown().size();
        EXPECT_EQ(Send(Socket, 4, c.text), c.answer) << c.what;
        EXPECT_EQ(DialogSeam::Shown().size(), boxes) << c.what;
        const QString status = Form->StatusPanels[0]->text();
        if (*c.said == 0)
            EXPECT_TRUE(status.isEmpty()) << c.what << ": " << status.toStdString();
        else
            EXPECT_TRUE(status.contains(QString::fromLatin1(c.said)))
                << c.what << ": " << status.toStdString();
    }
}

// A paste that gives no row says why; a clipboard holding more text than a paste reads is
// refused with its size before anything of it is read, and the blocks stay as they were.
TEST_F(MainRemote, APasteThatGivesNothingOrIsTooLongIsSaid)
{
    OpenCsv();
    const int blocks = Model->BlockRowCount();
    const int rows = DataRows();
    const struct
    {
        const char* what;
        QString text;
        const char* said;
    } cases[] = {
        {"words", QStringLiteral("no,numbers\nat,all\n"), "No row of data was read"},
        {"one long line", QString((qsizetype(64) << 20) + 1, u'1'), "more than the 64 MB a paste reads"},
    };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText(c.text);
        Form->Watch.Timer1Timer();
        DialogSeam::Reset();
        Form->Actions.ActionPasteFromClip->trigger();
        const QStringList shown = DialogSeam::ShownTexts();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_TRUE(shown.front().contains(QString::fromLatin1(c.said)))
            << c.what << ": " << shown.front().toStdString();
        EXPECT_EQ(Model->BlockRowCount(), blocks) << c.what;
        EXPECT_EQ(DataRows(), rows) << c.what;
    }
    QGuiApplication::clipboard()->clear();
}

// 5 saves without the list of loaded files, then opens the project named; 2 saves with it.
TEST_F(MainRemote, SaveCommandsWriteTheProjectThenOpenTheNext)
{
    OpenCsv();
    const QString first = Form->Project.File.Path();
    const QString other = Dir.Write(QStringLiteral("other.kvx"), "[Kurvex]\r\nVersion=3.1.1\r\n");
    EXPECT_EQ(Send(Socket, 5, other.toLatin1()), 1);
    EXPECT_EQ(Form->Project.File.Path(), other);
    TMemIniFile saved(first);
    EXPECT_FALSE(saved.SectionExists(QStringLiteral("LastOpen")) &&
                 saved.ValueExists(QStringLiteral("LastOpen"), QStringLiteral("0")));
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("Tabs")));

    EXPECT_EQ(Send(Socket, 2, first.toLatin1()), 1);
    EXPECT_EQ(Form->Project.File.Path(), first);
    // The busy flag is as it was afterwards, whatever the way out.
    Form->Remote.RemoteBusy = true;
    EXPECT_FALSE(Form->Remote.HandleCopyData(1, first.toLatin1()));
    EXPECT_FALSE(Form->Remote.HandleCopyData(3, other.toLatin1()));
    EXPECT_TRUE(Form->Remote.RemoteBusy);
    Form->Remote.RemoteBusy = false;
}

// Dropping changes asks first while the user sees the window; Cancel keeps them and the window.
TEST_F(MainRemote, DiscardCommandAsksAtAVisibleWindow)
{
    OpenCsv();
    ASSERT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    Form->show();
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_EQ(Send(Socket, 3, QByteArray()), 0);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("a.kvx is changed.\nSave?"));

    // Hidden, the changes go unasked and the window closes.
    Form->hide();
    const size_t asked = DialogSeam::Shown().size();
    EXPECT_EQ(Send(Socket, 3, QByteArray()), 1);
    EXPECT_EQ(DialogSeam::Shown().size(), asked);
    EXPECT_FALSE(QFile::exists(Form->Project.File.Path()));
}

// A process of another user gets 0 and the window never hears its command.
TEST(RemoteServer, OnlyTheSameUserIsServed)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    EXPECT_EQ(Send(server.Path(), 1, "x"), 1);
    EXPECT_EQ(heard, 1);
    server.ServedUser = ::getuid() + 1;
    EXPECT_EQ(Send(server.Path(), 1, "x"), 0);
    EXPECT_EQ(heard, 1);
    // The socket is the user's alone, and a second window does not take it over.
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(server.Path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    TRemoteCommandServer second([](quint32, const QByteArray&) { return true; });
    EXPECT_FALSE(second.Listen(server.Path()));
    // A payload longer than the limit is refused unread.
    server.ServedUser = ::getuid();
    server.PayloadLimit = 4;
    EXPECT_EQ(Send(server.Path(), 1, "12345"), 0);
    EXPECT_EQ(heard, 1);
}

// A command that arrives while another still runs (a save question of a discard waits for the
// user, say) is refused at once: it never runs inside the first one's box, and senders do not
// pile boxes on each other. Once the first is done, commands are served again.
TEST(RemoteServer, ACommandArrivingWhileAnotherRunsIsRefused)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.sock"));
    std::vector<quint32> heard;
    int inner = -1;
    TRemoteCommandServer server([&](quint32 dwData, const QByteArray&) {
        heard.push_back(dwData);
        // Send waits in a local event loop, as a modal box does.
        if (dwData == 3)
            inner = Send(path, 100, "/x/a.png");
        return true;
    });
    ASSERT_TRUE(server.Listen(path));
    EXPECT_EQ(Send(path, 3, QByteArray()), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(heard, std::vector<quint32>{3});
    EXPECT_EQ(Send(path, 100, "/x/a.png"), 1);
    EXPECT_EQ(heard, (std::vector<quint32>{3, 100}));
}

// While data is read, a command that comes waits for the read's end and then runs, even when
// the read is another command's (an open): it is not refused as one arriving inside another
// command's box is, and it is not run in the middle of the read.
TEST(RemoteServer, ACommandArrivingDuringAReadRunsOnceTheReadHasEnded)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.sock"));
    std::vector<quint32> heard;
    bool reading = false;
    std::atomic<int> inner{-2};
    int innerDuringRead = -3;
    std::thread sender;
    TRemoteCommandServer server([&](quint32 dwData, const QByteArray&) {
        heard.push_back(dwData);
        if (dwData == 1001) {
            // The read of the open: the window's loop turns as a long read lets it.
            reading = true;
            sender = std::thread([&] { inner = kvtest::SendRemoteCommand(path, 100, "/x/a.png"); });
            // The read goes on until the command has come whole and been held (or, wrongly,
            // answered).
            kvtest::WaitUntil([&] { return server.HeldCommands() == 1 || inner != -2; });
            innerDuringRead = inner;
            reading = false;
        }
        return true;
    });
    server.HoldCommands = [&reading] { return reading; };
    ASSERT_TRUE(server.Listen(path));
    EXPECT_EQ(Send(path, 1001, QByteArray()), 1);
    EXPECT_EQ(innerDuringRead, -2);
    kvtest::WaitUntil([&] { return inner != -2; });
    sender.join();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(heard, (std::vector<quint32>{1001, 100}));
}

// While a modal window is shown, commands wait instead of running under it, and run in the
// order they came once it has closed. A sender that gave up meanwhile has its command dropped.
TEST(RemoteServer, CommandsWaitWhileAModalWindowIsShown)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("s.sock"));
    std::vector<quint32> heard;
    bool modal = true;
    TRemoteCommandServer server([&](quint32 dwData, const QByteArray&) {
        heard.push_back(dwData);
        return true;
    });
    server.ModalShown = [&modal] { return modal; };
    ASSERT_TRUE(server.Listen(path));
    // Each command has come whole and waits (or, wrongly, was answered) before the next comes.
    const auto held = [&server](int count, const std::atomic<int>& reply) {
        return kvtest::WaitUntil([&] { return server.HeldCommands() == count || reply != -2; });
    };
    std::atomic<int> first{-2}, second{-2};
    std::thread a([&] { first = kvtest::SendRemoteCommand(path, 101, "/x/a.png"); });
    EXPECT_TRUE(held(1, first));
    std::thread b([&] { second = kvtest::SendRemoteCommand(path, 102, "/x/b.png"); });
    EXPECT_TRUE(held(2, second));
    // This sender leaves before the window closes.
    const int leaver = ConnectTo(path);
    ASSERT_GE(leaver, 0);
    QByteArray message(8, '\0');
    qToLittleEndian<quint32>(103, message.data());
    ASSERT_EQ(::send(leaver, message.constData(), 8, MSG_NOSIGNAL), 8);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return server.HeldCommands() == 3 || !heard.empty(); }));
    ::close(leaver);
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(first, -2);
    EXPECT_EQ(second, -2);
    modal = false;
    kvtest::WaitUntil([&] { return first != -2 && second != -2; });
    a.join();
    b.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(heard, (std::vector<quint32>{101, 102}));
}

// Senders that come all at once while the window is busy all find room in its queue, and all
// are served.
TEST(RemoteServer, ABurstOfSendersAllGetIn)
{
    kvtest::EnsureApp();
    kvtest::TempDir dir;
    int heard = 0;
    TRemoteCommandServer server([&heard](quint32, const QByteArray&) { return ++heard > 0; });
    ASSERT_TRUE(server.Listen(dir.File(QStringLiteral("s.sock"))));
    constexpr int Senders = 50;
    std::vector<int> fds;
    // Connected before the window takes any: they wait in its queue. A sender whose connect
    // does not wait (scripts/remote with a timeout) is refused when the queue is full.
    for (int i = 0; i < Senders; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(server.Path());
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << i << ": " << std::strerror(errno);
        fds.push_back(fd);
    }
    for (int fd : fds) {
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    int answered = 0;
    for (int fd : fds)
        answered += SendOn(fd, 7, QByteArray()) == 1 ? 1 : 0;
    EXPECT_EQ(answered, Senders);
    EXPECT_EQ(heard, Senders);
}

// Files dropped on the window open one after the other: the project first, then the data.
TEST_F(MainRemote, DroppedFilesOpenInTheirOrder)
{
    const QString project = Dir.Write(QStringLiteral("p.kvx"), "[Kurvex]\r\nVersion=3.1.1\r\n");
    const QString data = Dir.Write(QStringLiteral("b.csv"), "t,u\r\n1,2\r\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(project), QUrl::fromLocalFile(data)});
    Form->show();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.get(), &drop);
    EXPECT_EQ(Form->Project.File.Path(), project);
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("b.csv")});
}

// A data file another program keeps writing is read again and drawn within the timer's
// interval.
TEST_F(MainRemote, AGrowingFileIsReadAgainOnTheTimer)
{
    OpenCsv();
    Form->Project.DrawOption.bAutoRead = true;
    Form->Project.SetTimerInterval(50);
    ASSERT_EQ(DataRows(), 3);
    QFile file(Dir.File(QStringLiteral("a.csv")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("10,11,12\r\n13,14,15\r\n");
    file.close();
    Touch(file.fileName(), 10);
    kvtest::WaitUntil([this] { return DataRows() == 5; });
    EXPECT_EQ(DataRows(), 5);
    EXPECT_TRUE(Form->View.GraphValid);
    // An older time is no change.
    Touch(file.fileName(), -100);
    Form->Watch.Timer1Timer();
    EXPECT_EQ(DataRows(), 5);
}

// A read the user asks for again shows the file as it is now, also when its time did not grow:
// a file put back from a copy keeps its older time. (Re-open Data File is no such request: it
// reads a loaded file only when it grew newer.)
TEST_F(MainRemote, AReadAskedForAgainShowsTheFileAsItIsNow)
{
    OpenCsv();
    ASSERT_EQ(DataRows(), 3);
    const QString path = Dir.File(QStringLiteral("a.csv"));
    const struct
    {
        const char* name;
        std::function<void()> ask;
    } requests[] = {
        {"dropped on the window", [this, &path] { Form->Remote.OpenAnyFile(path, true); }},
    };
    int rows = 3;
    for (const auto& request : requests) {
        QByteArray text = "t,u,v\r\n";
        for (++rows; text.count('\n') <= rows;)
            text += "1,2,3\r\n";
        Dir.Write(QStringLiteral("a.csv"), text);
        Touch(path, -1000);
        request.ask();
        EXPECT_EQ(DataRows(), rows) << request.name;
    }
}

// A re-read that fails takes its file off the lists; the stamps of the files after it stay
// theirs.
TEST_F(MainRemote, AFailedReReadLeavesTheOtherStampsWithTheirFiles)
{
    OpenCsv();
    for (const char* name : {"b.csv", "c.csv"}) {
        Dir.Write(QString::fromLatin1(name), "t,u,v\r\n1,2,3\r\n");
        EXPECT_TRUE(TDataRead(Form->Project.ReadContext(), TReadWay::Asked)
                        .File(Dir.File(QString::fromLatin1(name)), 0, false)
                        .GaveRows());
    }
    ASSERT_EQ(Loaded(),
              (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv"), QStringLiteral("c.csv")}));
    const std::vector<std::int32_t> ages = Form->Project.File.DataFileAges;
    Form->Project.SetSourceRead([this](int, const QString& path, const QString&) {
        if (path.endsWith(QStringLiteral("a.csv")))
            Form->Project.RemoveLoadedDataFile(Form->Project.File.DataFiles.IndexOf(QStringLiteral("a.csv")));
    });
    Touch(Dir.File(QStringLiteral("a.csv")), 10);
    Touch(Dir.File(QStringLiteral("c.csv")), 20);
    Form->Project.DrawOption.bAutoRead = true;
    Form->Watch.Timer1Timer();
    Form->Project.SetSourceRead({});
    EXPECT_EQ(Loaded(), (QStringList{QStringLiteral("b.csv"), QStringLiteral("c.csv")}));
    ASSERT_EQ(Form->Project.File.DataFileAges.size(), 2u);
    EXPECT_EQ(Form->Project.File.DataFileAges[0], ages[1]);
    EXPECT_EQ(Form->Project.File.DataFileAges[1], FileAge(Dir.File(QStringLiteral("c.csv"))));
}

// Paste is offered only for loaded data and text on the clipboard; removing an entry outside
// the lists changes nothing.
TEST_F(MainRemote, PasteFollowsTheClipboardAndLoadedData)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("1,2\n3,4\n"));
    Form->Watch.Timer1Timer();
    EXPECT_FALSE(Form->Actions.ActionPasteFromClip->isEnabled());
    OpenCsv();
    Form->Watch.Timer1Timer();
    EXPECT_TRUE(Form->Actions.ActionPasteFromClip->isEnabled());
    QGuiApplication::clipboard()->clear();
    Form->Watch.Timer1Timer();
    EXPECT_FALSE(Form->Actions.ActionPasteFromClip->isEnabled());
    for (int index : {-1, 1}) {
        Form->Project.RemoveLoadedDataFile(index);
        EXPECT_EQ(Loaded().size(), 1) << index;
    }
}

} // namespace

namespace {

// While an annotation is being placed the window shows a reduced menu and its open commands
// are off, yet the project is still open: a "save, then open" command saves it before the next
// one opens, and a dropped data file joins it rather than start a new project.
TEST_F(MainRemote, APlacementUnderWayLeavesTheProjectOpenForCommandsAndDrops)
{
    OpenCsv();
    const QString first = Form->Project.File.Path();
    Form->Placement.ActionAddLegendExecute(Form->Actions.ActionAddText);
    ASSERT_FALSE(Form->Actions.ActionOpenData->isEnabled());
    ASSERT_TRUE(Form->Project.IsOpen());

    const QString b = Dir.Write(QStringLiteral("b.csv"), "t,u,v\r\n1,2,3\r\n");
    EXPECT_TRUE(Form->Remote.OpenAnyFile(b, true));
    EXPECT_EQ(Form->Project.File.Path(), first);
    EXPECT_EQ(Loaded(), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")}));

    ASSERT_TRUE(Form->Project.Modified());
    const QString other = Dir.Write(QStringLiteral("other.kvx"), "[Kurvex]\r\nVersion=3.1.1\r\n");
    EXPECT_EQ(Send(Socket, 2, other.toLatin1()), 1);
    EXPECT_EQ(Form->Project.File.Path(), other);
    TMemIniFile saved(first);
    EXPECT_TRUE(saved.SectionExists(QStringLiteral("Tabs")));
}

} // namespace
