// The main timer: keeps the paste command enabled only while the clipboard holds text for
// loaded data, and re-reads data files that another program keeps writing.

#include "app/DataWatch.h"

#include "app/DataText.h"
#include "app/MainActions.h"
#include "platform/rtl/PathNames.h"
#include "app/Project.h"

#include "common/MessageDlg.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "platform/rtl/FileUtils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <unistd.h>

TDataWatch::TDataWatch(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
                       TStatusLine& status, TGraphRedraw& view, TCommandStates& commands)
    : QObject(&window), m_window(window), m_project(project), m_actions(actions), m_timer(timer),
      m_status(status), m_view(view), m_commands(commands)
{
}

TDataWatch::~TDataWatch() = default;

void TDataWatch::Start()
{
    connect(&m_timer.MainTimer(), &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(m_actions.ActionPasteFromClip, &QAction::triggered, this,
            [this] { ActionPasteFromClipExecute(); });
    m_timer.MainTimer().start();
}

namespace {

// The status-bar note of a watched file that could not be read this time.
QString WatchTroubleText(const QString& reference, const QString& why)
{
    QString reason = why.trimmed();
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return ExtractFileName(reference) + QStringLiteral(": ") + reason +
           QStringLiteral("; the last data read stay shown.");
}

} // namespace

void TDataWatch::Timer1Timer()
{
    const bool loaded = m_actions.ActionCopy2ClipMeta->isEnabled();
    bool text = false;
    if (loaded) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        text = data != nullptr && data->hasText();
    }
    m_actions.ActionPasteFromClip->setEnabled(loaded && text);

    // Only while no operation shows a cursor of its own.
    if (!m_project.DrawOption.bAutoRead || QApplication::overrideCursor() != nullptr)
        return;
    m_timer.MainTimer().stop();
    bool changed = false;
    QString trouble;
    // A read that fails takes its file off the lists, so the entries are found again by their
    // reference after every read: a stamp always lands on its own file.
    const TStringList files = m_project.File.DataFiles;
    for (int i = 0; i < files.Count(); ++i) {
        const QString reference = files[i];
        const int before = IndexOfPath(m_project.File.DataFiles, reference);
        if (before < 0 || before >= static_cast<int>(m_project.File.DataFileAges.size()))
            continue;
        const QString path = ResolveDataPath(&m_project.File.Format, reference, true);
        const TFileSignature now = FileSignature(path);
        const auto seen = m_project.File.Watched.find(reference);
        const bool known = seen != m_project.File.Watched.end();

        // A file missing, emptied or unreadable for the moment (a logger that truncates and
        // rewrites it, a copy half done) is told once in the status bar; it stays on the
        // lists, its last good data stay on the page, and it is read as soon as it changes.
        QString unfit;
        if (!now.Exists)
            unfit = QStringLiteral("the file is missing");
        else if (now.Size == 0)
            unfit = QStringLiteral("the file is empty");
        else if (const int fd = OpenRegularFile(path); fd < 0)
            unfit =
                QStringLiteral("the file cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno));
        else
            ::close(fd);
        if (!unfit.isEmpty()) {
            if (!known || !seen->second.Failed || !(seen->second.Signature == now)) {
                m_project.File.Watched[reference] = {now, true};
                trouble = WatchTroubleText(reference, unfit);
            }
            continue;
        }

        // The packed stamp steps in two seconds: within one step the size and the exact time
        // tell the change. A file that failed is tried again as soon as anything about it moves.
        const qint32 age = FileAge(path);
        bool due = false;
        if (known && seen->second.Failed) {
            due = !(seen->second.Signature == now);
        } else {
            // The stamps compare as unsigned numbers: from 2044 on the packed date is negative
            // as a signed one. Beside them the size and both exact times tell a change: a write
            // moves the change time, which no program can set back, so a file changed in place
            // and given its old modification time again (`touch -r`) is read all the same.
            const bool newer =
                age != -1 && quint32(m_project.File.DataFileAges[static_cast<size_t>(before)]) < quint32(age);
            due = newer || (known && (now.Size != seen->second.Signature.Size ||
                                      now.Modified != seen->second.Signature.Modified ||
                                      now.Changed != seen->second.Signature.Changed));
        }
        if (!due)
            continue;

        // No box: a last line still without its line end waits for the change that finishes it,
        // and a read that fails keeps the data of the last good one and is said below.
        TDataRead watch(m_project.ReadContext(), TReadWay::Watched);
        const TReadResult got = watch.File(reference, ReadFlags::Force | ReadFlags::NoMissingReport, false);
        const int after = IndexOfPath(m_project.File.DataFiles, reference);
        if (after >= 0 && after < static_cast<int>(m_project.File.DataFileAges.size()) && age != -1)
            m_project.SetDataFileAge(after, age);
        // A re-read that gives no row has failed too, and keeps the data of the last good one.
        if (got.Failed()) {
            m_project.File.Watched[reference] = {now, true};
            trouble = WatchTroubleText(reference, got.Reason);
            continue;
        }
        changed = true;
    }
    if (changed)
        m_view.RedrawGraph();
    if (!trouble.isEmpty())
        m_status.SetStatusText(trouble);
    m_timer.MainTimer().start();
}

void TDataWatch::ActionPasteFromClipExecute()
{
    // As much text as another process may send in one command. More is a file's worth, which
    // reads from a file in a fraction of the memory the clipboard's copy of it takes.
    constexpr qsizetype MaxPastedChars = qsizetype(64) << 20;
    const qsizetype size = QGuiApplication::clipboard()->text().size();
    if (size > MaxPastedChars) {
        ShowMessageDlg(
            QStringLiteral("The clipboard holds %1 MB of text, more than the %2 MB a paste reads.\n"
                           "Save the text as a file and open that instead.")
                .arg((size + (1 << 20) - 1) >> 20)
                .arg(MaxPastedChars >> 20),
            mtError, mbOKOnly, &m_window);
        return;
    }
    ReadDataText(m_project, DataSources::Clipboard, nullptr);
    m_commands.EnableDataUI();
}
