#include "app/Main.h"

#include "app/FileChooser.h"
#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "controls/KvStrGrid.h"
#include "controls/KvTabControl.h"
#include "data/DataFiles.h"
#include "draw/AxisDraw.h"
#include "draw/DrawContext.h"
#include "app/PsetDlg.h"
#include "data/ArcOpenDlg.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/MetafilePlayer.h"
#include "platform/gfx/Printer.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "select/Select.h"
#include "tests/app/ArchiveChoice.h"
#include "tests/app/MainFixture.h"
#include "tests/app/NarrowSheet.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/ZipWriter.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QBackingStore>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QFileInfo>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QListWidget>
#include <QApplication>
#include <QBuffer>
#include <QScreen>
#include <QStatusBar>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The main window with a project reader that can be made to fail half-way (once the model's
// sections are read).
class TTestFormMain : public TFormMain
{
public:
    explicit TTestFormMain(TMemIniFile* settings) : TFormMain(settings)
    {
        Project.Model().Hooks.SelectionRead = [this] {
            if (FailReading)
                throw std::runtime_error("broken section");
        };
    }
    bool FailReading = false;
};

const QByteArray Csv = "x,y\r\n1,2\r\n3,4\r\n";
// The format and axis table of a project that reads Csv: comma-separated, the equation rows,
// then its two columns.
const QByteArray CsvAxes = "[FormFile]\r\nType=1\r\n[Axis]\r\nCount=7\r\n"
                           "0=A,,\"User Trans. Equ. A\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "1=B,,\"User Trans. Equ. B\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "2=C,,\"User Trans. Equ. C\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "3=D,,\"User Trans. Equ. D\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "4=E,,\"User Trans. Equ. E\",1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "5=1,,x,1,0,15,0,0,0,0,0,0,0,0\r\n"
                           "6=2,,y,1,0,15,0,0,0,0,0,1,0,0\r\n";

// A printer that makes a picture file: its pages are drawn on a bitmap of the page's size in
// printer pixels, and the job's last page is the file, which the program saves where the user
// chose. The program prints on it as on the PDF file printer, through the same canvas calls.
class TPictureFilePrinter : public TPrinter
{
public:
    TPictureFilePrinter(int pixelsPerInch, int width, int height)
        : m_ppi(pixelsPerInch), m_width(width), m_height(height)
    {
    }
    QStringList Printers() const override { return {QStringLiteral("Picture file")}; }
    int PrinterIndex() const override { return 0; }
    void SetPrinterIndex(int) override {}
    bool HasSettings() const override { return false; }
    void SetPaper(int, int, int) override {}
    int Paper() const override { return PaperA4; }
    int Orientation() const override { return OrientPortrait; }
    int Copies() const override { return 1; }
    bool ShowPropertiesDialog(QWidget*) override { return true; }
    bool PrintsToFile() const override { return true; }
    QByteArray TakeDocument() override { return std::exchange(m_document, QByteArray()); }
    int PixelsPerInchX() const override { return m_ppi; }
    int PageWidth() const override { return m_width; }
    int PageHeight() const override { return m_height; }
    QPoint PhysicalOffset() const override { return QPoint(); }
    bool Monochrome() const override { return false; }
    bool BeginDoc(const QString&) override { return NewPage(); }
    bool NewPage() override
    {
        m_page = std::make_unique<TBitmap>(m_width, m_height);
        return true;
    }
    bool EndDoc() override
    {
        QBuffer file(&m_document);
        const bool made = m_page && file.open(QIODevice::WriteOnly) && m_page->Image().save(&file, "PNG");
        m_page.reset();
        return made;
    }
    void Abort() override { m_page.reset(); }
    bool Printing() const override { return m_page != nullptr; }
    TCanvas& Canvas() override { return m_page->Canvas(); }

private:
    int m_ppi, m_width, m_height;
    QByteArray m_document;
    std::unique_ptr<TBitmap> m_page;
};

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override { Program.RegistrationOffered(); }
    void TearDown() override { Form.reset(); }
    // The window as the program makes it, shown to the start step with the given arguments.
    // Data read here goes into the window's own graph model.
    void Start(const QStringList& args = {})
    {
        Form = std::make_unique<TTestFormMain>(Program.Settings.get());
        Form->CommandLine = args;
        Form->FormShow();
    }
    QString Project(const QString& name, const QByteArray& extra = QByteArray())
    {
        return Dir.Write(name, "[Kurvex]\r\nVersion=4.2.0.0\r\n" + extra);
    }
    QStringList Loaded() const
    {
        QStringList files;
        for (int i = 0; i < Form->Project.File.DataFiles.Count(); ++i)
            files.append(Form->Project.File.DataFiles[i]);
        return files;
    }
    // Draws the page of the project started, whose block list of `entries` entries has no room
    // for them all: how many the status bar says are left out. Fails the test where the page is
    // not drawn or the status bar says nothing of the kind.
    void DrawCrowdedBlockList(int entries, int& leftOut)
    {
        DialogSeam::Reset();
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        ASSERT_EQ(Form->Project.Model().StrGridBlock->RowCount(), entries + 1);
        const QRegularExpressionMatch said =
            QRegularExpression(
                QStringLiteral("^No room on the sheet, left out: (\\d+) of %1 entries of the block list\\.$").arg(entries))
                .match(Form->statusBar()->currentMessage());
        ASSERT_TRUE(said.hasMatch()) << Form->statusBar()->currentMessage().toStdString();
        leftOut = said.captured(1).toInt();
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    std::unique_ptr<TTestFormMain> Form;
};

} // namespace

TEST_F(MainWindow, StartsWithoutAProject)
{
    Form = std::make_unique<TTestFormMain>(Program.Settings.get());
    EXPECT_TRUE(Form->Project.File.Ini.FileName().isEmpty());
    EXPECT_EQ(Form->Project.File.DataFiles.Count(), 0);
    EXPECT_EQ(Form->Project.ProjectHistory.Count(), 0);
    EXPECT_EQ(Form->Project.File.DataFileHistory.Count(), 0);
    EXPECT_EQ(Form->Project.PageAspect, 0.7070707070707071);
    EXPECT_EQ(Form->Project.PaperWidth, 210);
    EXPECT_EQ(Form->View.DrawingScale, 0.0);
    EXPECT_EQ(Form->TabControl1->TabCount(), 0);
    EXPECT_EQ(Form->StatusPanels[1]->text(), QStringLiteral("X="));

    Form->CommandLine.clear();
    Form->FormShow();
    EXPECT_FALSE(Form->Actions.ActionOpenData->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionDraw->isEnabled());
    EXPECT_FALSE(Form->Actions.GraphMenu->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionPasteFromClip->isVisible());
    EXPECT_FALSE(Form->Actions.ActionHistoryOpen->isEnabled());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex"));
}

TEST_F(MainWindow, OlderSettingsSectionsAreRenamedAndTheirWindowsHidden)
{
    Program.Settings->WriteString(QStringLiteral("Select Form"), QStringLiteral("Left"), QStringLiteral("5"));
    Program.Settings->WriteString(QStringLiteral("Legend Form"), QStringLiteral("Left"), QStringLiteral("6"));
    Program.Settings->WriteInteger(QStringLiteral("main"), QStringLiteral("CanvasSize"), -1);
    Start();
    EXPECT_FALSE(Program.Settings->SectionExists(QStringLiteral("Select Form")));
    EXPECT_EQ(Program.Settings->ReadInteger(QStringLiteral("FormSelect"), QStringLiteral("Left"), 0), 5);
    EXPECT_EQ(Program.Settings->ReadInteger(QStringLiteral("FormLegend"), QStringLiteral("Left"), 0), 6);
    for (const char* section : {"FormSelect", "FormLegend", "FormLSQ"})
        EXPECT_FALSE(
            Program.Settings->ReadBool(QString::fromLatin1(section), QStringLiteral("Visible"), true))
            << section;
    EXPECT_EQ(Form->ComboBoxSize->currentIndex(), 0);
}

// a.kvx, b.dat, c.kvx: the first project opens, the later one is neither opened nor read, the
// data file goes into the opened project.
TEST_F(MainWindow, CommandLineOpensTheFirstProjectAndReadsTheDataIntoIt)
{
    const QString a = Project(QStringLiteral("a.kvx"), CsvAxes);
    const QString b = Dir.Write(QStringLiteral("b.dat"), Csv);
    const QString c = Project(QStringLiteral("c.kvx"));
    Start({a, b, c});
    EXPECT_EQ(Form->Project.File.Path(), a);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - a.kvx"));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("b.dat")});
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A sender connected to the window's socket that has said nothing yet: it waits in the queue.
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

// Counts the paints of each top-level window by its name.
class TPaintCounter : public QObject
{
public:
    TPaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TPaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::map<QString, int> Paints;
    // The paints of the window's own area (its background, behind all its controls).
    std::map<QString, int> Whole;
    // The paints of each widget.
    std::map<const QWidget*, int> ByWidget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                ++Paints[widget->window()->objectName()];
                ++ByWidget[widget];
                if (widget->isWindow())
                    ++Whole[widget->objectName()];
            }
        return false;
    }
};

// Started on a project, the window and the splash are on screen before anything is read: the
// reading runs without the event loop, and a big project would leave the screen black. A
// process already waiting on the socket gets no splash: it waits for its answer, and the
// splash would only hold it up.
TEST_F(MainWindow, WindowAndSplashArePaintedBeforeTheCommandLineIsRead)
{
    const QString a = Project(QStringLiteral("a.kvx"));
    const QString b = Dir.Write(QStringLiteral("b.dat"), Csv);
    for (const bool senderWaits : {false, true}) {
        SCOPED_TRACE(senderWaits ? "a sender waits" : "no sender");
        Form = std::make_unique<TTestFormMain>(Program.Settings.get());
        Form->CommandLine = {a, b};
        const QString socket = Dir.File(senderWaits ? QStringLiteral("w.sock") : QStringLiteral("n.sock"));
        ASSERT_TRUE(Form->Remote.StartRemoteServer(socket));
        const int sender = senderWaits ? ConnectTo(socket) : -1;
        ASSERT_EQ(sender >= 0, senderWaits);
        TPaintCounter counter;
        std::optional<std::map<QString, int>> atRead;
        std::map<QString, int> wholeAtRead;
        Form->Project.SetSourceRead([&](int, const QString&, const QString&) {
            if (!atRead) {
                atRead = counter.Paints;
                wholeAtRead = counter.Whole;
            }
        });
        // As the program starts: shown, then the event loop runs the start.
        Form->show();
        kvtest::WaitUntil([&] { return atRead.has_value(); });
        Form->Project.SetSourceRead({});
        if (sender >= 0)
            ::close(sender);
        ASSERT_TRUE(atRead.has_value());
        EXPECT_GE((*atRead)[QStringLiteral("FormMain")], 1);
        // A sender waiting: painted once as it came on screen, not a second time right after.
        if (senderWaits) {
            EXPECT_EQ(wholeAtRead[QStringLiteral("FormMain")], 1);
        }
        EXPECT_EQ((*atRead)[QStringLiteral("FormSplash")] >= 1, !senderWaits);
        EXPECT_EQ(Form->Project.File.Path(), a);
        Form.reset();
    }
}

