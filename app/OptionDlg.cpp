/*
 * Builds the option dialog's six pages in code and carries the project's options into the controls
 * and back. The helpers inside BuildPages append a loader and a saver closure for each option they
 * bind: the first showing runs the loaders, OKBtnClick runs the savers, and the edits stay in the
 * controls in between. The OK button only runs ValuesConvert and accepts, so the check comes
 * before anything is saved. Fonts and the check boxes tied to main window actions stand outside
 * those two lists and act at once, before OK is pressed.
 */
#include "app/OptionDlg.h"

#include "app/MainActions.h"
#include "app/Project.h"
#include "common/MessageDlg.h"
#include "common/TextHelpers.h"
#include "controls/ResizeDockSite.h"
#include "controls/ScrollPage.h"
#include "dialogs/EditWidgets.h"
#include "dialogs/StListEdit.h"
#include "platform/gfx/Color.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Zero-based index of the page to open on, kept for the whole run of the program so that the next
// opening can return to it.
int g_optionPage = 0;

// Lengths without a range of their own.
constexpr double NoLimit = 1e9;

// Expects text already trimmed. "5.", ".5" and "-1e3" pass; an empty text, "1,5", "1e" and "nan"
// do not. It judges the form only: "1e999" passes here although no double can hold it, and
// ValuesConvert uses that difference to choose its message.
bool IsPlainNumberText(const QString& trimmed)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return plain.match(trimmed).hasMatch();
}

// A number the way the field shows it: plain decimal digits with a point, an optional sign and
// exponent, read alike in every locale and as the project reads the limit back; NaN for any
// other text (a decimal comma included) and for a number beyond the largest double, which the
// saved project could not read back.
double PlainNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    double value = 0;
    // The pattern is tested first, so the conversion only ever sees plain digits, and its failure
    // then means a number out of range rather than a misspelt one.
    if (!IsPlainNumberText(trimmed) || !TryStrToFloat(QStringView(trimmed), value, QLatin1Char('.')))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// What the field would show for a limit: the text the project stores, which reads back as it.
QString LimitText(double limit)
{
    return FloatToStrExact(limit, InvariantFormatSettings());
}

} // namespace

// Tags 1 to 5 choose the first five pages and are remembered: tag 3 gives index 2, the Title page.
// With any other tag, 0 for instance, the remembered page is returned unchanged. The sixth page
// has no tag and is reached only through RememberOptionPage(5).
int OptionPageForTag(int tag)
{
    if (tag >= 1 && tag <= 5)
        g_optionPage = tag - 1;
    return g_optionPage;
}

// Takes a page index and not a tag, so nothing is subtracted. It is stored without a range check
// and later returned as it is.
void RememberOptionPage(int page)
{
    g_optionPage = page;
}

