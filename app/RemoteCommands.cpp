// Commands of other processes and files dropped on the main window.

#include "app/RemoteCommands.h"

#include "app/DataText.h"
#include "app/FileCommands.h"
#include "platform/rtl/PathNames.h"
#include "data/Archive.h"
#include "app/GraphImage.h"
#include "app/PrintExport.h"
#include "app/RemoteMessage.h"
#include "app/RemoteServer.h"
#include "app/ViewState.h"

#include "common/MessageDlg.h"
#include "common/PathReferences.h"
#include "common/unreferenced/HandOver.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/ReadYield.h"
#include "draw/DrawContext.h"
#include "draw/DrawResult.h"
#include "draw/Graph.h"
#include "draw/Page.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

// The remote commands (the message's dwData modulo 1000).
constexpr quint32 CmdOpen = 1;
constexpr quint32 CmdSaveThen = 2;
constexpr quint32 CmdDiscardThen = 3;
constexpr quint32 CmdReadText = 4;
constexpr quint32 CmdSaveWithoutListThen = 5;
constexpr quint32 CmdExportFirst = 100;
constexpr quint32 CmdExportLast = 199;
// Whether no operation shows a cursor of its own (the hand over an element counts as none).
bool CursorIsFree()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor == nullptr || cursor->shape() == Qt::ArrowCursor ||
           cursor->shape() == Qt::PointingHandCursor;
}

// The types a tab's picture is written in, as a refusal names them.
const QString ExportPictureTypes = QStringLiteral(".png, .jpg, .jpeg, .bmp, .emf or .wmf");

QString RemoteExportFailure(const QString& path)
{
    return QStringLiteral("Remote export failed: ") + path;
}

// Why the picture at `file` cannot be shown (appended to its name), or empty.
QString PictureOpenFailure(const QString& file)
{
    QString why = NotAFileReason(file);
    if (why.isEmpty())
        why = ReadFailureReason(file);
    if (why.isEmpty() && !TPicture().LoadFromFile(file))
        why = QStringLiteral(" holds no picture that can be read.");
    return why;
}

} // namespace

bool IsImageFileName(const QString& path)
{
    static const QStringList images = {
        QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".emf"),
        QStringLiteral(".wmf"), QStringLiteral(".png"), QStringLiteral(".ico")};
    return images.contains(ExtractFileExt(path).toLower());
}

TRemoteCommands::TRemoteCommands(const TRemoteWindow& window)
    : QObject(&window.Window), m_window(window.Window), m_project(window.Project), m_viewState(window.View),
      m_status(window.Status), m_view(window.Redraw), m_commands(window.Commands), m_sizing(window.Sizing),
      m_picture(window.Picture), m_tools(window.Tools), m_files(window.Files),
      m_output(window.Output)
{
}

TRemoteCommands::~TRemoteCommands() = default;

void TRemoteCommands::Resume()
{
    m_paused = false;
    if (m_server != nullptr)
        m_server->SetPaused(false);
}

void TRemoteCommands::StopRemoteServer()
{
    m_server.reset();
}

bool TRemoteCommands::Waiting() const
{
    return m_server != nullptr && m_server->Waiting();
}

int TRemoteCommands::HeldCommands() const
{
    return m_server != nullptr ? m_server->HeldCommands() : 0;
}

bool TRemoteCommands::StartRemoteServer(const QString& path, QString* error)
{
    const QString where = path.isEmpty() ? PrepareRemoteSocketPath() : path;
    // A runtime folder the socket cannot go into (one others may enter, say) leaves it in the
    // fallback folder: a failure there names what was wrong with the runtime folder too.
    const QString passedOver = path.isEmpty() ? RuntimeFolderProblem() : QString();
    if (where.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("no private folder for the socket: ") +
                     (passedOver.isEmpty() ? QStringLiteral("XDG_RUNTIME_DIR is unset")
                                           : QStringLiteral("the runtime folder ") + passedOver) +
                     QStringLiteral(", and ") + FallbackFolderProblem() + u'.';
        return false;
    }
    auto server = std::make_unique<TRemoteCommandServer>(
        [this](quint32 dwData, const QByteArray& payload) { return HandleCopyData(dwData, payload); });
    // Until the start is done (the command-line files are read), senders wait in the queue.
    server->SetPaused(m_paused);
    // A command that arrives while data is read waits until the read has ended, then runs on
    // what it read (an export draws the new data); it never runs in the middle of it.
    server->HoldCommands = [] { return ReadUnderWay(); };
    // A command answered 0 unheard says why on the status bar as well as the error output.
    server->Refused = [this](const QString& reason) { m_status.SetStatusText(reason); };
    if (!server->Listen(where, error)) {
        if (error != nullptr && !passedOver.isEmpty())
            *error += QStringLiteral(" (not in the runtime folder: ") + passedOver + QStringLiteral(")");
        return false;
    }
    m_server = std::move(server);
    return true;
}

