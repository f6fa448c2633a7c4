#pragma once

#include "app/Project.h"
#include "app/WindowServices.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TFileCommands;
class TPrintExport;
struct TViewState;

// What the remote commands use of the main window: the window itself (raised, closed, its
// screen resolution), its project and view, the roles of its status line, drawing, command
// states, view size, tab bar, picture and tool windows, and the command objects that open,
// save, switch tabs and export.
struct TRemoteWindow
{
    QWidget& Window;
    TProject& Project;
    TViewState& View;
    TStatusLine& Status;
    TGraphRedraw& Redraw;
    TCommandStates& Commands;
    TViewSizing& Sizing;
    TViewPicture& Picture;
    TToolWindowServices& Tools;
    TFileCommands& Files;
    TPrintExport& Output;
};

// True for the extensions of image files an annotation can show.
bool IsImageFileName(const QString& path);
class TRemoteCommandServer;

// Commands of other processes and files dropped on the main window: both open files through
// OpenAnyFile; other processes can also save or drop the project, read data text and export
// the picture of a tab. Owned by the main window, which it drives as a user at it would.
class TRemoteCommands : public QObject
{
    Q_OBJECT

public:
    explicit TRemoteCommands(const TRemoteWindow& window);
    ~TRemoteCommands() override;

    // Commands of other processes (kind and payload as the message carries them): answers
    // whether the command did what it was asked.
    bool HandleCopyData(quint32 kind, const QByteArray& payload);
    // Opens a file of any kind: a project, an image annotation or data. With reload a data
    // file is read again even when unchanged, and the open project reopens without a question.
    // Answers the open's own outcome: a data file that failed or gave no row is no success; for
    // another process's command (`forSender`) it leaves the project as it was, as a file the
    // sender was told is not open. With no project open, such a file makes no project.
    bool OpenAnyFile(const QString& path, bool reload, TSaveQuestion mode = TSaveQuestion::Ask,
                     bool forSender = false);
    // Ask while the user can see the window, else refuse.
    TSaveQuestion QuestionMode() const;
    // Writes the current tab's page at 100 % view size, drawn apart from the view (which keeps
    // its picture), in the format the path's extension names; false, with the reason in the
    // status bar, when the page could not be drawn, for any other extension or a failed write.
    bool ExportViewPicture(const QString& path);
    // Files dropped on the window, opened one after the other.
    void JvDragDrop1Drop(const QStringList& files);
    // Listens for other processes' commands on the per-user socket (or `path`); false when the
    // socket could not be made, with the reason in `error`. Senders wait until Resume.
    bool StartRemoteServer(const QString& path = QString(), QString* error = nullptr);
    // The start is done: commands are served from now on.
    void Resume();
    // Stops listening: the socket goes, and senders find no window.
    void StopRemoteServer();
    // Whether another process waits on the socket for an answer.
    bool Waiting() const;
    // Commands received whole that wait for the user's window to close or a read to end.
    int HeldCommands() const;
    // Runs fn once no other process waits on the socket for an answer (at once without one).
    void WhenRemoteIdle(std::function<void()> fn);
    // Runs fn once no other process waits and none has had an answer for QuietMs: a script
    // that sends its commands one after another is served whole before fn.
    void WhenRemoteQuiet(std::function<void()> fn);
    // How long after an answer a script's next command is still waited for.
    int QuietMs = 60;
    // Set while a remote command opens or reads, so a nested one is answered with nothing.
    bool RemoteBusy = false;

private:
    // Runs fn once no other process waits and none has had an answer for quietMs.
    void WhenRemoteQuietFor(std::function<void()> fn, int quietMs);
    QWidget& m_window;
    TProject& m_project;
    TViewState& m_viewState;
    TStatusLine& m_status;
    TGraphRedraw& m_view;
    TCommandStates& m_commands;
    TViewSizing& m_sizing;
    TViewPicture& m_picture;
    TToolWindowServices& m_tools;
    TFileCommands& m_files;
    TPrintExport& m_output;
    bool m_paused = true;
    // Since the last answer to another process (invalid before the first).
    QElapsedTimer m_lastAnswer;
    std::unique_ptr<TRemoteCommandServer> m_server;
};