// The dialog keeps references to everything it is given, so these objects must outlive it. The
// bound option fields are created here but stay unfilled until the dialog is first shown.
TOptionDlg::TOptionDlg(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
                       TDockSites& docks, TFontChooser& fonts)
    : QDialog(&window), m_project(project), m_actions(actions), m_timer(timer), m_docks(docks), m_fonts(fonts)
{
    setObjectName(QStringLiteral("OptionDlg"));
    setWindowTitle(QStringLiteral("Option Setting Dialog"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    // Length fields hold whole hundredths of a millimetre: a step of 100 moves by 1 mm, and a
    // frame width of 10 is 0.1 mm.
    auto* unit = new QLabel(QStringLiteral("unit = 0.01 mm"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(unit);
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // A refused value leaves the dialog open with all edits in place. Accepting writes no option
    // by itself; that is left to OKBtnClick.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (ValuesConvert())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    BuildPages();
    const TDrawOption& o = m_project.DrawOption;
    // Copies of the fonts as they are before any font button can be pressed. The order must stay
    // that of FontOfTag's tags 0 to 5, because FontsChanged compares the two by index.
    m_fontsAtOpen = {o.BlockFont, o.Title1Font, o.Title2Font, o.ScaleFont, o.AxisFont, o.TagFont};
}

// The helpers below share form, columns and sheet as a moving insertion point: a control lands in
// whichever form was set last, so the order of the calls is the layout. The closures put into the
// lists outlive this method; they hold widgets, values and references into the project's
// DrawOption, which must stay in place while the dialog exists, and never refer to the insertion
// point.
void TOptionDlg::BuildPages()
{
    TDrawOption& o = m_project.DrawOption;
    QFormLayout* form = nullptr;
    QHBoxLayout* columns = nullptr;
    // Every control is made on its page: a control made without a parent counts as hidden in
    // its layout until the page is first shown, and the dialog would size itself without it.
    QWidget* sheet = nullptr;
    // A page of columns side by side, scrolled where the screen is too small for it; it starts
    // with one column.
    const auto column = [&] {
        form = new QFormLayout;
        columns->addLayout(form);
    };
    // The order of the page calls is the tab order, and OptionPageForTag counts on it. A page
    // inserted in the middle would shift the tags of those after it.
    const auto page = [&](const char* name, const QString& caption) {
        sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(name));
        columns = new QHBoxLayout(sheet);
        column();
        PageControl1->addTab(new TScrollPage(sheet), caption);
    };
    // A group inside the page; `checkable` groups bind their check mark to `field`.
    const auto group = [&](const char* name, const QString& caption, QFormLayout* outer) {
        auto* box = new QGroupBox(caption, sheet);
        box->setObjectName(QString::fromLatin1(name));
        auto* inner = new QFormLayout(box);
        outer->addRow(box);
        // From here on new rows go into the group. The caller keeps the outer form and sets it
        // back to continue below the group, as is done with `tag` and `top`.
        form = inner;
        return box;
    };
    // Qt disables the contents of a checkable group while it is unchecked, but the savers of the
    // fields inside still run, so their values are kept for the next time the group is switched
    // on.
    const auto checkGroup = [&](const char* name, const QString& caption, QFormLayout* outer,
                                std::function<bool()> get, std::function<void(bool)> set) {
        QGroupBox* box = group(name, caption, outer);
        box->setCheckable(true);
        m_loaders.push_back([box, get] { box->setChecked(get()); });
        m_savers.push_back([box, set] { set(box->isChecked()); });
        return box;
    };
    const auto spin = [&](const char* name, const QString& label, double min, double max, double step,
                          int decimals, std::function<double()> get, std::function<void(double)> set) {
        auto* edit = new QDoubleSpinBox(sheet);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setRange(min, max);
        edit->setSingleStep(step);
        edit->setDecimals(decimals);
        form->addRow(label, edit);
        // A field shows its value to its own decimals: one the user left as it was shown keeps
        // the option's own value, finer than the field, rather than the rounded one.
        auto shown = std::make_shared<double>(0);
        // What is remembered is the value read back from the field, after rounding and clamping,
        // not the option itself. The pointer is shared because loader and saver are separate
        // closures that need the same number.
        m_loaders.push_back([edit, get, shown] {
            edit->setValue(get());
            *shown = edit->value();
        });
        // An option of 0.123 in a field with two decimals shows 0.12; left alone it stays 0.123,
        // and changed to 0.13 it is written. The same holds for values outside the range: 1200 in
        // a field ending at 1000 shows 1000, yet stays 1200 unless the user edits it.
        m_savers.push_back([edit, set, shown] {
            if (edit->value() != *shown)
                set(edit->value());
        });
        return edit;
    };
    // The widest range used, plus or minus NoLimit (1e9), fits into 32 bits, so the cast cannot
    // overflow. A larger limit would have to keep below about 2.147e9.
    const auto intSpin = [&](const char* name, const QString& label, double min, double max, double step,
                             std::int32_t& field) {
        return spin(
            name, label, min, max, step, 0, [&field] { return double(field); },
            [&field](double v) { field = static_cast<std::int32_t>(std::trunc(v)); });
    };
    const auto ratioSpin = [&](const char* name, const QString& label, double max, double step,
                               double& field) {
        spin(
            name, label, 0, max, step, 2, [&field] { return field; }, [&field](double v) { field = v; });
    };
    // With `inverted` the box shows the opposite of the field. BackClearTag true gives true !=
    // true, an unchecked "Set Back Color"; saving the unchecked box gives false != true, which is
    // true again.
    const auto check = [&](const char* name, const QString& caption, bool& field, bool inverted) {
        auto* box = new QCheckBox(caption, sheet);
        box->setObjectName(QString::fromLatin1(name));
        form->addRow(box);
        m_loaders.push_back([box, &field, inverted] { box->setChecked(field != inverted); });
        m_savers.push_back([box, &field, inverted] { field = box->isChecked() != inverted; });
        return box;
    };
    // The parameter editor's colour list, its standard colours named with this dialog's words:
    // the named colours, any other as "Custom" and "Custom..." for the colour chooser.
    const auto color = [&](const char* name, const QString& label, TColor& field) {
        auto* box = new TColorCombo(sheet);
        box->setObjectName(QString::fromLatin1(name));
        box->ShowDisplayNames();
        form->addRow(label, box);
        m_loaders.push_back([box, &field] { box->SetColor(field); });
        m_savers.push_back([box, &field] { field = box->Color(); });
    };
    // The position of an item is its button's id and also the number stored in the field, so
    // reordering the items would change what existing projects mean. The buttons fill two columns:
    // item 3 goes to row 1, column 1.
    const auto radio = [&](const char* name, const QString& caption, const QStringList& items,
                           std::int32_t& field) {
        auto* box = new QGroupBox(caption, sheet);
        box->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(box);
        auto* buttons = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], box);
            buttons->addButton(b, i);
            grid->addWidget(b, i / 2, i % 2);
        }
        form->addRow(box);
        m_loaders.push_back([buttons, &field] {
            // A stored number without a button of that id yields null here, and no button is
            // checked.
            if (QAbstractButton* b = buttons->button(field))
                b->setChecked(true);
        });
        m_savers.push_back([buttons, &field] { field = buttons->checkedId(); });
        return buttons;
    };
    // There is no loader or saver: the tag goes to SpeedFontSetClick, which hands the chosen font
    // to the project straight away. The tags are those of FontOfTag.
    const auto fontButton = [&](const char* name, int tag) {
        auto* button = new QToolButton(sheet);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QStringLiteral("Font..."));
        button->setToolTip(QStringLiteral("Set Font ..."));
        connect(button, &QToolButton::clicked, this, [this, tag] { SpeedFontSetClick(tag); });
        form->addRow(button);
    };
    // A check box that is the main window's action: clicking it runs the action at once.
    const auto actionCheck = [&](const char* name, QAction* action) {
        auto* box = new QCheckBox(action->text(), sheet);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(action->isChecked());
        // clicked comes only from the user, not from setChecked, so putting the mark right
        // afterwards cannot trigger the action again. The mark is read back from the action
        // because the action has the last word on its own state.
        connect(box, &QCheckBox::clicked, action, [action, box] {
            action->trigger();
            box->setChecked(action->isChecked());
        });
        form->addRow(box);
    };

    page("TabSheet1", QStringLiteral("Block"));
    QFormLayout* top = form;
    checkGroup(
        "JvGroupBoxBlock", QStringLiteral("Show &Block"), top,
        [this] { return m_project.Checked(TMainCheck::BlockShow); },
        [this](bool on) { m_project.SetChecked(TMainCheck::BlockShow, on); });
    radio("RadioGroupFrame", QStringLiteral("Frame"),
          {QStringLiteral("none"), QStringLiteral("Frame"), QStringLiteral("Shadow"), QStringLiteral("3D")},
          o.Frame);
    intSpin("JvSpinEditBlockFrameW", QStringLiteral("Frame Width"), 0, 1000, 10, o.FrameW);
    intSpin("JvSpinEditBlockLineLen", QStringLiteral("Line Length"), 0, 10000, 100, o.LineLen);
    intSpin("JvSpinEditBlockSpace2", QStringLiteral("Line Picth"), 0, 1000, 10, o.Space2);
    intSpin("JvSpinEditBlockSpace", QStringLiteral("Space"), 0, 1000, 10, o.Space);
    check("CheckBoxBlockAutoColor", QStringLiteral("Auto Color"), o.AutoColor, false);
    color("JvColorComboBoxBlkBack", QStringLiteral("Back Color"), o.BackColorB);
    color("JvColorComboBoxShadow", QStringLiteral("Shadow Color"), o.ShadowC);
    intSpin("JvSpinEditShadow", QStringLiteral("Shadow Width"), 0, 1000, 10, o.Shadow);
    fontButton("SpeedButton1", 0);
    // Kept so that the last check box of this page can be put under the first column after the
    // second one has been built.
    QFormLayout* blockColumn = top;
    column();
    top = form;
    checkGroup(
        "JvGroupBoxTag", QStringLiteral("Show &Tag"), top,
        [this] { return m_project.Checked(TMainCheck::TagShow); },
        [this](bool on) { m_project.SetChecked(TMainCheck::TagShow, on); });
    check("CheckBoxAutoColorTag", QStringLiteral("Auto Color"), o.AutoColorTag, false);
    intSpin("JvSpinEditShiftTag", QStringLiteral("Shift Length"), 0, 1000, 10, o.ShiftTag);
    QFormLayout* tag = form;
    checkGroup(
        "JvGroupBoxFrameTag", QStringLiteral("Frame"), tag, [&o] { return o.FrameTag; },
        [&o](bool on) { o.FrameTag = on; });
    intSpin("JvSpinEditWidthTag", QStringLiteral("Frame Width"), 0, 1000, 10, o.FrameWTag);
    intSpin("JvSpinEditSpace", QStringLiteral("Space"), 0, 1000, 10, o.FrameSpaceTag);
    form = tag;
    check("CheckBoxTagBack", QStringLiteral("Set Back Color"), o.BackClearTag, true);
    color("JvColorComboBoxBackTag", QString(), o.BackColorT);
    fontButton("SpeedButton6", 5);
    form = blockColumn;
    actionCheck("CheckBoxBlockRev", m_actions.ActionBlockRevDraw);

    page("TabSheet2", QStringLiteral("Scale Line"));
    top = form;
    auto* gridType =
        radio("RadioGroupGridType", QStringLiteral("Grid Type"),
              {QStringLiteral("None"), QStringLiteral("Line"), QStringLiteral("Dot"),
               QStringLiteral("No Frame"), QStringLiteral("Line+Line"), QStringLiteral("Line+Dot")},
              o.GridType);
    // idClicked is not sent when a loader checks a button, which is why FormActivate calls the
    // same method itself once the values are in.
    connect(gridType, &QButtonGroup::idClicked, this, [this] { RadioGroupGridTypeClick(); });
    group("JvGroupBoxFrame", QStringLiteral("Frame, Scale Line"), top);
    QFormLayout* frame = form;
    color("JvColorComboBoxFrame", QStringLiteral("Color"), o.FrameColor);
    // The option says "clear" while the box says "set", so both directions negate it: a checked
    // group means bBackClear is false.
    checkGroup(
        "JvGroupBoxBack", QStringLiteral("Set Back Color"), frame, [&o] { return !o.bBackClear; },
        [&o](bool on) { o.bBackClear = !on; })
        ->setToolTip(QStringLiteral("NoCheck: Clear"));
    color("JvColorComboBoxBack", QString(), o.BackColor);
    form = frame;
    intSpin("JvSpinEditFrameW", QStringLiteral("Frame Width"), 0, 1000, 10, o.GridFrameW);
    group("JvGroupBoxScale", QStringLiteral("Scale Line"), frame);
    intSpin("JvSpinEditScaleW", QStringLiteral("Width"), 0, 1000, 10, o.ScaleW);
    intSpin("JvSpinEditScaleLL", QStringLiteral("Length(Long)"), 0, 5000, 50, o.ScaleLL);
    intSpin("JvSpinEditScaleSL", QStringLiteral("Length(Short)"), 0, 5000, 50, o.ScaleSL);
    column();
    top = form;
    group("JvGroupBoxGrid", QStringLiteral("Grid Line"), top);
    intSpin("JvSpinEditGridW", QStringLiteral("Grid Width"), 0, 1000, 10, o.GridW);
    intSpin("JvSpinEditSGridW", QStringLiteral("Sub Grid Width"), 0, 1000, 10, o.SubGridW);
    color("JvColorComboBoxGrid", QStringLiteral("Color"), o.GridColor);
    intSpin("JvSpinEditGridP", QStringLiteral("Dot Pitch"), 10, 5000, 50, o.GridP);

    page("TabSheet3", QStringLiteral("Title"));
    top = form;
    // The counter t also serves as the tag of the title's font and of its line editor button,
    // while m_titleEdits is indexed from 0, upper title first. The closures take `upper` and `t`
    // by value since they run long after the loop has ended.
    for (int t = 1; t <= 2; ++t) {
        const bool upper = t == 1;
        checkGroup(
            upper ? "JvGroupBoxTitle1" : "JvGroupBoxTitle2",
            upper ? QStringLiteral("Upper Title") : QStringLiteral("Lower Title"), top,
            [&o, upper] { return upper ? o.Title1Enabled : o.Title2Enabled; },
            [&o, upper](bool on) { (upper ? o.Title1Enabled : o.Title2Enabled) = on; });
        auto* edit = new TComboEdit(sheet);
        edit->setObjectName(upper ? QStringLiteral("JvComboEdit1") : QStringLiteral("JvComboEdit2"));
        edit->Button->setObjectName(edit->objectName() + QStringLiteral("Button"));
        m_titleEdits[upper ? 0 : 1] = edit;
        form->addRow(edit);
        QString& title = upper ? o.Title1 : o.Title2;
        m_loaders.push_back([edit, &title] { edit->setText(title); });
        m_savers.push_back([edit, &title] { title = edit->text(); });
        connect(edit->Button, &QToolButton::clicked, this, [this, t] { JvComboEditButtonClick(t); });
        intSpin(upper ? "JvSpinEditTitle1dx" : "JvSpinEditTitle2dx", QStringLiteral("x shift"), -NoLimit,
                NoLimit, 100, upper ? o.Title1dx : o.Title2dx);
        intSpin(upper ? "JvSpinEditTitle1dy" : "JvSpinEditTitle2dy", QStringLiteral("y shift"), -NoLimit,
                NoLimit, 100, upper ? o.Title1dy : o.Title2dy);
        if (upper)
            check("CheckBoxTitleAuto", QStringLiteral("Auto Set from Last Data File"), o.Title1Auto, false)
                ->setToolTip(QStringLiteral(
                    "First Line at Last Data File(Kurvex format)\r\nLast Data File Name(else)"));
        fontButton(upper ? "SpeedButton2" : "SpeedButton3", t);
    }

    page("TabSheet4", QStringLiteral("Scale"));
    top = form;
    group("JvGroupBoxScaleText", QStringLiteral("Scale Text"), top);
    intSpin("JvSpinEditScaleXdy", QStringLiteral("X Axis y position"), -NoLimit, NoLimit, 100, o.ScaleXdy);
    intSpin("JvSpinEditScaleYdx", QStringLiteral("Y Axis x position"), -NoLimit, NoLimit, 100, o.ScaleY0dx);
    intSpin("JvSpinEditScaleRdx", QStringLiteral("R Axis x position"), -NoLimit, NoLimit, 100, o.ScaleR0dx);
    fontButton("SpeedButton4", 3);
    form = top;
    actionCheck("JvCheckBoxScaleTab", m_actions.ActionScaleTab);

    page("TabSheet5", QStringLiteral("Axis Text"));
    top = form;
    {
        // One row per axis, its x and y position side by side.
        auto* table = new QWidget(sheet);
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("x Position"), table), 0, 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QStringLiteral("y Position"), table), 0, 2, Qt::AlignHCenter);
        // A separate helper because these fields go into cells of the grid and not into form rows.
        // It writes its value back without comparing it to what was shown: the options are whole
        // numbers and the field has no decimals, so there is no finer value to lose.
        const auto axisSpin = [&](const QByteArray& name, std::int32_t& field, int row, int col) {
            auto* edit = new QDoubleSpinBox(table);
            edit->setObjectName(QString::fromLatin1(name));
            edit->setRange(-NoLimit, NoLimit);
            edit->setSingleStep(100);
            edit->setDecimals(0);
            grid->addWidget(edit, row, col);
            m_loaders.push_back([edit, &field] { edit->setValue(double(field)); });
            m_savers.push_back(
                [edit, &field] { field = static_cast<std::int32_t>(std::trunc(edit->value())); });
            return edit;
        };
        grid->addWidget(new QLabel(QStringLiteral("X Axis"), table), 1, 0);
        axisSpin("JvSpinEditAxisXdx", o.AxisXdx, 1, 1);
        axisSpin("JvSpinEditAxisXdy", o.AxisXdy, 1, 2);
        // The entries alternate between x and y positions, which is what g % 2 relies on. Y axes
        // take rows 2 to 6 and R axes rows 7 to 11. For g = 3 and k = 1 the field is
        // JvSpinEditAxisR1dy in row 8, column 2; its label reads "R2 Axis", as names count from 0
        // and labels from 1, and was added by the x pass before it.
        const std::array<std::pair<char, std::array<std::int32_t, 5>*>, 4> groups = {
            {{'Y', &o.AxisYdx}, {'Y', &o.AxisYdy}, {'R', &o.AxisRdx}, {'R', &o.AxisRdy}}};
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto [letter, fields] = groups[g];
            const bool dx = g % 2 == 0;
            const int firstRow = letter == 'Y' ? 2 : 7;
            // One group is one direction of one kind of axis, five fields. Double clicking spreads
            // a value within such a group only; the two X axis fields belong to none and get no
            // event filter.
            std::vector<QDoubleSpinBox*> members;
            for (int k = 0; k < 5; ++k) {
                const QByteArray name =
                    QByteArray("JvSpinEditAxis") + letter + QByteArray::number(k) + (dx ? "dx" : "dy");
                if (dx)
                    grid->addWidget(
                        new QLabel(QStringLiteral("%1%2 Axis").arg(QChar::fromLatin1(letter)).arg(k + 1),
                                   table),
                        firstRow + k, 0);
                QDoubleSpinBox* edit = axisSpin(name, (*fields)[size_t(k)], firstRow + k, dx ? 1 : 2);
                // The value's field takes the double click; the arrows keep stepping.
                for (QLineEdit* field : edit->findChildren<QLineEdit*>())
                    field->installEventFilter(this);
                members.push_back(edit);
            }
            m_axisGroups.push_back(members);
        }
        form->addRow(table);
    }
    form->addRow(new QLabel(QStringLiteral("DoubleClick: Group items setting same value"), sheet));
    fontButton("SpeedButton5", 4);
    actionCheck("CheckBoxTilteX", m_actions.ActionShowXaxis);

    page("TabSheet6", QStringLiteral("Else"));
    top = form;
    ratioSpin("JvSpinEditLFratio", QStringLiteral("LF / Height"), 5, 0.01, o.LFratio);
    ratioSpin("JvSpinEditSmallRatio", QStringLiteral("Small Text Ratio"), 1, 0.05, o.SmallRatio);
    ratioSpin("JvSpinEditShiftRatio", QStringLiteral("Small Text Shift"), 1, 0.05, o.ShiftRatio);
    checkGroup(
        "JvGroupBoxAuto", QStringLiteral("Auto Re-Load DataFile"), top, [&o] { return o.bAutoRead; },
        [&o](bool on) { o.bAutoRead = on; });
    // The timer counts milliseconds and the field whole seconds. An interval of 2500 shows as 2
    // and stays 2500 unless the user changes the field; a new value of 3 is set as 3000.
    spin(
        "JvSpinEditInterval", QStringLiteral("Interval[sec]"), 1, 100, 1, 0,
        [this] { return double(m_timer.MainTimer().interval() / 1000); },
        [this](double v) { m_project.SetTimerInterval(static_cast<int>(std::trunc(v)) * 1000); });
    form = top;
    auto* invalid = new QLineEdit(sheet);
    invalid->setObjectName(QStringLiteral("EditInvaliCheck"));
    form->addRow(QStringLiteral("over data is invalid."), invalid);
    m_loaders.push_back([invalid, &o] { invalid->setText(LimitText(o.InvalidValueCheck)); });
    // A limit that is no plain number is refused at OK; it never turns into "no limit" (1E20)
    // by itself.
    m_savers.push_back([invalid, &o] {
        // ValuesConvert has refused such texts before the dialog is accepted, so after a normal OK
        // the number found here is valid.
        const double limit = PlainNumber(invalid->text());
        if (!std::isnan(limit))
            o.InvalidValueCheck = limit;
    });
    intSpin("JvSpinEditJPEG", QStringLiteral("JPEG Quality"), 1, 100, 10, o.JPEGquality);
    intSpin("JvSpinEditPNG", QStringLiteral("PNG CompressionLevel"), 0, 9, 1, o.PNGcompress);
    intSpin("JvSpinEditLSQcrv", QStringLiteral("LSQ Fit\r\nOvershoot Ratio[%]"), 0, 50, 5, o.LSQcrv);
    intSpin("JvSpinEditDelta", QStringLiteral("Delta(Curve)"), 1, 100, 1, o.delta);
    actionCheck("CheckBoxBW", m_actions.ActionSoftGrayScale);
    actionCheck("CheckBoxDock", m_actions.ActionEnabledDocking);
}

