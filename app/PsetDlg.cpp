/*
 * Builds the print dialog and carries its choices to the program's printer. The constructor makes
 * the controls and wires their signals to the handler methods. Execute runs the dialog modally
 * and, after Print, sends paper, orientation and copies through TPrintSet to the object
 * ProgramPrinter() returns. The owner supplies two callbacks, PaperCode and Preview; with either
 * unset the dialog still works. The handlers share two pieces of state: the paper code written
 * last, which decides whether paper is written again, and whether the preview panel is up.
 */
#include "app/PsetDlg.h"

#include "common/MessageDlg.h"
#include "platform/gfx/Printer.h"
#include "platform/ui/GridModel.h"
#include "select/GraphTables.h"
#include "select/Select.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

// Reads the size cell of the selected row in the Pos table. Blanks around the number are dropped,
// so " 3 " gives 3, while an empty cell, a word or a model without that grid gives 0.
// ButtonPropertyClick takes 0 as A4 portrait, so callers cannot tell a missing code from that
// layout.
int CurrentPaperCode(const TGraphModel& model)
{
    if (!model.StrGridPos)
        return 0;
    bool ok = false;
    const int code = model.StrGridPos->Cells(TDrawFormatRow::size, model.CurrentRow(TGraphTable::Pos))
                         .trimmed()
                         .toInt(&ok);
    return ok ? code : 0;
}

// ---------------------------------------------------------------------------------------------

QStringList TPrintSet::GetPrinters() const
{
    return ProgramPrinter().Printers();
}

int TPrintSet::GetPrinterIndex() const
{
    return ProgramPrinter().PrinterIndex();
}

// An index outside the list, such as the -1 of an empty combo box, is turned into -1 before it
// reaches the printer.
void TPrintSet::SelectPrinter(int index)
{
    const int count = int(GetPrinters().size());
    ProgramPrinter().SetPrinterIndex(index < 0 || index >= count ? -1 : index);
}

void TPrintSet::ApplyPaperToPrinter(int paperIndex, int orientationIndex, int copies, bool showDialog,
                                    QWidget* parent)
{
    TPrinter& printer = ProgramPrinter();
    // Without settings there is nothing to write into, so the copies are dropped too and no
    // properties dialog opens.
    if (!printer.HasSettings())
        return;
    // A 0 here, as for the orientation below, tells SetPaper to leave that setting alone; callers
    // pass index -1 to get it.
    const int paper = paperIndex == 0 ? PaperA4 : paperIndex == 1 ? PaperA3 : 0;
    const int orientation = orientationIndex == 0   ? OrientPortrait
                            : orientationIndex == 1 ? OrientLandscape
                                                    : 0;
    printer.SetPaper(paper, orientation, copies);
    if (showDialog)
        printer.ShowPropertiesDialog(parent);
}

// ---------------------------------------------------------------------------------------------

