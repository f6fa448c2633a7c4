#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/PsetDlg.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "data/Equation.h"
#include "draw/DrawContext.h"
#include "draw/Page.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/Printer.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/ui/GridModel.h"
#include "platform/print/QtPrinter.h"
#include "select/Legend.h"
#include "model/PageTable.h"
#include "select/Select.h"
#include "tests/app/HostileRun.h"
#include "tests/app/MainFixture.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QLabel>
#include <QTimer>

namespace {

// A printer that keeps a log of what it was asked and records its pages.
class TFakePrinter : public TPrinter
{
public:
    QStringList Names{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    int Index = -1;
    bool Settings = true;
    int PaperSize = PaperA4;
    int Orient = OrientPortrait;
    int CopyCount = 1;
    int Ppi = 600;
    int Width = 4760;
    QPoint Offset;
    bool Mono = false;
    bool FailBegin = false;
    QStringList Log;
    TRecordingDevice Device{QSize(5000, 7000), 600};
    TCanvas PageCanvas{&Device};
    bool InJob = false;

    QStringList Printers() const override { return Names; }
    int PrinterIndex() const override { return Index; }
    void SetPrinterIndex(int index) override
    {
        Index = index;
        PaperSize = PaperA4;
        Orient = OrientPortrait;
        CopyCount = 1;
        Log.append(QStringLiteral("Select %1").arg(index));
    }
    bool HasSettings() const override { return Settings; }
    void SetPaper(int paper, int orientation, int copies) override
    {
        if (paper)
            PaperSize = paper;
        if (orientation)
            Orient = orientation;
        CopyCount = copies;
        Log.append(QStringLiteral("Paper %1 %2 %3").arg(paper).arg(orientation).arg(copies));
    }
    int Paper() const override { return PaperSize; }
    int Orientation() const override { return Orient; }
    int Copies() const override { return CopyCount; }
    bool ShowPropertiesDialog(QWidget*) override
    {
        Log.append(QStringLiteral("Dialog"));
        return true;
    }
    int PixelsPerInchX() const override { return Ppi; }
    int PageWidth() const override { return Width; }
    int PageHeight() const override { return Width * 3 / 2; }
    QPoint PhysicalOffset() const override { return Offset; }
    bool Monochrome() const override { return Mono; }
    bool BeginDoc(const QString& title) override
    {
        Log.append(QStringLiteral("Begin ") + title);
        if (FailBegin)
            return false;
        InJob = true;
        return true;
    }
    bool NewPage() override
    {
        Log.append(QStringLiteral("NewPage"));
        return InJob;
    }
    bool EndDoc() override
    {
        Log.append(QStringLiteral("End"));
        InJob = false;
        return true;
    }
    void Abort() override
    {
        Log.append(QStringLiteral("Abort"));
        InJob = false;
    }
    bool Printing() const override { return InJob; }
    TCanvas& Canvas() override { return PageCanvas; }

    QStringList JobLog() const
    {
        QStringList out;
        for (const QString& line : Log)
            if (line.startsWith(u"Begin") || line == u"NewPage" || line == u"End" || line == u"Abort")
                out.append(line);
        return out;
    }
};

// The left top of the first rectangle a page recording holds (the first panel's ground).
QPoint FirstRectanglePoint(const QStringList& lines)
{
    for (const QString& line : lines)
        if (line.startsWith(u"Rectangle ")) {
            const QStringList xy = line.section(u' ', 1, 1).split(u',');
            return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        }
    return QPoint(INT_MIN, INT_MIN);
}

class PrintExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProgramPrinter(Printer);
        const QString samples = kvtest::SamplesDir();
        QDir(Dir.Path()).mkpath(QStringLiteral("samples"));
        for (const char* name : {"sample.kvx", "weather.csv"})
            QFile::copy(samples + u'/' + QString::fromLatin1(name),
                        Dir.File(QStringLiteral("samples/") + QString::fromLatin1(name)));
        PrepareSample(Dir.File(QStringLiteral("samples/sample.kvx")));
        Program.LoadEquations();
        Form = Program.NewForm();
        Models = std::make_unique<kvtest::ProgramModels>(*Form);
        Form->CommandLine = QStringList{Dir.File(QStringLiteral("samples/sample.kvx"))};
        Form->FormShow();
        Form->resize(900, 800);
        Form->NSizeChangeClick(5); // 50 %
        // Whatever the start asked (the file association offer) is not this test's business.
        DialogSeam::Reset();
        Form->Output.ListDrawn = [this](const TPageListPlace& list) {
            BlockCalls.push_back({list.Scale, list.BlockList->At, list.Origin});
        };
    }
    void TearDown() override
    {
        Models.reset();
        Form.reset();
        SetProgramPrinter(nullptr);
    }
    // A fixture's own project in place of the sample, before the window opens it.
    virtual void PrepareSample(const QString& /*path*/) {}
    // The printer the program prints on; the fake unless a test's fixture says otherwise.
    TPrinter* Printer = &Fake;
    // Three tabs whose page layouts have the given paper codes: the first is the current tab,
    // whose layout is the graph's; the others keep theirs in their snapshots.
    void ThreeTabs(const std::vector<int>& codes)
    {
        while (Form->Project.Tabs.Count() < 3)
            Form->Tabs.ActionInsertTabExecute(1);
        ASSERT_TRUE(Form->Project.ChooseTab(0));
        TGraphModel& model = Form->Project.Model();
        const int first = model.CurrentRow(TGraphTable::Pos);
        for (int i = 0; i < 3; ++i) {
            kvtest::Writable(model, TGraphTable::Pos)
                .SetCells(TDrawFormatRow::size, first + i, QString::number(codes[size_t(i)]));
            if (i > 0)
                Form->Project.Tabs.Setting(i)->DrawFormat = first + i;
        }
    }

    struct TBlockCall
    {
        double Scale;
        QPoint Position;
        QPoint Origin;
    };
    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    TFakePrinter Fake;
    std::unique_ptr<kvtest::ProgramModels> Models;
    std::unique_ptr<TFormMain> Form;
    std::vector<TBlockCall> BlockCalls;
};

