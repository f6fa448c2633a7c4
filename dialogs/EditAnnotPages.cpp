/*
 * Builds, fills and saves three pages of the edit dialog: a text with its frame and font, an
 * arrow, and an image file. A build method makes the controls, a load method copies the current
 * row's cells into them, and a save method writes them to a given row through a TDocumentEdit. The
 * load methods read the cells that must be numbers before touching a control and return false when
 * one does not read. Font choice and line editing at the end also serve the axis page. The text
 * page has to be built before the image page, and a save relies on what the load before it
 * remembered.
 */
#include "dialogs/EditDlg.h"

#include "common/MessageDlg.h"
#include "common/TempPaths.h"
#include "dialogs/StListEdit.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <climits>

namespace {

// A QSpinBox starts with the range 0 to 99 and clamps what setValue gives it, so the range is set
// here, before a load puts a cell's value in. Coordinates use the default, the whole int range,
// and may be negative.
QSpinBox* FreeSpin(QWidget* parent, int minimum = INT_MIN, int maximum = INT_MAX, int step = 10)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    return spin;
}

// The position of a name is the index that the item painter in BuildArrowPage passes on with it,
// so reordering the names changes which text goes with which index.
const QStringList ArrowEndNames = {QStringLiteral("None"), QStringLiteral("Dot"), QStringLiteral("Arrow"),
                                   QStringLiteral("Triangle")};

// Qt splits the entries at ";;" and matches files by the patterns in the last parentheses of an
// entry, separated by spaces. The parentheses before them are text for the user.
const QString ImageFilter = QStringLiteral(
    "Image Files (*.jpg;*.jpeg;*.png;*.bmp;*.ico;*.emf;*.wmf) (*.jpg *.jpeg *.png *.bmp *.ico *.emf *.wmf);;"
    "JPEG Image Files (*.jpg; *.jpeg) (*.jpg *.jpeg);;PNG Files (*.png) (*.png);;Bitmap Files (*.bmp) (*.bmp);;"
    "Enhanced Windows Metafiles (*.emf) (*.emf);;Windows Metafiles (*.wmf) (*.wmf);;"
    "Windows Icon (*.ico) (*.ico);;All Files (*.*) (*)");

// The image path as the project keeps it, relative to the data folder; a path that shares no
// folder with it stays absolute, as one on another drive would.
QString RelativeImagePath(const QString& dataDir, const QString& path)
{
    // An empty path means no image and has to stay empty; without a data folder there is nothing
    // to be relative to.
    if (path.isEmpty() || dataDir.isEmpty())
        return path;
    const QString base = ExpandFileName(dataDir);
    const QString file = ExpandFileName(path);
    // Section 1 is the part after the first delimiter, the top folder of a full path. With "/" as
    // the delimiter, /home/a/run and /home/b/p.png both give "home" and go on to the relative
    // form, while /mnt/p.png gives "mnt" and is kept whole. Both paths are expanded first, as a
    // relative one would give some other part.
    const QString firstBase = base.section(PathDelim, 1, 1);
    const QString firstFile = file.section(PathDelim, 1, 1);
    // A data folder that is itself a root has no top folder, and then the full path is kept too.
    if (firstBase.isEmpty() || !SamePath(firstBase, firstFile))
        return file;
    return StoredPathReference(IncludeTrailingPathDelimiter(base), file);
}

} // namespace