bool TRemoteCommands::HandleCopyData(quint32 dwData, const QByteArray& payload)
{
    const quint32 command = dwData % 1000;
    const auto answered = qScopeGuard([this] { m_lastAnswer.start(); });
    bool done = false;
    // Why a command failed (an open, a save) is not put in a box: the sender learns it from the
    // answer at once, a user at the window from the status bar, whoever started the program
    // from its error output. A question meant for a person (the format of a new data file,
    // whether to save) is still asked, and the sender waits for its answer.
    QString failure;
    const auto remoteFailure = [&failure](const QString& text) {
        failure = MessageText(text).simplified();
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(failure));
        std::fflush(stderr);
    };
    const TMessageRedirect said(remoteFailure);
    const bool known = command == CmdOpen || command == CmdSaveThen || command == CmdDiscardThen ||
                       command == CmdReadText || command == CmdSaveWithoutListThen ||
                       (command >= CmdExportFirst && command <= CmdExportLast);
    // A name the program cannot use is no name of the file the sender meant: under a UTF-8
    // locale Latin-1 bytes would decode to another name, and the open would say the file it
    // never looked for "is not exist".
    const QString nameFault = known && command != CmdReadText ? RemotePayloadTextFault(dwData, payload) : QString();
    if (!known) {
        remoteFailure(QStringLiteral("Remote command %1 refused: command %2 is not known (the commands are 1 to 5 "
                                     "and 100 to 199, with 1000 added for a UTF-16 text).")
                          .arg(dwData)
                          .arg(command));
    } else if (!nameFault.isEmpty()) {
        remoteFailure(QStringLiteral("Remote command %1 refused: %2.").arg(dwData).arg(nameFault));
    } else if (command == CmdOpen) {
        if (!RemoteBusy) {
            const QScopedValueRollback busy(RemoteBusy, true);
            // Nobody can answer a save question while the window is hidden: a modified project
            // is then left alone and the command refused.
            done = OpenAnyFile(RemotePayloadText(dwData, payload), true, QuestionMode(), true);
            if (CursorIsFree())
                m_view.RedrawGraph();
        }
    } else if (command == CmdReadText) {
        if (!RemoteBusy) {
            const QScopedValueRollback busy(RemoteBusy, true);
            // Nobody may be at the window to answer a box: what went wrong goes to the status
            // bar, and the sender learns it from the answer.
            QString problem;
            done = ReadDataText(m_project, DataSources::Message, &payload, &problem);
            if (!problem.isEmpty())
                remoteFailure(QStringLiteral("Remote data text: ") + problem);
            if (CursorIsFree())
                m_view.RedrawGraph();
        }
    } else if (command == CmdSaveThen || command == CmdDiscardThen || command == CmdSaveWithoutListThen) {
        const QString next = RemotePayloadText(dwData, payload);
        // Why the project named cannot be opened, as the open itself would say it: its name, what
        // lies at the path, or which bound of a project the file breaks, before the plain "not a
        // project"; empty when it is a project.
        const auto notOpened = [this, &next]() -> QString {
            if (const QString refusal = LineBreakRefusal(next); !refusal.isEmpty())
                return ShownPath(next) + refusal;
            if (m_project.IsProjectFile(next, true))
                return QString();
            const QString notFile = NotAFileReason(next);
            const QString refusal = notFile.isEmpty() ? m_project.ProjectRefusal(next) : QString();
            return next + (!notFile.isEmpty()   ? notFile
                           : !refusal.isEmpty() ? refusal
                                                : QStringLiteral(" is not Kurvex project file."));
        };
        bool saved = true;
        // The changes are dropped only for a project that can be opened: a name that cannot be
        // leaves the project, its changes and their mark as they were.
        const QString cannotOpen = command == CmdDiscardThen && !next.isEmpty() ? notOpened() : QString();
        if (!cannotOpen.isEmpty()) {
            remoteFailure(cannotOpen);
            saved = false;
        } else if (m_project.IsOpen()) {
            // Either save clears the modified mark only once the file is written: a save that
            // is refused (a read-only folder, another user's file) keeps the changes marked,
            // so the next close still asks about them.
            if (command == CmdSaveThen) {
                saved = m_files.ActionSaveKVXExecute(true);
            } else if (command == CmdSaveWithoutListThen) {
                saved = m_files.ActionSaveKVXExecute(false);
            } else {
                // Unsaved work is dropped unasked only while nobody sees the window; a user at
                // a visible window is asked first and may keep it. Unanswered, the question
                // leaves the drop the sender asked for.
                saved = QuestionMode() == TSaveQuestion::Refuse || m_project.OfferSave(TSaveQuestion::AskElseNo);
                if (saved)
                    m_project.DiscardChanges();
            }
        }
        if (!saved) {
            // The project stays open rather than be left with its changes unsaved.
            done = false;
        } else if (next.isEmpty()) {
            done = m_window.close();
        } else if (!RemoteBusy) {
            const QScopedValueRollback busy(RemoteBusy, true);
            done = m_project.IsProjectFile(next, true) &&
                   m_project.Open(next, true, false, TSaveQuestion::Refuse);
            if (!done && failure.isEmpty()) {
                const QString why = notOpened();
                remoteFailure(why.isEmpty() ? next + QStringLiteral(" was not opened.") : why);
            }
        }
    } else if (command >= CmdExportFirst && command <= CmdExportLast) {
        const QString path = RemotePayloadText(dwData, payload);
        const int tab = int(command - CmdExportFirst);
        // A tab that does not exist is no picture to write: the tab shown is not written in
        // its place.
        // Refused before the view is touched; the sender learns it from the answer, a user at
        // the window from the status bar and whoever started the program from its error output,
        // each with what was wrong: the type asked for or the tab.
        QString refusal;
        if (!IsExportPictureName(path))
            refusal = ExtractFileExt(path).isEmpty()
                          ? QStringLiteral("the name has no type (%1)").arg(ExportPictureTypes)
                          : QStringLiteral("\"%1\" is no type a picture is written in (%2)")
                                .arg(ExtractFileExt(path), ExportPictureTypes);
        else if (!m_project.IsOpen())
            refusal = QStringLiteral("no project is open, so there is no tab %1").arg(tab);
        else if (tab >= m_project.Tabs.Count())
            refusal = m_project.Tabs.Count() == 0
                          ? QStringLiteral("the project has no tab %1: it has no tab at all").arg(tab)
                          : QStringLiteral("the project has no tab %1: its tabs are 0 to %2")
                                .arg(tab)
                                .arg(m_project.Tabs.Count() - 1);
        if (!refusal.isEmpty()) {
            m_output.SayWriteFailed(RemoteExportFailure(path) + QStringLiteral(": ") + refusal + u'.');
            m_commands.EnableDataUI();
            return false;
        }
        // The tab is chosen as the user chooses it: the graph shown goes into its own tab first.
        if (!m_project.ChooseTab(tab)) {
            m_output.SayWriteFailed(
                QStringLiteral("Remote export: tab %1 cannot be shown while the view is busy.").arg(tab));
            m_commands.EnableDataUI();
            return false;
        }
        // The picture is drawn at 100 % apart from the view, which keeps its size, scroll
        // position and picture. Only a view that shows what a fresh drawing would not (a zoom,
        // or nothing drawn yet) is drawn again, after the sender has its answer.
        done = ExportViewPicture(path);
        // The view's first drawing, left by the start for the senders that were waiting, comes
        // once they are done; it shows what this one would.
        // That drawing is the sender's as much as the export: a page that cannot be drawn was
        // answered 0 with its reason, and the drawing says it on the status bar again. A box
        // would hold every later command until someone at the window closed it.
        if ((m_viewState.AxisRowForZoom >= 0 || !m_viewState.GraphValid) && !m_sizing.ViewDrawingDeferred())
            QTimer::singleShot(0, this, [this] {
                const TMessageRedirect onStatusBar([this](const QString& text) {
                    m_status.SetStatusText(QString(text).replace(u'\n', u' '));
                });
                m_sizing.ComboBoxSizeChange();
            });
    }
    m_commands.EnableDataUI();
    if (!failure.isEmpty())
        m_status.SetStatusText(failure);
    return done;
}