TEST_F(PrintExport, SampleIsDrawn)
{
    ASSERT_TRUE(Form->View.GraphValid)
        << Form->statusBar()->currentMessage().toStdString() << " | "
        << DialogSeam::ShownTexts().join(u'|').toStdString() << " enabled "
        << Form->Actions.ActionDraw->isEnabled() << " files " << Form->Project.File.DataFiles.Count()
        << " rows " << Form->Project.Model().BlockRowCount() << " title " << Form->windowTitle().toStdString() << " shown "
        << DialogSeam::Shown().size() << " status " << Form->StatusPanels[0]->text().toStdString() << " eq "
        << (Program.Evaluate != nullptr);
    EXPECT_GT(Form->Image1->width(), 100);
}

// A monochrome printer with the grey-scale option gets each page as a bitmap of the page's
// pixel size: the printable width, and a height from the layout's aspect, not the paper's.
TEST_F(PrintExport, GreyPageIsABitmapOfThePageSize)
{
    Fake.Mono = true;
    Form->Actions.ActionSoftGrayScale->setChecked(true);
    EXPECT_TRUE(Form->Output.PrnSetDlg->CheckBoxBW->isChecked());
    Form->ComboBoxSize->setCurrentIndex(0);
    DialogSeam::PushAnswer(mrOk);
    Form->Output.ActionPrintExecute();
    EXPECT_EQ(Fake.JobLog(), (QStringList{QStringLiteral("Begin Kurvex"), QStringLiteral("End")}));
    QStringList images;
    for (const QString& line : Fake.Device.Lines())
        if (line.startsWith(u"DrawImage"))
            images.append(line);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0], QStringLiteral("DrawImage 0,0,4760,6732 from 0,0,4760,6732 image=4760x6732"));
    // The view size went back to "Fit Width" and the timer runs again.
    EXPECT_EQ(Form->ComboBoxSize->currentIndex(), 0);
    EXPECT_TRUE(Form->Timer1->isActive());
    // Printing the current tab applies no snapshot and writes the layout's paper with Print.
    EXPECT_EQ(Fake.Log.filter(QStringLiteral("Paper")).size(), 1);
}

// The page is drawn from the paper's edge: the printer's unprintable margin moves everything
// up and left by the margin.
TEST_F(PrintExport, MetafilePageCountsFromThePapersEdge)
{
    DialogSeam::PushAnswer(mrOk);
    Form->Output.ActionPrintExecute();
    const QPoint atEdge = FirstRectanglePoint(Fake.Device.Lines());
    ASSERT_NE(atEdge.x(), INT_MIN);
    EXPECT_TRUE(Fake.Device.Text().indexOf(u"DrawImage") < 0) << "colour printers get the metafile";
    Fake.Device.Clear();
    Fake.Offset = QPoint(236, 118); // 1 and 0.5 cm at 600 pixels per inch
    DialogSeam::PushAnswer(mrOk);
    Form->Output.ActionPrintExecute();
    const QPoint shifted = FirstRectanglePoint(Fake.Device.Lines());
    EXPECT_NEAR(atEdge.x() - shifted.x(), 236, 1);
    EXPECT_NEAR(atEdge.y() - shifted.y(), 118, 1);
    EXPECT_EQ(BlockCalls.back().Origin, QPoint(int(236 / (600 / 2540.0)), int(118 / (600 / 2540.0))));
    EXPECT_DOUBLE_EQ(BlockCalls.back().Scale, 600 / 2540.0);
}

// Each tab's page goes on paper of its own layout: a job per run of one paper, unless every
// page shares one sheet. The graph shown keeps its layout throughout.
TEST_F(PrintExport, TabChoiceAndJobs)
{
    ThreeTabs({0, 0, 1});
    const int layout = Form->Project.Model().CurrentRow(TGraphTable::Pos);
    Form->Output.PrnSetDlg->SetTabItems({"1", "2", "3"});
    const struct
    {
        const char* Name;
        int Mode;
        std::vector<int> Ticked;
        bool SamePage;
        QStringList Jobs;
    } cases[] = {
        {"selected, none ticked", 1, {}, false, {}},
        {"all, separate sheets: a job per run of one paper",
         2,
         {},
         false,
         {"Begin Kurvex", "NewPage", "End", "Begin Kurvex", "End"}},
        {"all on one sheet", 2, {}, true, {"Begin Kurvex", "End"}},
        {"selected, two of one paper", 1, {0, 1}, false, {"Begin Kurvex", "NewPage", "End"}},
        {"selected, the last alone", 1, {2}, false, {"Begin Kurvex", "End"}},
    };
    for (const auto& c : cases) {
        Fake.Log.clear();
        Form->Output.PrnSetDlg->SetTabsMode(c.Mode);
        Form->Output.PrnSetDlg->JvCheckBoxSamePage->setChecked(c.SamePage);
        for (int i = 0; i < 3; ++i)
            Form->Output.PrnSetDlg->SetTabChecked(i, std::find(c.Ticked.begin(), c.Ticked.end(), i) !=
                                                         c.Ticked.end());
        Form->Output.PrintTabPages(false, nullptr, 0, 0);
        EXPECT_EQ(Fake.JobLog(), c.Jobs) << c.Name;
        EXPECT_EQ(Form->Project.Model().CurrentRow(TGraphTable::Pos), layout) << c.Name;
        EXPECT_EQ(Form->Project.Tabs.Current(), 0) << c.Name;
    }
}

