#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QFile;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class AxisTableServices;
class TDataFileFormat;
class TKvStrGrid;
class TWorksheet;

// The data-file format dialog: shows how a data file will be read and lets the user adjust the
// project's format record. It works on the record directly and writes back only on OK. With
// Cancel disabled it confirms a freshly detected format (flags, name row, binary layout and the
// book's orientation can be changed); with Cancel enabled it edits the project's format.
class TFormatFileDlg : public QDialog
{
public:
    explicit TFormatFileDlg(QWidget* parent = nullptr);
    ~TFormatFileDlg() override;

    // The axis table of the project the dialog is shown for: the binary page titles its fields
    // after that table's data rows. None: the fields are titled "Value1", "Value2", ...
    const AxisTableServices* AxisTable = nullptr;

    // Sets the controls for the mode: with a sender the dialog edits (Cancel on, layout fixed),
    // without one it confirms a new file.
    void SetMode(bool withSender);
    bool ConfirmMode() const;
    // Copies the record into the controls and builds the preview.
    void FormShow(TDataFileFormat& format);
    // Checks the controls and writes them into the record; false (after a message) when a value
    // cannot be stored, so the dialog stays open.
    bool WriteBack();
    // When set, the write of the checked controls into the record is handed to this (the
    // project's command), which makes it by calling `write`.
    std::function<void(const std::function<void()>& write)> Commit;
    // Whether the record was written since the last FormShow.
    bool Written() const { return m_written; }

    void TabControl1Change();
    void CheckBoxVisibleOnlyClick();
    void StrGrid1ToggleFlag(int col);
    void StrGrid1CtrlClick(int col, int row);
    // Frames the flag of the current column while the grid has the keyboard.
    void ShowFlagFocus();
    void JvSpinEditCountChange();
    void RadioGroup1Click();
    void StrGrid2Click();
    void CheckBoxAutoStepClick();
    void BinaryPreview();
    void UpdateCaretPos();

    QLineEdit* EditName;
    QLineEdit* EditWildCard;
    QLabel* Label3;
    QSpinBox* JvSpinEditDummyLine;
    QSpinBox* JvSpinEditLineStep;
    QLineEdit* EditBlock;
    QStackedWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QLineEdit* EditSkipChar;
    QSpinBox* JvSpinEditBlockMin;
    QSpinBox* JvSpinEditBlockMax;
    QLabel* LabelPos;
    QPlainTextEdit* RichEdit1;
    QLineEdit* EditBlockCol;
    QCheckBox* CheckBoxNextLine;
    QSpinBox* JvSpinEditNameRow;
    QCheckBox* CheckBoxVisibleOnly;
    QCheckBox* CheckBoxReverseCell;
    QTabBar* TabControl1;
    TKvStrGrid* StrGrid1;
    QGroupBox* RadioGroup1;
    QButtonGroup* RadioItems;
    QSpinBox* JvSpinEdit1;
    QSpinBox* JvSpinEditCount;
    QCheckBox* CheckBoxAutoStep;
    QSpinBox* JvSpinEditLineMax;
    QLineEdit* EditBlockColBin;
    TKvStrGrid* StrGrid2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    void accept() override;
    // Escape and the window's close button cancel only while Cancel is offered: a new
    // project's format must be confirmed.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void RebuildSheetTabs();
    // Reads the book again in that mode, as much of it as the preview shows.
    void HoldPreviewBook(bool visibleOnly);
    int RadioItemIndex() const;
    void SetRadioItemIndex(int index);

    TDataFileFormat* m_format = nullptr;
    // The project's name as the name field showed it, without its ".kvx".
    QString m_shownName;
    std::unique_ptr<QFile> m_previewStream;
    bool m_dataFilePresent = false;
    bool m_written = false;
    bool m_filling = false;
    // The name is to take the keys, selected, once the window is active.
    bool m_nameOnActive = false;
    std::uint8_t m_clickShift = 0;
    // The column whose flag cell shows the keyboard focus.
    int m_flagFocusCol = -1;
};

// Opens the dialog modally through the program's dialog seam for the record; true when it closed
// with OK (the record then holds the controls' values).
bool ExecFormatFileDlg(TFormatFileDlg& dialog, TDataFileFormat& format, bool withSender);