TPrnSetDlg::TPrnSetDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrnSetDlg"));
    setWindowTitle(QStringLiteral("Printer Setting Dialog"));
    auto* layout = new QVBoxLayout(this);

    PanelPreview = new QFrame(this);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    PanelPreview->setFrameShape(QFrame::Panel);
    auto* previewLayout = new QVBoxLayout(PanelPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    PanelPreviewCaption = new QLabel(QStringLiteral("Preview"), PanelPreview);
    PanelPreviewCaption->setObjectName(QStringLiteral("PanelPreviewCaption"));
    PanelPreviewCaption->setAlignment(Qt::AlignCenter);
    ImagePreview = new QLabel(PanelPreview);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setScaledContents(true);
    previewLayout->addWidget(PanelPreviewCaption);
    previewLayout->addWidget(ImagePreview);
    // The preview lies over the dialog's controls, above the buttons; it is no part of the
    // layout, so showing it never makes the dialog taller than the screen.
    PanelPreview->setAutoFillBackground(true);
    PanelPreview->hide();

    auto* printerRow = new QHBoxLayout;
    auto* printerLabel = new QLabel(QStringLiteral("Printer &Name"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    printerLabel->setBuddy(ComboBox1);
    ButtonProperty = new QPushButton(QStringLiteral("P&roperties"), this);
    ButtonProperty->setObjectName(QStringLiteral("ButtonProperty"));
    printerRow->addWidget(printerLabel);
    printerRow->addWidget(ComboBox1, 1);
    printerRow->addWidget(ButtonProperty);
    layout->addLayout(printerRow);

    auto* copiesRow = new QHBoxLayout;
    auto* copiesLabel = new QLabel(QStringLiteral("C&opies"), this);
    JvSpinEditCopies = new QSpinBox(this);
    JvSpinEditCopies->setObjectName(QStringLiteral("JvSpinEditCopies"));
    JvSpinEditCopies->setRange(1, 100);
    JvSpinEditCopies->setValue(1);
    copiesLabel->setBuddy(JvSpinEditCopies);
    copiesRow->addWidget(copiesLabel);
    copiesRow->addWidget(JvSpinEditCopies);
    copiesRow->addStretch(1);
    layout->addLayout(copiesRow);

    RadioGroupTabs = new QGroupBox(QStringLiteral("Print"), this);
    RadioGroupTabs->setObjectName(QStringLiteral("RadioGroupTabs"));
    auto* tabsLayout = new QVBoxLayout(RadioGroupTabs);
    // The button ids 0, 1 and 2 are the values TabsMode returns and RadioGroupTabsClick tests, so
    // the captions must keep this order.
    m_tabsGroup = new QButtonGroup(this);
    // Alt+C belongs to the Copy button: the copies' field and the current tab take another letter
    // of their words, so that no two controls share a key.
    const char* captions[] = {"C&urrent Tab", "&Selected Tabs", "&All Tabs"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(captions[i]), RadioGroupTabs);
        m_tabsGroup->addButton(button, i);
        tabsLayout->addWidget(button);
    }
    layout->addWidget(RadioGroupTabs);
    CheckListBoxTabs1 = new QListWidget(this);
    CheckListBoxTabs1->setObjectName(QStringLiteral("CheckListBoxTabs1"));
    layout->addWidget(CheckListBoxTabs1);
    JvCheckBoxSamePage = new QCheckBox(QStringLiteral("All graphics drawed same page"), this);
    JvCheckBoxSamePage->setObjectName(QStringLiteral("JvCheckBoxSamePage"));
    layout->addWidget(JvCheckBoxSamePage);
    CheckBoxBW = new QCheckBox(QStringLiteral("Set Grayscale at Applitation(for monotone printer)"), this);
    CheckBoxBW->setObjectName(QStringLiteral("CheckBoxBW"));
    layout->addWidget(CheckBoxBW);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("&Print"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ButtonCopy = new QPushButton(QStringLiteral("&Copy"), this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    ButtonPreview = new QPushButton(QStringLiteral("Preview"), this);
    ButtonPreview->setObjectName(QStringLiteral("ButtonPreview"));
    for (QPushButton* b : {OKBtn, CancelBtn, ButtonCopy, ButtonPreview})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized by the user.
    // ButtonPreviewClick measures the room for the preview from that size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each closing button ends the modal loop with its own result, which Execute hands back to the
    // caller.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ButtonCopy, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ButtonPreview, &QPushButton::clicked, this, [this] { ButtonPreviewClick(); });
    connect(ButtonProperty, &QPushButton::clicked, this, [this] { ButtonPropertyClick(true); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the box below does not select a printer anew.
    connect(ComboBox1, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
    connect(m_tabsGroup, &QButtonGroup::idClicked, this, [this](int) { RadioGroupTabsClick(); });

    // Frames and labels have no clicked signal, so the dialog watches their mouse events itself in
    // eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(PanelPreview), static_cast<QWidget*>(ImagePreview),
                       static_cast<QWidget*>(PanelPreviewCaption)})
        w->installEventFilter(this);

    // FormCreate
    ComboBox1->addItems(PrintSet.GetPrinters());
    ComboBox1->setCurrentIndex(PrintSet.GetPrinterIndex());
    // Checks the first button and also brings the tab list and the same-page box into the matching
    // enabled state.
    SetTabsMode(0);
}

int TPrnSetDlg::TabsMode() const
{
    // checkedId is -1 while no button is checked; that counts as mode 0, the current tab.
    const int id = m_tabsGroup->checkedId();
    return id < 0 ? 0 : id;
}

void TPrnSetDlg::SetTabsMode(int index)
{
    if (QAbstractButton* b = m_tabsGroup->button(index))
        b->setChecked(true);
    // Checking a button from code does not emit idClicked, so the handler is called directly. An
    // index without a button keeps the old choice.
    RadioGroupTabsClick();
}

QStringList TPrnSetDlg::TabItems() const
{
    QStringList items;
    for (int i = 0; i < CheckListBoxTabs1->count(); ++i)
        items.append(CheckListBoxTabs1->item(i)->text());
    return items;
}

void TPrnSetDlg::SetTabItems(const QStringList& items)
{
    CheckListBoxTabs1->clear();
    for (const QString& text : items) {
        // Constructing the item with the list as parent appends it and gives the list ownership;
        // clear() above deleted the former items.
        auto* item = new QListWidgetItem(text, CheckListBoxTabs1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool TPrnSetDlg::TabChecked(int index) const
{
    // item() returns null for an index outside the list, which reads as not ticked.
    const QListWidgetItem* item = CheckListBoxTabs1->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TPrnSetDlg::SetTabChecked(int index, bool checked)
{
    if (QListWidgetItem* item = CheckListBoxTabs1->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TPrnSetDlg::Execute()
{
    // Hides a preview left open when the dialog was last closed.
    FormShow();
    const int result = ExecModalDialog(*this);
    // Closing with Print writes the layout's paper into the printer without the driver's dialog.
    if (result == mrOk)
        ButtonPropertyClick(false);
    return result;
}

void TPrnSetDlg::FormShow()
{
    PanelPreviewClick();
}

void TPrnSetDlg::ComboBox1Change()
{
    PrintSet.SelectPrinter(ComboBox1->currentIndex());
    // No layout has the code -1, so the next write counts as a paper change and the newly chosen
    // printer gets the paper as well.
    m_appliedPaperCode = -1;
}

void TPrnSetDlg::ButtonPropertyClick(bool withSender)
{
    const int code = PaperCode ? PaperCode() : 0;
    const bool paperChanged = code != m_appliedPaperCode;
    int paperIndex = -1;
    int orientationIndex = -1;
    // Codes 0 to 3 pack the paper in the half and the orientation in the remainder: 3 gives 3 / 2
    // = 1 and 3 % 2 = 1, A3 landscape; 2 gives A3 portrait. Code 4 leaves both at -1, so the
    // driver's own paper stands, yet it still counts as a change for opening the dialog.
    if (paperChanged && code != 4) {
        paperIndex = code / 2;
        orientationIndex = code % 2;
    }
    // The copy count is written every time, so a count changed alone is not lost; the
    // driver's dialog opens only when the layout's paper is written (the first click after a
    // change of layout or printer).
    const int copies = int(std::lround(double(JvSpinEditCopies->value())));
    PrintSet.ApplyPaperToPrinter(paperIndex, orientationIndex, copies, withSender && paperChanged, this);
    // Remembering the code keeps a later call for the same layout from writing the paper again.
    // After Properties and then Print, the second call passes -1 for both, so a paper picked in
    // the driver's dialog is not overwritten.
    m_appliedPaperCode = code;
}

bool TPrnSetDlg::PaperChanged() const
{
    return (PaperCode ? PaperCode() : 0) != m_appliedPaperCode;
}

void TPrnSetDlg::RadioGroupTabsClick()
{
    const int mode = TabsMode();
    // The tab list matters for mode 1 alone; the same-page choice needs a mode that can print
    // several tabs.
    CheckListBoxTabs1->setEnabled(mode == 1);
    JvCheckBoxSamePage->setEnabled(mode == 1 || mode == 2);
}

void TPrnSetDlg::ButtonPreviewClick()
{
    // The button is a toggle: a second click hides the preview.
    if (m_previewShown) {
        PanelPreviewClick();
        return;
    }
    // The image may fill the space above the buttons, less the caption and 4 pixels for the frame.
    // With the buttons at 400 and a caption of 16 the limit is 380; a frame of 1 then makes the
    // panel 380 + 16 + 2 = 398 high, which ends above them.
    const int maxHeight = OKBtn->geometry().top() - PanelPreviewCaption->sizeHint().height() - 4;
    const int maxWidth = width() - 8;
    if (Preview)
        Preview(ImagePreview, std::max(1, maxHeight), std::max(1, maxWidth));
    // Pins the size the callback gave the image, so the panel's inner layout cannot stretch or
    // shrink it; the panel is measured from it next.
    ImagePreview->setFixedSize(ImagePreview->size());
    const int frame = PanelPreview->frameWidth();
    const QSize panel(ImagePreview->width() + 2 * frame,
                      ImagePreview->height() + PanelPreviewCaption->sizeHint().height() + 2 * frame);
    // No layout places the panel, so it is centred by hand at the top edge.
    PanelPreview->setGeometry((width() - panel.width()) / 2, 0, panel.width(), panel.height());
    m_previewShown = true;
    PanelPreview->show();
    // Puts the panel above its sibling controls, which it would otherwise share the stacking order
    // with.
    PanelPreview->raise();
}

void TPrnSetDlg::PanelPreviewClick()
{
    m_previewShown = false;
    PanelPreview->hide();
}

bool TPrnSetDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == PanelPreview || watched == ImagePreview || watched == PanelPreviewCaption)) {
        PanelPreviewClick();
        // The release is consumed here; every other event goes on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
