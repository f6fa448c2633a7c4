/*
 * Builds, fills and saves the dialog page for one block row: its names, tag placement, hidden axes
 * and mark and line style. A single set of style controls serves both the Y and the R side; the
 * side not on screen waits in Parked, and a tab change swaps the two. Loading fills the controls
 * with Y and Parked with R, and saving first returns to that arrangement, because the row keeps Y
 * in separate columns and R mostly in packed codes. m_loading mutes the handlers while code rather
 * than the user moves the controls. Style edits also repaint a small sample showing both sides.
 */
#include "dialogs/EditDlg.h"

#include "draw/DrawContext.h"
#include "draw/StyleSample.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixel size of the sample label. SampleReDraw takes its image size from the label, so changing
// these two values resizes the drawing as well.
constexpr int SampleWidth = 160;
constexpr int SampleHeight = 36;

// The range also acts as a filter on loaded data: QSpinBox clamps whatever setValue passes in, so
// 1200 sent to a 0 to 999 box reads back as 999.
QSpinBox* StyleSpin(QWidget* parent, int minimum, int maximum, int step)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    return spin;
}

// Qt disables the children of a checkable group while it is unticked, so the tick works both as a
// stored flag and as a switch for the controls inside.
QGroupBox* CheckGroup(const QString& caption, QWidget* parent)
{
    auto* group = new QGroupBox(caption, parent);
    group->setCheckable(true);
    return group;
}

} // namespace

