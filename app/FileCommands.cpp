// The File menu of the main window: opening projects and data files (also from the recent lists
// and archives), saving, the data-file format, and the recent lists shown in the menus.
#include "app/FileCommands.h"

#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "common/TextHelpers.h"
#include "data/Archive.h"
#include "data/ArcOpenDlg.h"
#include "data/DataReader.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QTimer>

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

TFileCommands::TFileCommands(TFormMain& main) : m_main(main) {}

void TFileCommands::FileMenuExecute(int which)
{
    const auto fill = [this](const TStringList& list, std::array<QAction*, 16>& items) {
        const QFontMetrics metrics(m_main.font());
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
        fill(m_main.Project.ProjectHistory, m_main.Actions.ActionReOpenKvx);
        m_main.Actions.KReOpenKvx->setEnabled(m_main.Actions.ActionReOpenKvx[0]->isVisible());
        m_main.Actions.ActionDelAllKVX->setEnabled(m_main.Actions.KReOpenKvx->isEnabled());
    }
    if (which != 1) {
        fill(m_main.Project.File.DataFileHistory, m_main.Actions.ActionReOpenData);
        m_main.Actions.KReOpenData->setEnabled(m_main.Actions.ActionReOpenData[0]->isVisible() &&
                                               m_main.Project.IsOpen());
        m_main.Actions.ActionDelAllDATA->setEnabled(m_main.Actions.KReOpenData->isEnabled());
    }
    m_main.StartDeadLinkChecks(which);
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
    choice.Folder = m_main.Project.File.Format.DataDir;
    m_main.Timer1->stop();
    const QStringList chosen = ChooseFiles(&m_main, choice);
    if (!chosen.isEmpty()) {
        const QString path = chosen.front();
        if (tag == 0) {
            m_main.Project.Open(path, false, false);
        } else if (IsArchiveName(path)) {
            TArcOpenDlg dialog(&m_main);
            dialog.Messages = &m_main;
            dialog.ArchiveName = path;
            dialog.MultiSelect = false;
            if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.FileName.isEmpty())
                m_main.Project.OpenData(path + u'|' + dialog.FileName);
        } else {
            m_main.Project.OpenData(path);
        }
    }
    m_main.Timer1->start();
}

void TFileCommands::ActionOpenDataExecute()
{
    if (!m_main.Project.IsOpen())
        return;
    TFileChoice choice;
    const QString wild = m_main.Project.File.Format.WildCard;
    choice.Filter = Str116 + wild + Str117 + wild + u'|' + Str118;
    choice.MultiSelect = true;
    choice.Title = Str119;
    choice.Folder = m_main.Project.File.Format.DataDir;
    m_main.Timer1->stop();
    const QStringList chosen = ChooseFiles(&m_main, choice);
    if (!chosen.isEmpty()) {
        TStringList files;
        if (chosen.size() == 1 && IsArchiveName(chosen.front())) {
            TArcOpenDlg dialog(&m_main);
            dialog.Messages = &m_main;
            dialog.ArchiveName = chosen.front();
            dialog.Filter = choice.Filter;
            dialog.MultiSelect = true;
            if (ExecModalDialog(dialog) == QDialog::Accepted)
                for (const QString& member : dialog.Files)
                    files.Add(chosen.front() + u'|' + member);
        } else {
            for (const QString& path : chosen)
                files.Add(path);
            files.CustomSort([](const TStringList& list, int a, int b) {
                return QString::localeAwareCompare(list[a].toLower(), list[b].toLower());
            });
        }
        ReadDataFiles(m_main.Project.ReadContext(), files, ReadFlags::AskReopen);
        m_main.EnableDataUI();
    }
    m_main.Timer1->start();
}

void TFileCommands::ActionHistoryOpenExecute()
{
    m_main.Project.Open(
        m_main.Settings()->ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()), false,
        true);
}

void TFileCommands::ActionReOpenKvxExecute(int index)
{
    if (index < 0 || index >= m_main.Project.ProjectHistory.Count())
        return;
    // A copy: offering to save the open project puts it at the top of this same list, which
    // would move another entry under a reference into the list (or free it).
    const QString path = m_main.Project.ProjectHistory[index];
    m_main.Project.Open(path, false, false);
}

void TFileCommands::ActionReOpenDataExecute(int index)
{
    if (index < 0 || index >= m_main.Project.File.DataFileHistory.Count() || !m_main.Project.IsOpen())
        return;
    // A recent entry that is loaded and unchanged is read again only when the user says so.
    TStringList files;
    files.Add(m_main.Project.File.DataFileHistory[index]);
    ReadDataFiles(m_main.Project.ReadContext(), files, ReadFlags::AskReopen);
    m_main.EnableDataUI();
    m_main.Desktop.OfferFileAssociation();
}

bool TFileCommands::ActionSaveKVXExecute(bool withSender)
{
    return m_main.Project.File.IsBound() && m_main.Project.Save(QString(), withSender);
}

bool TFileCommands::ActionSaveAsKVXExecute()
{
    if (!m_main.Project.File.IsBound())
        return false;
    TFileChoice choice;
    choice.Filter = Str114;
    choice.FilterIndex = 1;
    choice.Folder = m_main.Project.File.Format.DataDir;
    choice.FileName = m_main.Project.File.Format.ProjectName;
    choice.Title = m_main.Actions.ActionSaveAsKVX->text();
    choice.DefaultExt = QStringLiteral("kvx");
    choice.Save = true;
    m_main.Timer1->stop();
    const QStringList chosen = ChooseFiles(&m_main, choice);
    m_main.Timer1->start();
    return !chosen.isEmpty() && m_main.Project.Save(chosen.front(), true);
}

void TFileCommands::ActionEditKVXExecute(bool withSender)
{
    m_main.Timer1->stop();
    if (ExecFormatFileDlg(*m_main.FormatFileDlg, m_main.Project.File.Format, withSender) && withSender) {
        m_main.EnableSave();
        m_main.Project.File.Ini.Rename(m_main.Project.File.Path(), false);
        m_main.UpdateCaption();
    }
    m_main.Timer1->start();
}
