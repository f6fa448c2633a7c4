// Printing, the print dialog's copy and preview, image export and the clipboard.
#include "app/FileChooser.h"
#include "app/PrintExport.h"

#include "app/GraphImage.h"
#include "app/MainActions.h"
#include "app/Project.h"
#include "app/TabCommands.h"
#include "app/ViewState.h"
#include "app/PsetDlg.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "draw/BlockList.h"
#include "draw/DrawContext.h"
#include "draw/Graph.h"
#include "draw/Page.h"
#include "select/SettingHis.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/Metafile.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/gfx/Printer.h"
#include "platform/ui/MenuText.h"
#include "platform/rtl/FileUtils.h"
#include "select/Select.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

const QString ExportFilter = QStringLiteral(
    "Enhanced Metafiles(*.emf)|*.emf|JPEG files(*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG files(*.png)|*.png|"
    "Bitmap files(*.bmp)|*.bmp");

// Floating-point positions and sizes become integers by truncation toward zero.
int Trunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

QString DefaultExportExtension(int filterIndex)
{
    switch (filterIndex) {
    case 2:
        return QStringLiteral("jpg");
    case 3:
        return QStringLiteral("png");
    case 4:
        return QStringLiteral("bmp");
    default:
        return QStringLiteral("emf");
    }
}

// What a print to a file that could not be written says, before the reason (which names the
// file).
QString PdfWriteFailure(const QString& reason)
{
    return QStringLiteral("Cannot write the PDF file:\n") + reason;
}

// The picture of a metafile at its own size on white, for readers of plain bitmaps.
QImage MetafileBitmap(const TMetafile& metafile)
{
    TBitmap bitmap(std::max(1, metafile.Width()), std::max(1, metafile.Height()));
    metafile.DrawOn(bitmap.Canvas(), TRect(0, 0, bitmap.Width(), bitmap.Height()));
    return bitmap.Image().copy();
}

// The clipboard gets the enhanced metafile, the same picture as a placeable Windows metafile
// and a bitmap, so every receiving program finds a format it reads.
void PutMetafileOnClipboard(const TMetafile& metafile)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/x-emf"), metafile.EnhancedBytes());
    data->setData(QStringLiteral("image/x-wmf"), metafile.WindowsBytes());
    data->setImageData(MetafileBitmap(metafile));
    QApplication::clipboard()->setMimeData(data);
}

} // namespace

TPrintExport::TPrintExport(QWidget& window, TMessageSink& messages, TStatusLine& status, TProject& project,
                           TViewState& view, TMainActions& actions, TMainTimer& timer, TTabCommands& tabs,
                           TGraphTabBar& bar, TViewPicture& picture)
    : QObject(&window), m_window(window), m_messages(messages), m_status(status), m_project(project),
      m_view(view), m_actions(actions), m_timer(timer), m_tabs(tabs), m_bar(bar), m_picture(picture)
{
}

TPrintExport::~TPrintExport() = default;