// Creates the controls, lays them out, then wires the signals. Parent widgets own their children,
// so nothing here is deleted by hand. It must run before the load, save and handler methods, which
// use these pointers without checking them.
QWidget* TEditDlg::BuildBlockPage()
{
    auto* page = new QWidget(PageControl1);
    auto* root = new QVBoxLayout(page);

    JvGroupBoxBlock = CheckGroup(QStringLiteral("&Block Draw"), page);
    {
        auto* row = new QHBoxLayout(JvGroupBoxBlock);
        JvComboEditBlockName = new TComboEdit(JvGroupBoxBlock);
        // The same number that SpeedButton1 passes to FontButtonClick; the tag name field and
        // SpeedButton3 share 4 in the same way. Keep each pair equal.
        JvComboEditBlockName->setProperty("Tag", 3);
        SpeedButton1 = new QToolButton(JvGroupBoxBlock);
        SpeedButton1->setText(QStringLiteral("F"));
        SpeedButton1->setToolTip(QStringLiteral("Set Block Font ..."));
        row->addWidget(JvComboEditBlockName, 1);
        row->addWidget(SpeedButton1);
    }
    root->addWidget(JvGroupBoxBlock);

    JvGroupBoxTag = CheckGroup(QStringLiteral("&Tag Draw"), page);
    {
        auto* grid = new QGridLayout(JvGroupBoxTag);
        JvComboEditTagName = new TComboEdit(JvGroupBoxTag);
        JvComboEditTagName->setProperty("Tag", 4);
        SpeedButton3 = new QToolButton(JvGroupBoxTag);
        SpeedButton3->setText(QStringLiteral("F"));
        SpeedButton3->setToolTip(QStringLiteral("Set Tag Font ..."));
        grid->addWidget(JvComboEditTagName, 0, 0, 1, 3);
        grid->addWidget(SpeedButton3, 0, 3);
        JvCheckBoxTagOrigin = new QCheckBox(QStringLiteral("Auto Origin"), JvGroupBoxTag);
        ComboBoxTagOrigin = new TDrawnCombo(
            JvGroupBoxTag,
            [this](TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled) {
                DrawOriginItem(canvas, index, rect, selected, disabled, ComboBox1->itemText(index));
            },
            18);
        for (const QString& name : TagOriginNames)
            ComboBoxTagOrigin->addItem(name);
        JvCheckBoxTagAngle = new QCheckBox(QStringLiteral("Auto Angle[deg]"), JvGroupBoxTag);
        JvSpinEditTagAngle = StyleSpin(JvGroupBoxTag, -180, 180, 5);
        CheckBoxTagPos = new QCheckBox(QStringLiteral("Draw Data &Start Point"), JvGroupBoxTag);
        grid->addWidget(JvCheckBoxTagOrigin, 1, 0);
        grid->addWidget(ComboBoxTagOrigin, 1, 1);
        grid->addWidget(JvCheckBoxTagAngle, 1, 2);
        grid->addWidget(JvSpinEditTagAngle, 1, 3);
        grid->addWidget(CheckBoxTagPos, 2, 0, 1, 2);
    }
    root->addWidget(JvGroupBoxTag);

    auto* style = new QWidget(page);
    auto* styleGrid = new QGridLayout(style);
    styleGrid->setContentsMargins(0, 0, 0, 0);
    TabControlYR = new QTabBar(style);
    // The order matters: other methods test for index 0 as Y and index 1 as R.
    TabControlYR->addTab(QStringLiteral("Y"));
    TabControlYR->addTab(QStringLiteral("R"));
    JvCheckBoxR = new QCheckBox(QStringLiteral("R different from Y"), style);
    Label6 = new QLabel(QStringLiteral("&Color"), style);
    JvColorComboBoxY = new TColorCombo(style);
    Label6->setBuddy(JvColorComboBoxY);
    styleGrid->addWidget(TabControlYR, 0, 0);
    styleGrid->addWidget(JvCheckBoxR, 0, 1);
    styleGrid->addWidget(Label6, 0, 2);
    styleGrid->addWidget(JvColorComboBoxY, 0, 3);

    JvGroupBoxMarkY = CheckGroup(QStringLiteral("&Mark"), style);
    {
        auto* grid = new QGridLayout(JvGroupBoxMarkY);
        ComboBoxMarkY = new TDrawnCombo(JvGroupBoxMarkY, DrawMarkKindItem, 16);
        for (const QString& name : MarkNames)
            ComboBoxMarkY->addItem(name);
        ComboBoxMarkY->setMaxVisibleItems(16);
        // With the page's unit of 0.01 mm, one step of 10 is 0.1 mm and the upper limit of 999 is
        // 9.99 mm.
        JvSpinEditMarkSizeY = StyleSpin(JvGroupBoxMarkY, 0, 999, 10);
        JvSpinEditMarkWidthY = StyleSpin(JvGroupBoxMarkY, 0, 999, 10);
        grid->addWidget(ComboBoxMarkY, 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Size"), JvGroupBoxMarkY), 1, 0);
        grid->addWidget(JvSpinEditMarkSizeY, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Width"), JvGroupBoxMarkY), 2, 0);
        grid->addWidget(JvSpinEditMarkWidthY, 2, 1);
    }
    JvGroupBoxLineY = CheckGroup(QStringLiteral("&Line"), style);
    {
        auto* grid = new QGridLayout(JvGroupBoxLineY);
        ComboBoxLineY = new TDrawnCombo(JvGroupBoxLineY, DrawLineTypeItem, 14);
        // The entries carry no text because DrawLineTypeItem paints them; the loop is there to
        // give the list its LineTypeCount rows.
        for (int t = 0; t < LineTypeCount; ++t)
            ComboBoxLineY->addItem(QString());
        ComboBoxCurveY = new QComboBox(JvGroupBoxLineY);
        for (const QString& name : CurveNames)
            ComboBoxCurveY->addItem(name);
        JvSpinEditLineWidthY = StyleSpin(JvGroupBoxLineY, 0, 999, 10);
        // Pitch starts at 1, unlike the sizes and widths, so a zero pitch can't be entered and a
        // stored 0 shows as 1.
        JvSpinEditLinePitchY = StyleSpin(JvGroupBoxLineY, 1, 999, 10);
        grid->addWidget(ComboBoxLineY, 0, 0, 1, 2);
        grid->addWidget(ComboBoxCurveY, 1, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Width"), JvGroupBoxLineY), 2, 0);
        grid->addWidget(JvSpinEditLineWidthY, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Pitch"), JvGroupBoxLineY), 3, 0);
        grid->addWidget(JvSpinEditLinePitchY, 3, 1);
    }
    styleGrid->addWidget(JvGroupBoxMarkY, 1, 0, 1, 2);
    styleGrid->addWidget(JvGroupBoxLineY, 1, 2, 1, 2);
    styleGrid->addWidget(new QLabel(QStringLiteral("unit = 0.01 mm"), style), 2, 0);
    auto* panel3 = new QWidget(style);
    auto* panelRow = new QHBoxLayout(panel3);
    panelRow->addWidget(new QLabel(QStringLiteral("Sample"), panel3));
    Image1 = new QLabel(panel3);
    Image1->setFixedSize(SampleWidth, SampleHeight);
    panelRow->addWidget(Image1);
    styleGrid->addWidget(panel3, 2, 1, 1, 3);
    root->addWidget(style);

    JvGroupBoxY = CheckGroup(QStringLiteral("Set NoShow Axis"), page);
    {
        auto* grid = new QGridLayout(JvGroupBoxY);
        // Captions count from 1 while the arrays count from 0: k = 0 gives Y1 above R1 in the
        // first column.
        for (int k = 0; k < PanelCount; ++k) {
            CheckBoxY[static_cast<size_t>(k)] = new QCheckBox(QStringLiteral("Y%1").arg(k + 1), JvGroupBoxY);
            CheckBoxR[static_cast<size_t>(k)] = new QCheckBox(QStringLiteral("R%1").arg(k + 1), JvGroupBoxY);
            grid->addWidget(CheckBoxY[static_cast<size_t>(k)], 0, k);
            grid->addWidget(CheckBoxR[static_cast<size_t>(k)], 1, k);
        }
    }
    root->addWidget(JvGroupBoxY);
    CheckBoxDefault = new QCheckBox(QStringLiteral("Default"), page);
    root->addWidget(CheckBoxDefault);

    // Signals are connected after the lists and tabs are filled. Adding the first tab or list
    // entry already emits a change signal, and the handlers reach controls that are created
    // further down. The m_loading test lets SaveBlockPage move the tab without triggering a swap.
    connect(TabControlYR, &QTabBar::currentChanged, this, [this] {
        if (!m_loading)
            TabControlYRChange();
    });
    // clicked, unlike toggled, is not emitted by setChecked. LoadBlockPage therefore has to call
    // these two handlers itself after it sets the boxes.
    connect(JvCheckBoxR, &QCheckBox::clicked, this, [this] { JvCheckBoxRClick(); });
    connect(JvGroupBoxY, &QGroupBox::clicked, this, [this] { JvGroupBoxYClick(); });
    // An automatic setting locks its manual control. toggled also fires when LoadBlockPage changes
    // the box, so the lock follows loaded data without an extra call.
    connect(JvCheckBoxTagOrigin, &QCheckBox::toggled, ComboBoxTagOrigin, &QWidget::setDisabled);
    connect(JvCheckBoxTagAngle, &QCheckBox::toggled, JvSpinEditTagAngle, &QWidget::setDisabled);
    JvComboEditBlockName->Edit->installEventFilter(this);
    connect(JvComboEditBlockName->Edit, &QLineEdit::textChanged, this,
            [this] { JvComboEditBlockNameChange(); });
    // The pitch state is updated even under m_loading; just the repaint is held back. Index 5
    // gives 5 % 5 = 0 and turns pitch off, index 7 gives 2 and leaves it on, provided the list
    // itself is enabled.
    connect(ComboBoxLineY, &QComboBox::currentIndexChanged, this, [this] {
        // Types 0 and 5 are solid lines: they take no pitch.
        JvSpinEditLinePitchY->setEnabled(ComboBoxLineY->isEnabled() &&
                                         ComboBoxLineY->currentIndex() % 5 != 0);
        SampleReDraw(!m_loading);
    });
    for (QComboBox* list :
         {static_cast<QComboBox*>(ComboBoxMarkY), ComboBoxCurveY, static_cast<QComboBox*>(JvColorComboBoxY)})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { SampleReDraw(!m_loading); });
    for (QSpinBox* spin :
         {JvSpinEditMarkSizeY, JvSpinEditMarkWidthY, JvSpinEditLineWidthY, JvSpinEditLinePitchY})
        connect(spin, &QSpinBox::valueChanged, this, [this] { SampleReDraw(!m_loading); });
    for (QGroupBox* group : {JvGroupBoxMarkY, JvGroupBoxLineY})
        connect(group, &QGroupBox::toggled, this, [this] { SampleReDraw(!m_loading); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { FontButtonClick(3); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { FontButtonClick(4); });
    connect(JvComboEditBlockName->Button, &QToolButton::clicked, this,
            [this] { JvComboEditButtonClick(JvComboEditBlockName); });
    connect(JvComboEditTagName->Button, &QToolButton::clicked, this,
            [this] { JvComboEditButtonClick(JvComboEditTagName); });
    return page;
}

// Watches for focus entering the block name editor, then hands the event to QDialog in either
// case, so the editor still receives its focus normally.
bool TEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == JvComboEditBlockName->Edit && event->type() == QEvent::FocusIn)
        JvComboEditBlockNameEnter();
    return QDialog::eventFilter(watched, event);
}

// Fills the page from the row's cells and always returns true. It doesn't set m_loading itself, so
// the handlers stay quiet just when the caller has set it. The block name is appended to the
// current title, which makes each call lengthen it.
bool TEditDlg::LoadBlockPage()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + Cell(TBlockRow::defaultName));
    const int flags = IntDef(TBlockRow::dSW, 0);
    JvComboEditBlockName->setText(Cell(TBlockRow::BlockName));
    // Set after the block name, so that if the change handler copies the block name across, the
    // row's own tag name still wins.
    JvComboEditTagName->setText(Cell(TBlockRow::TagName));
    SetListValue(ComboBoxTagOrigin, IntDef(TBlockRow::TagOrigin, DefaultTagOrigin));
    JvSpinEditTagAngle->setValue(IntDef(TBlockRow::TagAngle, 0));
    // The Y tab has to be current before the style controls are filled, since the values that
    // follow are the Y side.
    TabControlYR->setCurrentIndex(0);

    JvColorComboBoxY->SetColor(IntDef(TBlockRow::color, 0));
    JvGroupBoxMarkY->setChecked(flags & TBlockFlags::bfMark);
    JvGroupBoxLineY->setChecked(flags & TBlockFlags::bfLine);
    SetListValue(ComboBoxMarkY, IntDef(TBlockRow::Mk, 0));
    SetListValue(ComboBoxLineY, IntDef(TBlockRow::Ln, 0));
    SetListValue(ComboBoxCurveY, IntDef(TBlockRow::Curve, 0));
    JvSpinEditMarkSizeY->setValue(IntDef(TBlockRow::MkSz, 10));
    JvSpinEditLineWidthY->setValue(IntDef(TBlockRow::LnW, 10));
    JvSpinEditMarkWidthY->setValue(IntDef(TBlockRow::MkW, 10));
    JvSpinEditLinePitchY->setValue(IntDef(TBlockRow::LnP, 100));

    // With a separate right style, R is unpacked from its two codes, its colour cell and its two
    // flags. Otherwise the stored R values are ignored and Parked becomes a copy of Y, so ticking
    // the R box later starts from the Y look. The copy reads the controls, hence it must come
    // after they are filled.
    if (flags & TBlockFlags::bfRightStyle) {
        const TMarkStyle mark = DecodeMarkCode(IntDef(TBlockRow::RMarkCode, 0));
        const TLineStyle line = DecodeLineCode(IntDef(TBlockRow::RLineCode, 0));
        Parked.Color = IntDef(TBlockRow::Rcolor, 0);
        Parked.Mark = mark.Kind;
        Parked.MarkSize = mark.Size;
        Parked.MarkWidth = mark.Width;
        Parked.Line = line.Type;
        Parked.Curve = line.Curve;
        Parked.LineWidth = line.Width;
        Parked.LinePitch = line.Pitch;
        Parked.MarkOn = flags & TBlockFlags::bfRightMark;
        Parked.LineOn = flags & TBlockFlags::bfRightLine;
    } else {
        Parked.Color = JvColorComboBoxY->Color();
        Parked.Mark = ListValue(ComboBoxMarkY);
        Parked.Line = ListValue(ComboBoxLineY);
        Parked.Curve = ListValue(ComboBoxCurveY);
        Parked.MarkSize = JvSpinEditMarkSizeY->value();
        Parked.MarkWidth = JvSpinEditMarkWidthY->value();
        Parked.LineWidth = JvSpinEditLineWidthY->value();
        Parked.LinePitch = JvSpinEditLinePitchY->value();
        Parked.MarkOn = JvGroupBoxMarkY->isChecked();
        Parked.LineOn = JvGroupBoxLineY->isChecked();
    }

    JvCheckBoxR->setChecked(flags & TBlockFlags::bfRightStyle);
    JvGroupBoxBlock->setChecked(flags & TBlockFlags::bfListed);
    JvGroupBoxTag->setChecked(flags & TBlockFlags::bfTag);
    CheckBoxTagPos->setChecked(flags & TBlockFlags::bfTagStart);
    // These two flags mean a manual value, the opposite of the boxes: a set bfTagOrigin leaves
    // "Auto Origin" unticked and its list usable. SaveBlockPage inverts them again.
    JvCheckBoxTagOrigin->setChecked(!(flags & TBlockFlags::bfTagOrigin));
    JvCheckBoxTagAngle->setChecked(!(flags & TBlockFlags::bfTagAngle));
    JvGroupBoxY->setChecked(flags & TBlockFlags::bfNoShowAxes);
    for (int k = 0; k < PanelCount; ++k) {
        // Two lookups lead from a box to its flag: the box index gives an entry number, and that
        // entry selects the bit. SaveBlockPage uses the same tables, so the two stay in step.
        CheckBoxY[static_cast<size_t>(k)]->setChecked(flags &
                                                      NoShowAxisBits[NoShowYEntry[static_cast<size_t>(k)]]);
        CheckBoxR[static_cast<size_t>(k)]->setChecked(flags &
                                                      NoShowAxisBits[NoShowREntry[static_cast<size_t>(k)]]);
    }
    CheckBoxDefault->setChecked(false);
    // Passing false updates the enabled states without painting the sample.
    JvCheckBoxRClick(false);
    JvGroupBoxYClick();
    return true;
}

// Writes the page into the given row through edit. R values are stored even when the R box is
// unticked; bfRightStyle decides whether the next load uses them.
void TEditDlg::SaveBlockPage(TDocumentEdit& edit, int row)
{
    // Y must be in the controls and R in Parked before anything is read. m_loading keeps the tab
    // signal from swapping, so the explicit call is the one swap. Two swaps would cancel out and
    // write R into the Y columns.
    if (TabControlYR->currentIndex() == 1) {
        m_loading = true;
        TabControlYR->setCurrentIndex(0);
        m_loading = false;
        TabControlYRChange();
    }
    // Stops the tag name from mirroring the block name until the block name editor gains focus
    // again.
    TagFollowsName = false;
    edit.Set(TBlockRow::BlockName, row, JvComboEditBlockName->text());
    edit.Set(TBlockRow::TagName, row, JvComboEditTagName->text());
    edit.Set(TBlockRow::color, row, QString::number(JvColorComboBoxY->Color()));
    edit.Set(TBlockRow::Mk, row, QString::number(ListValue(ComboBoxMarkY)));
    edit.Set(TBlockRow::Ln, row, QString::number(ListValue(ComboBoxLineY)));
    edit.Set(TBlockRow::Curve, row, QString::number(ListValue(ComboBoxCurveY)));
    edit.Set(TBlockRow::MkSz, row, QString::number(JvSpinEditMarkSizeY->value()));
    edit.Set(TBlockRow::LnW, row, QString::number(JvSpinEditLineWidthY->value()));
    edit.Set(TBlockRow::MkW, row, QString::number(JvSpinEditMarkWidthY->value()));
    edit.Set(TBlockRow::LnP, row, QString::number(JvSpinEditLinePitchY->value()));
    edit.Set(TBlockRow::TagOrigin, row, QString::number(ListValue(ComboBoxTagOrigin)));
    edit.Set(TBlockRow::TagAngle, row, QString::number(JvSpinEditTagAngle->value()));
    edit.Set(TBlockRow::Rcolor, row, QString::number(Parked.Color));
    // The tab is on Y by now, so both encoders take their values from Parked.
    edit.Set(TBlockRow::RMarkCode, row, QString::number(EncodeMarkCode()));
    edit.Set(TBlockRow::RLineCode, row, QString::number(EncodeLineCode()));

    // The word is rebuilt from zero rather than patched, so a bit without a line below is dropped
    // on save. A new flag needs handling both here and in LoadBlockPage.
    int flags = 0;
    if (JvGroupBoxMarkY->isChecked())
        flags |= TBlockFlags::bfMark;
    if (JvGroupBoxLineY->isChecked())
        flags |= TBlockFlags::bfLine;
    if (JvGroupBoxBlock->isChecked())
        flags |= TBlockFlags::bfListed;
    if (JvGroupBoxY->isChecked())
        flags |= TBlockFlags::bfNoShowAxes;
    // The axis bits are stored whether or not the group is ticked or a box is disabled, so the
    // choices survive while bfNoShowAxes is off.
    for (int k = 0; k < PanelCount; ++k) {
        if (CheckBoxY[static_cast<size_t>(k)]->isChecked())
            flags |= NoShowAxisBits[NoShowYEntry[static_cast<size_t>(k)]];
        if (CheckBoxR[static_cast<size_t>(k)]->isChecked())
            flags |= NoShowAxisBits[NoShowREntry[static_cast<size_t>(k)]];
    }
    if (JvGroupBoxTag->isChecked())
        flags |= TBlockFlags::bfTag;
    if (CheckBoxTagPos->isChecked())
        flags |= TBlockFlags::bfTagStart;
    if (!JvCheckBoxTagOrigin->isChecked())
        flags |= TBlockFlags::bfTagOrigin;
    if (!JvCheckBoxTagAngle->isChecked())
        flags |= TBlockFlags::bfTagAngle;
    if (Parked.MarkOn)
        flags |= TBlockFlags::bfRightMark;
    if (Parked.LineOn)
        flags |= TBlockFlags::bfRightLine;
    if (JvCheckBoxR->isChecked())
        flags |= TBlockFlags::bfRightStyle;
    edit.Set(TBlockRow::dSW, row, QString::number(flags));
}

// Exchanges the style controls with Parked after the tab has moved. If the mark size shows 10 and
// Parked holds 30, the box ends at 30 and Parked at 10; a second call reverses it, apart from
// values a spin box clamps.
void TEditDlg::TabControlYRChange()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    // The controls are copied out before they are overwritten; Parked can't take the copy yet
    // because its old values are still to be shown.
    TParkedSide shown;
    shown.Color = JvColorComboBoxY->Color();
    shown.Mark = ListValue(ComboBoxMarkY);
    shown.Line = ListValue(ComboBoxLineY);
    shown.Curve = ListValue(ComboBoxCurveY);
    shown.MarkSize = JvSpinEditMarkSizeY->value();
    shown.MarkWidth = JvSpinEditMarkWidthY->value();
    shown.LineWidth = JvSpinEditLineWidthY->value();
    shown.LinePitch = JvSpinEditLinePitchY->value();
    shown.MarkOn = JvGroupBoxMarkY->isChecked();
    shown.LineOn = JvGroupBoxLineY->isChecked();
    JvColorComboBoxY->SetColor(Parked.Color);
    SetListValue(ComboBoxMarkY, Parked.Mark);
    SetListValue(ComboBoxLineY, Parked.Line);
    SetListValue(ComboBoxCurveY, Parked.Curve);
    JvSpinEditMarkSizeY->setValue(Parked.MarkSize);
    JvSpinEditMarkWidthY->setValue(Parked.MarkWidth);
    JvSpinEditLineWidthY->setValue(Parked.LineWidth);
    JvSpinEditLinePitchY->setValue(Parked.LinePitch);
    JvGroupBoxMarkY->setChecked(Parked.MarkOn);
    JvGroupBoxLineY->setChecked(Parked.LineOn);
    Parked = shown;
    // Restores the earlier state instead of clearing it, so a call made during a load doesn't end
    // the muting early.
    m_loading = wasLoading;
    // No repaint is requested: the sample shows both sides, and the swap changes where they are
    // held, not what they are.
    JvCheckBoxRClick(false);
}