// The flag makes every later call do nothing, which matters because each further show event comes
// here too. A second run of the loaders would overwrite what the user has typed.
void TOptionDlg::FormActivate()
{
    if (m_loaded)
        return;
    m_loaded = true;
    for (const auto& load : m_loaders)
        load();
    // The loaders have just checked the stored grid type without any click signal, so the fields
    // that depend on it are enabled or disabled here.
    RadioGroupGridTypeClick();
}

void TOptionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loaded once per opening: coming back from the font dialog keeps the edits.
    FormActivate();
}

// Despite its name it converts and stores nothing: it only tells whether the dialog may be
// accepted. The titles are checked first, upper before lower, then the limit, and the first one
// refused ends the check with its page in front.
bool TOptionDlg::ValuesConvert()
{
    // The widget of a tab is the scroll page, with the field several levels below it, so the
    // search asks for any ancestor and not for the direct parent.
    const auto showPageOf = [this](QWidget* field) {
        for (int i = 0; i < PageControl1->count(); ++i) {
            if (PageControl1->widget(i)->isAncestorOf(field))
                PageControl1->setCurrentIndex(i);
        }
    };
    // A title is judged by the widest line it goes into, its option's or a tab's.
    for (const bool upper : {true, false}) {
        QLineEdit* title = m_titleEdits[upper ? 0 : 1]->Edit;
        if (!TypedTextFits(
                title, upper ? QStringLiteral("The upper title") : QStringLiteral("The lower title"),
                [upper](const QString& text) { return TProject::PageTitleLine(upper, text); },
                [&] { showPageOf(title); }))
            return false;
    }
    QLineEdit* limit = Control<QLineEdit>("EditInvaliCheck");
    // A limit that reads as a number, or a dialog without that field, ends the check successfully;
    // everything below deals with the refusal.
    if (limit == nullptr || !std::isnan(PlainNumber(limit->text())))
        return true;
    // The page is turned before the message and the focus, as a field on a hidden page could not
    // show the cursor or the selected text.
    showPageOf(limit);
    const QString typed = limit->text();
    // There are two reasons for a refusal: "1e400" has the form of a number but is too large,
    // while "1,5" or an empty text is no number at all. The form is tested on the trimmed text,
    // but the message quotes the text exactly as typed.
    const QString why = IsPlainNumberText(typed.trimmed())
                            ? QStringLiteral("\"%1\" is beyond the largest number, %2.")
                                  .arg(typed, LimitText(std::numeric_limits<double>::max()))
                            : QStringLiteral("\"%1\" is not a number (1E20 is no limit).").arg(typed);
    ShowMessageDlg(why, mtError, mbOKOnly, this);
    limit->setFocus();
    limit->selectAll();
    return false;
}