bool TRemoteCommands::ExportViewPicture(const QString& path)
{
    // The export command's own writer. Another process asked for it, so a box would wait for
    // an answer nobody may give while the sender waits too: the reply says whether the file
    // was written, and the status bar tells a user at the window.
    const TViewSize size = ComputeViewSize(-1, QStringLiteral("100"), m_window.logicalDpiX(),
                                           m_project.PaperWidth, m_project.PageAspect, 0, 0, 0);
    // The whole page, as a fresh drawing at 100 % shows it, whatever zoom the view shows.
    const QScopedValueRollback unzoomed(m_viewState.AxisRowForZoom, -1);
    // A fresh page, not one built on the view's last drawing; the view's axes, hit rectangles
    // and zoom base stay those of the view's picture. It draws with the view's point buffers
    // (big ones are costly to make anew).
    TDrawPass exportPass;
    exportPass.DrawOptionPtr = &m_project.DrawOption;
    exportPass.Scratch = &m_viewState.Scratch;

    m_project.Model().TakePendingEdits();
    QImage picture = NewPagePicture(QSize(size.Width, size.Height).expandedTo(QSize(1, 1)));
    QString message;
    QString leftOut;
    bool drawn = false;
    {
        TPainterDevice device(&picture, TColorScheme::Page);
        TCanvas canvas(&device);
        const TGraphView view = m_picture.CurrentGraphView();
        // The page with its block list on it.
        const TDrawResult result = DrawPage(exportPass, canvas, view, TPageRequest{size.Scale, QPoint(0, 0), TZoomRequest{}, TBlockListLayer::OnPage});
        // As every drawing off the view: the ranges it chose are written back, the view's
        // rectangles and tags stay those of the view.
        ApplyDrawResult(result, m_project.Model(), view, nullptr);
        drawn = result.Drawn;
        message = result.Message;
        leftOut = result.LeftOut;
    }
    QString why;
    // The picture is handed over as it is: its list is on it already.
    const QSize pictureSize = picture.size();
    const std::optional<TBlockListPlacement> onPicture;
    const bool written = drawn && m_output.WritePicture(path, true, size.Scale, std::move(picture), pictureSize,
                                                        &why, &onPicture);
    if (!written) {
        // A failed write says why (the system's reason names the file too).
        if (drawn && !why.isEmpty())
            m_output.SayWriteFailed(QStringLiteral("Remote export failed: ") + why.section(u'\n', 1));
        else
            m_output.SayWriteFailed(drawn || message.isEmpty() ? RemoteExportFailure(path) : message);
    } else {
        m_output.SayWritten();
        // A picture written short of a part of its page says what it left out, as the view
        // does for its own drawing.
        if (!message.isEmpty() || !leftOut.isEmpty())
            m_status.SetStatusText(
                message + (message.isEmpty() || leftOut.isEmpty() ? QString() : QStringLiteral(" ")) +
                leftOut);
    }
    return written;
}

