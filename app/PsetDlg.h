#pragma once

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class TGraphModel;
class TPrinter;

// The glue between a page layout's paper and the printer's settings.
class TPrintSet
{
public:
    QStringList GetPrinters() const;
    int GetPrinterIndex() const;
    // An index outside the list selects the default printer, with the driver's default settings.
    void SelectPrinter(int index);
    // Paper index 0 A4, 1 A3, orientation index 0 portrait, 1 landscape; any other index leaves
    // its setting as the driver has it. The copies are always written. With showDialog the
    // driver's properties dialog opens on the result.
    void ApplyPaperToPrinter(int paperIndex, int orientationIndex, int copies, bool showDialog,
                             QWidget* parent);
};

// The dialog the print command shows: printer, copies, which tabs, one sheet or many, grey
// scale, a preview and the printer's own properties.
class TPrnSetDlg : public QDialog
{
public:
    explicit TPrnSetDlg(QWidget* parent = nullptr);

    QComboBox* ComboBox1;
    QPushButton* ButtonProperty;
    QSpinBox* JvSpinEditCopies;
    QGroupBox* RadioGroupTabs;
    QListWidget* CheckListBoxTabs1;
    QCheckBox* JvCheckBoxSamePage;
    QCheckBox* CheckBoxBW;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* ButtonCopy;
    QPushButton* ButtonPreview;
    QFrame* PanelPreview;
    QLabel* PanelPreviewCaption;
    QLabel* ImagePreview;

    int TabsMode() const;
    void SetTabsMode(int index);
    QStringList TabItems() const;
    // New items, all unticked.
    void SetTabItems(const QStringList& items);
    bool TabChecked(int index) const;
    void SetTabChecked(int index, bool checked);

    // Shows the dialog modally (through the program's dialog seam) and returns its modal
    // result: mrOk to print, mrYes to copy, mrCancel.
    int Execute();

    void FormShow();
    void ComboBox1Change();
    // With a sender (the button) the printer's properties dialog opens every time; the copy
    // count is written every time, the paper and orientation only when the layout's paper
    // differs from the one written last.
    void ButtonPropertyClick(bool withSender);
    void RadioGroupTabsClick();
    void ButtonPreviewClick();
    void PanelPreviewClick();
    // Whether the current layout's paper differs from the one written into the printer last.
    bool PaperChanged() const;
    int AppliedPaperCode() const { return m_appliedPaperCode; }

    // The paper code of the current page layout (the main window gives its project's); 0 unset.
    std::function<int()> PaperCode;
    // Renders the preview into the image within the given height and width.
    std::function<void(QLabel* image, int maxHeight, int maxWidth)> Preview;

    TPrintSet PrintSet;
    bool PreviewShown() const { return m_previewShown; }

protected:
    // A click on the preview (its image or its title) hides it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* m_tabsGroup;
    bool m_previewShown = false;
    int m_appliedPaperCode = -1;
};

// The paper code of the model's current page layout; 0 when it is not a number.
int CurrentPaperCode(const TGraphModel& model);
