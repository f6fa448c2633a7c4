// The File menu of the main window: opening projects and data files (also from the recent lists
// and archives), saving, the data-file format, and the recent lists shown in the menus.
#include "app/FileCommands.h"

#include "app/FileChooser.h"
#include "app/DesktopCommands.h"
#include "app/MainActions.h"
#include "app/Project.h"
#include "common/MessageDlg.h"
#include "common/TextHelpers.h"
#include "data/Archive.h"
#include "data/ArcOpenDlg.h"
#include "data/DataReader.h"
#include "data/FileFormat.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/MenuText.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <array>
#include <utility>

namespace {

constexpr int RecentSlots = 16;

const QString Str114 = QStringLiteral("Kurvex Project Files(*.KVX)|*.kvx");
const QString Str113 = QStringLiteral("Open Reference Data File");
const QString Str115 = QStringLiteral("Open Project file(*.KVX)");
const QString Str116 = QStringLiteral("Archive Files(*.LZH;*.ZIP) + ");
const QString Str117 = QStringLiteral("|*.lzh;*.zip;");
const QString Str118 = QStringLiteral("All Files(*.*)|*.*");
const QString Str119 = QStringLiteral("Open Data Files(Read Only)");

bool IsArchiveName(const QString& path)
{
    const QString ext = ExtractFileExt(path);
    return ext.compare(QStringLiteral(".lzh"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QStringLiteral(".zip"), Qt::CaseInsensitive) == 0;
}

} // namespace

TFileCommands::TFileCommands(QWidget& window, TMessageSink& messages, TProject& project,
                             TMainActions& actions, TMainTimer& timer, TCommandStates& commands,
                             TRecentListChecks& recent, TLazyWindow<TFormatFileDlg>& formatDlg,
                             TDesktopCommands& desktop)
    : m_window(window), m_messages(messages), m_project(project), m_actions(actions), m_timer(timer),
      m_commands(commands), m_recent(recent), m_formatDlg(formatDlg), m_desktop(desktop)
{
}

void TFileCommands::FileMenuExecute(int which)
{
    const auto fill = [this](const TStringList& list, std::array<QAction*, 16>& items) {
        const QFontMetrics metrics(m_window.font());
        const TTextWidth width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
        for (int i = 0; i < RecentSlots; ++i) {
            const bool shown = i < list.Count();
            items[i]->setVisible(shown);
            if (shown) {
                SetPathCaption(items[i], list[i], i, 360, width, true);
                items[i]->setEnabled(true);
            }
        }
    };
    if (which != 2) {
        fill(m_project.ProjectHistory, m_actions.ActionReOpenKvx);
        m_actions.KReOpenKvx->setEnabled(m_actions.ActionReOpenKvx[0]->isVisible());
        m_actions.ActionDelAllKVX->setEnabled(m_actions.KReOpenKvx->isEnabled());
    }
    if (which != 1) {
        fill(m_project.File.DataFileHistory, m_actions.ActionReOpenData);
        m_actions.KReOpenData->setEnabled(m_actions.ActionReOpenData[0]->isVisible() && m_project.IsOpen());
        m_actions.ActionDelAllDATA->setEnabled(m_actions.KReOpenData->isEnabled());
    }
    m_recent.StartDeadLinkChecks(which);
}

void TFileCommands::MIniSameDirClick()
{
    // The check mark is the choice; it takes effect when the program closes.
}

void TFileCommands::ActionOpenKVXExecute(int tag)
{
    TFileChoice choice;
    if (tag != 0) {
        choice.Filter = Str118 + u'|';
        const std::array<std::pair<const char*, const char*>, 4> types = {{
            {"DataFiles(*.dat)", "*.dat|"},
            {"Excel Books(*.xls; *.xlsx; *.xlsm)", "*.xls;*.xlsx;*.xlsm|"},
            {"OpenOffice Calc(*.ods)", "*.ods|"},
            {"CSV Files(*.csv)", "*.csv"},
        }};
        for (const auto& [description, patterns] : types)
            choice.Filter +=
                Str116 + QString::fromLatin1(description) + Str117 + QString::fromLatin1(patterns);
        choice.Title = Str113;
    } else {
        choice.Filter = Str114;
        choice.Title = Str115;
    }
    choice.Folder = m_project.File.Format.DataDir;
    m_timer.MainTimer().stop();
    const QStringList chosen = ChooseFiles(&m_window, choice);
    if (!chosen.isEmpty()) {
        const QString path = chosen.front();
        if (tag == 0) {
            m_project.Open(path, false, false);
        } else {
            for (const QString& reference : ArchiveMembersChosen(path, true))
                m_project.OpenData(reference);
        }
    }
    m_timer.MainTimer().start();
}

QStringList TFileCommands::ArchiveMembersChosen(const QString& path, bool single, const QString& filter)
{
    if (!IsArchiveName(path) || path.contains(u'|'))
        return {path};
    TArcOpenDlg dialog(&m_window);
    dialog.Messages = &m_messages;
    dialog.ArchiveName = path;
    if (!filter.isEmpty())
        dialog.Filter = filter;
    dialog.MultiSelect = !single;
    QStringList references;
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return references;
    if (single) {
        if (!dialog.FileName.isEmpty())
            references.append(path + u'|' + dialog.FileName);
    } else {
        for (const QString& member : dialog.Files)
            references.append(path + u'|' + member);
    }
    return references;
}

void TFileCommands::ActionOpenDataExecute()
{
    if (!m_project.IsOpen())
        return;
    TFileChoice choice;
    const QString wild = m_project.File.Format.WildCard;
    choice.Filter = Str116 + wild + Str117 + wild + u'|' + Str118;
    choice.MultiSelect = true;
    choice.Title = Str119;
    choice.Folder = m_project.File.Format.DataDir;
    m_timer.MainTimer().stop();
    const QStringList chosen = ChooseFiles(&m_window, choice);
    if (!chosen.isEmpty()) {
        TStringList files;
        if (chosen.size() == 1 && IsArchiveName(chosen.front())) {
            for (const QString& reference : ArchiveMembersChosen(chosen.front(), false, choice.Filter))
                files.Add(reference);
        } else {
            for (const QString& path : chosen)
                files.Add(path);
            files.CustomSort([](const TStringList& list, int a, int b) {
                return QString::localeAwareCompare(list[a].toLower(), list[b].toLower());
            });
        }
        ReadDataFiles(m_project.ReadContext(), files, ReadFlags::AskReopen);
        m_commands.EnableDataUI();
    }
    m_timer.MainTimer().start();
}

void TFileCommands::ActionHistoryOpenExecute()
{
    m_project.Open(
        m_project.Settings()->ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()), false,
        true);
}