// Run after a tab change, a load or a click on the R box. With tab R current and the box unticked,
// the mark, line and colour controls go grey but keep their values.
void TEditDlg::JvCheckBoxRClick(bool withSender)
{
    // On tab R the right-hand style is editable only while it differs from Y.
    const bool enabled = TabControlYR->currentIndex() == 0 || JvCheckBoxR->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(JvGroupBoxMarkY), static_cast<QWidget*>(JvGroupBoxLineY),
                       static_cast<QWidget*>(JvColorComboBoxY), static_cast<QWidget*>(Label6)})
        w->setEnabled(enabled);
    // Follows the group's update because pitch has a condition of its own: on an enabled side,
    // line type 5 still leaves it off.
    JvSpinEditLinePitchY->setEnabled(enabled && ComboBoxLineY->currentIndex() % 5 != 0);
    SampleReDraw(withSender);
}

// Limits the Y boxes to panels in the layout. With 2 panels, Y2 (k = 1) is available while the
// group is ticked and Y3 onwards is not. The loop starts at 1, so Y1 depends on the group alone,
// and the R boxes aren't touched. Disabling a box doesn't clear its tick.
void TEditDlg::JvGroupBoxYClick()
{
    const int panels = Services().LayoutPanelCount();
    for (int k = 1; k < PanelCount; ++k)
        CheckBoxY[static_cast<size_t>(k)]->setEnabled(JvGroupBoxY->isChecked() && k < panels);
}