// The sample with a second tab that differs from the first in everything a tab keeps of its
// own: another Y axis (pressure instead of temperature) with a fixed range of its own, which
// "scale every tab" (on in the sample) takes, one panel instead of two, the South station
// switched off, the X scale's texts hidden and another title.
void WriteTwoTabSample(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString eol = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString one = QStringLiteral("HistoryCount=1") + eol;
    ASSERT_TRUE(text.contains(one));
    text.replace(one, QStringLiteral("HistoryCount=2") + eol);
    const QString end = QStringLiteral("ShowBlock0=1") + eol;
    ASSERT_TRUE(text.contains(end));
    const QStringList second{
        QStringLiteral("History1=Pressure,10006,1,9,-1,-1,-1,-1,-1,-1,-1,-1,-1,1500,1500,eos"),
        QStringLiteral("Scale1=1,0,15,45415.25,45412.75,0.25,6,2,0,1,0,0,1016,1004,2,4,0,0"),
        QStringLiteral("TitleU1=Pressure at the north station"),
        QStringLiteral("TitleL1="),
        QStringLiteral("onList1=weather(North)"),
        QStringLiteral("offList1=weather(South)"),
        QStringLiteral("splitRatio1=0"),
        QStringLiteral("ShowBlock1=1")};
    text.replace(end, end + second.join(eol) + eol);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Everything of the document and its switches that showing a tab sets, one line each: the
// three tables with their current rows, the axis set, the annotations' switches, the drawing
// switches, the titles, the block list's place, the split ratio; and the modified mark with
// File > Save.
std::string LiveState(TFormMain& form)
{
    TProject& project = form.Project;
    const TGraphModel& model = project.Model();
    QStringList state;
    for (const TGraphTable t : {TGraphTable::Axis, TGraphTable::Block, TGraphTable::Pos}) {
        const TStringGridModel& grid = model.Table(t);
        state.append(QStringLiteral("table %1 current %2").arg(int(t)).arg(model.CurrentRow(t)));
        for (int r = 0; r < grid.RowCount(); ++r)
            state.append(grid.Rows(r).CommaText());
    }
    QStringList axes{QString::number(model.RowX), QString::number(model.RowZ)};
    for (size_t k = 0; k < PanelCount; ++k)
        axes << QString::number(model.RowY[k]) << QString::number(model.RowR[k]);
    state.append(QStringLiteral("axes ") + axes.join(u','));
    for (const TLegendKind kind : {TLegendKind::Text, TLegendKind::Arrow, TLegendKind::File})
        state.append(QStringLiteral("annotations ") + project.Annotations().LegendOnList(kind));
    for (const TMainCheck check : {TMainCheck::ShowXAxis, TMainCheck::BlockShow})
        state.append(QStringLiteral("check %1 %2").arg(int(check)).arg(project.Checked(check)));
    state.append(QStringLiteral("titles ") + project.DrawOption.Title1 + u'|' + project.DrawOption.Title2);
    state.append(QStringLiteral("block list %1,%2 split %3")
                     .arg(project.File.BlockLeft)
                     .arg(project.File.BlockTop)
                     .arg(project.File.SplitRatio));
    state.append(QStringLiteral("tab %1 modified %2 save %3")
                     .arg(project.Tabs.Current())
                     .arg(project.Modified())
                     .arg(form.Actions.ActionSaveKVX->isEnabled()));
    return state.join(u'\n').toStdString();
}

// The print dialog as its user works it: it opens, "All Tabs" is chosen and Print pressed.
void PrintAllTabsFromTheDialog(TFormMain& form)
{
    TPrnSetDlg& dialog = *form.Output.PrnSetDlg;
    QTimer::singleShot(0, &dialog, [&dialog] {
        const auto modes = dialog.RadioGroupTabs->findChildren<QRadioButton*>();
        if (modes.size() == 3)
            modes[2]->click();
        dialog.OKBtn->click();
    });
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    form.Output.ActionPrintExecute();
}

// The texts a recorded page drew, in order.
QStringList PageTexts(const QStringList& lines)
{
    QStringList texts;
    for (const QString& line : lines)
        if (line.startsWith(u"TextOut"))
            texts.append(line);
    return texts;
}

class PrintTabs : public PrintExport
{
protected:
    void PrepareSample(const QString& path) override { WriteTwoTabSample(path); }
};

// Printing every tab draws each from its own snapshot, page for page what printing it as the
// current tab draws, and leaves the graph the user sees and edits as it was: not a cell, a
// current row, a switch or a title changed, and the project not marked.
TEST_F(PrintTabs, EveryTabIsPrintedFromItsSnapshotAndTheGraphStaysAsItWas)
{
    ASSERT_EQ(Form->Project.Tabs.Count(), 2);
    ASSERT_EQ(Form->Project.Tabs.Current(), 0);
    ASSERT_TRUE(Form->View.GraphValid);
    const std::string before = LiveState(*Form);
    ASSERT_NE(before.find("tab 0 modified 0 save 0"), std::string::npos) << before;

    PrintAllTabsFromTheDialog(*Form);
    EXPECT_EQ(Fake.JobLog(), (QStringList{QStringLiteral("Begin Kurvex"), QStringLiteral("NewPage"),
                                          QStringLiteral("End")}));
    EXPECT_EQ(LiveState(*Form), before);
    const QStringList both = PageTexts(Fake.Device.Lines());

    // Each tab printed as the current one, as the user gets it by choosing the tab first.
    QStringList alone[2];
    for (const int tab : {0, 1}) {
        ASSERT_TRUE(Form->Project.ChooseTab(tab));
        Fake.Device.Clear();
        Fake.Log.clear();
        DialogSeam::PushAnswer(mrOk);
        Form->Output.ActionPrintExecute();
        ASSERT_EQ(Fake.JobLog(), (QStringList{QStringLiteral("Begin Kurvex"), QStringLiteral("End")}));
        alone[tab] = PageTexts(Fake.Device.Lines());
    }
    EXPECT_TRUE(alone[0].join(u'\n').contains(QStringLiteral("Weather stations North and South")));
    EXPECT_TRUE(alone[1].join(u'\n').contains(QStringLiteral("Pressure at the north station")));
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_EQ(both, alone[0] + alone[1]);
}

TEST_F(PrintExport, PrintCommandRefillsTheTabListOnlyWhenTheTabsChanged)
{
    ThreeTabs({0, 0, 0});
    Form->TabControl1->SetTabIndex(1);
    DialogSeam::PushAnswer(mrCancel);
    Form->Output.ActionPrintExecute();
    QStringList captions;
    for (int i = 0; i < 3; ++i)
        captions.append(Form->TabControl1->TabText(i));
    EXPECT_EQ(Form->Output.PrnSetDlg->TabItems(), captions);
    EXPECT_FALSE(Form->Output.PrnSetDlg->TabChecked(0));
    EXPECT_TRUE(Form->Output.PrnSetDlg->TabChecked(1));
    EXPECT_TRUE(Fake.JobLog().isEmpty());
    EXPECT_TRUE(Form->Timer1->isActive());
    // The ticks of the last print stay while the tabs are the same.
    Form->Output.PrnSetDlg->SetTabChecked(2, true);
    Form->Output.PrnSetDlg->SetTabsMode(2);
    DialogSeam::PushAnswer(mrCancel);
    Form->Output.ActionPrintExecute();
    EXPECT_TRUE(Form->Output.PrnSetDlg->TabChecked(2));
    EXPECT_EQ(Form->Output.PrnSetDlg->TabsMode(), 0); // every showing starts at "&Current Tab"
    EXPECT_FALSE(Form->Output.PrnSetDlg->CheckListBoxTabs1->isEnabled());
}

TEST_F(PrintExport, PrinterErrorIsReportedAndTheWindowRestored)
{
    Fake.FailBegin = true;
    Form->ComboBoxSize->setCurrentIndex(0);
    DialogSeam::PushAnswers({mrOk, mrOk});
    Form->Output.ActionPrintExecute();
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("Print error!!"));
    EXPECT_EQ(DialogSeam::Shown().back().Kind, mtError);
    EXPECT_EQ(Fake.JobLog(), (QStringList{QStringLiteral("Begin Kurvex"), QStringLiteral("Abort")}));
    EXPECT_EQ(Form->ComboBoxSize->currentIndex(), 0);
    EXPECT_TRUE(Form->Timer1->isActive());
}

