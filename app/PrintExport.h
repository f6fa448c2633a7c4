#pragma once

#include "app/Project.h"
#include "app/PsetDlg.h"
#include "app/WindowServices.h"
#include "common/LazyWindow.h"
#include "draw/BlockList.h"
#include "draw/Page.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class TBitmap;
class TCanvas;
class QWidget;
class TMessageSink;
class TTabCommands;
struct TMainActions;
struct TViewState;
class TMetafile;

// Printing, the print dialog's copy and preview, picture export and the clipboard: the page of
// the main window's current tab (or of the tabs chosen) drawn on a printer, a metafile, a bitmap
// or a picture file. Owned by the main window, whose view (its state and its picture), tabs and
// project it reads; the main timer stands still while a dialog waits on the user.
class TPrintExport : public QObject
{
    Q_OBJECT

public:
    TPrintExport(QWidget& window, TMessageSink& messages, TStatusLine& status, TProject& project,
                 TViewState& view, TMainActions& actions, TMainTimer& timer, TTabCommands& tabs,
                 TGraphTabBar& bar, TViewPicture& picture);
    ~TPrintExport() override;

    // Connects the Print and Output commands and makes the print dialog on its first use.
    void Build();

    TLazyWindow<TPrnSetDlg> PrnSetDlg;
    void ActionPrintExecute();
    // A printer that writes a file asks for its name (through the file chooser); false when
    // the user cancelled or the file may not be written there (said as a failed export is).
    // A file that is there is replaced only after the user's yes, asked once the path has
    // passed the check every save makes. Other printers need nothing.
    bool ChoosePrintFile();
    // The file the next print of a file printer writes (empty: none chosen, and such a print
    // cannot begin).
    QString PrintFile;
    // Prints the chosen tabs, or in copy mode draws them onto one metafile that goes into the
    // target image (within the two maxima) or, without one, onto the clipboard. What a file
    // printer makes is saved as PrintFile, as every save is, only when the job ended well: a
    // failed or aborted one leaves that file as it was.
    void PrintTabPages(bool copyMode, QLabel* target, int maxHeight, int maxWidth);
    // The current tab's page (and block list) onto the metafile, else onto the bitmap, at a
    // surface size in pixels; with useScreenState a metafile gets the view's own scale and
    // origin (a zoomed view as shown).
    void RenderToMetafile(bool useScreenState, TMetafile* metafile, TBitmap* bitmap, double scale, int width,
                          int height, int originX, int originY);
    // The page, with the block list where its drawing placed it, drawn on a printer, picture
    // or clipboard canvas; a page that cannot be drawn says why in a message box. While tabs
    // other than the current one are printed, the page is the tab's being printed, drawn from
    // its snapshot.
    bool DrawPageOn(TCanvas& canvas, double scale, QPoint origin);
    // The Output commands: 0 metafile to the clipboard, 1 bitmap to the clipboard, 2 and more
    // the save dialog and ExportImage.
    void KMetaExecute(int tag);
    // Writes the graph in the format the extension names (.emf, .wmf, .jpg, .jpeg, .png, .bmp);
    // false, after a message unless quiet, for any other extension or a failed write.
    bool ExportImage(const QString& path, bool quiet = false);
    // The same for a page drawn at `scale` onto a picture of `size` (the raster formats take
    // the picture, the metafiles are drawn afresh at that scale and size). A failed write
    // says the system's reason, in the box or, when quiet, in why. A picture handed over
    // (moved in) takes the block list on its own pixels; a shared one (the view's) stays as
    // it is and the block list goes on a copy.
    // The block list goes where the drawing of the picture placed it (null: the view's last
    // drawing at its own scale).
    bool WritePicture(const QString& path, bool quiet, double scale, QImage picture, QSize size,
                      QString* why = nullptr, const std::optional<TBlockListPlacement>* placed = nullptr);
    // An export (or a print to a file) that failed: its reason goes to the status bar and to
    // the error output, as a failed save's does, until a later one succeeds.
    void SayWriteFailed(const QString& statusText);
    // An export that succeeded: the status bar no longer shows an earlier one's failure.
    void SayWritten();
    // A picture of the page (blank when null) at `size` with the block list drawn on it where
    // the page's drawing placed it.
    QImage ComposeClipBitmap(QImage picture, QSize size, double scale,
                             const std::optional<TBlockListPlacement>& placed);
    // The last export's file name (without folder) and type, for the next export of the run.
    QString ExportFileName;
    int ExportFilterIndex = 1;
    // Told each time a page goes out with its block list: where the list went, at which scale
    // and page origin (page units) of the canvas.
    std::function<void(const TPageListPlace& list)> ListDrawn;
    // The page DrawPageOn drew last: where it placed the block list (none when not shown), at
    // which scale and page origin (page units) of the canvas.
    TPageListPlace LastPage;

private:
    // A failed write said with its reason: on the status bar and the error output, and in a
    // box unless quiet.
    void WriteFailed(const QString& text, bool quiet);

    // The tab being printed, drawn from its snapshot (and its layout's paper set up), while a
    // print of tabs draws one that is not the current tab; null: the graph as it stands.
    const TProject::TTabDrawing* m_printedTab = nullptr;

    QWidget& m_window;
    TMessageSink& m_messages;
    TStatusLine& m_status;
    // The failure SayWriteFailed put on the status bar last.
    QString m_failureShown;
    TProject& m_project;
    TViewState& m_view;
    TMainActions& m_actions;
    TMainTimer& m_timer;
    TTabCommands& m_tabs;
    TGraphTabBar& m_bar;
    TViewPicture& m_picture;
};

// True when the extension names a picture type TPrintExport::ExportImage writes.
bool IsExportPictureName(const QString& path);