// The comparison is made on focus, before typing, since the first keystroke would already make the
// names differ. If both are "A" and the user types "AB", the tag becomes "AB" too; two empty names
// also count as equal.
void TEditDlg::JvComboEditBlockNameEnter()
{
    TagFollowsName = JvComboEditBlockName->text() == JvComboEditTagName->text();
}

void TEditDlg::JvComboEditBlockNameChange()
{
    if (TagFollowsName && !m_loading)
        JvComboEditTagName->setText(JvComboEditBlockName->text());
}

// Returns the code of the R side wherever it currently is: in Parked while tab Y is shown, in the
// controls while tab R is shown. EncodeLineCode follows the same rule.
std::int32_t TEditDlg::EncodeMarkCode() const
{
    if (TabControlYR->currentIndex() == 0)
        return MarkCode(TMarkStyle{Parked.Mark, Parked.MarkSize, Parked.MarkWidth});
    return EncodeShownMarkCode(ListValue(ComboBoxMarkY), JvSpinEditMarkSizeY->value(),
                               JvSpinEditMarkWidthY->value());
}

std::int32_t TEditDlg::EncodeLineCode() const
{
    if (TabControlYR->currentIndex() == 0)
        return LineCode(TLineStyle{Parked.Line, Parked.Curve, Parked.LineWidth, Parked.LinePitch});
    return EncodeShownLineCode(ListValue(ComboBoxLineY), ListValue(ComboBoxCurveY),
                               JvSpinEditLineWidthY->value(), JvSpinEditLinePitchY->value());
}