TEST_F(PrintExport, CopyAndPreview)
{
    DialogSeam::PushAnswer(mrYes);
    Form->Output.ActionPrintExecute();
    EXPECT_TRUE(Fake.JobLog().isEmpty());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    TMetafile copied;
    ASSERT_TRUE(copied.LoadFromBytes(data->data(QStringLiteral("image/x-emf"))));
    EXPECT_EQ(QSize(copied.Width(), copied.Height()), Form->Image1->size());
    EXPECT_EQ(data->data(QStringLiteral("image/x-wmf")).left(4), QByteArray::fromHex("D7CDC69A"));
    EXPECT_EQ(data->imageData().value<QImage>().size(), Form->Image1->size());
    // The preview fits the same picture into the room it is given, keeping its proportions.
    QLabel image;
    Form->Output.PrintTabPages(true, &image, 300, 100);
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(image.height(), int(Form->Image1->height() * (100.0 / Form->Image1->width())));
}

TEST_F(PrintExport, SetupDialogWritesPaperAndCopies)
{
    TPrnSetDlg& dlg = *Form->Output.PrnSetDlg;
    int code = 3;
    dlg.PaperCode = [&] { return code; };
    dlg.JvSpinEditCopies->setValue(2);
    dlg.ButtonPropertyClick(false);
    EXPECT_EQ(Fake.Log.last(), QStringLiteral("Paper 8 2 2")); // A3 landscape, two copies
    EXPECT_FALSE(dlg.PaperChanged());
    // A count changed alone still reaches the printer.
    dlg.JvSpinEditCopies->setValue(5);
    dlg.ButtonPropertyClick(false);
    EXPECT_EQ(Fake.Log.last(), QStringLiteral("Paper 0 0 5"));
    EXPECT_EQ(Fake.Copies(), 5);
    EXPECT_EQ(Fake.Paper(), PaperA3);
    // The properties button opens the driver's dialog when it writes another layout's paper,
    // not again while layout and printer stay.
    Fake.Log.clear();
    dlg.ButtonPropertyClick(true);
    EXPECT_EQ(Fake.Log.filter(QStringLiteral("Dialog")).size(), 0);
    code = 2;
    dlg.ButtonPropertyClick(true);
    dlg.ButtonPropertyClick(true);
    EXPECT_EQ(Fake.Log.filter(QStringLiteral("Dialog")).size(), 1);
    // "User Defined" keeps the driver's paper and orientation but takes the copies.
    code = 4;
    dlg.ButtonPropertyClick(false);
    EXPECT_EQ(Fake.Log.last(), QStringLiteral("Paper 0 0 5"));
    // Another printer forgets the paper written: the next print writes it again.
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.ComboBox1Change();
    EXPECT_EQ(Fake.Index, 1);
    EXPECT_TRUE(dlg.PaperChanged());
    code = 0;
    DialogSeam::PushAnswer(mrOk);
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_EQ(Fake.Log.last(), QStringLiteral("Paper 9 1 5"));
    // A printer without settings is left alone.
    Fake.Settings = false;
    Fake.Log.clear();
    code = 1;
    dlg.ButtonPropertyClick(true);
    EXPECT_TRUE(Fake.Log.isEmpty());
}

TEST_F(PrintExport, SetupDialogControls)
{
    TPrnSetDlg& dlg = *Form->Output.PrnSetDlg;
    const struct
    {
        int Mode;
        bool List;
        bool SamePage;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}};
    for (const auto& c : cases) {
        dlg.SetTabsMode(c.Mode);
        EXPECT_EQ(dlg.CheckListBoxTabs1->isEnabled(), c.List) << c.Mode;
        EXPECT_EQ(dlg.JvCheckBoxSamePage->isEnabled(), c.SamePage) << c.Mode;
    }
    dlg.ButtonPreviewClick();
    EXPECT_TRUE(dlg.PreviewShown());
    EXPECT_FALSE(dlg.ImagePreview->pixmap().isNull());
    dlg.ButtonPreviewClick();
    EXPECT_FALSE(dlg.PreviewShown());
    dlg.ButtonPreviewClick();
    dlg.FormShow();
    EXPECT_FALSE(dlg.PreviewShown());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Printer Setting Dialog"));
}

// The preview lies over the dialog's controls above its buttons: the dialog keeps its size, so
// its buttons stay where they were on the screen.
TEST_F(PrintExport, PreviewLiesOverTheDialog)
{
    TPrnSetDlg& dlg = *Form->Output.PrnSetDlg;
    dlg.show();
    QCoreApplication::processEvents();
    const QSize before = dlg.size();
    const QRect ok = dlg.OKBtn->geometry();
    dlg.ButtonPreviewClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlg.PreviewShown());
    EXPECT_TRUE(dlg.PanelPreview->isVisible());
    EXPECT_EQ(dlg.size(), before);
    EXPECT_EQ(dlg.OKBtn->geometry(), ok);
    const QRect panel = dlg.PanelPreview->geometry();
    EXPECT_LE(panel.bottom(), ok.top());
    EXPECT_GE(panel.left(), 0);
    EXPECT_LE(panel.right(), dlg.width());
    EXPECT_GT(dlg.ImagePreview->width(), 10);
    dlg.hide();
}

// A failed job names the printer that failed.
TEST_F(PrintExport, PrinterErrorNamesThePrinter)
{
    Fake.FailBegin = true;
    Fake.Index = 1;
    DialogSeam::PushAnswers({mrOk, mrOk});
    Form->Output.ActionPrintExecute();
    ASSERT_FALSE(DialogSeam::ShownTexts().isEmpty());
    EXPECT_EQ(DialogSeam::ShownTexts().back(), QStringLiteral("Print error!!\nPrinter: Beta"));
}