// A first start, with no bounds stored, takes most of the screen, centred; stored bounds are
// taken as they stand.
TEST_F(MainWindow, FirstWindowTakesMostOfTheScreenCentred)
{
    Start();
    const QRect free = Form->screen()->availableGeometry();
    EXPECT_GE(Form->width(), free.width() * 3 / 4);
    EXPECT_GE(Form->height(), free.height() * 3 / 4);
    EXPECT_TRUE(free.contains(Form->geometry())) << Form->geometry().x() << "," << Form->geometry().y();
    EXPECT_NEAR(Form->geometry().center().x(), free.center().x(), 2);
    EXPECT_NEAR(Form->geometry().center().y(), free.center().y(), 2);

    for (const auto& [key, value] : {std::pair{"Left", 10}, {"Top", 20}, {"Width", 500}, {"Height", 450}})
        Program.Settings->WriteInteger(QStringLiteral("main"), QString::fromLatin1(key), value);
    Start();
    // Position and size are the client area's, as the end stores them.
    EXPECT_EQ(Form->geometry().topLeft(), QPoint(10, 20));
    EXPECT_EQ(Form->size(), QSize(500, 450));
}

// A start on a project and its data makes no dialog the first picture does not need; the print
// set-up dialog, made when first used, still follows the grey-scale switch both ways.
TEST_F(MainWindow, DialogsAreMadeWhenFirstUsedNotAtStart)
{
    const QString a = Project(QStringLiteral("a.kvx"));
    const QString b = Dir.Write(QStringLiteral("b.dat"), Csv);
    Start({a, b});
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("b.dat")});
    EXPECT_FALSE(Form->Output.PrnSetDlg.IsMade());
    EXPECT_FALSE(Form->FormatFileDlg.IsMade());

    Form->Actions.ActionSoftGrayScale->setChecked(true);
    EXPECT_TRUE(Form->Output.PrnSetDlg->CheckBoxBW->isChecked());
    EXPECT_TRUE(Form->Output.PrnSetDlg.IsMade());
    Form->Output.PrnSetDlg->CheckBoxBW->setChecked(false);
    EXPECT_FALSE(Form->Actions.ActionSoftGrayScale->isChecked());
    Form->Actions.ActionSoftGrayScale->setChecked(true);
    EXPECT_TRUE(Form->Output.PrnSetDlg->CheckBoxBW->isChecked());
}

// x.dat, y.dat without a project: x starts a project named after it, y is read into it.
TEST_F(MainWindow, CommandLineDataFilesStartAProjectFromTheFirst)
{
    const QString x = Dir.Write(QStringLiteral("x.dat"), Csv);
    const QString y = Dir.Write(QStringLiteral("y.dat"), Csv);
    DialogSeam::PushAnswer(mrOk); // the format dialog confirms the detected format
    // Relative arguments count from the folder the program started in.
    QDir::setCurrent(Dir.Path());
    Start({QStringLiteral("x.dat"), QStringLiteral("y.dat")});
    EXPECT_EQ(Form->Project.File.Path(), Dir.File(QStringLiteral("x.kvx")));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - x.kvx"));
    EXPECT_EQ(Loaded(), (QStringList{QStringLiteral("x.dat"), QStringLiteral("y.dat")}));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->Project.File.Format.Type, DataFileTypes::Comma);
    EXPECT_EQ(Form->TabControl1->TabCount(), 1);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, -1); // the format dialog, not a message
    (void)y;
}

// The graph model's tables go into the project on save and come back on open: the axis table
// and axis set, the page layouts, and the blocks' styles for when their data is read again.
TEST_F(MainWindow, ProjectKeepsTheSelectionTablesAcrossSaveAndOpen)
{
    const QString path = Project(QStringLiteral("sel.kvx"));
    Start();
    TGraphModel& model = Form->Project.Model();
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    // The project has no axis table yet; a format detection starts one like this.
    model.InitAxisGrid();
    model.AddAxisColumn(QStringLiteral("time"), 0, 0);
    model.AddAxisColumn(QStringLiteral("volt"), 1, 0);
    kvtest::Writable(model, TGraphTable::Axis).SetCells(TAxisRow::Max, 6, QStringLiteral("12.5"));
    model.AssignAxis(5, TAxisId::X);
    model.AssignAxis(6, TAxisId::Y2);
    kvtest::Writable(model, TGraphTable::Pos).SetCells(TDrawFormatRow::Title, 2, QStringLiteral("Mine"));
    model.RegisterBlock(QStringLiteral("run1"), QStringLiteral("run1"), QString(), QString(), true);
    kvtest::Writable(model, TGraphTable::Block).SetCells(TBlockRow::TagName, 1, QStringLiteral("first run"));
    const std::vector<QStringList> axisRows = model.AxisRows();
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(false));

    // Another state in between, then the project again.
    model.ClearBlocks();
    model.InitAxisGrid();
    model.SetDefaultDrawFormats();
    ASSERT_TRUE(Form->Project.Open(path, false, false));
    EXPECT_EQ(model.AxisRows(), axisRows);
    EXPECT_EQ(model.RowX, 5);
    EXPECT_EQ(model.RowY[1], 6);
    EXPECT_EQ(model.StrGridPos->Cells(TDrawFormatRow::Title, 2), QStringLiteral("Mine"));
    EXPECT_EQ(model.BlockRowCount(), 1);
    model.RegisterBlock(QStringLiteral("run1"), QStringLiteral("run1"), QString(), QString(), true);
    EXPECT_EQ(model.StrGridBlock->Cells(TBlockRow::TagName, 1), QStringLiteral("first run"));
    // Opening does not count as a change.
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

TEST(RecentProjects, MergeWithTheCopyOnDisk)
{
    const auto list = [](std::initializer_list<const char*> items) {
        TStringList l;
        for (const char* s : items)
            l.Add(QString::fromLatin1(s));
        return l;
    };
    const auto text = [](const TStringList& l) { return l.CommaText().toStdString(); };

    TStringList mem = list({"P", "A", "B"});
    MergeRecentProjects(mem, list({"X", "Y", "A", "C"}));
    EXPECT_EQ(text(mem), "P,Y,X,A,B");

    TStringList twelve = list({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
    MergeRecentProjects(twelve, list({"1", "X"}));
    EXPECT_EQ(twelve.Count(), 9);

    TStringList none = list({"P"});
    MergeRecentProjects(none, list({"X", "Y"}));
    EXPECT_EQ(text(none), "P,Y,X");

    // An empty list (the user cleared it) takes the disk entries without reaching past its end.
    TStringList empty;
    MergeRecentProjects(empty, list({"X", "Y"}));
    EXPECT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty[0], QStringLiteral("X"));
}

TEST_F(MainWindow, CloseRecordsTheWindowKeysAndMergesTheRecentList)
{
    QFile::remove(Program.Settings->FileName());
    Dir.Write(QStringLiteral("Kurvex.ini"), "[HistoryKVX]\r\nCount=4\r\n0=X\r\n1=Y\r\n2=A\r\n3=C\r\n"
                                            "[History]\r\nKVX=/old.kvx\r\n");
    Program.Settings = std::make_unique<TMemIniFile>(Dir.File(QStringLiteral("Kurvex.ini")));
    Start();
    Form->Project.ProjectHistory.Clear();
    for (const char* s : {"P", "A", "B"})
        Form->Project.ProjectHistory.Add(QString::fromLatin1(s));
    Form->ComboBoxSize->setCurrentIndex(3);

    ASSERT_TRUE(Form->FormCloseQuery());
    TStringList written;
    EXPECT_EQ(Program.Settings->ReadInteger(QStringLiteral("HistoryKVX"), QStringLiteral("Count"), 0), 5);
    EXPECT_EQ(Program.Settings->ReadString(QStringLiteral("HistoryKVX"), QStringLiteral("1"), QString()),
              QStringLiteral("Y"));
    EXPECT_EQ(Program.Settings->ReadInteger(QStringLiteral("main"), QStringLiteral("CanvasSize"), 0), 3);
    // No project bound: the last project stays as it was.
    EXPECT_EQ(Program.Settings->ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()),
              QStringLiteral("/old.kvx"));
    EXPECT_FALSE(Program.Settings->ReadString(QStringLiteral("Kurvex"), QStringLiteral("Version"), QString())
                     .isEmpty());
}

// Moving the settings beside the program at close: the new file is written before the old
// one is deleted, so a new location that cannot be written keeps the old file and the
// document stays bound to it; a sound move leaves the file at the new place only.
TEST_F(MainWindow, MovingTheSettingsFileKeepsTheOldOneUntilTheNewOneIsWritten)
{
    for (const bool blocked : {true, false}) {
        SCOPED_TRACE(blocked ? "new place blocked" : "new place free");
        kvtest::TempDir config;
        kvtest::TempDir program;
        kvtest::ScopedEnv xdg("XDG_CONFIG_HOME", std::optional<QString>(config.Path()));
        SetProgramPathOverride(program.File(QStringLiteral("Kurvex")));
        const QString newName = program.File(QStringLiteral("Kurvex.ini"));
        if (blocked) {
            ASSERT_TRUE(QDir().mkpath(newName)); // a folder where the file would go: no write can land
        }
        ASSERT_TRUE(QDir().mkpath(config.File(QStringLiteral("VESTRA"))));
        const QString oldName = config.Write(QStringLiteral("VESTRA/Kurvex.ini"),
                                             "[option]\r\nUpdateCheck=0\r\n[Mine]\r\nKey=kept\r\n");
        Program.Settings = std::make_unique<TMemIniFile>(oldName);
        Start();
        ASSERT_TRUE(Form->Actions.MIniSameDir->isEnabled());
        ASSERT_FALSE(Form->Actions.MIniSameDir->isChecked());
        Form->Actions.MIniSameDir->setChecked(true);

        ASSERT_TRUE(Form->FormCloseQuery());
        if (blocked) {
            EXPECT_EQ(Program.Settings->FileName(), oldName);
            QFile old(oldName);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_TRUE(old.readAll().contains("Key=kept"));
        } else {
            EXPECT_EQ(Program.Settings->FileName(), newName);
            EXPECT_FALSE(QFile::exists(oldName));
            QFile moved(newName);
            ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(moved.readAll().contains("Key=kept"));
        }
        Form.reset();
        SetProgramPathOverride(QString());
    }
}

// ANSI settings stay ANSI; a value outside the ANSI code page makes the file UTF-8.
TEST_F(MainWindow, SettingsFileIsUtf8OnlyWhenALineNeedsIt)
{
    Start();
    Form.reset();
    QFile file(Dir.File(QStringLiteral("Kurvex.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().startsWith("\xEF\xBB\xBF"));
    file.close();

    Start();
    Form->Project.ProjectHistory.Add(QStringLiteral("/d/\u03b1.kvx"));
    ASSERT_TRUE(Form->FormCloseQuery());
    Form.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF"));
}

// Opening B while A is modified: Yes saves A first and puts A at the top of the recent list.
TEST_F(MainWindow, OpeningAnotherProjectOffersToSaveTheModifiedOne)
{
    const QString a = Project(QStringLiteral("a&b.kvx"));
    const QString b = Project(QStringLiteral("b.kvx"));
    Start();
    ASSERT_TRUE(Form->Project.Open(a, false, false));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    Form->Project.File.BlockLeft = 321;
    Form->Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));

    DialogSeam::PushAnswer(mrYes);
    ASSERT_TRUE(Form->Project.Open(b, false, false));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Text, QStringLiteral("a&b.kvx is changed.\nSave?"));
    EXPECT_EQ(DialogSeam::Shown()[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(TMemIniFile(a).ReadInteger(QStringLiteral("main"), QStringLiteral("BlockLeft"), 0), 321);
    ASSERT_GE(Form->Project.ProjectHistory.Count(), 1);
    EXPECT_EQ(Form->Project.ProjectHistory[0], a);
    EXPECT_EQ(Form->Project.ProjectHistory.IndexOf(b), -1);
    EXPECT_EQ(Form->Project.File.Path(), b);
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

// Quiet opens no longer drop a modified project: they ask too, and a caller that may not ask
// is refused.
TEST_F(MainWindow, QuietOpenStillProtectsAModifiedProject)
{
    const QString a = Project(QStringLiteral("a.kvx"));
    const QString b = Project(QStringLiteral("b.kvx"));
    Start();
    ASSERT_TRUE(Form->Project.Open(a, false, false));
    Form->Project.Edit(TDocumentEdit::Made(QStringLiteral("a change")));

    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(Form->Project.Open(b, true, false));
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(Form->Project.File.Path(), a);

    EXPECT_FALSE(Form->Project.Open(b, true, false, TSaveQuestion::Refuse));
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(Form->Project.File.Path(), a);
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

// When the save chosen in the question fails, the project is not left.
TEST_F(MainWindow, FailedSaveInTheQuestionStopsTheOpening)
{
    const QString b = Project(QStringLiteral("b.kvx"));
    const QString blocked = Dir.Write(QStringLiteral("plain.txt"), "x");
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("run.csv"), Csv)));
    // The project's folder turns out to be unusable.
    Form->Project.File.Format.DataDir = blocked + u'/';
    Form->Project.File.Ini.Rename(Form->Project.File.Path(), false);

    DialogSeam::PushAnswers({mrYes, mrOk});
    EXPECT_FALSE(Form->Project.Open(b, false, false));
    const QStringList texts = DialogSeam::ShownTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("Project save failed.")));
    EXPECT_EQ(Form->Project.File.Format.ProjectName, QStringLiteral("run.kvx"));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
}