void TPrintExport::Build()
{
    // Made when printing is first asked for: the first picture does not need it.
    PrnSetDlg.Make = [this] {
        auto dialog = std::make_unique<TPrnSetDlg>(&m_window);
        dialog->PaperCode = [this] {
            return CurrentPaperCode(m_printedTab ? *m_printedTab->Model : m_project.Model());
        };
        dialog->CheckBoxBW->setChecked(m_project.Checked(TMainCheck::SoftGrayScale));
        // The box is the switch itself: the user ticking it toggles the switch, a change kept
        // with the project; the box only follows when the switch changes otherwise.
        connect(dialog->CheckBoxBW, &QCheckBox::toggled, m_actions.ActionSoftGrayScale, [this](bool on) {
            if (m_actions.ActionSoftGrayScale->isChecked() != on)
                m_actions.ActionSoftGrayScale->trigger();
        });
        connect(m_actions.ActionSoftGrayScale, &QAction::toggled, dialog->CheckBoxBW, &QCheckBox::setChecked);
        dialog->Preview = [this](QLabel* image, int maxHeight, int maxWidth) {
            PrintTabPages(true, image, maxHeight, maxWidth);
        };
        return dialog;
    };
    PrinterDialogRunner = [](QDialog& dialog) { return ExecModalDialog(dialog); };
    connect(m_actions.ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    for (QAction* action :
         {m_actions.ActionCopy2ClipMeta, m_actions.ActionCopy2ClipBMP, m_actions.ActionFileOutput})
        connect(action, &QAction::triggered, this,
                [this, action] { KMetaExecute(action->property("Tag").toInt()); });
}

// ---------------------------------------------------------------------------------------------
// Printing

void TPrintExport::ActionPrintExecute()
{
    // The window's state goes into the current tab's snapshot, as a tab change would do it.
    bool allowChange = true;
    m_tabs.TabControl1Changing(allowChange);
    m_timer.MainTimer().stop();
    PrnSetDlg->SetTabsMode(0);
    QStringList captions;
    for (int i = 0; i < m_bar.TabBar().TabCount(); ++i)
        captions.append(m_bar.TabBar().TabText(i));
    if (PrnSetDlg->TabItems() != captions) {
        PrnSetDlg->SetTabItems(captions);
        PrnSetDlg->SetTabChecked(m_bar.TabBar().TabIndex(), true);
    }
    const int result = PrnSetDlg->Execute();
    if (result == mrYes || (result == mrOk && ChoosePrintFile()))
        PrintTabPages(result == mrYes, nullptr, 0, 0);
    m_timer.MainTimer().start();
}

bool TPrintExport::ChoosePrintFile()
{
    TPrinter& printer = ProgramPrinter();
    if (!printer.PrintsToFile())
        return true;
    TFileChoice choice;
    choice.Title = PdfPrinterName;
    choice.Filter = QStringLiteral("PDF Files(*.pdf)|*.pdf");
    choice.DefaultExt = QStringLiteral("pdf");
    choice.Save = true;
    choice.Folder = m_project.File.Format.DataDir;
    const QString project = m_project.File.Path();
    choice.FileName = project.isEmpty() ? QStringLiteral("Kurvex.pdf")
                                        : QFileInfo(project).completeBaseName() + QStringLiteral(".pdf");
    // The file dialog does not ask before replacing: the path is judged first, as the save of
    // the printed file will judge it, so that a path that would be refused is refused before
    // the user is asked to replace what lies there.
    const QString path = ChooseFileToWrite(&m_window, choice, [this](QString& chosen, bool& exists) {
        const QString refusal = SaveFileRefusal(chosen, &exists);
        if (!refusal.isEmpty())
            WriteFailed(PdfWriteFailure(refusal), false);
        return refusal.isEmpty();
    });
    if (path.isEmpty())
        return false;
    PrintFile = path;
    return true;
}

void TPrintExport::PrintTabPages(bool copyMode, QLabel* target, int maxHeight, int maxWidth)
{
    // An equation still being typed goes into the graph before the other tabs' copies are
    // made of it: every page prints it as it stands in the box.
    m_project.Model().TakePendingEdits();
    TPrinter& printer = ProgramPrinter();
    const bool sameSheet = PrnSetDlg->JvCheckBoxSamePage->isChecked() || copyMode;
    const int sizeIndex = m_picture.SizeBox().currentIndex();
    if (sizeIndex == 0) {
        const QSignalBlocker quiet(&m_picture.SizeBox());
        m_picture.SizeBox().setCurrentIndex(3);
    }
    double scale = m_view.DrawingScale;
    bool monochrome = false;
    if (!copyMode) {
        scale = printer.PixelsPerInchX() / 2540.0;
        monochrome = printer.Monochrome();
    }
    const int mode = PrnSetDlg->TabsMode();
    std::unique_ptr<TBitmap> bitmap;
    TMetafile metafile;
    if (!copyMode && monochrome && m_project.Checked(TMainCheck::SoftGrayScale))
        bitmap = std::make_unique<TBitmap>();
    std::unique_ptr<TMetafileCanvas> copyCanvas;

    // A file printer makes the file's bytes; the program saves them itself once the job has
    // ended well. Without a file chosen there is nowhere to save them.
    const bool toFile = !copyMode && printer.PrintsToFile();
    bool jobRunning = false;
    bool failed = toFile && PrintFile.isEmpty();
    // Where the output makes no copies itself, every copy is the whole set of pages again.
    const int copies = copyMode ? 1 : printer.CopiesToDraw();
    for (int copy = 0; copy < copies && !failed; ++copy) {
        // A shared sheet starts anew for each copy after the first.
        bool newCopy = copy > 0;
        for (int i = 0; i < m_bar.TabBar().TabCount() && !failed; ++i) {
            const bool take = mode == 2 || (mode == 1 && PrnSetDlg->TabChecked(i)) ||
                              (mode == 0 && i == m_bar.TabBar().TabIndex());
            if (!take)
                continue;
            // Another tab is drawn from its snapshot, on copies: the graph the user edits stays
            // as it is (nothing written, nothing marked). The current tab is the graph itself.
            std::unique_ptr<TProject::TTabDrawing> tab;
            if (mode != 0 && i != m_bar.TabBar().TabIndex()) {
                if (const TSettingHis* his = m_tabs.TabSetting(i))
                    tab = m_project.TabDrawing(*his, m_tabs.AltHeld(), m_picture.CurrentGraphView());
            }
            m_printedTab = tab.get();
            const auto printed = qScopeGuard([this] { m_printedTab = nullptr; });
            if (mode != 0) {
                if (!sameSheet && jobRunning && PrnSetDlg->PaperChanged()) {
                    jobRunning = false;
                    if (!printer.EndDoc()) {
                        failed = true;
                        break;
                    }
                }
                PrnSetDlg->ButtonPropertyClick(false);
            }
            if (!copyMode) {
                if (!jobRunning)
                    failed = !printer.BeginDoc(QStringLiteral("Kurvex"));
                else if (!sameSheet || newCopy)
                    failed = !printer.NewPage();
                newCopy = false;
                if (failed)
                    break;
            }
            jobRunning = true;
            if (copyMode) {
                if (!copyCanvas) {
                    metafile.SetWidth(m_picture.ViewImage().width());
                    metafile.SetHeight(m_picture.ViewImage().height());
                    copyCanvas = std::make_unique<TMetafileCanvas>(metafile);
                }
                DrawPageOn(*copyCanvas, scale, QPoint(0, 0));
                continue;
            }
            const int pageWidth = printer.PageWidth();
            const int pageHeight = Trunc(pageWidth / m_project.PageAspect);
            const QPoint offset = printer.PhysicalOffset();
            RenderToMetafile(false, bitmap ? nullptr : &metafile, bitmap.get(), scale, pageWidth, pageHeight,
                             Trunc(offset.x() / scale), Trunc(offset.y() / scale));
            const bool drawn =
                bitmap ? printer.Canvas().StretchDraw(TRect(0, 0, pageWidth, pageHeight), *bitmap)
                       : printer.Canvas().StretchDraw(Bounds(0, 0, metafile.Width(), metafile.Height()),
                                                      metafile);
            failed = !drawn;
        }
    }
    if (!failed && jobRunning && !copyMode)
        failed = !printer.EndDoc();
    // What a file printer made goes no further than here unless the job ended well; a printer
    // that made nothing of a job failed it.
    const QByteArray document = toFile ? printer.TakeDocument() : QByteArray();
    if (toFile && jobRunning && document.isEmpty())
        failed = true;
    if (failed) {
        // Which printer refused matters when there are several.
        QString message = QStringLiteral("Print error!!");
        if (!copyMode && !printer.PrinterName().isEmpty())
            message += QStringLiteral("\nPrinter: ") + printer.PrinterName();
        ShowMessageDlg(message, mtError, mbOKOnly, nullptr);
        if (!copyMode)
            printer.Abort();
    } else if (toFile && jobRunning) {
        // The file takes the place of the one the user named as every save does, its path
        // judged again part by part: a failed or aborted job never gets here.
        QString error;
        if (SaveFileBytes(PrintFile, document, &error))
            SayWritten();
        else
            WriteFailed(PdfWriteFailure(error), false);
    } else if (copyCanvas) {
        copyCanvas->Close();
        if (target) {
            const double ratio = std::min(double(maxHeight) / std::max(1, metafile.Height()),
                                          double(maxWidth) / std::max(1, metafile.Width()));
            const int width = std::max(1, Trunc(metafile.Width() * ratio));
            const int height = std::max(1, Trunc(metafile.Height() * ratio));
            TBitmap picture(width, height);
            metafile.DrawOn(picture.Canvas(), TRect(0, 0, width, height));
            target->setPixmap(QPixmap::fromImage(picture.Image()));
            target->setFixedSize(width, height);
        } else {
            PutMetafileOnClipboard(metafile);
        }
    }
    if (m_picture.SizeBox().currentIndex() != sizeIndex) {
        const QSignalBlocker quiet(&m_picture.SizeBox());
        m_picture.SizeBox().setCurrentIndex(sizeIndex);
    }
}

void TPrintExport::RenderToMetafile(bool useScreenState, TMetafile* metafile, TBitmap* bitmap, double scale,
                                    int width, int height, int originX, int originY)
{
    std::unique_ptr<TMetafileCanvas> metafileCanvas;
    TCanvas* canvas = nullptr;
    double graphScale = scale;
    QPoint origin(originX, originY);
    if (metafile) {
        metafile->SetWidth(width);
        metafile->SetHeight(height);
        metafileCanvas = std::make_unique<TMetafileCanvas>(*metafile);
        canvas = metafileCanvas.get();
        if (useScreenState && m_view.Axes.DrawScale > 0) {
            // The view's own scale and origin: a zoomed view renders as it is shown.
            graphScale = -1.0;
            origin = QPoint(0, 0);
        }
    } else if (bitmap) {
        bitmap->SetSize(width, height);
        canvas = &bitmap->Canvas();
    } else {
        return;
    }
    DrawPageOn(*canvas, graphScale, origin);
    if (metafileCanvas)
        metafileCanvas->Close();
}

bool TPrintExport::DrawPageOn(TCanvas& canvas, double scale, QPoint origin)
{
    // An equation still being typed is printed as it stands in the box.
    m_project.Model().TakePendingEdits();
    const TGraphView view = m_printedTab ? m_printedTab->View : m_picture.CurrentGraphView();
    // It starts from the view's last drawing, which a relative scale and a zoom build on; the
    // view keeps the axes of its own picture. Another tab's page is drawn whole: the view's
    // zoom is the current tab's.
    TDrawPass pass = ViewPass(m_view, m_printedTab ? m_printedTab->Option : m_project.DrawOption);
    const TZoomRequest zoom =
        m_printedTab ? TZoomRequest{} : TZoomRequest{m_view.AxisRowForZoom, m_view.ZoomMin, m_view.ZoomMax};
    // The block list goes on the page where the graph is: where this drawing placed it, at the
    // scale and origin the graph was drawn with.
    const TDrawResult result = DrawPage(pass, canvas, view, TPageRequest{scale, origin, zoom}, &LastPage);
    if (LastPage.BlockList && ListDrawn)
        ListDrawn(LastPage);
    // Printing and export write the chosen ranges back as a drawing on the view does; the
    // view's rectangles and tags stay those of the view. Another tab's ranges are that tab's,
    // not the graph's: they stay out of it.
    if (!m_printedTab)
        ApplyDrawResult(result, m_project.Model(), view, &m_view.HitRects);
    if (!result.Drawn && !result.Message.isEmpty())
        m_messages.Tell(
            TUserMessage{result.Message, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
    return result.Drawn;
}

// ---------------------------------------------------------------------------------------------
// Export and the clipboard

QImage TPrintExport::ComposeClipBitmap(QImage picture, QSize size, double scale,
                                       const std::optional<TBlockListPlacement>& placed)
{
    // The view's page was drawn with its list apart: the list goes on where that drawing put
    // it, while the switch still shows it.
    std::optional<TBlockListPlacement> list;
    if (m_project.Checked(TMainCheck::BlockShow))
        list = placed;
    if (list && ListDrawn)
        ListDrawn(TPageListPlace{list, scale, QPoint(0, 0)});
    TDrawPass pass = ViewPass(m_view, m_project.DrawOption);
    return PageWithBlockList(std::move(picture), size, pass, scale, list);
}

void TPrintExport::SayWriteFailed(const QString& statusText)
{
    // One line: the status bar shows one, and the error output keeps one a failure.
    const QString text = MessageText(statusText).replace(u'\n', u' ');
    m_status.SetStatusText(text);
    m_failureShown = text;
    std::fprintf(stderr, "Kurvex: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void TPrintExport::SayWritten()
{
    // Only the failure itself goes: whatever the line has said since stays.
    if (!m_failureShown.isEmpty() && m_status.StatusText() == m_failureShown)
        m_status.SetStatusText(QString());
    m_failureShown.clear();
}

void TPrintExport::WriteFailed(const QString& text, bool quiet)
{
    SayWriteFailed(text);
    if (!quiet)
        ShowMessageDlg(text, mtError, mbOKOnly, &m_window);
}

void TPrintExport::KMetaExecute(int tag)
{
    const double scale = m_view.DrawingScale;
    if (tag <= 0) {
        TMetafile metafile;
        RenderToMetafile(m_view.AxisRowForZoom >= 0, &metafile, nullptr, scale, m_picture.ViewImage().width(),
                         m_picture.ViewImage().height(), 0, 0);
        PutMetafileOnClipboard(metafile);
        return;
    }
    if (tag == 1) {
        const QImage bitmap =
            ComposeClipBitmap(m_picture.ViewImage().Picture, m_picture.ViewImage().size(), scale, m_view.BlockList);
        if (!bitmap.isNull())
            QApplication::clipboard()->setImage(bitmap);
        return;
    }
    TFileChoice choice;
    choice.Save = true;
    choice.Filter = ExportFilter;
    choice.FilterIndex = ExportFilterIndex;
    const QString name = ExportFileName.isEmpty() ? m_project.File.Format.ProjectName : ExportFileName;
    const QFileInfo info(name);
    choice.FileName = info.suffix().isEmpty() ? name : info.completeBaseName();
    QAction* action = qobject_cast<QAction*>(sender());
    // The caption without its mnemonic marker (and the ellipsis): a window title has no keys.
    choice.Title = StripHotkey((action ? action : m_actions.ActionFileOutput)->text());
    choice.DefaultExt = DefaultExportExtension(choice.FilterIndex);
    choice.TypeExtension = DefaultExportExtension;
    choice.Folder = QStringLiteral(".");
    // The file dialog does not ask before replacing: the path is judged first, as the write of
    // the picture will judge it, so that a file the export would refuse to replace (another
    // user's, say) is refused before the user is asked whether to replace it.
    m_timer.MainTimer().stop();
    const QString path = ChooseFileToWrite(&m_window, choice, [this, &choice](QString& chosen, bool& exists) {
        // A typed name without extension takes the chosen type's.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QLatin1Char('.') + DefaultExportExtension(choice.FilterIndex);
        ExportFileName = QFileInfo(chosen).fileName();
        ExportFilterIndex = choice.FilterIndex;
        // A name of no picture type writes nothing: the export itself says so, and there is no
        // file to ask about.
        if (!IsExportPictureName(chosen))
            return true;
        const QString refusal = SaveFileRefusal(chosen, &exists);
        if (!refusal.isEmpty())
            WriteFailed(QStringLiteral("Cannot write the picture file:\n") + refusal, false);
        return refusal.isEmpty();
    });
    if (!path.isEmpty())
        ExportImage(path);
    // The timer runs again whatever the dialog or the write did.
    m_timer.MainTimer().start();
}

bool IsExportPictureName(const QString& path)
{
    static const QStringList types = {QStringLiteral("emf"),  QStringLiteral("wmf"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp")};
    return types.contains(QFileInfo(path.toLower()).suffix());
}

bool TPrintExport::ExportImage(const QString& path, bool quiet)
{
    QString why;
    const bool written = WritePicture(path, quiet, m_view.DrawingScale, m_picture.ViewImage().Picture,
                                      m_picture.ViewImage().size(), &why);
    if (written)
        SayWritten();
    else
        SayWriteFailed(why);
    return written;
}

bool TPrintExport::WritePicture(const QString& path, bool quiet, double scale, QImage picture, QSize size,
                                QString* why, const std::optional<TBlockListPlacement>* placed)
{
    QString error;
    const QString ext = QFileInfo(path.toLower()).suffix();
    bool written = false;
    if (ext == QLatin1String("emf") || ext == QLatin1String("wmf")) {
        TMetafile metafile;
        RenderToMetafile(m_view.AxisRowForZoom >= 0, &metafile, nullptr, scale, size.width(), size.height(), 0,
                         0);
        metafile.Enhanced = ext == QLatin1String("emf");
        written = metafile.SaveToFile(path, &error);
    } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") ||
               ext == QLatin1String("bmp")) {
        const QImage bitmap =
            ComposeClipBitmap(std::move(picture), size, scale, placed ? *placed : m_view.BlockList);
        if (ext == QLatin1String("png")) {
            const QRgb corner = bitmap.isNull() ? 0 : bitmap.pixel(0, 0);
            written = SavePngFile(bitmap, path, m_project.DrawOption.PNGcompress,
                                  RGBColor(qRed(corner), qGreen(corner), qBlue(corner)), &error);
        } else if (ext == QLatin1String("bmp")) {
            TBitmap file;
            file.Assign(bitmap);
            written = file.SaveToFile(path, &error);
        } else {
            written = SaveJpegFile(bitmap, path, m_project.DrawOption.JPEGquality, &error);
        }
    } else {
        // An extension of no known picture type writes nothing, and says so.
        const QString text =
            QStringLiteral("Unknown picture type \".%1\": use .emf, .wmf, .jpg, .jpeg, .png or .bmp.\n%2")
                .arg(ext, path);
        if (why != nullptr)
            *why = text;
        if (!quiet)
            ShowMessageDlg(text, mtError, mbOKOnly, &m_window);
        return false;
    }
    if (written)
        return true;
    // The writer's own text names the file and the system's reason (a full disk, no right to
    // write there).
    const QString text =
        QStringLiteral("Cannot write the picture file:\n") + (error.isEmpty() ? path : error);
    if (why != nullptr)
        *why = text;
    if (!quiet)
        ShowMessageDlg(text, mtError, mbOKOnly, &m_window);
    return false;
}
