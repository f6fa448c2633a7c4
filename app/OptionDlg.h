#pragma once

#include "app/WindowServices.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class TComboEdit;
class TProject;
struct TMainActions;

// The option dialog: the drawing options of the open project on six pages. The controls are
// loaded once when the dialog opens and copied back at OK; the font buttons change the fonts
// at once, and Cancel keeps what they changed. Check boxes bound to main-window actions run them
// at once.
// OK also sets the main timer's interval (and starts it) and whether the dock sites take windows.
class TOptionDlg : public QDialog
{
public:
    TOptionDlg(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
               TDockSites& docks, TFontChooser& fonts);

    QTabWidget* PageControl1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The controls from the options (once per opening; a later activation keeps the edits).
    void FormActivate();
    // The controls into the options, the timer interval and the dock sites.
    void OKBtnClick();
    // The check OK makes before the dialog closes: whether every typed number reads as one;
    // the first that does not is named in a message, its page shown and the field focused.
    bool ValuesConvert();
    // Whether a font button changed a font since the dialog opened (the change is made at
    // once and stays, whatever button closes the dialog).
    bool FontsChanged();
    void RadioGroupGridTypeClick();
    // Font button `tag`: 0 block, 1 upper title, 2 lower title, 3 scale, 4 axis, 5 tag.
    void SpeedFontSetClick(int tag);
    // The "..." button of title field `tag` (1 upper, 2 lower): the title edited as lines.
    void JvComboEditButtonClick(int tag);
    // Double-click on one of a group of five axis offsets: all five take its value.
    void AxisGroupDblClick(QDoubleSpinBox* clicked);

    // A control by its name (tests and the layout).
    template <class T> T* Control(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFont* FontOfTag(int tag);
    void BuildPages();

    TProject& m_project;
    TMainActions& m_actions;
    TMainTimer& m_timer;
    TDockSites& m_docks;
    TFontChooser& m_fonts;
    bool m_loaded = false;
    std::vector<std::function<void()>> m_loaders;
    std::vector<std::function<void()>> m_savers;
    std::array<TFont, 6> m_fontsAtOpen;
    std::vector<std::vector<QDoubleSpinBox*>> m_axisGroups;
    std::array<TComboEdit*, 2> m_titleEdits{};
};

// The page shown by an option command: tags 1 to 5 pick their page and remember it, tag 0 the
// page remembered last (also at a Cancel).
int OptionPageForTag(int tag);
void RememberOptionPage(int page);