// The controls are children of the page and the page is a child of PageControl1, so Qt deletes
// them with it. No cell is read here: LoadTextPage fills the controls.
QWidget* TEditDlg::BuildTextPage()
{
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    JvComboEdit1 = new TComboEdit(page);
    JvComboEdit1->setProperty("Tag", 100);
    SpeedButton2 = new QToolButton(page);
    SpeedButton2->setText(QStringLiteral("F"));
    SpeedButton2->setToolTip(QStringLiteral("Set Font ..."));
    // The painter looks ComboBox1 up when an item is drawn, not when the lambda is made, as the
    // member gets its value only after the constructor returns.
    ComboBox1 = new TDrawnCombo(
        page,
        [this](TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled) {
            DrawOriginItem(canvas, index, rect, selected, disabled, ComboBox1->itemText(index));
        },
        18);
    // LineListAlign hands the position in this list to AlignOfOrigin, so the order of the names
    // counts, not just their texts.
    for (const QString& name : TagOriginNames)
        ComboBox1->addItem(name);
    ComboBox1->setMaxVisibleItems(9);
    JvSpinEditAngle = FreeSpin(page, -180, 180, 5);
    JvGroupBoxBox = new QGroupBox(QStringLiteral("Frame"), page);
    // The check mark of the group box is the row's frame switch. Unchecking it disables the width
    // and space inside, but their values stay and are saved all the same.
    JvGroupBoxBox->setCheckable(true);
    auto* frame = new QGridLayout(JvGroupBoxBox);
    JvSpinEditWidth = FreeSpin(JvGroupBoxBox, 0, 1000, 10);
    JvSpinEditSpace = FreeSpin(JvGroupBoxBox, 0, 1000, 10);
    frame->addWidget(new QLabel(QStringLiteral("Frame Width"), JvGroupBoxBox), 0, 0);
    frame->addWidget(JvSpinEditWidth, 0, 1);
    frame->addWidget(new QLabel(QStringLiteral("Space"), JvGroupBoxBox), 1, 0);
    frame->addWidget(JvSpinEditSpace, 1, 1);
    CheckBoxBack = new QCheckBox(QStringLiteral("Set Background Color"), page);
    JvColorComboBoxBack = new TColorCombo(page);

    grid->addWidget(new QLabel(QStringLiteral("Text"), page), 0, 0);
    grid->addWidget(JvComboEdit1, 1, 0, 1, 3);
    grid->addWidget(SpeedButton2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Text"), page), 2, 0);
    grid->addWidget(ComboBox1, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Text"), page), 2, 1);
    grid->addWidget(JvSpinEditAngle, 3, 1);
    grid->addWidget(JvGroupBoxBox, 4, 0, 1, 2);
    grid->addWidget(CheckBoxBack, 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("Color"), page), 5, 1);
    grid->addWidget(JvColorComboBoxBack, 5, 2);
    grid->setRowStretch(6, 1);

    // Tag 0 matches no case in FontButtonClick and so means the text row's own font.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { FontButtonClick(0); });
    connect(JvComboEdit1->Button, &QToolButton::clicked, this, [this] { JvComboEditButtonClick(JvComboEdit1); });
    return page;
}

QWidget* TEditDlg::BuildArrowPage()
{
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    JvSpinEditXA0 = FreeSpin(page);
    JvSpinEditYA0 = FreeSpin(page);
    JvSpinEditXA1 = FreeSpin(page);
    JvSpinEditYA1 = FreeSpin(page);
    // Makes the shape list for one end of the arrow. The painter outlives this call, so it holds
    // the direction by value: -1 for the start, 1 for the end.
    auto endList = [this, page](int direction) {
        auto* list = new TDrawnCombo(
            page,
            [direction](TCanvas& canvas, int index, const TRect& rect, bool selected, bool) {
                // The index may lie outside the names, as -1 does when no item is chosen; the text
                // is then empty instead of a read past the list.
                DrawArrowEndItem(canvas, index, rect, selected, direction,
                                 index >= 0 && index < ArrowEndNames.size() ? ArrowEndNames[index] : QString());
            },
            18);
        list->addItems(ArrowEndNames);
        list->setMinimumWidth(120);
        return list;
    };
    ComboBoxType0 = endList(-1);
    ComboBoxType1 = endList(1);
    JvSpinEditWidth2 = FreeSpin(page, 0, 1000, 10);
    JvColorComboBoxArow = new TColorCombo(page);
    grid->addWidget(new QLabel(QStringLiteral("X"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Shape"), page), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start"), page), 1, 0);
    grid->addWidget(JvSpinEditXA0, 1, 1);
    grid->addWidget(JvSpinEditYA0, 1, 2);
    grid->addWidget(ComboBoxType0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("End"), page), 2, 0);
    grid->addWidget(JvSpinEditXA1, 2, 1);
    grid->addWidget(JvSpinEditYA1, 2, 2);
    grid->addWidget(ComboBoxType1, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Width"), page), 3, 0);
    grid->addWidget(JvSpinEditWidth2, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color"), page), 4, 0);
    grid->addWidget(JvColorComboBoxArow, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Left/Top=(0,0)"), page), 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* TEditDlg::BuildImagePage()
{
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    JvFilenameEdit1 = new QLineEdit(page);
    FilenameButton = new QToolButton(page);
    FilenameButton->setText(QStringLiteral("..."));
    FilenameButton->setFixedWidth(18);
    JvSpinEditLeft = FreeSpin(page);
    JvSpinEditTop = FreeSpin(page);
    JvSpinEditScale = new QDoubleSpinBox(page);
    JvSpinEditScale->setDecimals(2);
    // The control holds a percentage: LoadImagePage multiplies the stored scale by 100 and
    // SaveImagePage divides it again.
    JvSpinEditScale->setRange(-1e9, 1e9);
    JvSpinEditScale->setSingleStep(0.05);
    ComboBox2 = new TDrawnCombo(
        page,
        [this](TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled) {
            DrawOriginItem(canvas, index, rect, selected, disabled, ComboBox1->itemText(index));
        },
        18);
    // The origins are copied from the text page's list, which must already be filled. The painter
    // above also takes its names from ComboBox1 by index, so the two lists have to stay alike.
    for (int i = 0; i < ComboBox1->count(); ++i)
        ComboBox2->addItem(ComboBox1->itemText(i));
    ComboBox2->setMaxVisibleItems(9);
    CheckBox2 = new QCheckBox(QStringLiteral("Draw at last"), page);
    grid->addWidget(new QLabel(QStringLiteral("Ima&ge File Path"), page), 0, 0);
    auto* pathRow = new QHBoxLayout();
    pathRow->setSpacing(0);
    pathRow->addWidget(JvFilenameEdit1, 1);
    pathRow->addWidget(FilenameButton);
    grid->addLayout(pathRow, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("&X"), page), 2, 0);
    grid->addWidget(JvSpinEditLeft, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Y"), page), 2, 2);
    grid->addWidget(JvSpinEditTop, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("&Scale"), page), 3, 0);
    grid->addWidget(JvSpinEditScale, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Position"), page), 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("Origin"), page), 4, 2);
    grid->addWidget(ComboBox2, 4, 1);
    grid->addWidget(CheckBox2, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    connect(FilenameButton, &QToolButton::clicked, this, [this] { ChooseImageFile(); });
    return page;
}

// ---- text page -------------------------------------------------------------------------------

bool TEditDlg::LoadTextPage()
{
    int origin = 0, frame = 0, width = 0, space = 0, noBack = 0, back = 0;
    // The first cell that fails ends the load with the controls still as they were, so a page
    // never shows half of one row and half of another.
    if (!StrictInt(TLegendTextRow::Pos, origin) || !StrictInt(TLegendTextRow::Frame, frame)
        || !StrictInt(TLegendTextRow::Width, width) || !StrictInt(TLegendTextRow::Space, space)
        || !StrictInt(TLegendTextRow::BackSW, noBack) || !StrictInt(TLegendTextRow::color, back))
        return false;
    JvComboEdit1->setText(Cell(TLegendTextRow::Text));
    SetListValue(ComboBox1, origin);
    JvGroupBoxBox->setChecked(frame != 0);
    JvSpinEditWidth->setValue(width);
    JvSpinEditSpace->setValue(space);
    // The angle is no reason to refuse a row: it is read with 0 as the default.
    JvSpinEditAngle->setValue(IntDef(TLegendTextRow::Angle, 0));
    // The cell is a switch that turns the background off: 0 checks the box and any other number
    // clears it. SaveTextPage turns it round again, writing 0 for a checked box.
    CheckBoxBack->setChecked(noBack == 0);
    JvColorComboBoxBack->SetColor(back);
    // A row without a font object (a file this program did not write whole) gets the default.
    const TFont* font = Services().TextRowFont(*EditGrid, Services().CurrentRow(epText));
    // The dialog works on its own copy, so choosing another font leaves the row's font object
    // alone until the step added in SaveTextPage runs.
    TextFont.Assign(font ? *font : TFont());
    JvComboEdit1->setFocus();
    return true;
}

void TEditDlg::SaveTextPage(TDocumentEdit& edit, int row)
{
    edit.Set(TLegendTextRow::Text, row, JvComboEdit1->text());
    edit.Set(TLegendTextRow::Pos, row, QString::number(ListValue(ComboBox1)));
    edit.Set(TLegendTextRow::Frame, row, JvGroupBoxBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    edit.Set(TLegendTextRow::Width, row, QString::number(JvSpinEditWidth->value()));
    edit.Set(TLegendTextRow::Space, row, QString::number(JvSpinEditSpace->value()));
    edit.Set(TLegendTextRow::Angle, row, QString::number(JvSpinEditAngle->value()));
    edit.Set(TLegendTextRow::BackSW, row, CheckBoxBack->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    edit.Set(TLegendTextRow::color, row, QString::number(JvColorComboBoxBack->Color()));
    // The row's font lives beside its cells: it goes with the row's change.
    edit.Also([this, row] {
        // The row's font is looked up and TextFont read when this step runs, through the captured
        // dialog, which must still exist then. False reports that nothing changed: the row has no
        // font object, or its font is equal already.
        TFont* font = Services().TextRowFont(*EditGrid, row);
        if (font == nullptr || *font == TextFont)
            return false;
        font->Assign(TextFont);
        return true;
    });
}

// ---- arrow page ------------------------------------------------------------------------------

bool TEditDlg::LoadArrowPage()
{
    // The values are indexed by column number, so the columns from X0 to color must stay below 9;
    // a column added beyond that needs a larger array.
    std::array<int, 9> v{};
    for (int col = TLegendArrowRow::X0; col <= TLegendArrowRow::color; ++col)
        if (!StrictInt(col, v[static_cast<size_t>(col)]))
            return false;
    JvSpinEditXA0->setValue(v[TLegendArrowRow::X0]);
    JvSpinEditYA0->setValue(v[TLegendArrowRow::Y0]);
    JvSpinEditXA1->setValue(v[TLegendArrowRow::X1]);
    JvSpinEditYA1->setValue(v[TLegendArrowRow::Y1]);
    SetListValue(ComboBoxType0, v[TLegendArrowRow::Type0]);
    SetListValue(ComboBoxType1, v[TLegendArrowRow::Type1]);
    JvSpinEditWidth2->setValue(v[TLegendArrowRow::Width]);
    JvColorComboBoxArow->SetColor(v[TLegendArrowRow::color]);
    ComboBoxType0->setFocus();
    return true;
}

void TEditDlg::SaveArrowPage(TDocumentEdit& edit, int row)
{
    edit.Set(TLegendArrowRow::X0, row, QString::number(JvSpinEditXA0->value()));
    edit.Set(TLegendArrowRow::Y0, row, QString::number(JvSpinEditYA0->value()));
    edit.Set(TLegendArrowRow::X1, row, QString::number(JvSpinEditXA1->value()));
    edit.Set(TLegendArrowRow::Y1, row, QString::number(JvSpinEditYA1->value()));
    edit.Set(TLegendArrowRow::Type0, row, QString::number(ListValue(ComboBoxType0)));
    edit.Set(TLegendArrowRow::Type1, row, QString::number(ListValue(ComboBoxType1)));
    edit.Set(TLegendArrowRow::Width, row, QString::number(JvSpinEditWidth2->value()));
    edit.Set(TLegendArrowRow::color, row, QString::number(JvColorComboBoxArow->Color()));
}

// ---- image page ------------------------------------------------------------------------------

bool TEditDlg::LoadImagePage()
{
    int origin = 0, left = 0, top = 0;
    double scale = 0;
    if (!StrictInt(TLegendFileRow::Pos, origin) || !StrictInt(TLegendFileRow::X1, left)
        || !StrictInt(TLegendFileRow::Y1, top))
        return false;
    // The scale may be a fraction, so it does not go through StrictInt, and its message is put
    // together here. This still comes before the first control is set.
    if (!ReadLegendScale(Cell(TLegendFileRow::scale), scale)) {
        // The cell's text is filled in last, so a percent sign followed by a digit in it is not
        // taken for a place to fill.
        m_loadError = QStringLiteral("Column %1 of this row holds \"%2\", which is not a number. "
                                     "The row was not loaded and cannot be saved here.")
                          .arg(TLegendFileRow::scale)
                          .arg(Cell(TLegendFileRow::scale));
        return false;
    }
    const QString dataDir = Services().DataDir();
    const QString path = Cell(TLegendFileRow::path);
    // The edit shows the stored path resolved against the data folder; the cell's own form is not
    // kept in the control.
    JvFilenameEdit1->setText(path.isEmpty() ? QString() : ResolveStoredPath(path, dataDir));
    ImageInitialDir = path.isEmpty() ? dataDir : ExtractFilePath(JvFilenameEdit1->text());
    // SaveImagePage compares this with the edit's text to tell whether the user changed the path,
    // so it is taken from the edit after the text is set.
    m_loadedImagePath = JvFilenameEdit1->text();
    JvSpinEditLeft->setValue(left);
    JvSpinEditTop->setValue(top);
    JvSpinEditScale->setValue(scale * 100);
    // Read back after the control has rounded to two decimals. A scale of 0.123456 is set as
    // 12.3456 and shown as 12.35; remembering 12.3456 would make the untouched control look
    // changed, and the save would write 0.1235 over the cell.
    m_loadedScaleShown = JvSpinEditScale->value();
    SetListValue(ComboBox2, origin);
    CheckBox2->setChecked(IntDef(TLegendFileRow::AtLast, 1) != 0);
    JvFilenameEdit1->setFocus();
    return true;
}

void TEditDlg::SaveImagePage(TDocumentEdit& edit, int row)
{
    // Untouched values go back as they were read: the path in its own form, the scale without
    // the rounding of the two-decimal control.
    const QString path = JvFilenameEdit1->text();
    // A path that was emptied is stored empty, as RelativeImagePath returns it unchanged.
    edit.Set(TLegendFileRow::path, row,
               path == m_loadedImagePath ? Cell(TLegendFileRow::path)
                                         : RelativeImagePath(Services().DataDir(), path));
    edit.Set(TLegendFileRow::X1, row, QString::number(JvSpinEditLeft->value()));
    edit.Set(TLegendFileRow::Y1, row, QString::number(JvSpinEditTop->value()));
    const double shown = JvSpinEditScale->value();
    // An exact comparison of doubles works here because both come from the same control. Changing
    // 50 to 75 stores the text of 0.75.
    edit.Set(TLegendFileRow::scale, row,
               shown == m_loadedScaleShown ? Cell(TLegendFileRow::scale)
                                           : LegendScaleText(shown / 100));
    edit.Set(TLegendFileRow::Pos, row, QString::number(ListValue(ComboBox2)));
    edit.Set(TLegendFileRow::AtLast, row, CheckBox2->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Only fills the edit; the row gets the path when SaveImagePage runs, and cancelling the file
// dialog leaves the edit as it was.
void TEditDlg::ChooseImageFile()
{
    QFileDialog dialog(this, QString(), ImageInitialDir, ImageFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // first() must not be called on an empty list, so the selection is checked even after the
    // dialog was accepted.
    if (ExecModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        JvFilenameEdit1->setText(dialog.selectedFiles().first());
}

// ---- fonts and line lists --------------------------------------------------------------------

void TEditDlg::FontButtonClick(int tag)
{
    // The tag names the font to change: the axis page's buttons pass 1 for the title and 2 for the
    // scale, and a tag without a case falls back to TextFont.
    TDrawOption& option = Services().DrawOption();
    TFont* font = &TextFont;
    switch (tag) {
    case 1: font = &option.AxisFont; break;
    case 2: font = &option.ScaleFont; break;
    case 3: font = &option.BlockFont; break;
    case 4: font = &option.TagFont; break;
    default: break;
    }
    // The user chooses on a copy, so a cancelled choice leaves the font in use untouched.
    TFont chosen = *font;
    if (!Services().ChooseFont(chosen))
        return;
    if (font == &TextFont) {
        // The text row's own font waits for OK, which keeps it with the row.
        TextFont.Assign(chosen);
        Changed = true;
        return;
    }
    // A drawing option's font is changed at once and stays when the editor is cancelled: it is
    // a change of the project from this moment (and not again at OK).
    Services().Edit(TDocumentEdit::Operation(QStringLiteral("drawing option font"), [font, chosen] {
        // The pointer leads into the project's drawing options, not into the dialog, and the
        // chosen font is captured by value. Choosing the same font again returns false, so it does
        // not count as a change.
        if (*font == chosen)
            return false;
        font->Assign(chosen);
        return true;
    }));
}

// Returns the font in use, not a copy, so a font just set with FontButtonClick is the one the line
// editor receives. An edit that is none of the three compared, such as the text page's, gets
// TextFont.
const TFont* TEditDlg::LineListFont(const TComboEdit* edit)
{
    TDrawOption& option = Services().DrawOption();
    if (edit == JvComboEditTitle)
        return &option.AxisFont;
    if (edit == JvComboEditBlockName)
        return &option.BlockFont;
    if (edit == JvComboEditTagName)
        return &option.TagFont;
    return &TextFont;
}

TLineAlign TEditDlg::LineListAlign(const TComboEdit* edit) const
{
    if (edit == JvComboEditTitle)
        return TLineAlign::Centre;
    if (edit == JvComboEditBlockName)
        return TLineAlign::Left;
    // Tags follow the origin chosen in the dialog only while its box is checked; otherwise their
    // lines are aligned left.
    if (edit == JvComboEditTagName)
        return JvCheckBoxTagOrigin->isChecked() ? AlignOfOrigin(ComboBoxTagOrigin->currentIndex()) : TLineAlign::Left;
    return AlignOfOrigin(ComboBox1->currentIndex());
}

// Shared by the line edits with a button. Alignment and font are worked out at each click, so
// choices in the dialog that are not saved yet already count.
void TEditDlg::JvComboEditButtonClick(TComboEdit* edit)
{
    EditAsLines(this, edit->Edit, LineListAlign(edit), LineListFont(edit));
}