// A reader that fails half-way closes the project instead of leaving it half-opened.
TEST_F(MainWindow, ReaderErrorClosesTheProjectCleanly)
{
    const QString a = Project(QStringLiteral("a.kvx"));
    Start();
    Form->FailReading = true;
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(Form->Project.Open(a, false, false));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("broken section")));
    EXPECT_FALSE(Form->Project.File.IsBound());
    EXPECT_TRUE(Form->Project.File.Ini.FileName().isEmpty());
    EXPECT_FALSE(Form->Actions.ActionOpenData->isEnabled());
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex"));
}

TEST_F(MainWindow, ProjectTestMessages)
{
    Start();
    const QString text = Dir.Write(QStringLiteral("a.txt"), "[Kurvex]\r\nVersion=1\r\n");
    DialogSeam::PushAnswers({mrOk, mrOk});
    EXPECT_FALSE(Form->Project.Open(Dir.File(QStringLiteral("x&y.kvx")), false, false));
    EXPECT_FALSE(Form->Project.Open(text, false, false));
    EXPECT_EQ(DialogSeam::ShownTexts(), (QStringList{Dir.File(QStringLiteral("x&y.kvx")) + "\n is not exist.",
                                                     text + "\n is not Kurvex project file."}));
    // Quietly: no message, nothing changes.
    EXPECT_FALSE(Form->Project.Open(text, true, false));
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
}

// "bool" = 0: nothing is read and the command shows unchecked; the re-open-last command
// reads the files all the same. History lists without Count run to the first gap.
TEST_F(MainWindow, LastOpenFlagDecidesWhetherTheDataFilesAreRead)
{
    Dir.Write(QStringLiteral("run.csv"), Csv);
    const QString a = Project(QStringLiteral("a.kvx"), "[History]\r\n0=run.csv\r\n1=old.csv\r\n\r\n"
                                                       "[LastOpen]\r\nbool=0\r\n0=run.csv\r\n");
    Start();
    ASSERT_TRUE(Form->Project.Open(a, false, false));
    EXPECT_FALSE(Form->Actions.ActionLastDatafilesOpen->isChecked());
    EXPECT_TRUE(Loaded().isEmpty());
    EXPECT_EQ(Form->Project.File.DataFileHistory.Count(), 2);

    Program.Settings->WriteString(QStringLiteral("History"), QStringLiteral("KVX"), a);
    Form->Files.ActionHistoryOpenExecute();
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("run.csv")});
    EXPECT_FALSE(Form->Actions.ActionLastDatafilesOpen->isChecked());
    // Reading the data marks nothing: a freshly opened project is unmodified.
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

// A project written on Windows: CR LF, ANSI Japanese text, backslash paths relative to the
// project. It opens on Linux and finds its data beside it.
TEST_F(MainWindow, ProjectWrittenOnWindowsFindsItsData)
{
    SetAnsiCodePageOverride(CodePages::ShiftJis);
    const QString folder = kvtest::FixturePath(QStringLiteral("app"), QStringLiteral("windows"));
    // A copy, so the test's save does not touch the fixture.
    QDir(Dir.Path()).mkpath(QStringLiteral("win/data"));
    for (const char* name : {"win.kvx", "data/run1.csv"})
        ASSERT_TRUE(QFile::copy(folder + u'/' + QString::fromLatin1(name),
                                Dir.File(QStringLiteral("win/") + QString::fromLatin1(name))));
    Start();
    ASSERT_TRUE(Form->Project.Open(Dir.File(QStringLiteral("win/win.kvx")), false, false));
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("data/run1.csv")});
    EXPECT_EQ(Form->Project.File.Ini.ReadString(QStringLiteral("Option(Title1)"), QStringLiteral("Title1"),
                                                QString()),
              QStringLiteral("\u6e29\u5ea6\u6e2c\u5b9a"));
    EXPECT_EQ(Form->Project.File.Format.Type, DataFileTypes::Comma);

    // Saved again, its text is written as UTF-8 with the mark, which reads the same under any
    // locale's code page.
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    QFile saved(Dir.File(QStringLiteral("win/win.kvx")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("\u6e29\u5ea6\u6e2c\u5b9a").toUtf8()));
    SetAnsiCodePageOverride(CodePages::Western);
    const TMemIniFile back(Dir.File(QStringLiteral("win/win.kvx")));
    EXPECT_EQ(back.ReadString(QStringLiteral("Option(Title1)"), QStringLiteral("Title1"), QString()),
              QStringLiteral("\u6e29\u5ea6\u6e2c\u5b9a"));
}

// A data file without a project beside it: defaults, one empty tab, a new modified project.
TEST_F(MainWindow, DataFileStartsANewProjectBesideIt)
{
    const QString run = Dir.Write(QStringLiteral("run1.csv"), Csv);
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(run));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - run1.kvx"));
    EXPECT_EQ(Form->Project.File.Ini.FileName(), Dir.File(QStringLiteral("run1.kvx")));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->TabControl1->TabCount(), 1);
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("run1.csv")});
    EXPECT_FALSE(Form->View.GraphValid);
    // While detecting, the format dialog could not be cancelled.
    EXPECT_FALSE(Form->FormatFileDlg->CancelBtn->isEnabled());
}

// With a project beside the data, its tabs come along, but the format is detected anew.
TEST_F(MainWindow, DataFileBesideAProjectTakesItsTabsButNotItsFormat)
{
    const QString run = Dir.Write(QStringLiteral("run1.csv"), Csv);
    Project(QStringLiteral("run1.kvx"), "[Tabs]\r\nHistoryCount=3\r\n[FormFile]\r\nType=5\r\n"
                                        "[main]\r\nBlockLeft=10\r\n");
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(run));
    EXPECT_EQ(Form->TabControl1->TabCount(), 3);
    EXPECT_EQ(Form->Project.File.Format.Type, DataFileTypes::Comma);
    EXPECT_EQ(Form->Project.File.BlockLeft, 1500);
}

// An archive member: the project lies beside the archive and the reader gets the reference.
TEST_F(MainWindow, ArchiveMemberStartsAProjectBesideTheArchive)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("sub/run1.csv"), Csv);
    const QString pack = Dir.File(QStringLiteral("pack.zip"));
    ASSERT_TRUE(zip.Save(pack));
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(pack + QStringLiteral("|sub/run1.csv")));
    EXPECT_EQ(Form->Project.File.Path(), Dir.File(QStringLiteral("run1.kvx")));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("pack.zip|sub/run1.csv")});
}

// A .zip named without a member on the command line or dropped on the window opens the archive
// dialog, as File > New Project does: it was taken for one data file, its packed bytes offered
// as binary records of floats, and the dialog's OK then opened nothing. The dialog is driven
// for real: the one member chosen starts the project, members dropped on the open project are
// read into it, and Cancel opens nothing.
TEST_F(MainWindow, AnArchiveNamedWithoutAMemberOffersItsMembers)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("sub/run1.csv"), Csv);
    zip.Add(QStringLiteral("run2.csv"), "x,y\r\n5,6\r\n7,8\r\n");
    zip.Add(QStringLiteral("run3.csv"), Csv);
    const QString pack = Dir.File(QStringLiteral("pack.zip"));
    ASSERT_TRUE(zip.Save(pack));

    // The archive's dialog for real, then the format dialog of the new project.
    DialogSeam::PushAnswers({DialogSeam::ShowForReal, mrOk});
    {
        const kvtest::TArchiveChoice choice({QStringLiteral("sub/run1.csv")});
        Start({pack});
    }
    ASSERT_TRUE(Form->Project.IsOpen());
    EXPECT_EQ(Form->Project.File.Path(), Dir.File(QStringLiteral("run1.kvx")));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("pack.zip|sub/run1.csv")});

    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    {
        const kvtest::TArchiveChoice choice({QStringLiteral("run2.csv"), QStringLiteral("run3.csv")});
        Form->Remote.JvDragDrop1Drop({pack});
    }
    EXPECT_EQ(Loaded(), (QStringList{QStringLiteral("pack.zip|sub/run1.csv"), QStringLiteral("pack.zip|run2.csv"),
                                     QStringLiteral("pack.zip|run3.csv")}));
    EXPECT_EQ(Form->Project.Model().BlockRowCount(), 4);

    // Cancel: no project, and nothing said.
    Form.reset();
    DialogSeam::Reset();
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    {
        const kvtest::TArchiveChoice choice({});
        Start({pack});
    }
    EXPECT_FALSE(Form->Project.IsOpen());
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Result, mrCancel);
}

TEST_F(MainWindow, MissingArchiveIsNamedAfterTheSaveQuestion)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    const QString missing = Dir.File(QStringLiteral("missing.zip|run1.csv"));
    DialogSeam::PushAnswers({mrNo, mrOk});
    EXPECT_FALSE(Form->Project.OpenData(missing));
    const QStringList texts = DialogSeam::ShownTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("Save?")));
    // Said as every read says a missing file: the archive that is not there.
    EXPECT_EQ(texts[2], QStringLiteral("Open file failed.\n") + Dir.File(QStringLiteral("missing.zip")) +
                            QStringLiteral(" is not exist."));

    // Cancel: nothing at all, not even the existence check.
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(Form->Project.OpenData(missing));
    EXPECT_EQ(DialogSeam::Shown().size(), 4u);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - a.kvx"));
}

TEST_F(MainWindow, FailedDetectionLeavesThePreviousProject)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const QString binary = Dir.Write(QStringLiteral("b.bin"), QByteArray(64, '\0'));
    DialogSeam::PushAnswers({mrOk, mrOk}); // the format dialog, the word that nothing was opened
    EXPECT_FALSE(Form->Project.OpenData(binary));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - a.kvx"));
    EXPECT_EQ(Form->Project.File.Ini.FileName(), Dir.File(QStringLiteral("a.kvx")));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("a.csv")});
    EXPECT_EQ(Form->TabControl1->TabCount(), 1);
}