void TRemoteCommands::WhenRemoteIdle(std::function<void()> fn)
{
    WhenRemoteQuietFor(std::move(fn), 0);
}

void TRemoteCommands::WhenRemoteQuiet(std::function<void()> fn)
{
    WhenRemoteQuietFor(std::move(fn), QuietMs);
}

void TRemoteCommands::WhenRemoteQuietFor(std::function<void()> fn, int quietMs)
{
    // Looked at from the event loop: a sender that was already waiting is taken and served
    // before the loop comes back here.
    QTimer::singleShot(0, this, [this, fn = std::move(fn), quietMs]() mutable {
        const qint64 since = m_lastAnswer.isValid() ? m_lastAnswer.elapsed() : qint64(quietMs);
        if (!Waiting() && since >= quietMs) {
            fn();
            return;
        }
        const int wait = Waiting() ? 10 : int(quietMs - since);
        QTimer::singleShot(wait, this, [this, fn = std::move(fn), quietMs]() mutable {
            WhenRemoteQuietFor(std::move(fn), quietMs);
        });
    });
}

TSaveQuestion TRemoteCommands::QuestionMode() const
{
    return m_window.isVisible() ? TSaveQuestion::Ask : TSaveQuestion::Refuse;
}

bool TRemoteCommands::OpenAnyFile(const QString& path, bool reload, TSaveQuestion mode, bool forSender)
{
    // An archive named without a member opens the archive dialog, as the File menu does: a new
    // project takes one member, the open project any number. Nothing chosen is no open.
    if (const QStringList chosen = m_files.ArchiveMembersChosen(path, !m_project.IsOpen());
        chosen != QStringList{path}) {
        if (chosen.isEmpty())
            m_project.Say(path + QStringLiteral(" is not opened: no member of it was chosen in the archive dialog."));
        bool all = !chosen.isEmpty();
        for (const QString& reference : chosen)
            all = OpenAnyFile(reference, reload, mode, forSender) && all;
        return all;
    }
    bool result = true;
    if (m_project.IsOpen()) {
        if (m_project.IsProjectFile(path, true)) {
            // The open project reopened by name goes without messages; a modified one is still
            // offered for saving.
            const bool quiet =
                reload && SamePath(ExtractFileName(path), m_project.File.Format.ProjectName);
            // A reload asks for the project as its file holds it: a question nobody can answer
            // lets the changes go, as the reload was asked to.
            result = m_project.Open(path, quiet, false,
                                    quiet && mode == TSaveQuestion::Ask ? TSaveQuestion::AskElseNo : mode);
        } else if (IsImageFileName(path)) {
            // A picture that is not there to show (missing, a folder, unreadable, no picture) is a
            // failed open like any other: said at once, with no editor opened on a row that
            // would show nothing and a sender waiting behind it.
            if (const QString why = PictureOpenFailure(ResolveStoredPath(path, m_project.File.Format.DataDir));
                !why.isEmpty()) {
                ShowMessageDlg(QStringLiteral("Open file failed.\n") + path + why, mtError, mbOKOnly, &m_window);
                m_commands.EnableDataUI();
                return false;
            }
            const QPoint at = m_picture.ViewImage().mapFromGlobal(QCursor::pos());
            const int x = static_cast<int>(at.x() / (m_viewState.Zoom > 0 ? m_viewState.Zoom : 1.0) +
                                           m_viewState.ViewOrigin.x());
            const int y = static_cast<int>(at.y() / (m_viewState.Zoom > 0 ? m_viewState.Zoom : 1.0) +
                                           m_viewState.ViewOrigin.y());
            result = m_project.Annotations().AddLegendFile(x, y, path);
            m_tools.ShowAnnotationPage(TLegendKind::File);
        } else {
            // The read's own outcome answers, wherever in the file it failed. Another process's
            // open that gives no row is a failed open: the sender is told it is not open, and the
            // project is left as it was (the file's blocks of its last read, its place among the
            // loaded files, the modified mark). A file the user drops that gives no row stays
            // loaded, to be read again when it grows (a logger's file of its column names alone).
            const std::uint16_t flags =
                (reload ? ReadFlags::Force : 0) | (forSender ? ReadFlags::NoRowFails : 0);
            result = TDataRead(m_project.ReadContext(), TReadWay::Asked).File(path, flags, false).GaveRows();
        }
    } else {
        result = m_project.IsProjectFile(path, true) ? m_project.Open(path, true, false, mode)
                                                     : m_project.OpenData(path);
    }
    m_commands.EnableDataUI();
    return result;
}

void TRemoteCommands::JvDragDrop1Drop(const QStringList& files)
{
    m_window.activateWindow();
    m_window.raise();
    for (const QString& file : files)
        OpenAnyFile(file, true);
}