// On a desktop without any printer the program's own printer offers a PDF file: the list holds
// that entry, chosen; Print asks for the file's name and writes the pages there; a cancelled
// name prints nothing and reports nothing.
class PrintToPdf : public PrintExport
{
protected:
    void SetUp() override
    {
        TQtPrinter::SystemPrinters = [] { return QStringList(); };
        Qt = std::make_unique<TQtPrinter>();
        Printer = Qt.get();
        PrintExport::SetUp();
    }
    void TearDown() override
    {
        PrintExport::TearDown();
        Qt.reset();
        TQtPrinter::SystemPrinters = nullptr;
    }
    std::unique_ptr<TQtPrinter> Qt;
    static int Errors()
    {
        int count = 0;
        for (const TShownDialog& shown : DialogSeam::Shown())
            count += shown.Kind == mtError ? 1 : 0;
        return count;
    }
};

TEST_F(PrintToPdf, WithoutPrintersTheFileIsThePrinter)
{
    TPrnSetDlg& dlg = *Form->Output.PrnSetDlg;
    ASSERT_EQ(dlg.ComboBox1->count(), 1);
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Print to File (PDF)"));
    EXPECT_TRUE(Qt->PrintsToFile());

    // Cancelled at the file's name: no job, no message.
    DialogSeam::PushAnswer(mrOk);
    FileChooserSeam::PushAnswer({});
    Form->Output.ActionPrintExecute();
    EXPECT_EQ(Errors(), 0);
    ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
    EXPECT_TRUE(FileChooserSeam::Asked().back().Save);
    EXPECT_EQ(FileChooserSeam::Asked().back().FileName, QStringLiteral("sample.pdf"));

    const QString pdf = Dir.File(QStringLiteral("out.pdf"));
    DialogSeam::PushAnswer(mrOk);
    FileChooserSeam::PushAnswer({pdf});
    Form->Output.ActionPrintExecute();
    EXPECT_EQ(Errors(), 0) << DialogSeam::ShownTexts().join(u'|').toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1) << "one page for the current tab";
    EXPECT_GT(bytes.size(), 2000);

    // Two copies: a PDF file makes no copies of its own, so the page is there twice.
    dlg.JvSpinEditCopies->setValue(2);
    const QString twice = Dir.File(QStringLiteral("twice.pdf"));
    DialogSeam::PushAnswer(mrOk);
    FileChooserSeam::PushAnswer({twice});
    Form->Output.ActionPrintExecute();
    EXPECT_EQ(Errors(), 0);
    auto pages = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        return int(bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
    };
    EXPECT_EQ(pages(twice), 2) << "one page for each copy";

    // Every tab, two copies: each copy is the whole set of pages again, and the printer takes
    // no settings while the job runs (Qt warns of each try).
    Form->Tabs.ActionInsertTabExecute(1);
    dlg.SetTabsMode(2);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.append(text); });
    Form->Output.PrintTabPages(false, nullptr, 0, 0);
    qInstallMessageHandler(previous);
    EXPECT_EQ(Errors(), 0);
    EXPECT_TRUE(warnings.filter(QStringLiteral("QPrinter")).isEmpty()) << warnings.join(u'|').toStdString();
    EXPECT_EQ(pages(twice), 4) << "two tabs for each copy";

    // With system printers the file is the list's last entry, after them.
    TQtPrinter::SystemPrinters = [] { return QStringList{QStringLiteral("Office")}; };
    TQtPrinter two;
    EXPECT_EQ(two.Printers(), (QStringList{QStringLiteral("Office"), QStringLiteral("Print to File (PDF)")}));
    EXPECT_FALSE(two.PrintsToFile());
    two.SetPrinterIndex(1);
    EXPECT_TRUE(two.PrintsToFile());
    EXPECT_EQ(two.PrinterName(), QStringLiteral("Print to File (PDF)"));
    // The file's job is made in memory and handed over once, when it ended well; an aborted
    // job hands over nothing.
    ASSERT_TRUE(two.BeginDoc(QStringLiteral("Kurvex")));
    two.Abort();
    EXPECT_TRUE(two.TakeDocument().isEmpty());
    ASSERT_TRUE(two.BeginDoc(QStringLiteral("Kurvex")));
    ASSERT_TRUE(two.EndDoc());
    EXPECT_TRUE(two.TakeDocument().startsWith("%PDF"));
    EXPECT_TRUE(two.TakeDocument().isEmpty());
}

class PrintTabsToPdf : public PrintToPdf
{
protected:
    void PrepareSample(const QString& path) override { WriteTwoTabSample(path); }
};

// Every tab printed into a PDF file through the print dialog: a page for each tab, and the
// graph shown, its tables and switches, and the project's mark stay as they were.
TEST_F(PrintTabsToPdf, EveryTabGetsItsPageAndTheProjectStaysUnmarked)
{
    ASSERT_EQ(Form->Project.Tabs.Count(), 2);
    const std::string before = LiveState(*Form);
    ASSERT_NE(before.find("tab 0 modified 0 save 0"), std::string::npos) << before;
    const QString pdf = Dir.File(QStringLiteral("tabs.pdf"));
    FileChooserSeam::PushAnswer({pdf});
    PrintAllTabsFromTheDialog(*Form);
    EXPECT_EQ(Errors(), 0) << DialogSeam::ShownTexts().join(u'|').toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2) << "a page for each tab";
    EXPECT_EQ(LiveState(*Form), before);
    EXPECT_FALSE(Form->Actions.ActionSaveKVX->isEnabled());
}

using kvtest::Bytes;
using kvtest::Entries;

