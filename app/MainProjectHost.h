#pragma once

#include "app/Project.h"

class TFormMain;

// The main window as the project's host: the project's questions and messages go to message
// boxes, its steps of opening and closing to the window's widgets and the other windows, and
// each change of a plain value to the widget that shows it. It is also the format detection's
// way to the format dialog.
class TMainProjectHost : public TProjectHost, public FormatDialogServices
{
public:
    explicit TMainProjectHost(TFormMain& main) : m_main(main) {}

    void ProjectChanged(TProjectChange change, TMainCheck item) override;
    void DocumentEdited(const QString& what) override;
    QString AxisRowsRefusal(const std::map<int, TStringList>& rows) override;
    TMessageSink* Messages() override;
    void ShowError(const QString& text) override;
    void ShowWarning(const QString& text) override;
    TSaveAnswer AskSaveChanges(const QString& projectName) override;
    bool AskReplaceByNewProject(const QString& path, const QString& freeName) override;
    void ProjectUnloaded() override;
    void ClearView() override;
    void ProjectBound() override;
    void ProjectDropped() override;
    void DrawGraph() override;
    bool AltHeld() override;
    void DataRead(bool draw) override;
    void InvalidateGraph() override;
    void ProjectRenamed() override;
    bool TabSettled() override;

    void SetStatusText(const QString& text) override;
    void SetSplashPath(const QString& path) override;
    void BeginHourglass() override;
    void EndHourglass() override;
    void SetTimerEnabled(bool enabled) override;
    FormatDialogServices* FormatDialog() override { return this; }
    void ShowFormatDialog() override;
    const TStringGridModel* FormatPreviewGrid() override;
    bool FormatNextLineChecked() override;
    std::vector<QStringList> FormatPreviewRows() override;
    void SetFormatPreviewRows(const std::vector<QStringList>& rows) override;

private:
    TFormMain& m_main;
};