// Paints both sides into an off-screen image and puts it on the label. A false argument means
// return at once, which is how callers skip painting during a load.
void TEditDlg::SampleReDraw(bool withSender)
{
    if (!withSender)
        return;
    const TDrawOption& option = Services().DrawOption();
    QImage image(Image1->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before drawing.
    image.fill(ColorToQColor(option.BackgroundColor(), TColorScheme::Page));
    const bool onY = TabControlYR->currentIndex() == 0;
    int flags = JvCheckBoxR->isChecked() ? TBlockFlags::bfRightStyle : 0;
    const bool shownMark = JvGroupBoxMarkY->isChecked();
    const bool shownLine = JvGroupBoxLineY->isChecked();
    // For each flag the tab decides the source: on tab Y the controls are Y and Parked is R, on
    // tab R the reverse. With tab R shown, bfMark thus comes from Parked.MarkOn and bfRightMark
    // from the group box.
    if (onY ? shownMark : Parked.MarkOn)
        flags |= TBlockFlags::bfMark;
    if (onY ? shownLine : Parked.LineOn)
        flags |= TBlockFlags::bfLine;
    if (onY ? Parked.MarkOn : shownMark)
        flags |= TBlockFlags::bfRightMark;
    if (onY ? Parked.LineOn : shownLine)
        flags |= TBlockFlags::bfRightLine;
    // On tab R, Parked already is the Y side and is used as it stands. On tab Y the fields are
    // replaced from the controls, except those the draw call doesn't read from y: Curve, and the
    // on/off states already in flags.
    TParkedSide y = Parked;
    if (onY) {
        y.Color = JvColorComboBoxY->Color();
        y.Mark = ListValue(ComboBoxMarkY);
        y.Line = ListValue(ComboBoxLineY);
        y.MarkSize = JvSpinEditMarkSizeY->value();
        y.MarkWidth = JvSpinEditMarkWidthY->value();
        y.LineWidth = JvSpinEditLineWidthY->value();
        y.LinePitch = JvSpinEditLinePitchY->value();
    }
    const TColor rightColour = onY ? Parked.Color : JvColorComboBoxY->Color();
    {
        // The inner scope ends the painting and destroys canvas and device before the image is
        // converted to a pixmap below.
        TPainterDevice device(&image, TColorScheme::Page);
        TCanvas canvas(&device);
        TDrawPass pass;
        DrawStyleSample(pass, canvas, Services().DrawingScale(), 0, 0, image.width(), image.height(),
                        flags, y.Color, rightColour, y.Line, y.LinePitch, y.LineWidth, y.Mark, y.MarkSize,
                        y.MarkWidth, EncodeMarkCode(), EncodeLineCode(), 5, true);
        device.End();
    }
    Image1->setPixmap(QPixmap::fromImage(image));
}