// Save As: the dialog's title is the command's caption; a failed write keeps the old name.
TEST_F(MainWindow, SaveAsKeepsTheOldNameWhenTheWriteFails)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    const QString blocked = Dir.Write(QStringLiteral("plain.txt"), "x") + QStringLiteral("/q.kvx");
    FileChooserSeam::PushAnswer({blocked});
    DialogSeam::PushAnswer(mrOk);
    EXPECT_FALSE(Form->Files.ActionSaveAsKVXExecute());
    ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
    EXPECT_EQ(FileChooserSeam::Asked()[0].Title, QStringLiteral("Project Save As"));
    EXPECT_EQ(FileChooserSeam::Asked()[0].FileName, QStringLiteral("a.kvx"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - a.kvx"));
    EXPECT_TRUE(Form->Actions.ActionSaveKVX->isEnabled());

    QDir(Dir.Path()).mkpath(QStringLiteral("other"));
    FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("other/b.kvx"))});
    EXPECT_TRUE(Form->Files.ActionSaveAsKVXExecute());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - b.kvx"));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("../a.csv")});
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

// Several chosen data files are read in the order of their sorted paths; with no wild card the
// first file type matches archives only.
TEST_F(MainWindow, ChosenDataFilesAreReadSorted)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    const QString c = Dir.Write(QStringLiteral("c.csv"), Csv);
    const QString b = Dir.Write(QStringLiteral("B.csv"), Csv);
    Form->Project.File.Format.WildCard.clear();
    FileChooserSeam::PushAnswer({c, b});
    Form->Files.ActionOpenDataExecute();
    EXPECT_EQ(Loaded(),
              (QStringList{QStringLiteral("a.csv"), QStringLiteral("B.csv"), QStringLiteral("c.csv")}));
    ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
    EXPECT_TRUE(FileChooserSeam::Asked()[0].MultiSelect);
    EXPECT_EQ(FileChooserSeam::Asked()[0].Filter,
              QStringLiteral("Archive Files(*.LZH;*.ZIP) + |*.lzh;*.zip;|All Files(*.*)|*.*"));
    EXPECT_EQ(QtFileFilter(FileChooserSeam::Asked()[0].Filter),
              QStringLiteral("Archive Files(*.LZH;*.ZIP) +  (*.lzh *.zip);;All Files (*.*)"));
}

// Project properties: Cancel changes nothing, and neither does an OK that changed nothing; the
// name is shown.
TEST_F(MainWindow, ProjectPropertiesMarkModifiedOnlyOnOk)
{
    Project(QStringLiteral("a.kvx"));
    Start();
    ASSERT_TRUE(Form->Project.Open(Dir.File(QStringLiteral("a.kvx")), false, false));
    DialogSeam::PushAnswer(mrCancel);
    Form->Files.ActionEditKVXExecute(true);
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_TRUE(Form->FormatFileDlg->CancelBtn->isEnabled());

    DialogSeam::PushAnswer(mrOk);
    Form->Files.ActionEditKVXExecute(true);
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - a.kvx"));
}

// The project's properties title a binary layout's value fields after the axis table of the
// window's own project.
TEST_F(MainWindow, ProjectPropertiesTitleBinaryFieldsAfterTheProjectsAxes)
{
    Project(QStringLiteral("a.kvx"));
    Start();
    ASSERT_TRUE(Form->Project.Open(Dir.File(QStringLiteral("a.kvx")), false, false));
    TGraphModel& model = Form->Project.Model();
    model.InitAxisGrid();
    model.AddAxisColumn(QStringLiteral("time"), 0, 0);
    model.AddAxisColumn(QStringLiteral("volt"), 1, 0);
    TDataFileFormat& format = Form->Project.File.Format;
    format.Type = DataFileTypes::Binary;
    format.DataFileName = Dir.Write(QStringLiteral("r.bin"), QByteArray(64, '\0'));
    format.valueType->SetCommaText(QStringLiteral("0,-4,1"));
    DialogSeam::PushAnswer(mrCancel);
    Form->Files.ActionEditKVXExecute(true);
    const TKvStrGrid& fields = *Form->FormatFileDlg->StrGrid2;
    EXPECT_EQ((QStringList{fields.Cells(0, 0), fields.Cells(1, 0), fields.Cells(2, 0)}),
              (QStringList{QStringLiteral("1_time"), QStringLiteral("dummy"), QStringLiteral("2_volt")}));
}

TEST(ViewSize, FromTheSizeChoice)
{
    const double aspect = 0.7070707070707071;
    const TViewSize full = ComputeViewSize(3, QStringLiteral("100%"), 96, 210, aspect, 500, 400, 13);
    EXPECT_TRUE(full.Accepted);
    EXPECT_EQ(full.Width, 793);
    EXPECT_EQ(full.Height, 1121);
    EXPECT_DOUBLE_EQ(full.Scale, 793.0 / 21000);
    EXPECT_TRUE(full.HorizontalBar);

    struct TCase
    {
        const char* Text;
        bool Accepted;
    };
    for (const TCase& c : {TCase{"300", true}, TCase{"301", false}, TCase{"9", false}, TCase{"abc", false},
                           TCase{"12.5%", true}})
        EXPECT_EQ(ComputeViewSize(-1, QString::fromLatin1(c.Text), 96, 210, aspect, 500, 400, 13).Accepted,
                  c.Accepted)
            << c.Text;

    const TViewSize fit = ComputeViewSize(0, QStringLiteral("Fit Width"), 96, 210, aspect, 661, 582, 13);
    EXPECT_TRUE(fit.VerticalBar);
    EXPECT_FALSE(fit.HorizontalBar);
    EXPECT_EQ(fit.Width, 661 - 13 - 1);
    EXPECT_EQ(fit.Height, static_cast<int>(fit.Width / aspect));

    // A hand-edited paper size larger than any screen: the view is as large as a widget can be
    // and the scale is that of the view actually made.
    struct TPaperCase
    {
        int Item;
        int PaperWidth;
        double Aspect;
        int Width;
        int Height;
    };
    for (const TPaperCase& c :
         {TPaperCase{3, 2147483647, 1.0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX},
          TPaperCase{3, 99999999, 0.5, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX},
          TPaperCase{0, 1, 1e-9, 647, QWIDGETSIZE_MAX}, TPaperCase{0, 99999999, 1e9, 660, 0}}) {
        const TViewSize huge =
            ComputeViewSize(c.Item, c.Item == 0 ? QStringLiteral("Fit Width") : QStringLiteral("100%"), 96,
                            c.PaperWidth, c.Aspect, 661, 1200, 13);
        EXPECT_TRUE(huge.Accepted) << c.PaperWidth;
        EXPECT_EQ(huge.Width, c.Width) << c.PaperWidth;
        EXPECT_EQ(huge.Height, c.Height) << c.PaperWidth;
        EXPECT_DOUBLE_EQ(huge.Scale, huge.Width / (c.PaperWidth * 100.0)) << c.PaperWidth;
    }
}

// The view follows the size choice; the draw action drops a pending zoom range only when a
// sender asks for it, and needs loaded data.
TEST_F(MainWindow, DrawActionAndViewSize)
{
    Start();
    Form->resize(800, 700);
    DialogSeam::PushAnswers({mrOk, mrOk});
    // A file of names without values makes no project: nothing is there to draw.
    EXPECT_FALSE(Form->Project.OpenData(Dir.Write(QStringLiteral("names.csv"), "x,y\r\nfirst,second\r\n")));
    EXPECT_FALSE(Form->Project.IsOpen());
    EXPECT_FALSE(Form->Actions.ActionDraw->isEnabled());
    // A project of a file with a row, its blocks then gone.
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), "x,y\r\n1,2\r\n")));
    Form->Project.Model().ClearBlocks();
    // A block without rows is loaded data, with nothing in it to draw.
    Form->Project.Model().RegisterBlock(QStringLiteral("a.csv"), QStringLiteral("a"), QString(), QString(),
                                        true);
    Form->EnableDataUI();
    ASSERT_TRUE(Form->Actions.ActionDraw->isEnabled());

    Form->NSizeChangeClick(3);
    const int width = static_cast<int>(Form->logicalDpiX() / 25.4 * 210);
    EXPECT_EQ(Form->Image1->width(), width);
    EXPECT_EQ(Form->Image1->height(), static_cast<int>(width / Form->Project.PageAspect));
    EXPECT_DOUBLE_EQ(Form->View.DrawingScale, width / 21000.0);
    // The page renderer has nothing to draw.
    EXPECT_FALSE(Form->View.GraphValid);
    EXPECT_EQ(Form->Image1->Picture.size(), Form->Image1->size());
    EXPECT_EQ(Form->View.Zoom, Form->View.DrawingScale);

    Form->View.AxisRowForZoom = 6;
    Form->RedrawGraph();
    EXPECT_EQ(Form->View.AxisRowForZoom, 6);
    Form->ActionDrawExecute(true);
    EXPECT_EQ(Form->View.AxisRowForZoom, -1);

    // A refused size text changes nothing.
    Form->ComboBoxSize->setEditText(QStringLiteral("301"));
    Form->TabControl1Resize();
    EXPECT_EQ(Form->Image1->width(), width);
}

// A tab capture that is refused no longer passes silently: the save goes on and says so.
TEST_F(MainWindow, RefusedTabCaptureIsReportedBySave)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    Form->TabControl1->OnChanging = [](TKvTabControl*, bool& allow) { allow = false; };
    DialogSeam::PushAnswer(mrOk);
    EXPECT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    ASSERT_EQ(DialogSeam::Shown().size(), 2u);
    EXPECT_EQ(DialogSeam::Shown()[1].Kind, mtWarning);
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("a.kvx"))));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

// The sample project that scripts/run opens: it opens quietly, reads its data file into two
// station blocks and draws both, each in its own colour, on the two panels it chose.
TEST_F(MainWindow, SampleProjectOpensReadsAndDrawsItsData)
{
    const QString samples = kvtest::SamplesDir();
    QDir(Dir.Path()).mkpath(QStringLiteral("samples"));
    for (const char* name : {"sample.kvx", "weather.csv"})
        ASSERT_TRUE(QFile::copy(samples + u'/' + QString::fromLatin1(name),
                                Dir.File(QStringLiteral("samples/") + QString::fromLatin1(name))));
    Start({Dir.File(QStringLiteral("samples/sample.kvx"))});
    const TGraphModel& model = Form->Project.Model();
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - sample.kvx"));
    EXPECT_EQ(Loaded(), QStringList{QStringLiteral("weather.csv")});
    EXPECT_EQ(Form->Project.DrawOption.Title1,
              QStringLiteral("Weather stations North and South, 1 - 3 May 2024"));
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
    // The tab record names the sample's one tab.
    ASSERT_EQ(Form->TabControl1->TabCount(), 1);
    EXPECT_EQ(Form->TabControl1->TabText(0), QStringLiteral("Weather"));

    ASSERT_EQ(model.StrGridBlock->RowCount(), 3);
    const TStringGridModel& blocks = *model.StrGridBlock;
    EXPECT_EQ(blocks.Cells(TBlockRow::sw, 1), QStringLiteral("on"));
    EXPECT_EQ(blocks.Cells(TBlockRow::TagName, 1), QStringLiteral("North"));
    EXPECT_EQ(blocks.Cells(TBlockRow::TagName, 2), QStringLiteral("South"));
    EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), 2);
    TRecordingDevice device(QSize(800, 1100));
    TCanvas canvas(&device);
    ASSERT_TRUE(Form->DrawViewGraph(canvas));
    // Each station's lines on both panels (two runs of 25 points apiece).
    for (const char* pen : {"pen(clRed,", "pen(clBlue,"})
        EXPECT_GE(device.Lines().filter(QString::fromLatin1(pen)).size(), 2 * 24) << pen;
    // The page takes the project's own drawing options: its title is drawn.
    EXPECT_EQ(device.Lines().filter(QStringLiteral("Weather stations North and South")).size(), 1);
    // Its axes are automatic and drawn as the ranging rules give them: 30 April 18:00 to 3 May
    // 06:00 by six hours, temperature 6 to 22 by 2 and humidity 48 to 76 by 2.
    const struct
    {
        int Row;
        const char* Min;
        const char* Max;
        const char* Pitch;
    } ranges[] = {{6, "45412.75", "45415.25", "0.25"}, {7, "6", "22", "2"}, {8, "48", "76", "2"}};
    for (const auto& r : ranges) {
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::AutoFlags, r.Row), QStringLiteral("15")) << r.Row;
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Min, r.Row), QString::fromLatin1(r.Min)) << r.Row;
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Max, r.Row), QString::fromLatin1(r.Max)) << r.Row;
        EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::Pitch, r.Row), QString::fromLatin1(r.Pitch)) << r.Row;
    }

    // Drawn on the view: the status bar reads the values under the pointer in the middle of
    // the first panel, and the block list gets an image of its own.
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    const QPoint middle(
        TruncToInt(AxisCenter(Form->View.Axes.AxisX) * Form->View.Axes.DrawScale) -
            Form->View.Axes.DrawOrigin.x(),
        TruncToInt((Form->View.Axes.AxisY[0].PixelOrigin + AxisLength(Form->View.Axes.AxisY[0]) / 2) *
                   Form->View.Axes.DrawScale) -
            Form->View.Axes.DrawOrigin.y());
    Form->Image1MouseMove(middle);
    EXPECT_FALSE(Form->StatusPanels[2]->text().isEmpty());
    EXPECT_FALSE(Form->StatusPanels[4]->text().isEmpty());
    EXPECT_GT(Form->ImageB->width(), 0);
    EXPECT_FALSE(Form->ImageB->Picture.isNull());
    // At its place on the page (15 mm from the left and the top in the sample).
    const int place = static_cast<int>(1500 * Form->View.DrawingScale + 0.5);
    EXPECT_EQ(Form->ImageB->pos(), QPoint(place, place));
    // Hidden with the switch off.
    Form->Actions.BlockShow->setChecked(false);
    Form->ActionDrawExecute(true);
    EXPECT_EQ(Form->ImageB->size(), QSize(0, 0));
}

