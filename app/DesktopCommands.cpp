// The program's ties to the desktop and the maker.
#include "app/DesktopCommands.h"

#include "app/Project.h"

#include "app/Icons.h"

#include "common/MessageDlg.h"
#include "common/Process.h"
#include "common/SysFacts.h"
#include "platform/rtl/IniFile.h"
#include "platform/sys/FileTypes.h"
#include "select/Select.h"
#include "update/WebUpdate.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// Settings written by a program from this version on have seen the question.
constexpr int AssociationQuestionVersion = 322;

} // namespace

void TDesktopCommands::associateEXT1Click()
{
    TFileTypeRegistration registration;
    registration.ProgramPath = GetProgramPath();
    registration.Extension = QStringLiteral(".kvx");
    registration.ProgId = QStringLiteral("KurvexProjectFile");
    registration.Description = QStringLiteral("Kurvex project file");
    registration.IconName = QStringLiteral("kurvex");
    registration.IconSvg = ProgramIconSvg();
    // The type is registered for the user alone, which needs no raised rights: the program
    // writes it itself.
    // The reason goes with the message, as it does for settings that are not kept: a folder
    // another user could change is the user's to set right.
    QString why;
    QString notice;
    if (!RegisterFileType(registration, &why, &notice))
        ShowMessageDlg(QStringLiteral("error!!  associate FileExt(kvx)") + (why.isEmpty() ? QString() : u'\n' + why),
                       mtError, mbOKOnly, nullptr);
    else if (!notice.isEmpty())
        ShowMessageDlg(notice, mtWarning, mbOKOnly, nullptr);
}

void TDesktopCommands::OfferFileAssociation()
{
    // Asked at most once per start: the answer is only stored when the program ends, and a
    // No must not bring the question back at every data file.
    if (m_associationOffered || ReadFileVersion(*m_project.Settings()) >= AssociationQuestionVersion ||
        !GetAssociatedCommand(QStringLiteral("kvx"), false).isEmpty())
        return;
    m_associationOffered = true;
    if (ShowMessageDlg(QStringLiteral("FileExt(kvx) associate to Kurvex?"), mtInformation, mbYesNo,
                       &m_window) == mrYes)
        associateEXT1Click();
}

void TDesktopCommands::UpdateCheckClick()
{
    // Without an address the check says so itself instead of failing to connect.
    CheckWebUpdate(HomePageUrl(), QFileInfo(GetProgramPath()).fileName(), true, 0, &m_messages);
}
