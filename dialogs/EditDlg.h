#pragma once

#include "dialogs/EditRules.h"
#include "dialogs/EditServices.h"
#include "dialogs/EditWidgets.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsTypes.h"
#include "select/Legend.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TCanvas;
class TGraphModel;
class TStringGridModel;
struct TDrawOption;

// The parameter editor: one modal dialog with six pages, one per table; the caller picks the
// page, the row edited is the table's current row. Activation copies the row into the controls,
// OK (and a step to the previous or next row) writes them back; the project is marked modified
// when the written row differs from the loaded one, leaving aside limits the renderer chooses.
//
// A row whose cells do not convert is not loaded at all: the frame names the bad cell, and the
// row cannot be written back until another row was loaded whole.
//
// The editor works on the services it is made with, those of the document it edits, for its
// whole life; one given none edits no table.
class TEditDlg : public QDialog
{
public:
    explicit TEditDlg(QWidget* parent = nullptr);
    explicit TEditDlg(TEditDlgServices& services, QWidget* parent = nullptr);
    ~TEditDlg() override;

    // The services it works on; they outlive the editor.
    TEditDlgServices& Services() const { return *m_services; }

    // ---- frame ---------------------------------------------------------------------------
    void SetActivePage(int page);
    int ActivePage() const;
    void FormActivate(bool withSender = true);
    // Writes the row back: always without a sender, with one only when OK was chosen.
    void FormDeactivate(bool withSender);
    // Saves, moves by step (-1 or 1) and loads the new row.
    void ToolButtonFwdNextClick(int step);
    void accept() override;

    const TStringGridModel* EditGrid = nullptr;
    QStringList RowCopy;
    bool Changed = false;
    TFont TextFont;
    bool TagFollowsName = false;
    // Whether the current row was loaded whole; false keeps it from being written.
    bool RowLoaded() const { return m_rowLoaded; }
    // Why the row was not loaded (empty when it was).
    QString LoadError() const;

    QStackedWidget* PageControl1;
    std::array<QWidget*, EditPageCount> TabSheets{};
    QAction* ActionBeforeItem;
    QAction* ActionNextItem;
    QToolButton* ToolButtonFwd;
    QToolButton* ToolButtonNext;
    QLabel* LabelLoadError;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    int HelpContext() const { return m_helpContext; }

    // ---- axis page -----------------------------------------------------------------------
    TComboEdit* JvComboEditTitle;
    QLineEdit* EditScaleA;
    QLineEdit* EditScaleB;
    QLineEdit* MaskEditMax;
    QLineEdit* MaskEditMin;
    QLineEdit* MaskEditPitch;
    QSpinBox* JvSpinEditGrid;
    QGroupBox* RadioGroupType;
    QButtonGroup* RadioTypeItems;
    QSpinBox* JvSpinEditMean;
    QCheckBox* JvCheckBoxMin;
    QCheckBox* JvCheckBoxMax;
    QCheckBox* JvCheckBoxPitch;
    QCheckBox* JvCheckBoxGrid;
    QPushButton* ButtonAllAuto;
    QGroupBox* GroupBoxTimeFormat;
    QLineEdit* EditTimeFormat;
    QListWidget* ListBoxTimeFormat;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton4;

    int AxisKindIndex() const;
    void SetAxisKindIndex(int kind);
    void RadioGroupTypeClick();
    void EditScaleChange(int tag);
    void CheckBoxClick(int tag);
    void ButtonAllAutoClick();
    void ListBoxTimeFormatClick();
    // The mask of a limit edit in the form the page built it (empty when cleared).
    QString EditMaskOf(const QLineEdit* edit) const;
    // Whether the scale's factor and offset and every fixed limit of the axis page read as a
    // number, a date or a time; the first that does not is named in a message and gets the
    // focus.
    bool AxisLimitsConvert();
    // The text a value edit of the axis page stores: a number, date or time as a plain number
    // with a point, anything else (an expression) as typed.
    QString StoredValueText(const QString& typed);
    // The check OK and the row steps make before the row is written: false after a message
    // that names what cannot be saved.
    bool RowCanBeSaved();