// The sample project beside a data file of the test's own (its X, Y1 and Y2 ranges are left
// to the program).
void WriteAutoRangedSample(const QString& samples, const kvtest::TempDir& dir)
{
    QFile file(samples + QStringLiteral("/sample.kvx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* row :
         {"6=2,X,Time,1,0,15,", "7=3,Y1,\"Temperature (deg C)\",1,0,15,", "8=4,Y2,\"Humidity (%)\",1,0,15,"})
        ASSERT_TRUE(text.contains(QString::fromLatin1(row))) << row;
    dir.Write(QStringLiteral("sample.kvx"), text.toUtf8());
}

// A data file whose X column holds dates the reading did not convert ("19-Sep-03") drew a blank
// page and said "DrawBlock not selected.": the message box now names the axis and its column.
TEST_F(MainWindow, AnXColumnWithoutNumbersIsNamedInAMessageBox)
{
    // The sample project over a copy of its data whose times are written "1-May-24".
    const QString samples = kvtest::SamplesDir();
    QFile weather(samples + QStringLiteral("/weather.csv"));
    ASSERT_TRUE(weather.open(QIODevice::ReadOnly));
    QString data = QString::fromLatin1(weather.readAll());
    data.replace(QRegularExpression(QStringLiteral("2024-05-0(\\d) \\d\\d:\\d\\d")),
                 QStringLiteral("\\1-May-24"));
    ASSERT_TRUE(data.contains(QStringLiteral("North,1-May-24,")));
    Dir.Write(QStringLiteral("weather.csv"), data.toLatin1());
    WriteAutoRangedSample(samples, Dir);
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    ASSERT_TRUE(Form->Actions.ActionDraw->isEnabled());
    DialogSeam::Reset();
    Form->ActionDrawExecute(true);
    EXPECT_FALSE(Form->View.GraphValid);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u) << DialogSeam::ShownTexts().join(u'|').toStdString();
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    EXPECT_EQ(
        DialogSeam::ShownTexts()[0],
        QStringLiteral("X axis \"Time\" (column 2): no switched-on block has a number in this column."));
    EXPECT_EQ(Form->statusBar()->currentMessage(), DialogSeam::ShownTexts()[0]);
    // A redraw the program makes by itself does not ask again; the draw command does.
    Form->RedrawGraph();
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    Form->ActionDrawExecute(true);
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
}