// Another user's links in a shared sticky folder (as /tmp): one in place of a folder on the way,
// leading into the user's private folder, and one onto the user's report there. Printing to a
// file through either is refused as an export is, with its reason in a box, on the status bar
// and on the error output, before the user is asked to replace anything; the private folder
// keeps what it held. A report of the user's own in the shared folder is offered for replacing:
// No leaves it (back at the file dialog, here cancelled), Yes puts the printed page there.
TEST_F(PrintToPdf, AnotherUsersLinkIsRefusedBeforeReplacingIsAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    kvtest::TSharedWithLinks folders;
    QString why;
    const QString privateDir = Dir.File(QStringLiteral("private"));
    ASSERT_TRUE(kvtest::MakeSharedWithLinks(
        Dir,
        {{QStringLiteral("team"), privateDir},
         {QStringLiteral("report.pdf"), privateDir + QStringLiteral("/report.pdf")}},
        folders, why))
        << why.toStdString();
    const QString report = Dir.Write(QStringLiteral("private/report.pdf"), "the user's report");
    const struct
    {
        const char* What;
        QString Chosen;
        QString Link;
    } refused[] = {
        {"a folder on the way", folders.Shared + QStringLiteral("/team/new.pdf"),
         folders.Shared + QStringLiteral("/team")},
        {"the file itself", folders.Shared + QStringLiteral("/report.pdf"),
         folders.Shared + QStringLiteral("/report.pdf")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        // The print dialog's Print, and a yes to whatever is asked after.
        DialogSeam::PushAnswers({mrOk, mrYes, mrYes});
        FileChooserSeam::PushAnswer({c.Chosen});
        Form->Output.ActionPrintExecute();
        const QString said = QStringLiteral("Cannot write the PDF file:\nCannot write file \"") + c.Chosen +
                             QStringLiteral("\". ") + c.Link + QStringLiteral(" is a link in ") +
                             folders.Shared + QStringLiteral(", a folder that other users can change.");
        // The print dialog, then the refusal: nothing asked in between.
        EXPECT_EQ(DialogSeam::ShownTexts(), (QStringList{QString(), said}));
        EXPECT_EQ(Form->StatusPanels[0]->text(), QString(said).replace(u'\n', u' '));
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("report.pdf")});
        EXPECT_EQ(Bytes(report), QByteArray("the user's report"));
    }

    const QString own = Dir.Write(QStringLiteral("shared/own.pdf"), "the user's own");
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        DialogSeam::PushAnswers({mrOk, answer});
        FileChooserSeam::PushAnswer({own});
        Form->Output.ActionPrintExecute();
        ASSERT_EQ(DialogSeam::Shown().size(), 2u) << DialogSeam::ShownTexts().join(u'|').toStdString();
        EXPECT_EQ(DialogSeam::Shown()[1].Text,
                  own + QStringLiteral(" already exists.\nDo you want to replace it?"));
        // No: the dialog again, on the same name.
        ASSERT_EQ(FileChooserSeam::Asked().size(), answer == mrYes ? 1u : 2u);
        EXPECT_EQ(FileChooserSeam::Asked().back().FileName,
                  answer == mrYes ? QStringLiteral("sample.pdf") : own);
        EXPECT_EQ(Bytes(own).startsWith("%PDF"), answer == mrYes);
    }
    // Whatever the printing library made on its way is gone with it: only the page came out.
    EXPECT_EQ(Entries(folders.Shared),
              (QStringList{QStringLiteral("own.pdf"), QStringLiteral("report.pdf"), QStringLiteral("team")}));
}

// A file printer that makes a start of its file as the job begins and the rest as the job ends,
// which may fail; it hands over whatever it made, failed or not.
class TDocumentPrinter : public TFakePrinter
{
public:
    bool FailEnd = false;

    bool PrintsToFile() const override { return true; }
    QByteArray TakeDocument() override { return std::exchange(m_document, QByteArray()); }
    bool BeginDoc(const QString& title) override
    {
        if (!TFakePrinter::BeginDoc(title))
            return false;
        m_document = "%PDF-1.4 half a page";
        return true;
    }
    bool EndDoc() override
    {
        TFakePrinter::EndDoc();
        m_document += " and the rest\n%%EOF\n";
        return !FailEnd;
    }

private:
    QByteArray m_document;
};

// A print job to a file that fails, as it begins or as it ends, says "Print error!!" and leaves
// the file the user chose as it was, and nothing beside it, whatever the printer made. The same
// job ending well replaces the file with what the printer made.
TEST_F(PrintExport, AFailedPrintToAFileLeavesTheFileAsItWas)
{
    const QString folder = Dir.File(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString report = Dir.Write(QStringLiteral("reports/report.pdf"), "the user's report");
    const struct
    {
        const char* What;
        bool FailBegin, FailEnd;
    } cases[] = {
        {"fails as it begins", true, false}, {"fails as it ends", false, true}, {"ends well", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDocumentPrinter printer;
        printer.FailBegin = c.FailBegin;
        printer.FailEnd = c.FailEnd;
        SetProgramPrinter(&printer);
        DialogSeam::Reset();
        // Print, yes to replacing the report, OK to what went wrong.
        DialogSeam::PushAnswers({mrOk, mrYes, mrOk});
        FileChooserSeam::PushAnswer({report});
        Form->Output.ActionPrintExecute();
        SetProgramPrinter(&Fake);
        const bool failed = c.FailBegin || c.FailEnd;
        EXPECT_EQ(DialogSeam::ShownTexts().filter(QStringLiteral("Print error!!")).size(), failed ? 1 : 0);
        EXPECT_EQ(Bytes(report), failed ? QByteArray("the user's report")
                                        : QByteArray("%PDF-1.4 half a page and the rest\n%%EOF\n"));
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("report.pdf")});
    }
}

TEST_F(PrintExport, ExportByExtension)
{
    const QSize view = Form->Image1->size();
    const struct
    {
        const char* Name;
        QByteArray Start;
        const char* Format; // what an image reader makes of it; empty for metafiles
    } cases[] = {
        {"page.emf", QByteArray::fromHex("01000000"), ""},
        {"page.WMF", QByteArray::fromHex("D7CDC69A"), ""},
        {"page.JPEG", QByteArray::fromHex("FFD8FF"), "jpeg"},
        {"page.jpg", QByteArray::fromHex("FFD8FF"), "jpeg"},
        {"page.png", QByteArray::fromHex("89504E47"), "png"},
        {"page.bmp", QByteArray("BM"), "bmp"},
    };
    for (const auto& c : cases) {
        const QString path = Dir.File(QString::fromLatin1(c.Name));
        ASSERT_TRUE(Form->Output.ExportImage(path)) << c.Name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(c.Start)) << c.Name;
        if (*c.Format) {
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), QByteArray(c.Format)) << c.Name;
            EXPECT_EQ(reader.size(), view) << c.Name;
        } else {
            TMetafile metafile;
            ASSERT_TRUE(metafile.LoadFromBytes(bytes)) << c.Name;
            EXPECT_EQ(QSize(metafile.Width(), metafile.Height()), view) << c.Name;
        }
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
    // An unknown type writes nothing, says so and answers false.
    EXPECT_FALSE(Form->Output.ExportImage(Dir.File(QStringLiteral("page.gif"))));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("page.gif"))));
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    EXPECT_FALSE(Form->Output.ExportImage(Dir.File(QStringLiteral("page.gif")), true));
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    // A folder that does not exist: false after the message.
    EXPECT_FALSE(Form->Output.ExportImage(Dir.File(QStringLiteral("missing/page.png"))));
    EXPECT_EQ(DialogSeam::Shown().size(), 2u);
}

