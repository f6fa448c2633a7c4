#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TMessageSink;

// The archive member dialog: lists the members of one archive that match the chosen file
// type so the user can pick one or several. The caller sets ArchiveName (and may set Filter,
// MultiSelect and FilterIndex), shows it modally and reads FileName, FilterIndex and Files.
class TArcOpenDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TArcOpenDlg(QWidget* owner);

    QListWidget* ListBox1;
    QWidget* Panel1;
    QLabel* Label2;
    QComboBox* FilterComboBox1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    QString ArchiveName;
    QString Filter;   // "description|mask|description|mask..."
    QString FileName; // the focused member when the dialog closed
    bool MultiSelect;
    int FilterIndex;   // from 0
    QStringList Files; // the selected members when the dialog closed, sorted
    // Where an archive that cannot be listed is said (over the dialog's owner, the main window).
    TMessageSink* Messages = nullptr;

    // Loads the filter, applies the selection mode, takes the archive as caption and lists.
    void FormActivate();
    // Rebuilds the member list for the chosen file type.
    void FilterComboBox1Click();
    void ListBox1DblClick();
    // Captures the choice.
    void FormDeactivate();

    // The masks of each filter item, in item order (for the list and for tests).
    const QStringList& FilterMasks() const { return FMasks; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadFilter(const QString& filter);
    QStringList FMasks;
    bool FActivated = false;
    bool FClosing = false;
};