// Why a drawing left a panel out stays in the status bar only as long as it is true: once the
// axis has a column with numbers, the page drawn whole takes the words away; what something
// else said there meanwhile stays.
TEST_F(MainWindow, TheStatusBarForgetsWhyAPanelWasLeftOutOnceItIsDrawn)
{
    const QString samples = kvtest::SamplesDir();
    QFile weather(samples + QStringLiteral("/weather.csv"));
    ASSERT_TRUE(weather.open(QIODevice::ReadOnly));
    QString data = QString::fromLatin1(weather.readAll());
    // The humidity column without a number: the second panel has nothing to draw.
    data.replace(QRegularExpression(QStringLiteral("^([^,]*,[^,]*,[^,]*,)[^,\r\n]*"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("\\1n/a"));
    Dir.Write(QStringLiteral("weather.csv"), data.toLatin1());
    WriteAutoRangedSample(samples, Dir);
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    DialogSeam::Reset();
    Form->ActionDrawExecute(true);
    const QString said = Form->statusBar()->currentMessage();
    ASSERT_TRUE(said.contains(QStringLiteral("Humidity"))) << said.toStdString();

    // The panel's axis moved to a column with numbers (the pressure): the page is drawn whole.
    TGraphModel& model = Form->Project.Model();
    model.AssignAxis(9, TAxisId::Y2);
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty())
        << Form->statusBar()->currentMessage().toStdString();

    // Something else said after a drawing's words is not the drawing's to take away.
    model.AssignAxis(8, TAxisId::Y2);
    Form->ActionDrawExecute(true);
    ASSERT_FALSE(Form->statusBar()->currentMessage().isEmpty());
    Form->statusBar()->showMessage(QStringLiteral("Saved"));
    model.AssignAxis(9, TAxisId::Y2);
    Form->ActionDrawExecute(true);
    EXPECT_EQ(Form->statusBar()->currentMessage(), QStringLiteral("Saved"));
}

// Values whose magnitude reaches the validity limit are not drawn; the status bar says how many of
// which column were left out (and no box asks about it), and says nothing once the limit in the
// options lets them be drawn. Two rows hold no number below the limit but their time: the read
// leaves them out (a row needs two values), and their values are counted all the same.
TEST_F(MainWindow, TheStatusBarCountsValuesBeyondTheValidityLimit)
{
    const QString samples = kvtest::SamplesDir();
    QFile weather(samples + QStringLiteral("/weather.csv"));
    ASSERT_TRUE(weather.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(weather.readAll()).split(u'\n');
    // Ten temperatures of 1e25, the last two in rows whose humidity and pressure are beyond the
    // limit too, then thirty-eight humidities from 1e20 up to below 1e25.
    int row = 0;
    for (QString& line : lines) {
        QStringList cells = line.split(u',');
        if (cells.size() < 5 || cells[0] == QLatin1String("Station"))
            continue;
        if (row < 10)
            cells[2] = QStringLiteral("1e25");
        if (row == 8 || row == 9) {
            cells[3] = QStringLiteral("-3e21");
            cells[4] = QStringLiteral("1e29");
        } else if (row >= 10 && row < 48) {
            cells[3] = QString::number(1e20 * std::pow(10.0, (row - 10) / 8.0), 'g', 17);
        }
        line = cells.join(u',');
        ++row;
    }
    ASSERT_EQ(row, 50);
    Dir.Write(QStringLiteral("weather.csv"), lines.join(u'\n').toLatin1());
    WriteAutoRangedSample(samples, Dir);
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    DialogSeam::Reset();
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    EXPECT_EQ(
        Form->statusBar()->currentMessage(),
        QStringLiteral("Not drawn, beyond the validity limit \u00b11E20 (Option \u203a Else): 10 values of "
                       "\"Temperature (deg C)\" (column 3), 40 of \"Humidity (%)\" (column 4)."));
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    const auto rowsRead = [this] {
        int rows = 0;
        for (int i = 1; i < Form->Project.Model().StrGridBlock->RowCount(); ++i)
            rows += Form->Project.Model().BlockTable(i)->GetRowCount();
        return rows;
    };
    EXPECT_EQ(rowsRead(), 48) << "the two rows are no rows";

    // A limit above every value draws them all, and the words go.
    Form->Project.DrawOption.InvalidValueCheck = 1e30;
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    EXPECT_EQ(
        Form->statusBar()->currentMessage(),
        QStringLiteral("Not drawn, beyond the validity limit \u00b11E30 (Option \u203a Else): 2 values of "
                       "\"Temperature (deg C)\" (column 3), 2 of \"Humidity (%)\" (column 4)."))
        << "the rows left out stay out until the file is read again";

    // Read again under that limit, every row is a row and every value is drawn.
    Form.reset();
    QFile saved(Dir.File(QStringLiteral("sample.kvx")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QString project = QString::fromUtf8(saved.readAll());
    saved.close();
    ASSERT_TRUE(project.contains(QStringLiteral("InvalidValueCheck=1E20")));
    Dir.Write(
        QStringLiteral("sample.kvx"),
        project.replace(QStringLiteral("InvalidValueCheck=1E20"), QStringLiteral("InvalidValueCheck=1E30"))
            .toUtf8());
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    EXPECT_EQ(rowsRead(), 50);
    // (Labels of 1e25 may want more room than the sheet has: the bar may say that instead.)
    EXPECT_FALSE(Form->statusBar()->currentMessage().contains(QStringLiteral("validity limit")))
        << Form->statusBar()->currentMessage().toStdString();
}

// The sample project on a sheet of 80 x 160 mm whose panels end 5 mm above its bottom edge:
// the upper title, wider than the sheet, is drawn whole on it and clear of the block list that
// floats over the page; the X labels and title have no room below the panels, and the status
// bar says they were left out.
TEST_F(MainWindow, ASmallSheetKeepsItsTextsOnItAndSaysWhatHadNoRoom)
{
    const QString narrow = kvtest::WriteSampleOnNarrowSheet(Dir);
    ASSERT_FALSE(HasFailure());
    Start({narrow});
    DialogSeam::Reset();
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid);
    EXPECT_EQ(Form->statusBar()->currentMessage(),
              QStringLiteral("No room on the sheet, left out: X labels, X title."));
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();

    const double scale = Form->View.DrawingScale;
    ASSERT_GT(scale, 0);
    const TRect& title = Form->View.HitRects.TitleRect[0];
    ASSERT_FALSE(title.IsEmpty());
    EXPECT_GE(title.Left, 0);
    EXPECT_LE(title.Right, int(8000 * scale) + 1);
    EXPECT_GE(title.Top, 0);
    const QRect list = Form->ImageB->geometry();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_FALSE(QRect(title.Left, title.Top, title.Width(), title.Height()).intersects(list))
        << title.Left << "," << title.Top << " " << title.Width() << "x" << title.Height()
        << " under the list at " << list.x() << "," << list.y() << " " << list.width() << "x"
        << list.height();
}

// The sample project over a data file with a new station on every line, 400 blocks: the block
// list on the view ends above the sheet's bottom edge, with the last entry that fits, and the
// status bar says how many entries had no room.
TEST_F(MainWindow, ABlockListOfManyBlocksEndsAtTheSheetsBottom)
{
    const QString samples = kvtest::SamplesDir();
    QStringList lines = {QStringLiteral("Station,Time,Temperature,Humidity,Pressure")};
    for (int i = 0; i < 400; ++i)
        lines.append(QStringLiteral("S%1,2024-05-%2 %3:00,%4,%5,1011.0")
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(1 + i / 12 % 28, 2, 10, QLatin1Char('0'))
                         .arg(2 * (i % 12), 2, 10, QLatin1Char('0'))
                         .arg(5 + i % 13 * 0.5)
                         .arg(50 + i % 30));
    Dir.Write(QStringLiteral("weather.csv"), lines.join(u'\n').toLatin1());
    WriteAutoRangedSample(samples, Dir);
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    int leftOut = 0;
    ASSERT_NO_FATAL_FAILURE(DrawCrowdedBlockList(400, leftOut));
    EXPECT_GT(leftOut, 200);
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();

    // The list's image ends on the page, over none of its texts, less than two of its rows
    // above the first text below it (the X labels) or the sheet's bottom.
    const QRect page = Form->Image1->geometry();
    const QRect list = Form->ImageB->geometry();
    ASSERT_FALSE(list.isEmpty());
    const int row = list.height() / (400 - leftOut);
    EXPECT_LE(list.bottom(), page.bottom()) << list.bottom() << " below " << page.bottom();
    const double s = Form->View.DrawingScale;
    int limit = page.bottom();
    ASSERT_FALSE(Form->View.PageTexts.empty());
    for (const TRect& t : Form->View.PageTexts) {
        const QRect text(QPoint(int(t.Left * s), int(t.Top * s)), QPoint(int(t.Right * s), int(t.Bottom * s)));
        EXPECT_FALSE(text.intersects(list));
        if (text.left() <= list.right() && list.left() <= text.right() && text.top() > list.bottom())
            limit = std::min(limit, text.top());
    }
    // (It keeps a millimetre from a text.)
    EXPECT_GT(list.bottom() + 2 * row + int(std::ceil(100 * s)) + 1, limit)
        << list.bottom() << " far above " << limit;

    // An exported page holds the same entries: the picture's list ends on its sheet too.
    const QString exported = Dir.File(QStringLiteral("page.emf"));
    ASSERT_TRUE(Form->Output.ExportImage(exported, true));
    TMetafile metafile;
    ASSERT_TRUE(metafile.LoadFromFile(exported));
    TRecordingDevice device(page.size());
    TCanvas canvas(&device);
    ASSERT_TRUE(metafile.DrawOn(canvas, TRect(0, 0, page.width(), page.height())));
    const QStringList names = device.Lines().filter(QStringLiteral("weather(S"));
    EXPECT_EQ(names.size(), 400 - leftOut) << names.join(u'\n').toStdString();
}

// The sample project with a second data file of 61 stations read after its own, as a user
// reads another file into it: 63 blocks in all, every one on the block list, and each new
// station's line running over the whole X range of both panels. Answers the project's path.
QString WriteSampleWithStations(const kvtest::TempDir& dir)
{
    const QString samples = kvtest::SamplesDir();
    QFile weather(samples + QStringLiteral("/weather.csv"));
    QFile sample(samples + QStringLiteral("/sample.kvx"));
    if (!weather.open(QIODevice::ReadOnly) || !sample.open(QIODevice::ReadOnly))
        return QString();
    dir.Write(QStringLiteral("weather.csv"), weather.readAll());
    QStringList lines = {QStringLiteral("Station,Time,Temperature,Humidity,Pressure")};
    for (int i = 0; i < 61; ++i)
        for (int hour = 0; hour < 50; hour += 6)
            lines.append(QStringLiteral("Stn%1,2024-05-%2 %3:00,%4,%5,1008.0")
                             .arg(i + 1, 2, 10, QLatin1Char('0'))
                             .arg(1 + hour / 24, 2, 10, QLatin1Char('0'))
                             .arg(hour % 24, 2, 10, QLatin1Char('0'))
                             .arg(QString::number(6 + 5 * std::sin(i + hour / 7.0), 'f', 1))
                             .arg(60 + (7 * i + hour) % 30));
    dir.Write(QStringLiteral("stations.csv"), lines.join(u'\n').toLatin1());
    QString project = QString::fromUtf8(sample.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString one = QStringLiteral("[LastOpen]\nbool=1\nCount=1\n0=weather.csv\n");
    if (!project.contains(one) || !project.contains(QStringLiteral("BlockLeft=1500\nBlockTop=1500\n")))
        return QString();
    project.replace(one, QStringLiteral("[LastOpen]\nbool=1\nCount=2\n0=weather.csv\n1=stations.csv\n"));
    return dir.Write(QStringLiteral("two.kvx"), project.toUtf8());
}

// With the second file read, the block list of 63 entries (taller than the sheet) went from its
// place, 15 mm from the sheet's left and top edges, across the Y axes, the frames and the lines
// of both panels. It now lies where it covers no text, no frame and no line: the view's page
// under its image is blank, and the status bar says the entries it had no room for.
TEST_F(MainWindow, ABlockListOfSixtyThreeEntriesKeepsOffTheFramesAndTheLines)
{
    const QString project = WriteSampleWithStations(Dir);
    ASSERT_FALSE(project.isEmpty());
    Start({project});
    int leftOut = 0;
    ASSERT_NO_FATAL_FAILURE(DrawCrowdedBlockList(63, leftOut));
    EXPECT_GT(leftOut, 0);
    EXPECT_LT(leftOut, 63);

    const QRect list = Form->ImageB->geometry();
    ASSERT_FALSE(list.isEmpty());
    // Every panel's frame lies wholly beside the list or wholly around it.
    TDrawPass pass;
    static_cast<TViewAxes&>(pass) = Form->View.Axes;
    ASSERT_EQ(pass.DrawPanelCount, 2);
    for (int k = 0; k < pass.DrawPanelCount; ++k) {
        const TRect plot = PlotRect(pass, k);
        const QRect frame(QPoint(plot.Left - 2, plot.Top - 2), QPoint(plot.Right + 2, plot.Bottom + 2));
        EXPECT_TRUE(!frame.intersects(list) || frame.adjusted(4, 4, -4, -4).contains(list))
            << "panel " << k + 1 << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << ", the list at " << list.x() << "," << list.y() << " " << list.width() << "x"
            << list.height();
    }
    // Beneath the list the page is blank: no text, frame, tick, line or mark of the page is
    // hidden under it (this page has no room free of lines inside a panel).
    const QImage page = Form->Image1->Picture.convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = std::max(list.top(), 0); y <= std::min(list.bottom(), page.height() - 1); ++y)
        for (int x = std::max(list.left(), 0); x <= std::min(list.right(), page.width() - 1); ++x)
            inked += (page.pixel(x, y) & 0xffffff) != 0xffffff;
    EXPECT_EQ(inked, 0);
}

// The same case through the real start, and as the remote export writes it: the list's box in
// the metafile crosses no frame line, and no text of the page lies under it.
TEST_F(MainWindow, SixtyThreeEntriesInTheExportOfTheRealProgramCrossNoFrame)
{
    const kvtest::TempDir& dir = Dir;
    const QString project = WriteSampleWithStations(dir);
    ASSERT_FALSE(project.isEmpty());
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({project}, "offscreen") && program.WaitForSocket())
        << program.Failure().toStdString();
    const QString emf = dir.File(QStringLiteral("page.emf"));
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 100, emf.toUtf8()), 1) << program.Stderr().toStdString();
    TMetafile metafile;
    ASSERT_TRUE(metafile.LoadFromFile(emf));
    const QSize size(metafile.Width(), metafile.Height());
    TRecordingDevice device(size);
    TCanvas canvas(&device);
    ASSERT_TRUE(PlayMetafile(metafile.EnhancedBytes(), canvas, TRect(0, 0, size.width(), size.height())));
    const QStringList lines = device.Lines();

    // The list: the box around its names (the framed polygons that hold them).
    QRect names;
    int shown = 0;
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(lines);
    static const QRegularExpression entry(QStringLiteral("^(weather|stations)\\("));
    for (const kvtest::TRecordedText& t : texts)
        if (entry.match(t.Text).hasMatch()) {
            names = names.united(t.Box);
            ++shown;
        }
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 63);
    static const QRegularExpression polygon(
        QStringLiteral(R"(^Polygon ((?:-?\d+,-?\d+ ){4})pen\(.*brush\([^,]*,solid\))"));
    QRect list;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = polygon.match(line);
        if (!m.hasMatch())
            continue;
        QRect box;
        for (const QString& p : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
            const QPoint at(p.section(u',', 0, 0).toInt(), p.section(u',', 1, 1).toInt());
            box = box.isNull() ? QRect(at, at) : box.united(QRect(at, at));
        }
        if (box.contains(names.center()))
            list = list.united(box);
    }
    ASSERT_FALSE(list.isEmpty());
    // The frames: four lines of one pen along the device axes, each from where the one before
    // ended, back to the first one's start (the player moves to each line's start anew).
    static const QRegularExpression lineTo(QStringLiteral(R"(^LineTo (-?\d+),(-?\d+) (-?\d+),(-?\d+) (pen\(.*\)))"));
    struct TSide
    {
        QPoint From, To;
        QString Pen;
    };
    std::vector<TSide> sides;
    for (const QString& line : lines)
        if (const QRegularExpressionMatch m = lineTo.match(line); m.hasMatch())
            sides.push_back({QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                             QPoint(m.captured(3).toInt(), m.captured(4).toInt()), m.captured(5)});
        else if (!line.startsWith(QLatin1String("MoveTo ")))
            sides.push_back({});
    std::vector<QRect> frames;
    for (std::size_t i = 0; i + 3 < sides.size(); ++i) {
        bool closed = !sides[i].Pen.isEmpty() && sides[i + 3].To == sides[i].From;
        std::vector<QRect> bands;
        for (std::size_t j = i; j < i + 4 && closed; ++j) {
            const TSide& side = sides[j];
            closed = side.Pen == sides[i].Pen && side.From != side.To &&
                     (side.From.x() == side.To.x() || side.From.y() == side.To.y()) &&
                     (j == i || sides[j - 1].To == side.From);
            bands.push_back(QRect(side.From, side.To).normalized().adjusted(-2, -2, 2, 2));
        }
        if (closed) {
            frames.insert(frames.end(), bands.begin(), bands.end());
            i += 3;
        }
    }
    ASSERT_EQ(frames.size(), 8u) << "two panels' frames";
    for (const QRect& frame : frames)
        EXPECT_FALSE(frame.intersects(list)) << "a frame at " << frame.x() << "," << frame.y() << " "
                                             << frame.width() << "x" << frame.height() << " under the list at "
                                             << list.x() << "," << list.y() << " " << list.width() << "x"
                                             << list.height();
    for (const kvtest::TRecordedText& t : texts) {
        if (!entry.match(t.Text).hasMatch() && t.Text != QLatin1String("(background)")) {
            EXPECT_FALSE(t.Box.intersects(list)) << "\"" << t.Text.toStdString() << "\" under the list";
        }
    }
}

// The two pages the pictures of the view are compared on: the sample's page with its block
// list, and the page of 63 blocks whose list keeps off lines and marks; empty when either
// cannot be written.
QStringList WritePagesWithBlockLists(const kvtest::TempDir& dir)
{
    const QString samples = kvtest::SamplesDir();
    WriteAutoRangedSample(samples, dir);
    QFile weather(samples + QStringLiteral("/weather.csv"));
    if (!weather.open(QIODevice::ReadOnly))
        return {};
    dir.Write(QStringLiteral("weather.csv"), weather.readAll());
    const QString stations = WriteSampleWithStations(dir);
    if (stations.isEmpty())
        return {};
    return {dir.File(QStringLiteral("sample.kvx")), stations};
}