// A title taken from a data file may hold half of a surrogate pair standing alone. The page
// draws nothing for it; the exported metafiles of either format draw the title the same, every
// character around the half kept.
TEST_F(PrintExport, AMetafileDrawsATitleWithALoneHalfAsThePageDoes)
{
    const QString title =
        QStringLiteral("Weather ") + QChar(0xD800) + QStringLiteral("North at ") + QChar(0xDC00) + QStringLiteral("noon");
    // Put in place as it stands: a title taken from a data file now has its lone halves
    // replaced where it enters; the drawing still keeps what it cannot draw off the page.
    Form->Project.DrawOption.Title1 = title;
    ASSERT_EQ(Form->Project.DrawOption.Title1, title);
    for (const char* name : {"page.emf", "page.wmf"}) {
        const QString path = Dir.File(QString::fromLatin1(name));
        ASSERT_TRUE(Form->Output.ExportImage(path)) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        TMetafile metafile;
        ASSERT_TRUE(metafile.LoadFromBytes(file.readAll())) << name;
        TRecordingDevice recorder(QSize(metafile.Width(), metafile.Height()));
        TCanvas canvas(&recorder);
        metafile.DrawOn(canvas, TRect(0, 0, metafile.Width(), metafile.Height()));
        const QString played = recorder.Text();
        EXPECT_TRUE(played.contains(QStringLiteral(" \"Weather North at noon\" "))) << name << "\n"
                                                                                    << played.toStdString();
    }
}

// An export to another user's link in a shared sticky folder (as /tmp) does not overwrite the
// file the link names: it is refused, and the user is told. The same for a link on the way, a
// folder of the path that leads into the user's own folder.
TEST_F(PrintExport, ExportRefusesAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a link to another user";
    struct Case
    {
        const char* what;
        const char* link;     // in the shared folder
        const char* linkedTo; // in the test's folder
        const char* exported; // in the shared folder
    };
    const Case cases[] = {
        {"the file itself a link", "out.png", "victim.png", "out.png"},
        {"a folder on the way a link", "team", "private", "team/victim.png"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = Dir.File(QStringLiteral("case%1").arg(n++));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/private")));
        const QString victim = folder + QStringLiteral("/victim.png");
        const QString inPrivate = folder + QStringLiteral("/private/victim.png");
        for (const QString& file : {victim, inPrivate}) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("mine");
        }
        const QString shared = folder + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkdir(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString link = shared + u'/' + QString::fromLatin1(c.link);
        ASSERT_EQ(::symlink(QFile::encodeName(folder + u'/' + QString::fromLatin1(c.linkedTo)).constData(),
                            QFile::encodeName(link).constData()),
                  0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 4242, 4242), 0);
        const QString path = shared + u'/' + QString::fromLatin1(c.exported);
        DialogSeam::Reset();
        EXPECT_FALSE(Form->Output.ExportImage(path));
        EXPECT_EQ(DialogSeam::ShownTexts(),
                  QStringList{QStringLiteral("Cannot write the picture file:\nCannot write file \"") + path +
                              QStringLiteral("\". ") + link + QStringLiteral(" is a link in ") + shared +
                              QStringLiteral(", a folder that other users can change.")});
        for (const QString& file : {victim, inPrivate}) {
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), QByteArray("mine"));
        }
    }
}

// Export and Save As judge the name chosen before anything is asked. Another user's file in a
// shared sticky folder (as /tmp), open to all, is refused with whose it is, in a box, and the
// user is never asked whether to replace it, neither by the file dialog nor after it: it keeps
// its bytes and owner. A file of the user's own there is asked about: No goes back to the dialog
// on the name given and leaves the file, Yes puts the picture or the project there.
TEST_F(PrintExport, ExportAndSaveAsRefuseAnotherUsersFileBeforeAskingToReplace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a file to another user";
    const QString shared = Dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const struct
    {
        const char* What;
        const char* Extension;
        std::function<void()> Run;
        const char* Refusal; // %1 the path chosen
        std::function<bool(const QString&)> Written;
    } commands[] = {
        {"export", ".png", [&] { Form->Output.KMetaExecute(5); },
         "Cannot write the picture file:\nCannot write file \"%1\". %1 belongs to another user.",
         [](const QString& path) { return !QImage(path).isNull(); }},
        {"save as", ".kvx", [&] { Form->Files.ActionSaveAsKVXExecute(); },
         "Project save failed.\n%1\nCannot write file \"%1\". %1 belongs to another user.",
         [](const QString& path) { return Bytes(path).startsWith("[Kurvex]"); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.What);
        const QString extension = QString::fromLatin1(c.Extension);
        const QString theirs = shared + QStringLiteral("/theirs") + extension;
        {
            QFile made(theirs);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.write("their file");
        }
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        // A yes to whatever is asked, OK to what is told.
        DialogSeam::PushAnswers({mrYes, mrOk});
        FileChooserSeam::PushAnswer({theirs});
        c.Run();
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList{QString::fromLatin1(c.Refusal).arg(theirs)});
        ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
        EXPECT_EQ(Bytes(theirs), QByteArray("their file"));
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kvtest::kOtherUser);
        EXPECT_EQ(st.st_mode & 07777, 0666u);

        const QString own = Dir.Write(QStringLiteral("shared/own") + extension, "the user's own");
        for (const int answer : {mrNo, mrYes}) {
            SCOPED_TRACE(answer == mrYes ? "yes" : "no");
            DialogSeam::Reset();
            FileChooserSeam::Reset();
            DialogSeam::PushAnswers({answer});
            FileChooserSeam::PushAnswer({own});
            c.Run();
            EXPECT_EQ(DialogSeam::ShownTexts(),
                      QStringList{own + QStringLiteral(" already exists.\nDo you want to replace it?")});
            // No: the dialog again, on the same name (here cancelled).
            ASSERT_EQ(FileChooserSeam::Asked().size(), answer == mrYes ? 1u : 2u);
            if (answer == mrNo) {
                EXPECT_EQ(FileChooserSeam::Asked().back().FileName, own);
            }
            EXPECT_EQ(c.Written(own), answer == mrYes) << Bytes(own).left(20).toStdString();
        }
    }
}