    // ---- block page ----------------------------------------------------------------------
    TComboEdit* JvComboEditBlockName;
    TComboEdit* JvComboEditTagName;
    QGroupBox* JvGroupBoxBlock;
    QGroupBox* JvGroupBoxTag;
    QTabBar* TabControlYR;
    TColorCombo* JvColorComboBoxY;
    QLabel* Label6;
    QGroupBox* JvGroupBoxMarkY;
    TDrawnCombo* ComboBoxMarkY;
    QSpinBox* JvSpinEditMarkSizeY;
    QSpinBox* JvSpinEditMarkWidthY;
    QGroupBox* JvGroupBoxLineY;
    TDrawnCombo* ComboBoxLineY;
    QComboBox* ComboBoxCurveY;
    QSpinBox* JvSpinEditLineWidthY;
    QSpinBox* JvSpinEditLinePitchY;
    QCheckBox* JvCheckBoxR;
    TDrawnCombo* ComboBoxTagOrigin;
    QCheckBox* JvCheckBoxTagOrigin;
    QSpinBox* JvSpinEditTagAngle;
    QCheckBox* JvCheckBoxTagAngle;
    QCheckBox* CheckBoxTagPos;
    QGroupBox* JvGroupBoxY;
    std::array<QCheckBox*, 5> CheckBoxY{};
    std::array<QCheckBox*, 5> CheckBoxR{};
    QCheckBox* CheckBoxDefault;
    QLabel* Image1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton3;

    // The side not shown on TabControlYR, parked while the other is edited (the "Tags").
    struct TParkedSide
    {
        TColor Color = 0;
        int Mark = 0;
        int Line = 0;
        int Curve = 0;
        int MarkSize = 0;
        int MarkWidth = 0;
        int LineWidth = 0;
        int LinePitch = 0;
        bool MarkOn = false;
        bool LineOn = false;
    };
    TParkedSide Parked;
    void TabControlYRChange();
    void JvCheckBoxRClick(bool withSender = true);
    void JvGroupBoxYClick();
    void JvComboEditBlockNameEnter();
    void JvComboEditBlockNameChange();
    void SampleReDraw(bool withSender = true);
    std::int32_t EncodeMarkCode() const;
    std::int32_t EncodeLineCode() const;

    // ---- position page -------------------------------------------------------------------
    QLineEdit* EditTitle1;
    QComboBox* ComboBoxPaper;
    QSpinBox* JvSpinEditYcount;
    QSpinBox* JvSpinEditX0;
    QSpinBox* JvSpinEditY0;
    QSpinBox* JvSpinEditDX;
    std::array<QSpinBox*, 5> JvSpinEditDY{};
    QSpinBox* JvSpinEditDYY;
    QSpinBox* JvSpinEditW;
    QSpinBox* JvSpinEditH;
    QLabel* Image2;
    void ComboBoxPaperChange();
    void JvSpinEditYcountChange();
    void DrawGraphSample();
    // The frames of the last preview, (left, top, right, bottom) in preview pixels.
    std::vector<TRect> PreviewFrames;

    // ---- text page -----------------------------------------------------------------------
    TComboEdit* JvComboEdit1;
    QToolButton* SpeedButton2;
    TDrawnCombo* ComboBox1;
    QSpinBox* JvSpinEditAngle;
    QGroupBox* JvGroupBoxBox;
    QSpinBox* JvSpinEditWidth;
    QSpinBox* JvSpinEditSpace;
    QCheckBox* CheckBoxBack;
    TColorCombo* JvColorComboBoxBack;

    // Font buttons: Tag 1 axis title, 2 tick labels, 3 block list, 4 tag; any other the text's.
    void FontButtonClick(int tag);
    // Line-list buttons: the edit's text opened as lines with the font and alignment it is drawn with.
    void JvComboEditButtonClick(TComboEdit* edit);
    // The font and alignment JvComboEditButtonClick opens an edit with.
    const TFont* LineListFont(const TComboEdit* edit);
    TLineAlign LineListAlign(const TComboEdit* edit) const;