void TFileCommands::ActionReOpenKvxExecute(int index)
{
    if (index < 0 || index >= m_project.ProjectHistory.Count())
        return;
    // A copy: offering to save the open project puts it at the top of this same list, which
    // would move another entry under a reference into the list (or free it).
    const QString path = m_project.ProjectHistory[index];
    m_project.Open(path, false, false);
}

void TFileCommands::ActionReOpenDataExecute(int index)
{
    if (index < 0 || index >= m_project.File.DataFileHistory.Count() || !m_project.IsOpen())
        return;
    // A recent entry that is loaded and unchanged is read again only when the user says so.
    TStringList files;
    files.Add(m_project.File.DataFileHistory[index]);
    ReadDataFiles(m_project.ReadContext(), files, ReadFlags::AskReopen);
    m_commands.EnableDataUI();
    m_desktop.OfferFileAssociation();
}

bool TFileCommands::ActionSaveKVXExecute(bool withSender)
{
    return m_project.File.IsBound() && m_project.Save(QString(), withSender);
}

bool TFileCommands::ActionSaveAsKVXExecute()
{
    if (!m_project.File.IsBound())
        return false;
    TFileChoice choice;
    choice.Filter = Str114;
    choice.FilterIndex = 1;
    choice.Folder = m_project.File.Format.DataDir;
    choice.FileName = m_project.File.Format.ProjectName;
    // The command's caption as a title reads: a window title has no keys to mark.
    choice.Title = StripHotkey(m_actions.ActionSaveAsKVX->text());
    choice.DefaultExt = QStringLiteral("kvx");
    choice.Save = true;
    // The file dialog does not ask before replacing: the path is judged first, as the save will
    // judge it, so that a file the save would refuse to replace (another user's, say) is refused
    // before the user is asked whether to replace it.
    m_timer.MainTimer().stop();
    const QString path = ChooseFileToWrite(&m_window, choice, [this](QString& chosen, bool& exists) {
        return !m_project.SaveRefused(chosen, &exists);
    });
    const bool saved = !path.isEmpty() && m_project.Save(path, true);
    m_timer.MainTimer().start();
    return saved;
}

void TFileCommands::ActionEditKVXExecute(bool withSender)
{
    m_timer.MainTimer().stop();
    const QString oldPath = m_project.File.Path();
    const QString oldDir = m_project.File.Format.DataDir;
    const QString oldName = m_project.File.Format.ProjectName;
    // The format as the project saves it: an OK that changed nothing is no change.
    const auto savedFormat = [this] {
        TMemIniFile ini;
        WriteFileFormat(m_project.File.Format, ini, nullptr);
        TStringList lines;
        ini.GetStrings(lines);
        return lines.Text();
    };
    const QString oldFormat = savedFormat();
    const auto changed = [&] { return m_project.File.Path() != oldPath || savedFormat() != oldFormat; };
    // The project's format takes the dialog's fields at OK, through the project's command;
    // Cancel writes nothing.
    if (withSender)
        m_formatDlg->Commit = [&](const std::function<void()>& write) {
            m_project.Edit(TDocumentEdit::Operation(QStringLiteral("data-file format"), [&] {
                write();
                return changed();
            }));
        };
    const bool written = ExecFormatFileDlg(*m_formatDlg, m_project.File.Format, withSender);
    m_formatDlg->Commit = nullptr;
    if (written && withSender) {
        // A new name that is another file's would have the next save replace that file: the
        // user is asked first, as Save As asks, once the name is judged as the save will judge
        // it; a file the save would refuse to replace (another user's, say) is refused without
        // a question. No, and a refusal, keep the project's own name.
        const QString newPath = m_project.File.Path();
        const bool taken = newPath != oldPath && FileExists(newPath);
        const QString refusal = taken ? SaveFileRefusal(newPath) : QString();
        if (!refusal.isEmpty())
            ShowMessageDlg(refusal, mtError, mbOKOnly, &m_window);
        if (taken &&
            (!refusal.isEmpty() ||
             ShowMessageDlg(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(newPath),
                            mtWarning, mbYesNo, &m_window) != mrYes))
            m_project.Edit(TDocumentEdit::Operation(QStringLiteral("data-file format"), [&] {
                m_project.File.Format.DataDir = oldDir;
                m_project.File.Format.ProjectName = oldName;
                return changed();
            }));
        m_project.File.Ini.Rename(m_project.File.Path(), false);
        m_commands.UpdateCaption();
    }
    m_timer.MainTimer().start();
}