// What the view shows (the page with the block list floating over it, as the window paints
// them) and every picture written of it at the same size hold the same pixels: the PNG and BMP
// files, the clipboard's bitmap and the metafile played back on a bitmap of that size. The
// sample's page with its list, and the page of 63 blocks whose list keeps off lines and marks.
TEST_F(MainWindow, TheViewAndEveryPictureOfItHoldTheSamePixels)
{
    const QStringList projects = WritePagesWithBlockLists(Dir);
    ASSERT_EQ(projects.size(), 2);
    for (const QString& project : projects) {
        const std::string which = QFileInfo(project).fileName().toStdString();
        Start({project});
        DialogSeam::Reset();
        Form->resize(1000, 900);
        Form->NSizeChangeClick(5);
        ASSERT_TRUE(Form->View.GraphValid) << which;
        ASSERT_FALSE(Form->ImageB->geometry().isEmpty()) << which;
        const QSize size = Form->Image1->size();
        const QImage view = Form->ScrollBox1->widget()->grab(QRect(QPoint(0, 0), size)).toImage().convertToFormat(
            QImage::Format_RGB32);
        ASSERT_EQ(view.size(), size) << which;

        const auto opaque = [](QImage image) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] |= 0xff000000u; // a PNG keys the page's corner colour transparent
            }
            return image.convertToFormat(QImage::Format_RGB32);
        };
        const auto differing = [&](const QImage& picture) {
            if (picture.size() != view.size())
                return -1;
            int n = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x)
                    n += (picture.pixel(x, y) & 0xffffff) != (view.pixel(x, y) & 0xffffff);
            return n;
        };
        for (const char* name : {"page.png", "page.bmp"}) {
            const QString path = Dir.File(QString::fromLatin1(name));
            ASSERT_TRUE(Form->Output.ExportImage(path, true)) << which << " " << name;
            EXPECT_EQ(differing(opaque(QImage(path))), 0) << which << " " << name;
        }
        Form->Output.KMetaExecute(1);
        EXPECT_EQ(differing(opaque(QApplication::clipboard()->image())), 0) << which << " clipboard";
        const QString emf = Dir.File(QStringLiteral("page.emf"));
        ASSERT_TRUE(Form->Output.ExportImage(emf, true)) << which;
        TMetafile metafile;
        ASSERT_TRUE(metafile.LoadFromFile(emf));
        TBitmap played(size.width(), size.height());
        ASSERT_TRUE(metafile.DrawOn(played.Canvas(), TRect(0, 0, size.width(), size.height())));
        EXPECT_EQ(differing(played.Image().convertToFormat(QImage::Format_RGB32)), 0) << which << " emf";

        // A JPEG file loses detail by its nature, so its pixels cannot be the view's. What it
        // can be compared with is the view's pixels put through the same writer at the same
        // quality: the same file, pixel for pixel; and it stays near the view throughout.
        const QString jpeg = Dir.File(QStringLiteral("page.jpg"));
        ASSERT_TRUE(Form->Output.ExportImage(jpeg, true)) << which;
        const QString viewJpeg = Dir.File(QStringLiteral("view.jpg"));
        ASSERT_TRUE(SaveJpegFile(view, viewJpeg, Form->Project.DrawOption.JPEGquality));
        const QImage jpegPixels = QImage(jpeg).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(jpegPixels.size(), size) << which;
        EXPECT_EQ(jpegPixels, QImage(viewJpeg).convertToFormat(QImage::Format_RGB32)) << which << " jpeg";
        std::int64_t off = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                for (int shift : {0, 8, 16})
                    off += std::abs(int((jpegPixels.pixel(x, y) >> shift) & 0xff) -
                                    int((view.pixel(x, y) >> shift) & 0xff));
        EXPECT_LT(double(off) / (3.0 * size.width() * size.height()), 4.0) << which << " jpeg";
    }
}

// Printing goes through the same page drawing: printed to a file at the view's own scale (a
// printer of 127 pixels an inch draws 0.05 pixels a page unit, as a view of 1050 pixels across a
// sheet 210 mm wide does), the page holds the view's pixels, its block list included.
TEST_F(MainWindow, APagePrintedAtTheViewsScaleHoldsTheViewsPixels)
{
    const QStringList projects = WritePagesWithBlockLists(Dir);
    ASSERT_EQ(projects.size(), 2);
    for (const QString& project : projects) {
        const std::string which = QFileInfo(project).fileName().toStdString();
        Start({project});
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        Form->resize(1000, 900);
        const int paperWidth = Form->Project.PaperWidth;
        // The view's size typed in the size box: a hair above the size that makes the view
        // paperWidth * 5 pixels wide, which the view's width is cut down to.
        const double percent = 12700.0 / Form->logicalDpiX() + 0.01;
        Form->ComboBoxSize->setEditText(QString::number(percent, 'f', 2) + u'%');
        emit Form->ComboBoxSize->lineEdit()->returnPressed();
        ASSERT_TRUE(Form->View.GraphValid) << which;
        ASSERT_DOUBLE_EQ(Form->View.DrawingScale, 0.05) << which;
        ASSERT_FALSE(Form->ImageB->geometry().isEmpty()) << which;
        const QSize size = Form->Image1->size();
        ASSERT_EQ(size.width(), paperWidth * 5) << which;
        const QImage view = Form->ScrollBox1->widget()->grab(QRect(QPoint(0, 0), size)).toImage().convertToFormat(
            QImage::Format_RGB32);

        TPictureFilePrinter printer(127, size.width(), size.height());
        SetProgramPrinter(&printer);
        const QString printed = Dir.File(QStringLiteral("printed.png"));
        QFile::remove(printed);
        DialogSeam::PushAnswer(mrOk);
        FileChooserSeam::PushAnswer({printed});
        Form->Output.ActionPrintExecute();
        SetProgramPrinter(nullptr);
        ASSERT_EQ(FileChooserSeam::Asked().size(), 1u) << which;
        const QImage page = QImage(printed).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(page.size(), size) << which;
        int n = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                n += (page.pixel(x, y) & 0xffffff) != (view.pixel(x, y) & 0xffffff);
        EXPECT_EQ(n, 0) << which;
    }
}

// Eleven firms over twenty years, the firm the block column (made up numbers in the ranges of
// a well-known panel of investment data, up to about 1500): at its default place, 15 mm from
// the sheet's left and top edges, the block list of eleven entries lay over the Y labels and
// the top of the first panel. It covers no label and no title, on the view and in an export,
// on the sample's A4 page and on a sheet of 80 x 160 mm; the entries it has no room for are
// said in the status bar.
TEST_F(MainWindow, TheBlockListOfElevenFirmsCoversNoLabelOrTitle)
{
    QStringList lines = {QStringLiteral("Station,Time,Temperature,Humidity,Pressure")};
    for (int firm = 0; firm < 11; ++firm)
        for (int year = 1935; year < 1955; ++year) {
            const int t = year - 1935;
            lines.append(QStringLiteral("Firm%1,%2-01-01 00:00,%3,%4,1011.0")
                             .arg(firm + 1, 2, 10, QLatin1Char('0'))
                             .arg(year)
                             .arg(QString::number((40 + 60 * t + 37 * (t * firm % 7)) / (1.0 + firm), 'f', 1))
                             .arg(QString::number(180 + 90 * t + 41 * firm, 'f', 1)));
        }
    const QString samples = kvtest::SamplesDir();
    QFile file(samples + QStringLiteral("/sample.kvx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sample = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString vert5 = QStringLiteral("5=A4-vert5,0,5,40,25,140,45,45,45,5,45,45,210,297\n");
    ASSERT_TRUE(sample.contains(vert5) && sample.contains(QStringLiteral("History0=Weather,6,2,")));
    ASSERT_TRUE(sample.contains(QStringLiteral("BlockLeft=1500\nBlockTop=1500\n")));

    // On the narrow sheet the list (some 70 mm wide in the sample's 14 point bold) has room
    // beside no label: the two entries above the title are all it can show.
    const struct
    {
        const char* Page;
        int LayoutRow;
        int LeftOut;
    } pages[] = {{"A4", 2, 0}, {"80 x 160 mm", 6, 9}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.Page);
        QString text = sample;
        text.replace(vert5, vert5 + QStringLiteral("6=narrow,4,2,30,30,40,60,60,60,5,50,50,80,160\n"));
        text.replace(QStringLiteral("Count=6\nCurrent=2\n"),
                     QStringLiteral("Count=7\nCurrent=%1\n").arg(c.LayoutRow));
        text.replace(QStringLiteral("History0=Weather,6,2,"),
                     QStringLiteral("History0=Weather,6,%1,").arg(c.LayoutRow));
        Dir.Write(QStringLiteral("sample.kvx"), text.toUtf8());
        Dir.Write(QStringLiteral("weather.csv"), lines.join(u'\n').toLatin1());
        Form.reset();
        Start({Dir.File(QStringLiteral("sample.kvx"))});
        DialogSeam::Reset();
        Form->ActionDrawExecute(true);
        ASSERT_TRUE(Form->View.GraphValid);
        ASSERT_EQ(Form->Project.Model().StrGridBlock->RowCount(), 12);
        // Entries that have no room clear of the texts are left out and said.
        const QString said = Form->statusBar()->currentMessage();
        const QRegularExpressionMatch cut =
            QRegularExpression(QStringLiteral("(\\d+) of 11 entries of the block list\\.$")).match(said);
        const int leftOut = cut.hasMatch() ? cut.captured(1).toInt() : 0;
        EXPECT_EQ(leftOut, c.LeftOut) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("block list")), leftOut > 0) << said.toStdString();

        // On the view: the list's image lies over none of the labels and titles drawn there.
        const QRect list = Form->ImageB->geometry();
        ASSERT_FALSE(list.isEmpty());
        const TGraphHitRects& hit = Form->View.HitRects;
        std::vector<std::pair<std::string, TRect>> texts = {
            {"X labels", hit.XAxisRect}, {"X title", hit.XAxisTitleRect},
            {"upper title", hit.TitleRect[0]}, {"lower title", hit.TitleRect[1]}};
        for (int k = 0; k < 5; ++k) {
            texts.push_back({"Y labels " + std::to_string(k + 1), hit.YAxisRect[k]});
            texts.push_back({"Y title " + std::to_string(k + 1), hit.YAxisTitleRect[k]});
            texts.push_back({"R labels " + std::to_string(k + 1), hit.RAxisRect[k]});
            texts.push_back({"R title " + std::to_string(k + 1), hit.RAxisTitleRect[k]});
        }
        ASSERT_FALSE(hit.YAxisRect[0].IsEmpty());
        ASSERT_FALSE(hit.TitleRect[0].IsEmpty());
        // It stands clear of them, not where the project keeps it: a right press and release
        // that move it nowhere leave the project's place as it was, and the project unmodified.
        EXPECT_NE(list.topLeft(), QPoint(int(1500 * Form->View.DrawingScale + 0.5),
                                         int(1500 * Form->View.DrawingScale + 0.5)));
        ASSERT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
        QTest::mousePress(Form->ImageB, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(Form->ImageB, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(Form->ImageB->geometry(), list);
        EXPECT_EQ(Form->Project.File.BlockLeft, 1500);
        EXPECT_EQ(Form->Project.File.BlockTop, 1500);
        EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
        for (const auto& [name, box] : texts) {
            if (!box.IsEmpty()) {
                EXPECT_FALSE(box.ToQRect().intersects(list))
                    << name << " at " << box.Left << "," << box.Top << " " << box.Width() << "x" << box.Height()
                    << " under the list at " << list.x() << "," << list.y() << " " << list.width() << "x"
                    << list.height();
            }
        }

        // Exported: the list's box, from its eleven names back to the left end of their style
        // samples, holds no other text.
        const QString exported = Dir.File(QStringLiteral("page.emf"));
        ASSERT_TRUE(Form->Output.ExportImage(exported, true));
        TMetafile metafile;
        ASSERT_TRUE(metafile.LoadFromFile(exported));
        const QSize size = Form->Image1->size();
        TRecordingDevice device(size);
        TCanvas canvas(&device);
        ASSERT_TRUE(metafile.DrawOn(canvas, TRect(0, 0, size.width(), size.height())));
        const std::vector<kvtest::TRecordedText> recorded = kvtest::RecordedTexts(device.Lines());
        QRect names;
        int listed = 0;
        for (const kvtest::TRecordedText& t : recorded)
            if (t.Text.startsWith(QStringLiteral("weather(Firm"))) {
                names = names.united(t.Box);
                ++listed;
            }
        EXPECT_EQ(listed, 11 - leftOut);
        const double scale = Form->View.DrawingScale;
        const TDrawOption& option = Form->Project.DrawOption;
        const QRect box = names.adjusted(-int((option.LineLen + 2 * option.Space) * scale),
                                         -int(option.Space * scale), int(option.Space * scale),
                                         int(option.Space * scale));
        int others = 0;
        for (const kvtest::TRecordedText& t : recorded) {
            if (t.Text.startsWith(QStringLiteral("weather(Firm")) || t.Text == QLatin1String("(background)"))
                continue;
            ++others;
            EXPECT_FALSE(t.Box.intersects(box)) << t.Text.toStdString() << " under the exported list";
        }
        EXPECT_GT(others, 10);
    }
}

// The sample project over a millisecond of readings a tenth of a millisecond apart: the view
// draws a time axis in steps of a millisecond or less, where a 0.2 ms step used to get no tick
// and no label at all.
TEST_F(MainWindow, AMillisecondOfReadingsDrawsATimeAxisOfItsOwn)
{
    const QString samples = kvtest::SamplesDir();
    QFile weather(samples + QStringLiteral("/weather.csv"));
    ASSERT_TRUE(weather.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(weather.readAll()).split(QStringLiteral("\r\n"));
    int n = 0;
    for (QString& line : lines) {
        QStringList fields = line.split(u',');
        if (fields.size() < 5 || fields[0] == QLatin1String("Station"))
            continue;
        fields[1] = QString::number(45413.5 + (n++ % 11) / 864000000.0, 'g', 17);
        line = fields.join(u',');
    }
    ASSERT_GT(n, 10);
    Dir.Write(QStringLiteral("weather.csv"), lines.join(QStringLiteral("\r\n")).toLatin1());
    WriteAutoRangedSample(samples, Dir);
    Start({Dir.File(QStringLiteral("sample.kvx"))});
    DialogSeam::Reset();
    Form->ActionDrawExecute(true);
    ASSERT_TRUE(Form->View.GraphValid) << Form->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
    EXPECT_TRUE(IsTimeAxis(Form->View.Axes.AxisX));
    EXPECT_LE(Form->View.Axes.AxisX.Pitch * 86400000, 1.0001);
    EXPECT_GE(Form->View.Axes.AxisX.Pitch * 86400000, 0.0999);
    std::vector<int> ticks;
    TickPositions(Form->View.Axes.AxisX, ticks, 0, true);
    EXPECT_GE(ticks.size(), 3u);
    EXPECT_LE(ticks.size(), 8u);
}

// Closing with unsaved changes asks; Cancel keeps the program running and records nothing.
TEST_F(MainWindow, ClosingAModifiedProjectAsks)
{
    Start();
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Form->Project.OpenData(Dir.Write(QStringLiteral("a.csv"), Csv)));
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(Form->FormCloseQuery());
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("a.kvx is changed.\nSave?"));
    EXPECT_FALSE(Program.Settings->SectionExists(QStringLiteral("HistoryKVX")));

    DialogSeam::PushAnswer(mrYes);
    EXPECT_TRUE(Form->FormCloseQuery());
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("a.kvx"))));
    EXPECT_EQ(Program.Settings->ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()),
              Dir.File(QStringLiteral("a.kvx")));
}