    // ---- arrow and image pages -------------------------------------------------------------
    QSpinBox* JvSpinEditXA0;
    QSpinBox* JvSpinEditYA0;
    QSpinBox* JvSpinEditXA1;
    QSpinBox* JvSpinEditYA1;
    TDrawnCombo* ComboBoxType0;
    TDrawnCombo* ComboBoxType1;
    QSpinBox* JvSpinEditWidth2;
    TColorCombo* JvColorComboBoxArow;
    QLineEdit* JvFilenameEdit1;
    QToolButton* FilenameButton;
    QSpinBox* JvSpinEditLeft;
    QSpinBox* JvSpinEditTop;
    QDoubleSpinBox* JvSpinEditScale;
    TDrawnCombo* ComboBox2;
    QCheckBox* CheckBox2;
    // Folder the image file dialog opens in.
    QString ImageInitialDir;

private:
    void BuildFrame();
    QWidget* BuildAxisPage();
    QWidget* BuildBlockPage();
    QWidget* BuildPositionPage();
    QWidget* BuildTextPage();
    QWidget* BuildArrowPage();
    QWidget* BuildImagePage();

    // Loaders answer false with the bad cell in m_loadError, having changed no control.
    bool LoadAxisPage();
    bool LoadBlockPage();
    bool LoadPositionPage();
    bool LoadTextPage();
    bool LoadArrowPage();
    bool LoadImagePage();
    // Savers write the row into EditGrid and return it as the change test must see it.
    void SaveAxisPage(TDocumentEdit& edit, int row);
    void SaveBlockPage(TDocumentEdit& edit, int row);
    void SavePositionPage(TDocumentEdit& edit, int row);
    void SaveTextPage(TDocumentEdit& edit, int row);
    void SaveArrowPage(TDocumentEdit& edit, int row);
    void SaveImagePage(TDocumentEdit& edit, int row);

    // Strict integer of RowCopy item col; false (and the bad cell noted) when it is none.
    bool StrictInt(int col, int& value);
    int IntDef(int col, int fallback) const;
    QString Cell(int col) const;
    QStringList GridRow(int row) const;
    // Index of a limit edit: 0 minimum, 1 maximum, 2 pitch.
    int LimitIndex(const QLineEdit* edit) const;
    // Shows `text` in a limit edit; `value` is the number the text was made from (NaN when it
    // was made from none).
    void SetLimitText(QLineEdit* edit, const QString& text, bool timeMask,
                      double value = std::numeric_limits<double>::quiet_NaN());
    void ShowLimits(int kind);
    void ChooseImageFile();
    // A list shows the item of a value; a value it does not offer shows no selection and is
    // kept, so saving an unselected list writes the row's own value back.
    void SetListValue(QComboBox* list, int value);
    int ListValue(const QComboBox* list) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Services of its own for an editor given none.
    TEditDlgServices m_ownServices;
    TEditDlgServices* m_services = &m_ownServices;
    int m_helpContext = 210;
    bool m_rowLoaded = false;
    QString m_loadError;
    bool m_loading = false;
    // The image scale as loaded, written back untouched unless the control was changed.
    double m_loadedScaleShown = 0;
    QString m_loadedImagePath;
    std::array<QString, 3> m_limitMasks;
    // What each limit edit was last given to show, and the number behind it.
    struct TShownLimit
    {
        QString Text;
        double Value = std::numeric_limits<double>::quiet_NaN();
    };
    std::array<TShownLimit, 3> m_limitShown;
    // The limits' edits name the ends of a time axis as moments (dates and times), which the
    // axis places by its own count of days.
    bool m_limitsAsMoments = false;
    std::map<const QComboBox*, int> m_listValues;
};

// Runs the editor modally on the current row of the page's table through the dialog seam;
// true when it closed with OK.
bool ExecEditDlg(TEditDlg& dialog, int page);