// Writes the edits to the project and must run only after ValuesConvert has agreed. The
// constructor does not connect it to the button, whose click merely checks and accepts. The savers
// run in the order the controls were made.
void TOptionDlg::OKBtnClick()
{
    for (const auto& save : m_savers)
        save();
    // Without docking the tool windows float where they are and no dock area takes them.
    const bool docking = m_actions.ActionEnabledDocking->isChecked();
    if (!docking)
        for (TResizeDockSite* site : m_docks.DockSites())
            for (QDockWidget* window : site->DockClients())
                window->setFloating(true);
    // Every site is told in either case, so checking the box again brings the dock areas back; the
    // windows floated earlier are not docked again here.
    for (TResizeDockSite* site : m_docks.DockSites())
        site->SetEnabled(docking);
    // This comes after the savers because one of them may have changed the interval. On a running
    // timer, start() begins a full new interval.
    m_timer.MainTimer().start();
}

// Compares the project's present fonts with the copies from the opening. As font choices skip the
// savers, this also finds changes made before a Cancel; a font changed and then set back to the
// same values counts as unchanged.
bool TOptionDlg::FontsChanged()
{
    for (int tag = 0; tag < 6; ++tag) {
        if (!(*FontOfTag(tag) == m_fontsAtOpen[static_cast<size_t>(tag)]))
            return true;
    }
    return false;
}