// Until a program of this version has ended once, the start offers to register the project
// file type when nothing opens it yet; Yes registers it for the user.
TEST_F(MainWindow, StartOffersTheFileTypeRegistrationOnce)
{
    kvtest::ScopedEnv data("XDG_DATA_HOME", Dir.File(QStringLiteral("xdg-data")));
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", Dir.File(QStringLiteral("xdg-config")));
    const QString question = QStringLiteral("FileExt(kvx) associate to Kurvex?");
    const QString entry = Dir.File(QStringLiteral("xdg-data/applications/kurvexprojectfile.desktop"));

    Start();
    EXPECT_TRUE(DialogSeam::Shown().empty());

    Program.Settings->WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"),
                                  QStringLiteral("3.21"));
    DialogSeam::PushAnswer(mrNo);
    Start();
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{question});
    EXPECT_FALSE(QFile::exists(entry));

    DialogSeam::Reset();
    // The format dialog of the data file first, then the question after the files are read.
    DialogSeam::PushAnswers({mrOk, mrYes});
    Start({Dir.Write(QStringLiteral("a.csv"), Csv)});
    ASSERT_GE(DialogSeam::ShownTexts().size(), 1);
    EXPECT_EQ(DialogSeam::ShownTexts().back(), question);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("MimeType=application/x-kurvexprojectfile;"));
}

// Answered No, the question does not come back within the same run: reading a data file
// again asks nothing.
TEST_F(MainWindow, TheRegistrationQuestionComesOncePerRun)
{
    kvtest::ScopedEnv data("XDG_DATA_HOME", Dir.File(QStringLiteral("xdg-data")));
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", Dir.File(QStringLiteral("xdg-config")));
    const QString question = QStringLiteral("FileExt(kvx) associate to Kurvex?");
    Program.Settings->WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"),
                                  QStringLiteral("3.21"));
    DialogSeam::PushAnswers({mrOk, mrNo});
    Start({Dir.Write(QStringLiteral("a.csv"), Csv)});
    ASSERT_EQ(DialogSeam::ShownTexts().count(question), 1);
    ASSERT_GE(Form->Project.File.DataFileHistory.Count(), 1);
    Form->Files.ActionReOpenDataExecute(0);
    Form->Files.ActionReOpenDataExecute(0);
    EXPECT_EQ(DialogSeam::ShownTexts().count(question), 1);
}

TEST_F(MainWindow, FailedRegistrationIsReported)
{
    // The data folder is a file: nothing can be made below it.
    const QString notAFolder = Dir.Write(QStringLiteral("not-a-folder"), "x");
    kvtest::ScopedEnv data("XDG_DATA_HOME", notAFolder);
    kvtest::ScopedEnv config("XDG_CONFIG_HOME", Dir.File(QStringLiteral("xdg-config")));
    Start();
    Form->Actions.associateEXT1->trigger();
    // The reason follows on a line of its own, naming the file that was not written.
    ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
    const QString text = DialogSeam::ShownTexts()[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("error!!  associate FileExt(kvx)\n") + notAFolder + u'/'))
        << text.toStdString();
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
}

// The Help menu's version check reports even a failed fetch; outside any organisation the
// automatic check at start can be switched.
TEST_F(MainWindow, HelpMenuVersionCheckReportsAFailedFetch)
{
    Program.Settings->WriteString(QStringLiteral("option"), QStringLiteral("HomePageUrl"),
                                  QStringLiteral("http://no-such-host.invalid/"));
    Start();
    EXPECT_TRUE(Form->Actions.AutoUpdateCheck->isEnabled());
    DialogSeam::PushAnswer(mrOk);
    Form->Actions.UpdateCheck->trigger();
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{QStringLiteral("Can't connect to Internet Web page.")});
}

// Without a home page the Help menu's check asks nobody and says why.
TEST_F(MainWindow, HelpMenuVersionCheckWithoutAHomePageSaysNoAddressIsSet)
{
    kvtest::ScopedEnv lang("LC_ALL", "C");
    Program.Settings->EraseSection(QStringLiteral("option"));
    Start();
    DialogSeam::PushAnswer(mrOk);
    Form->Actions.UpdateCheck->trigger();
    EXPECT_EQ(DialogSeam::ShownTexts(),
              QStringList{QStringLiteral(
                  "No home page address is set: the update check has nowhere to ask for a new version.")});
}

// Started without a project, the window is painted as it stands once it is laid out: its own
// area, its status bar and its tool bar once each, not painted, laid out again and painted a
// second time. With a sender waiting the start paints the window itself; without one the
// splash comes too.
TEST_F(MainWindow, TheStartPaintsTheWindowOnceAsItStands)
{
    // A window manager paints a window again for reasons of its own (its frame, the window made
    // active); the count is the program's only where none is.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "counts the program's own paints, with no window manager";
    for (const bool senderWaits : {true, false}) {
        SCOPED_TRACE(senderWaits ? "a sender waits" : "no sender");
        Form = std::make_unique<TTestFormMain>(Program.Settings.get());
        const QString socket = Dir.File(senderWaits ? QStringLiteral("w.sock") : QStringLiteral("n.sock"));
        ASSERT_TRUE(Form->Remote.StartRemoteServer(socket));
        const int sender = senderWaits ? ConnectTo(socket) : -1;
        ASSERT_EQ(sender >= 0, senderWaits);
        TPaintCounter paints;
        Form->show();
        const QWidget* window = Form.get();
        const std::initializer_list<const QWidget*> widgets{
            window, window->findChild<QWidget*>(QStringLiteral("StatusBarMain")),
            window->findChild<QWidget*>(QStringLiteral("ToolBar1"))};
        // Each has painted once (however long that takes); a second paint that the showing
        // asked for, at once or by a timer, would come in the half second that follows.
        kvtest::WaitUntil([&] {
            return std::all_of(widgets.begin(), widgets.end(),
                               [&](const QWidget* w) { return w == nullptr || paints.ByWidget[w] > 0; });
        });
        QElapsedTimer settled;
        settled.start();
        while (settled.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (sender >= 0)
            ::close(sender);
        for (const QWidget* widget : widgets) {
            ASSERT_NE(widget, nullptr);
            SCOPED_TRACE(widget->objectName().toStdString());
            EXPECT_EQ(paints.ByWidget[widget], 1);
        }
        Form.reset();
    }
}

// The start readies the window's picture before the window is first painted: when the first
// paint is asked for, the picture has the window's size and all its memory.
TEST_F(MainWindow, TheStartReadiesTheWindowsPictureBeforeItsFirstPaint)
{
    class TFirstUpdate : public QObject
    {
    public:
        explicit TFirstUpdate(QWidget& window) : m_window(window) { window.installEventFilter(this); }
        bool Seen = false;
        QSize StoreSize;
        std::pair<std::size_t, std::size_t> Pages{0, 0};

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::UpdateRequest || Seen)
                return false;
            Seen = true;
            QBackingStore* store = m_window.backingStore();
            if (store == nullptr || store->paintDevice() == nullptr ||
                store->paintDevice()->devType() != QInternal::Image)
                return false;
            StoreSize = store->size();
            const auto* picture = static_cast<const QImage*>(store->paintDevice());
            if (!picture->isNull())
                Pages = kvtest::ResidentPages(picture->constBits(), std::size_t(picture->sizeInBytes()));
            return false;
        }

    private:
        QWidget& m_window;
    };
    Form = std::make_unique<TTestFormMain>(Program.Settings.get());
    TFirstUpdate first(*Form);
    Form->show();
    kvtest::WaitUntil([&] { return first.Seen; });
    ASSERT_TRUE(first.Seen);
    EXPECT_EQ(first.StoreSize, Form->size());
    EXPECT_GT(first.Pages.second, 100u);
    EXPECT_EQ(first.Pages.first, first.Pages.second);
    Form->removeEventFilter(&first);
    Form.reset();
}
