// Files dropped on the main window, and the window kept painting while data is read.

#include "app/Main.h"
#include "app/RemoteMessage.h"
#include "app/RemoteServer.h"

#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/ReadYield.h"
#include "draw/DrawContext.h"
#include "draw/DrawResult.h"
#include "draw/Graph.h"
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
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

void TFormMain::KeepPaintingWhileReading(int intervalMs)
{
    // The window's paints, the window system's events and the commands that come in (held
    // until the read ends) are served; the user's input and the timers (the automatic re-read
    // among them) wait for the read's end, so nothing starts another read or changes the
    // project under it.
    SetReadYield(
        [this] {
            // The read has outlasted a moment: its hourglass shows from here on.
            if (m_waitCursorDeferred)
                ShowDeferredWaitCursor();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::X11ExcludeTimers);
        },
        intervalMs, [this] { ReadEnded(); });
}

void TFormMain::ReadEnded()
{
    // From the event loop: the read's caller finishes its work (and its own drawing) first.
    if (m_drawAfterRead) {
        m_drawAfterRead = false;
        const bool withSender = std::exchange(m_drawAfterReadWithSender, false);
        QTimer::singleShot(0, this, [this, withSender] { ActionDrawExecute(withSender); });
    }
    if (m_closeAfterRead) {
        m_closeAfterRead = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    // Files dropped while a read runs would start another read inside it.
    if (ReadUnderWay())
        return;
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    Remote.JvDragDrop1Drop(files);
}