// Enables the fields that the chosen grid type uses. "No Frame" (3) disables both groups, "None"
// (0) only the grid lines. The sub grid width needs 4 or 5, the dot pitch 2 or 5. So "Line" (1)
// leaves both of these disabled, and "Line+Dot" (5) enables everything.
void TOptionDlg::RadioGroupGridTypeClick()
{
    // The names asked for in this method must match those given in BuildPages. The position among
    // the child buttons equals the stored number because the buttons are created in item order;
    // without a checked button, t stays 0.
    auto* group = Control<QGroupBox>("RadioGroupGridType");
    int t = 0;
    for (QRadioButton* b : group->findChildren<QRadioButton*>())
        if (b->isChecked())
            t = group->findChildren<QRadioButton*>().indexOf(b);
    Control<QGroupBox>("JvGroupBoxFrame")->setEnabled(t != 3);
    Control<QGroupBox>("JvGroupBoxGrid")->setEnabled(t != 3 && t != 0);
    Control<QDoubleSpinBox>("JvSpinEditSGridW")->setEnabled(t > 3);
    Control<QDoubleSpinBox>("JvSpinEditGridP")->setEnabled(t == 2 || t == 5);
}

// Returns a pointer to the project's own font, not a copy, so writing through it changes the
// project. It is never null: 0 and every unlisted tag give the block font.
TFont* TOptionDlg::FontOfTag(int tag)
{
    TDrawOption& o = m_project.DrawOption;
    switch (tag) {
    case 1:
        return &o.Title1Font;
    case 2:
        return &o.Title2Font;
    case 3:
        return &o.ScaleFont;
    case 4:
        return &o.AxisFont;
    case 5:
        return &o.TagFont;
    default:
        return &o.BlockFont;
    }
}

