// The main timer: keeps the paste command enabled only while the clipboard holds text for
// loaded data, and re-reads data files that another program keeps writing.

#include "app/Main.h"

#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "platform/rtl/FileUtils.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

void TFormMain::StartTimer1()
{
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ActionPasteFromClip, &QAction::triggered, this, [this] { ActionPasteFromClipExecute(); });
    Timer1->start();
}

bool TFormMain::IsLoadedDataFile(const QString& path) const
{
    const QString full = ExpandFileName(path);
    for (int i = 0; i < Project.DataFiles.Count(); ++i)
        if (ResolveDataPath(Project.DataFiles[i], false) == full)
            return true;
    return false;
}

void TFormMain::Timer1Timer()
{
    const bool loaded = ActionCopy2ClipMeta->isEnabled();
    bool text = false;
    if (loaded) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        text = data != nullptr && data->hasText();
    }
    ActionPasteFromClip->setEnabled(loaded && text);

    // Only while no operation shows a cursor of its own.
    if (!DrawOption.bAutoRead || QApplication::overrideCursor() != nullptr)
        return;
    Timer1->stop();
    bool changed = false;
    // A read that fails takes its file off the lists, so the entries are found again by their
    // reference after every read: a stamp always lands on its own file.
    const TStringList files = Project.DataFiles;
    for (int i = 0; i < files.Count(); ++i) {
        const QString reference = files[i];
        const int before = Project.DataFiles.IndexOf(reference);
        if (before < 0 || before >= static_cast<int>(Project.DataFileAges.size()))
            continue;
        const qint32 age = FileAge(ResolveDataPath(reference, true));
        // A vanished file keeps its entry and stamp. The stamps compare as unsigned numbers:
        // from 2044 on the packed date is negative as a signed one.
        if (age == -1 || quint32(Project.DataFileAges[static_cast<size_t>(before)]) >= quint32(age))
            continue;
        ReadDataFile(reference, ReadFlags::Force | ReadFlags::NoMissingReport, false);
        const int after = Project.DataFiles.IndexOf(reference);
        if (after >= 0 && after < static_cast<int>(Project.DataFileAges.size()))
            Project.DataFileAges[static_cast<size_t>(after)] = age;
        changed = true;
    }
    if (changed)
        RedrawGraph();
    Timer1->start();
}

void TFormMain::ActionPasteFromClipExecute()
{
    ReadDataSource(DataSources::Clipboard, nullptr, -1, QString(), QString());
    EnableDataUI();
}