// On a full disk every picture type says the system's reason and names the file, and leaves
// nothing half written behind.
TEST_F(PrintExport, AFailedWriteSaysTheSystemsReason)
{
    kvtest::TinyFileSystem disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    disk.FillUp();
    for (const char* ext : {"png", "jpg", "bmp", "emf", "wmf"}) {
        DialogSeam::Reset();
        const QString path = disk.File(QStringLiteral("page.") + QLatin1String(ext));
        EXPECT_FALSE(Form->Output.ExportImage(path)) << ext;
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << ext;
        const QString text = DialogSeam::ShownTexts().front();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot write the picture file:\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << text.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << ext;
    }
    // With room again the same export goes through.
    disk.Free();
    DialogSeam::Reset();
    EXPECT_TRUE(Form->Output.ExportImage(disk.File(QStringLiteral("page.png"))));
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(PrintExport, PngCornerColourIsTransparent)
{
    const QString path = Dir.File(QStringLiteral("page.png"));
    ASSERT_TRUE(Form->Output.ExportImage(path));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST_F(PrintExport, BlockListFollowsItsSwitch)
{
    for (bool shown : {false, true}) {
        Form->Actions.BlockShow->setChecked(shown);
        BlockCalls.clear();
        Form->Output.KMetaExecute(0);
        Form->Output.KMetaExecute(1);
        ASSERT_TRUE(Form->Output.ExportImage(Dir.File(QStringLiteral("b.png"))));
        EXPECT_EQ(BlockCalls.size(), shown ? 3u : 0u);
    }
    // Unzoomed, the block list stands at BlockLeft, BlockTop at the view's scale, where the
    // view shows it, in the metafile, on the clipboard and in the file alike.
    const double scale = Form->View.DrawingScale;
    const QPoint stored(int(Form->Project.File.BlockLeft * scale + 0.5), int(Form->Project.File.BlockTop * scale + 0.5));
    EXPECT_EQ(Form->View.BlockListShownAt, stored);
    for (const TBlockCall& call : BlockCalls) {
        EXPECT_DOUBLE_EQ(call.Scale, scale);
        EXPECT_EQ(call.Position, stored);
    }
    EXPECT_EQ(QApplication::clipboard()->image().size(), Form->Image1->size());
}

// A zoomed view is copied as it is shown, and the block list goes with the graph's scale and
// origin, not the unzoomed ones.
TEST_F(PrintExport, ZoomedMetafilePlacesTheBlockListWithTheGraph)
{
    const double savedScale = Form->View.Axes.DrawScale;
    const QPoint savedOrigin = Form->View.Axes.DrawOrigin;
    Form->View.Axes.DrawScale = Form->View.DrawingScale * 2;
    Form->View.Axes.DrawOrigin = QPoint(300, 120);
    Form->View.AxisRowForZoom = 6;
    Form->View.ZoomMin = 0;
    Form->View.ZoomMax = 1;
    Form->Output.KMetaExecute(0);
    const double zoomScale = Form->View.Axes.DrawScale;
    Form->View.Axes.DrawScale = savedScale;
    Form->View.Axes.DrawOrigin = savedOrigin;
    ASSERT_EQ(BlockCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(BlockCalls[0].Scale, zoomScale);
    EXPECT_EQ(BlockCalls[0].Position, QPoint(int(Form->Project.File.BlockLeft * zoomScale + 0.5),
                                             int(Form->Project.File.BlockTop * zoomScale + 0.5)));
    EXPECT_EQ(BlockCalls[0].Origin, QPoint(int(300 / zoomScale), int(120 / zoomScale)));
}

// Copying a zoomed view draws in a pass of its own: the view's axes, which the cursor readout
// reads, stay those the view was drawn with.
TEST_F(PrintExport, CopyingAZoomedViewLeavesTheViewsAxes)
{
    const auto axes = [this] {
        const TViewAxes& pass = Form->View.Axes;
        return std::vector<double>{AxisMin(pass.AxisX), AxisMax(pass.AxisX), AxisMin(pass.AxisY[0]),
                                   AxisMax(pass.AxisY[0]), double(pass.AxisY[0].PixelLength)};
    };
    const std::vector<double> before = axes();
    ASSERT_NE(before[2], 0.0);
    Form->View.AxisRowForZoom = 6;
    Form->View.ZoomMin = 0;
    Form->View.ZoomMax = 1;
    Form->Output.KMetaExecute(0);
    EXPECT_EQ(axes(), before);
}

TEST_F(PrintExport, SaveDialogRemembersNameAndType)
{
    QDir::setCurrent(Dir.Path());
    // PNG chosen, a name typed without extension.
    Form->Output.ExportFilterIndex = 3;
    FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("mine"))});
    Form->Output.KMetaExecute(5);
    ASSERT_EQ(FileChooserSeam::Asked().size(), 1u);
    const TFileChoice first = FileChooserSeam::Asked()[0];
    EXPECT_EQ(first.FileName, QStringLiteral("sample"));
    EXPECT_EQ(first.DefaultExt, QStringLiteral("png"));
    EXPECT_TRUE(first.Save);
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("mine.png"))));
    EXPECT_TRUE(Form->Timer1->isActive());
    // The second export proposes the first one's name and type.
    FileChooserSeam::PushAnswer({});
    Form->Output.KMetaExecute(5);
    const TFileChoice second = FileChooserSeam::Asked()[1];
    EXPECT_EQ(second.FileName, QStringLiteral("mine"));
    EXPECT_EQ(second.FilterIndex, 3);
    EXPECT_TRUE(Form->Timer1->isActive());
    // A failed write leaves the timer running too.
    Form->Timer1->stop();
    FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("missing/x.bmp"))});
    DialogSeam::PushAnswer(mrOk);
    Form->Output.KMetaExecute(5);
    EXPECT_TRUE(Form->Timer1->isActive());
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
}

} // namespace