void TOptionDlg::SpeedFontSetClick(int tag)
{
    // The font is chosen on a copy; the one chosen goes to the project through its command.
    TFont font;
    font.Assign(*FontOfTag(tag));
    // When no font is chosen, only the local copy is dropped and the project stays untouched.
    if (!m_fonts.ChooseFont(font))
        return;
    // The operation looks the field up again and returns false when the chosen font equals the
    // present one. It refers to `font` and `tag` in this call, so it must not be kept beyond it.
    m_project.Edit(TDocumentEdit::Operation(QStringLiteral("font"), [&] {
        TFont& field = *FontOfTag(tag);
        if (field == font)
            return false;
        field.Assign(font);
        return true;
    }));
}

// The multi-line editor works on the dialog's field, not on the option, so the result reaches the
// project only through the title's saver. Tags 1 and 2 stand at indexes 0 and 1; any other is
// ignored before it is used as an index.
void TOptionDlg::JvComboEditButtonClick(int tag)
{
    if (tag != 1 && tag != 2)
        return;
    TComboEdit* edit = m_titleEdits[size_t(tag - 1)];
    const TFont* font = tag == 1 ? &m_project.DrawOption.Title1Font : &m_project.DrawOption.Title2Font;
    EditAsLines(this, edit->Edit, TLineAlign::Centre, font);
}

// Double clicking 250 in the x position of the Y2 axis puts 250 into the x positions of Y1 to Y5
// and leaves their y positions alone. Only the fields change here; the options follow at OK. A
// field outside the groups changes nothing.
void TOptionDlg::AxisGroupDblClick(QDoubleSpinBox* clicked)
{
    const double v = std::trunc(clicked->value());
    for (const auto& members : m_axisGroups)
        if (std::find(members.begin(), members.end(), clicked) != members.end())
            for (QDoubleSpinBox* edit : members)
                edit->setValue(v);
}

// The filter sits on the line edit inside each grouped axis field, so the parent of the watched
// object is the spin box. Returning true keeps the double click from the line edit, which would
// otherwise select text with it. With any other parent, or none, the cast gives null and the event
// goes on as usual.
bool TOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto* edit = qobject_cast<QDoubleSpinBox*>(watched->parent())) {
            AxisGroupDblClick(edit);
            return true;
        }
    return QDialog::eventFilter(watched, event);
}
