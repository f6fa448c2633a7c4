/*
 * Edits the record that says how a data file is read, beside a preview of that file.
 * ExecFormatFileDlg sets the mode, then FormShow copies the record into the controls and picks one
 * of three pages by file type: fixed columns, delimited text and books, or binary records.
 * Handlers keep grids and controls in step while the dialog is open, and WriteBack makes its
 * checks before it changes the record. The Cancel button's state tells the two modes apart, so
 * SetMode has to run before FormShow. While m_filling is set, guarded handlers ignore changes made
 * by code.
 */
#include "dialogs/FormatFileDlg.h"

#include "platform/rtl/PathNames.h"
#include "common/GridHelpers.h"
#include "common/MessageDlg.h"
#include "controls/KvStrGrid.h"
#include "data/BookSource.h"
#include "dialogs/EditWidgets.h"
#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "data/FormatPreview.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "sheet/SheetPreview.h"
#include "sheet/Workbook.h"

#include <QEvent>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

constexpr int TextPreviewRows = 30;
constexpr int SheetPreviewRows = 30;
constexpr int BinaryPreviewRows = 10;
// Axis rows before this index are not used for field names; row 5 belongs to the first field that
// is no dummy.
constexpr int FirstAxisDataRow = 5;

const QString DummyLinesCaption = QStringLiteral("Dummy Lines Count");
const QString DummyBytesCaption = QStringLiteral("Dummy Bytes Count");

QString TypeName(int type)
{
    // The numbering puts books, 2, among the text types 1, 3 and 4, which is why WriteBack can
    // test text and books as one range.
    switch (type) {
    case 0:
        return QStringLiteral("Kurvex Type File");
    case 1:
        return QStringLiteral("CSV File(comma)");
    case 2:
        return QStringLiteral("Microsoft Excel Book");
    case 3:
        return QStringLiteral("CSV File(tab)");
    case 4:
        return QStringLiteral("CSV File(space)");
    case 5:
        return QStringLiteral("Binary File");
    default:
        return QString();
    }
}

QSpinBox* MakeSpin(QWidget* parent, int minimum, int maximum, int value, int step = 1)
{
    auto* spin = new QSpinBox(parent);
    // The range goes first, since a value such as 5000 would be clamped to QSpinBox's initial
    // maximum of 99.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

void SetupPreviewGrid(TKvStrGrid* grid, int fixedCols, int fixedRows, int rows)
{
    grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                     goDrawFocusSelected | goColSizing | goThumbTracking);
    // The counts are set first, with one column more than the fixed ones, so a free column exists
    // when the fixed part is declared.
    grid->SetColCount(fixedCols + 1);
    grid->SetRowCount(rows);
    grid->SetFixedCols(fixedCols);
    grid->SetFixedRows(fixedRows);
    // Turned off because the OnDrawCell handlers paint the cells, showing flags and type codes as
    // words.
    grid->DefaultDrawing = false;
}

int IntOrZero(const QString& text)
{
    // Blank or unreadable text counts as 0, which in StrGrid1 means an enabled column and in
    // StrGrid2 the first value type.
    return StrToIntDef(Trim(text), 0);
}

} // namespace

TFormatFileDlg::TFormatFileDlg(QWidget* parent) : QDialog(parent)
{
    // The controls must exist before the lines below use them. The second grid then borrows the
    // row height that the first one has fitted to its font.
    BuildControls();
    StrGrid1->FontToDefaultRowHeight(2);
    StrGrid2->SetDefaultRowHeight(StrGrid1->DefaultRowHeight());
    Label3->setText(DummyLinesCaption);
}

TFormatFileDlg::~TFormatFileDlg() = default;

void TFormatFileDlg::BuildControls()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(472, 433);
    auto* root = new QVBoxLayout(this);

    auto* top = new QGridLayout();
    root->addLayout(top);
    EditName = new QLineEdit(this);
    EditWildCard = new QLineEdit(this);
    Label3 = new QLabel(this);
    // One spin box serves for skipped lines of text and skipped bytes of binary files; FormShow
    // sets the caption in Label3 to match.
    JvSpinEditDummyLine = MakeSpin(this, 0, 1000, 0);
    JvSpinEditLineStep = MakeSpin(this, 1, 10000, 1);
    EditBlock = new QLineEdit(this);
    top->addWidget(new QLabel(QStringLiteral("Project File Name"), this), 0, 0);
    top->addWidget(EditName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Datafile WildCard"), this), 0, 2);
    top->addWidget(EditWildCard, 0, 3);
    top->addWidget(Label3, 1, 0);
    top->addWidget(JvSpinEditDummyLine, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Line Step"), this), 1, 2);
    top->addWidget(JvSpinEditLineStep, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("ini. Blockname ="), this), 2, 0);
    top->addWidget(EditBlock, 2, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("(each row's block name %BLOCK% follows in parentheses)"), this),
                   3, 1, 1, 3);

    // A stacked widget has no tabs of its own, so the user cannot leave the page that FormShow
    // picks for the file type.
    PageControl1 = new QStackedWidget(this);
    root->addWidget(PageControl1, 1);

    // Fixed-column text.
    TabSheet1 = new QWidget(PageControl1);
    {
        auto* page = new QVBoxLayout(TabSheet1);
        auto* row = new QHBoxLayout();
        page->addLayout(row);
        EditSkipChar = new QLineEdit(TabSheet1);
        JvSpinEditBlockMin = MakeSpin(TabSheet1, 0, 1000, 0);
        JvSpinEditBlockMax = MakeSpin(TabSheet1, 0, 1000, 0);
        LabelPos = new QLabel(QStringLiteral("Cursor Pos"), TabSheet1);
        row->addWidget(new QLabel(QStringLiteral("Skip Chars"), TabSheet1));
        row->addWidget(EditSkipChar);
        row->addWidget(new QLabel(QStringLiteral("Block Column"), TabSheet1));
        row->addWidget(JvSpinEditBlockMin);
        row->addWidget(new QLabel(QStringLiteral("～"), TabSheet1));
        row->addWidget(JvSpinEditBlockMax);
        row->addWidget(LabelPos);
        RichEdit1 = new QPlainTextEdit(TabSheet1);
        RichEdit1->setReadOnly(true);
        // Keyboard selection keeps a movable caret in the read-only text, which UpdateCaretPos
        // needs. The flags go after setReadOnly because that call sets flags of its own.
        RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Without wrapping, one text block is one line of the file, and the fixed-pitch font below
        // lines its columns up.
        RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
        RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        page->addWidget(RichEdit1, 1);
        connect(RichEdit1, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateCaretPos(); });
    }
    PageControl1->addWidget(TabSheet1);

    // Delimited text and books.
    TabSheet2 = new QWidget(PageControl1);
    {
        auto* page = new QVBoxLayout(TabSheet2);
        auto* row = new QHBoxLayout();
        page->addLayout(row);
        EditBlockCol = new QLineEdit(TabSheet2);
        EditBlockCol->setToolTip(QStringLiteral("Multiline: comma(,) separate"));
        CheckBoxNextLine = new QCheckBox(QStringLiteral("Name Row(include next Row)"), TabSheet2);
        JvSpinEditNameRow = MakeSpin(TabSheet2, 0, 1000, 1);
        row->addWidget(new QLabel(QStringLiteral("Block Col"), TabSheet2));
        row->addWidget(EditBlockCol);
        row->addWidget(CheckBoxNextLine);
        row->addWidget(JvSpinEditNameRow);
        auto* row2 = new QHBoxLayout();
        page->addLayout(row2);
        CheckBoxVisibleOnly = new QCheckBox(QStringLiteral("Visible Cells Only"), TabSheet2);
        CheckBoxReverseCell = new QCheckBox(QStringLiteral("Reverse Col <-> Row"), TabSheet2);
        row2->addWidget(CheckBoxVisibleOnly);
        row2->addWidget(CheckBoxReverseCell);
        row2->addStretch(1);
        TabControl1 = new QTabBar(TabSheet2);
        TabControl1->setExpanding(false);
        page->addWidget(TabControl1);
        StrGrid1 = new TKvStrGrid(TabSheet2);
        page->addWidget(StrGrid1, 1);
        // Adding and removing tabs moves the current index too; m_filling keeps those signals from
        // showing a sheet while the tabs are half built.
        connect(TabControl1, &QTabBar::currentChanged, this, [this](int) {
            if (!m_filling)
                TabControl1Change();
        });
        // These two connections need no guard, since both handlers test m_filling themselves.
        connect(CheckBoxReverseCell, &QCheckBox::toggled, this, [this](bool) { TabControl1Change(); });
        connect(CheckBoxVisibleOnly, &QCheckBox::toggled, this, [this](bool) { CheckBoxVisibleOnlyClick(); });
    }
    PageControl1->addWidget(TabSheet2);

    // Binary records.
    TabSheet3 = new QWidget(PageControl1);
    {
        auto* page = new QGridLayout(TabSheet3);
        RadioGroup1 = new QGroupBox(QStringLiteral("Value Type"), TabSheet3);
        RadioItems = new QButtonGroup(RadioGroup1);
        // Two columns of items keep the page low, leaving the records preview its room.
        auto* radios = new QGridLayout(RadioGroup1);
        radios->setVerticalSpacing(0);
        radios->setContentsMargins(6, 2, 6, 2);
        // The position in this list is the button's id and, for 0 to 3, the type code written to
        // the grid. Id 4 stands for skipped bytes, which are stored as a negative count.
        const char* items[] = {"Real(4 bytes) float", "Real(8 bytes) double", "Int (2 bytes) short",
                               "Int (4 bytes) long", "Dummy bytes"};
        for (int i = 0; i < 5; ++i) {
            auto* button = new QRadioButton(QString::fromUtf8(items[i]), RadioGroup1);
            RadioItems->addButton(button, i);
            // Filled downwards, three to a column: item 3 starts the second column, item 4 sits
            // below it, and the byte count takes the cell under that.
            radios->addWidget(button, i % 3, i / 3);
        }
        // The minimum of 1 keeps a dummy code at -1 or below, apart from the type codes that start
        // at 0.
        JvSpinEdit1 = MakeSpin(RadioGroup1, 1, 99999, 1);
        JvSpinEdit1->setEnabled(false);
        radios->addWidget(JvSpinEdit1, 2, 1);
        page->addWidget(RadioGroup1, 0, 0, 4, 1);
        page->setVerticalSpacing(2);
        JvSpinEditCount = MakeSpin(TabSheet3, 1, 10000, 1);
        CheckBoxAutoStep = new QCheckBox(QStringLiteral("Auto Line Steps"), TabSheet3);
        JvSpinEditLineMax = MakeSpin(TabSheet3, 10, 1000000, 5000, 1000);
        JvSpinEditLineMax->setEnabled(false);
        EditBlockColBin = new QLineEdit(TabSheet3);
        page->addWidget(new QLabel(QStringLiteral("Value Count / Record"), TabSheet3), 0, 1);
        page->addWidget(JvSpinEditCount, 0, 2);
        page->addWidget(CheckBoxAutoStep, 1, 1, 1, 2);
        page->addWidget(new QLabel(QStringLiteral("Max Lines per File"), TabSheet3), 2, 1);
        page->addWidget(JvSpinEditLineMax, 2, 2);
        page->addWidget(new QLabel(QStringLiteral("Block Col"), TabSheet3), 3, 1);
        page->addWidget(EditBlockColBin, 3, 2);
        StrGrid2 = new TKvStrGrid(TabSheet3);
        page->addWidget(StrGrid2, 4, 0, 1, 3);
        page->setRowStretch(4, 1);
        // idClicked comes from clicks only, so checking a button in SetRadioItemIndex does not
        // write to the grid. valueChanged below also follows setValue and therefore needs the
        // guard.
        connect(RadioItems, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });
        connect(JvSpinEdit1, &QSpinBox::valueChanged, this, [this](int) {
            if (!m_filling)
                RadioGroup1Click();
        });
        connect(JvSpinEditCount, &QSpinBox::valueChanged, this, [this](int) {
            if (!m_filling)
                JvSpinEditCountChange();
        });
        connect(CheckBoxAutoStep, &QCheckBox::toggled, this, [this](bool) { CheckBoxAutoStepClick(); });
    }
    PageControl1->addWidget(TabSheet3);
    // BinaryPreview returns at once for other file types, so the shared spin box can call it
    // without testing the type.
    connect(JvSpinEditDummyLine, &QSpinBox::valueChanged, this, [this](int) {
        if (!m_filling)
            BinaryPreview();
    });

    auto* buttons = new QHBoxLayout();
    root->addLayout(buttons);
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    // The program has no help pages to open; a button that opens nothing is not shown.
    HelpBtn->hide();
    // Both buttons lead to the overrides below: a failed check can hold back accept, and the mode
    // can hold back reject.
    connect(OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });

    // The first two rows of either grid are fixed. Row 0 of StrGrid1 holds a flag per column;
    // StrGrid2 has the field names in row 0 and the type codes in row 1.
    SetupPreviewGrid(StrGrid1, 1, 2, 3);
    StrGrid1->SetHint(QStringLiteral("Ctrl+Click: set Block column and Name row"));
    SetupPreviewGrid(StrGrid2, 0, 2, BinaryPreviewRows);
    // Room for seven significant digits with sign and exponent.
    StrGrid2->SetDefaultColWidth(84);

    StrGrid1->OnDrawCell = [this](TStringGrid*, int col, int row, const TRect& rect, TGridDrawState state) {
        StrGrid1->SetCanvasColor(col, row, state);
        // A number other than 0 in row 0 switches the column off, and the whole column is then
        // greyed, not the flag alone.
        const bool disabled = col != 0 && IntOrZero(StrGrid1->Cells(col, 0)) != 0;
        QString text = StrGrid1->Cells(col, row);
        if (col != 0 && (disabled || (row == 0 && !ConfirmMode())))
            StrGrid1->Canvas.Font.SetColor(clGrayText);
        if (row == 0 && col != 0)
            text = disabled ? QStringLiteral("Disable") : QStringLiteral("Enable");
        DrawCellText(*StrGrid1, rect, text, (state & gdFixed) ? 0 : 2, false);
        // While the grid has the keyboard, the flag that Space toggles is framed.
        if (row == 0 && col == StrGrid1->Col() && StrGrid1->hasFocus() && ConfirmMode())
            StrGrid1->Canvas.DrawFocusRect(TRect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1));
    };
    StrGrid2->OnDrawCell = [this](TStringGrid*, int col, int row, const TRect& rect, TGridDrawState state) {
        StrGrid2->SetCanvasColor(col, row, state);
        QString text = StrGrid2->Cells(col, row);
        // The cell keeps the numeric code, which WriteBack parses; only the painted text is the
        // name.
        if (row == 1)
            text = ValueTypeCodeName(text);
        if (row <= 1 && !ConfirmMode())
            StrGrid2->Canvas.Font.SetColor(clGrayText);
        DrawCellText(*StrGrid2, rect, text, (state & gdFixed) ? 0 : 2, false);
    };
    // Space toggles the flag of the current cell's column, as a click on the flag does.
    StrGrid1->OnKeyDown = [this](TStringGrid*, int& key, TShiftState shift) {
        if (key == Qt::Key_Space && !(shift & (ssCtrl | ssAlt)) && ConfirmMode()) {
            StrGrid1ToggleFlag(StrGrid1->Col());
            // A zero key marks the stroke as used up.
            key = 0;
        }
    };
    StrGrid1->OnCurrentCellChosen = [this](TStringGrid*) { ShowFlagFocus(); };
    // The focus frame in row 0 depends on the grid's keyboard focus as well as on its current
    // cell, so focus changes are watched too.
    StrGrid1->installEventFilter(this);
    StrGrid1->OnMouseUp = [this](TStringGrid*, TMouseButton, TShiftState, int x, int y) {
        // A release in row 0 may lie over the fixed column; StrGrid1ToggleFlag turns that away.
        int col = -1, row = -1;
        StrGrid1->MouseToCell(x, y, col, row);
        if (row == 0)
            StrGrid1ToggleFlag(col);
    };
    // The click itself carries no keys; the press that began it does.
    StrGrid1->OnMouseDown = [this](TStringGrid*, TMouseButton, TShiftState shift, int, int) {
        m_clickShift = shift;
    };
    StrGrid1->OnClick = [this](TStringGrid*) {
        if (m_clickShift & ssCtrl)
            StrGrid1CtrlClick(StrGrid1->Col(), StrGrid1->Row());
    };
    StrGrid2->OnClick = [this](TStringGrid*) { StrGrid2Click(); };
}

void TFormatFileDlg::SetMode(bool withSender)
{
    // The button's state doubles as the mode: with withSender false it is disabled and ConfirmMode
    // answers true. The controls that shape the columns are then open; with withSender true they
    // are locked, and the name row is hidden.
    CancelBtn->setEnabled(withSender);
    JvSpinEditNameRow->setEnabled(!withSender);
    JvSpinEditCount->setEnabled(!withSender);
    RadioGroup1->setEnabled(!withSender);
    CheckBoxReverseCell->setEnabled(!withSender);
    JvSpinEditNameRow->setVisible(!withSender);
    CheckBoxNextLine->setVisible(!withSender);
}

void TFormatFileDlg::reject()
{
    // QDialog sends Escape and the window's close button here too, so in ConfirmMode neither of
    // them closes the dialog.
    if (!CancelBtn->isEnabled())
        return;
    QDialog::reject();
}

bool TFormatFileDlg::ConfirmMode() const
{
    return !CancelBtn->isEnabled();
}

int TFormatFileDlg::RadioItemIndex() const
{
    // Gives -1 when no button is checked, which RadioGroup1Click tests for.
    return RadioItems->checkedId();
}

void TFormatFileDlg::SetRadioItemIndex(int index)
{
    // An index without a button leaves the selection alone.
    if (QAbstractButton* button = RadioItems->button(index))
        button->setChecked(true);
    JvSpinEdit1->setEnabled(index == 4);
}

void TFormatFileDlg::FormShow(TDataFileFormat& f)
{
    // Only the address is kept, so the record has to outlive the dialog's use of it.
    m_format = &f;
    m_written = false;
    // Held until the plain fields are filled, so that the guarded handlers start no preview from
    // half the data.
    m_filling = true;
    // Text types and books stay on this page; the fixed-column and binary cases below switch away
    // from it.
    PageControl1->setCurrentWidget(TabSheet2);
    StrGrid1->SetColWidths(0, 24);
    StrGrid1->SetShowHint(ConfirmMode());

    // Kept for WriteBack, which compares it with the field to tell a typed name from one left
    // alone.
    m_shownName = ChangeFileExt(f.ProjectName, QString());
    EditName->setText(m_shownName);
    EditWildCard->setText(f.WildCard);
    JvSpinEditDummyLine->setValue(f.DummyLine);
    JvSpinEditLineStep->setValue(f.LineStep);
    EditSkipChar->setText(f.SkipChar);
    JvSpinEditBlockMin->setValue(f.BlockMin);
    JvSpinEditBlockMax->setValue(f.BlockMax);
    EditBlockCol->setText(f.csvBlockCol->CommaText());
    JvSpinEditNameRow->setValue(f.NameRow);
    CheckBoxNextLine->setChecked(false);
    CheckBoxVisibleOnly->setVisible(false);
    CheckBoxReverseCell->setVisible(false);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    TabControl1->setMinimumHeight(0);
    EditBlock->setText(f.iniBlockName);
    // Only ConfirmMode fills in a default, so an empty block name in a project opened for editing
    // stays empty. The default for a book names the sheet as well as the file.
    if (ConfirmMode() && EditBlock->text().isEmpty())
        EditBlock->setText(f.Type == DataFileTypes::Book ? QStringLiteral("%FILE%[%SHEET%]")
                                                         : QStringLiteral("%FILE%"));
    // The skip count counts bytes only for binary records; a dialog reused after one must not
    // keep that caption for text.
    Label3->setText(f.Type == DataFileTypes::Binary ? DummyBytesCaption : DummyLinesCaption);

    m_dataFilePresent = !f.DataFileName.isEmpty() && FileExists(f.DataFileName);
    // Cleared before the switch because the book case relies on handlers that do nothing while it
    // is set.
    m_filling = false;

    switch (f.Type) {
    case DataFileTypes::FixedColumns: {
        PageControl1->setCurrentWidget(TabSheet1);
        RichEdit1->clear();
        if (m_dataFilePresent) {
            TTextLines lines;
            // The start of the file, as much as a preview shows, not a file of gigabytes.
            if (LoadTextFile(&lines, f.DataFileName, nullptr, FormatPreviewBytes))
                RichEdit1->setPlainText(lines.Text());
        }
        QTextCursor cursor = RichEdit1->textCursor();
        cursor.movePosition(QTextCursor::Start);
        RichEdit1->setTextCursor(cursor);
        RichEdit1->ensureCursorVisible();
        // Called outright, since a cursor that has not moved sends no signal.
        UpdateCaretPos();
        break;
    }
    case DataFileTypes::Comma:
    case DataFileTypes::Tab:
    case DataFileTypes::Space:
        // This preview is filled from the record, not from the file, so it does not ask
        // m_dataFilePresent; ExecFormatFileDlg has the record's lines loaded beforehand.
        FillTextPreview(f, *StrGrid1->WritableTable(), TextPreviewRows);
        FillFlagsRow(f, *StrGrid1->WritableTable());
        break;
    case DataFileTypes::Book:
        CheckBoxVisibleOnly->setVisible(true);
        // If this changes the box, its handler opens the book again in that mode, and the tabs
        // below are built from the result.
        CheckBoxVisibleOnly->setChecked(f.VisibleOnly);
        CheckBoxReverseCell->setVisible(true);
        CheckBoxReverseCell->setChecked(f.ReverseCell);
        if (f.Workbook->GetSheetCount() > 0) {
            RebuildSheetTabs();
            // The book opens on its data, not on an empty sheet or a sheet of notes before it.
            m_filling = true;
            // The index is set with signals ignored and the sheet shown by the call below. It is
            // thus drawn once, even when the data sheet is the first and no signal would come.
            TabControl1->setCurrentIndex(FirstDataSheet(*f.Workbook, f.ReverseCell));
            m_filling = false;
            TabControl1Change();
        }
        FillFlagsRow(f, *StrGrid1->WritableTable());
        break;
    case DataFileTypes::Binary: {
        PageControl1->setCurrentWidget(TabSheet3);
        // Dropped first so that a dialog used again does not preview the former file. A failed
        // open leaves it null, and BinaryPreview then does nothing.
        m_previewStream.reset();
        if (m_dataFilePresent) {
            m_previewStream = std::make_unique<QFile>(f.DataFileName);
            if (!m_previewStream->open(QIODevice::ReadOnly))
                m_previewStream.reset();
        }
        EditBlockColBin->setText(f.csvBlockCol->CommaText());
        m_filling = true;
        // A record without value types still gets one field, with code 0, matching the count spin
        // box, which starts at 1.
        const int fields = std::max(1, f.valueType->Count());
        StrGrid2->SetColCount(fields);
        for (int c = 0; c < fields; ++c)
            StrGrid2->SetCells(c, 1,
                               c < f.valueType->Count() ? f.valueType->Strings(c) : QStringLiteral("0"));
        JvSpinEditCount->setValue(fields);
        const std::vector<QStringList> axis =
            AxisTable != nullptr ? AxisTable->AxisRows() : std::vector<QStringList>();
        // k moves on only for fields that are no dummies. Codes 0, -4 and 2 give the first field
        // axis row 5 and the prefix 1_, the second the word dummy, and the third axis row 6 and
        // the prefix 2_.
        int k = FirstAxisDataRow;
        for (int c = 0; c < fields; ++c) {
            int code = 0;
            if (TryStrToInt(Trim(StrGrid2->Cells(c, 1)), code) && code < 0) {
                StrGrid2->SetCells(c, 0, QStringLiteral("dummy"));
            } else if (k < static_cast<int>(axis.size())) {
                const QStringList& row = axis[static_cast<std::size_t>(k)];
                StrGrid2->SetCells(c, 0,
                                   QString::number(k - 4) + u'_' + (row.size() > 2 ? row[2] : QString()));
                ++k;
            } else {
                // Fields beyond the last axis row get no name.
                StrGrid2->SetCells(c, 0, QString());
            }
        }
        StrGrid2->SetCol(0);
        // A negative code is clamped to 0 here and put right by the next lines, which select the
        // dummy item and show its byte count.
        SetRadioItemIndex(std::clamp(IntOrZero(StrGrid2->Cells(0, 1)), 0, 4));
        if (IntOrZero(StrGrid2->Cells(0, 1)) < 0) {
            JvSpinEdit1->setValue(-IntOrZero(StrGrid2->Cells(0, 1)));
            SetRadioItemIndex(4);
        }
        // The sign of LineMax is the switch and its size the limit: -5000 shows an unchecked box
        // with 5000 still in the field.
        CheckBoxAutoStep->setChecked(f.LineMax > 0);
        // toggled fires only on a change, so the enabled states are set by hand.
        CheckBoxAutoStepClick();
        JvSpinEditLineMax->setValue(std::abs(f.LineMax));
        m_filling = false;
        // One preview of the finished layout, in place of one for each value set above.
        BinaryPreview();
        break;
    }
    default:
        break;
    }
    setWindowTitle(QStringLiteral("Project File Edit - ") + TypeName(f.Type));
    // The keys go to the first field, the project's name, whatever had them last time. The
    // window is shown and activated after this, in events of their own, and what happens in
    // between may clear the selection: it is made again when the window has become active.
    EditName->setFocus(Qt::OtherFocusReason);
    EditName->selectAll();
    m_nameOnActive = true;
}

void TFormatFileDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Acts once per showing: the flag is dropped at the first activation, so coming back from
    // another window later leaves the focus where it was.
    if (event->type() == QEvent::ActivationChange && m_nameOnActive && isActiveWindow()) {
        m_nameOnActive = false;
        EditName->setFocus(Qt::ActiveWindowFocusReason);
        EditName->selectAll();
    }
}

void TFormatFileDlg::RebuildSheetTabs()
{
    // On return m_filling is false whatever it was before, so a caller that goes on filling has to
    // set it again. The first tab is selected but its sheet is not shown; that is left to the
    // caller.
    m_filling = true;
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    for (int i = 0; i < m_format->Workbook->GetSheetCount(); ++i)
        TabControl1->addTab(m_format->Workbook->GetSheetName(i));
    TabControl1->setCurrentIndex(0);
    // The bar was laid out empty (no height); it keeps the height its tabs need from now on.
    TabControl1->setMinimumHeight(TabControl1->sizeHint().height());
    m_filling = false;
}

void TFormatFileDlg::HoldPreviewBook(bool visibleOnly)
{
    TWorkbook& book = *m_format->Workbook;
    const QString path = book.GetFileName();
    // Without a file name there is nothing to open again, and the book stays as it is.
    if (path.isEmpty())
        return;
    // Rows shown as columns show every row of a sheet; else its first rows are all it shows,
    // and a long book is not held whole for them. A book that cannot be held whole any more
    // shows its first rows again.
    QString reason;
    // The whole opening is tried only for reversed sheets, and a failure falls through to the lean
    // one. Callers compare the sheet count with the tabs afterwards, since opening again may
    // change it.
    if (CheckBoxReverseCell->isChecked() && OpenBook(book, path, visibleOnly, reason, TBookOpening::Whole))
        return;
    OpenBook(book, path, visibleOnly, reason, TBookOpening::Lean);
}

void TFormatFileDlg::TabControl1Change()
{
    if (!m_format || m_filling)
        return;
    TWorkbook& book = *m_format->Workbook;
    if (CheckBoxReverseCell->isChecked() && !book.IsWhole()) {
        const int index = TabControl1->currentIndex();
        HoldPreviewBook(book.GetVisibleOnlyMode());
        if (TabControl1->count() != book.GetSheetCount())
            RebuildSheetTabs();
        else
            TabControl1->setCurrentIndex(index);
    }
    // Selected after any reopening, so that the sheet below comes from the book as it now stands.
    book.SelectSheet(TabControl1->currentIndex());
    if (TWorksheet* sheet = book.GetCurrentSheet())
        ShowSheetInGrid(*sheet, *StrGrid1, 100, SheetPreviewRows, CheckBoxReverseCell->isChecked(),
                        StrGrid1->Canvas.TextWidth(QStringLiteral("0")));
    StrGrid1->InvalidateGrid();
}

void TFormatFileDlg::CheckBoxVisibleOnlyClick()
{
    if (!m_format || m_filling)
        return;
    TWorkbook& book = *m_format->Workbook;
    // Visibility is decided when the book is opened, so a change of the box means opening it
    // again.
    HoldPreviewBook(CheckBoxVisibleOnly->isChecked());
    if (TabControl1->count() != book.GetSheetCount())
        RebuildSheetTabs();
    // Needed after a rebuild, whose own tab signals are ignored, and also when the tabs stayed the
    // same and send none.
    TabControl1Change();
}

void TFormatFileDlg::StrGrid1ToggleFlag(int col)
{
    if (!ConfirmMode() || col < StrGrid1->FixedCols() || col >= StrGrid1->ColCount())
        return;
    // 1 switches the column off and 0 on; any other number counts as off and turns to 0. WriteBack
    // copies these texts into valueType.
    StrGrid1->SetCells(col, 0,
                       IntOrZero(StrGrid1->Cells(col, 0)) != 0 ? QStringLiteral("0") : QStringLiteral("1"));
    StrGrid1->InvalidateGrid();
}

void TFormatFileDlg::ShowFlagFocus()
{
    // When the current column changes, the old flag loses the frame and the new one gains it, so
    // both are repainted. A negative value means there is no earlier cell.
    if (m_flagFocusCol >= 0)
        StrGrid1->InvalidateCell(m_flagFocusCol, 0);
    m_flagFocusCol = StrGrid1->Col();
    StrGrid1->InvalidateCell(m_flagFocusCol, 0);
}

bool TFormatFileDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the base class, so the grid still receives it.
    if (watched == StrGrid1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ShowFlagFocus();
    return QDialog::eventFilter(watched, event);
}

void TFormatFileDlg::StrGrid1CtrlClick(int col, int row)
{
    if (!ConfirmMode())
        return;
    // Replaces a list of several block columns by the one clicked. With one fixed column and two
    // fixed rows, a click on grid column 3, row 4 gives block column 3 and name row 3.
    EditBlockCol->setText(QString::number(col - StrGrid1->FixedCols() + 1));
    JvSpinEditNameRow->setValue(row - StrGrid1->FixedRows() + 1);
}

void TFormatFileDlg::JvSpinEditCountChange()
{
    const int oldCount = StrGrid2->ColCount();
    StrGrid2->SetColCount(JvSpinEditCount->value());
    // Only a growing count enters the loop. A new field repeats the type on its left unless that
    // is a dummy: after 1 comes 1, after -4 comes 0.
    for (int c = oldCount; c < StrGrid2->ColCount(); ++c) {
        const int previous = c > 0 ? IntOrZero(StrGrid2->Cells(c - 1, 1)) : 0;
        StrGrid2->SetCells(c, 1, QString::number(previous >= 0 ? previous : 0));
    }
    BinaryPreview();
}

void TFormatFileDlg::RadioGroup1Click()
{
    // Runs for a click on an item and for a change of the byte count, so it reads both controls
    // afresh.
    int code = RadioItemIndex();
    if (code < 0)
        return;
    JvSpinEdit1->setEnabled(code == 4);
    // Dummy bytes are stored as a negative count: 12 bytes become -12.
    if (code == 4)
        code = -JvSpinEdit1->value();
    StrGrid2->SetCells(StrGrid2->Col(), 1, QString::number(code));
    BinaryPreview();
}

void TFormatFileDlg::StrGrid2Click()
{
    const int code = IntOrZero(StrGrid2->Cells(StrGrid2->Col(), 1));
    // Without the flag, setting the spin box would run RadioGroup1Click while the buttons still
    // show the former field, and overwrite the code of the field just clicked.
    m_filling = true;
    if (code < 0) {
        JvSpinEdit1->setValue(-code);
        SetRadioItemIndex(4);
    } else {
        SetRadioItemIndex(std::min(code, 4));
    }
    m_filling = false;
}

void TFormatFileDlg::CheckBoxAutoStepClick()
{
    // One of the two is open at a time: the line maximum with automatic steps, the fixed step
    // without.
    JvSpinEditLineMax->setEnabled(CheckBoxAutoStep->isChecked());
    JvSpinEditLineStep->setEnabled(!CheckBoxAutoStep->isChecked());
}

void TFormatFileDlg::BinaryPreview()
{
    if (!m_format || !m_dataFilePresent || m_format->Type != DataFileTypes::Binary || !m_previewStream)
        return;
    QStringList texts;
    // Both counts bound the loop, as the spin box changes before its handler resizes the grid.
    for (int c = 0; c < JvSpinEditCount->value() && c < StrGrid2->ColCount(); ++c)
        texts.append(StrGrid2->Cells(c, 1));
    std::vector<int> codes;
    // A layout with a cell that is no code cannot be decoded; OK will say so.
    if (!ParseValueTypeCodes(texts, codes))
        return;
    FillBinaryPreview(*m_previewStream, JvSpinEditDummyLine->value(), codes, ConfirmMode(), *StrGrid2->WritableTable());
    StrGrid2->InvalidateGrid();
}

void TFormatFileDlg::UpdateCaretPos()
{
    const QTextCursor cursor = RichEdit1->textCursor();
    // Both numbers count from 0.
    LabelPos->setText(CaretPositionText(cursor.blockNumber(), cursor.positionInBlock()));
}

bool TFormatFileDlg::WriteBack()
{
    // No record counts as success. Otherwise the checks come first, and a failed one returns false
    // before a field of the record has been changed.
    if (!m_format)
        return true;
    TDataFileFormat& f = *m_format;
    if (f.Type == DataFileTypes::Binary) {
        QStringList texts;
        for (int c = 0; c < StrGrid2->ColCount(); ++c)
            texts.append(StrGrid2->Cells(c, 1));
        std::vector<int> codes;
        int bad = -1;
        if (!ParseValueTypeCodes(texts, codes, &bad)) {
            // bad counts fields from 0, the message from 1.
            ShowMessageDlg(QStringLiteral("The value type of field ") + QString::number(bad + 1) +
                               QStringLiteral(", \"") + texts[bad] +
                               QStringLiteral("\", is not a value type code."),
                           mtError, mbOKOnly, this);
            return false;
        }
    }

    // The name becomes a file beside the data: an empty one would make a hidden ".kvx".
    if (const QString why = ProjectNameFault(EditName->text()); !why.isEmpty()) {
        ShowMessageDlg(why, mtError, mbOKOnly, this);
        EditName->setFocus(Qt::OtherFocusReason);
        EditName->selectAll();
        return false;
    }
    // The texts typed here as the lines of the format record they go into can hold them.
    const struct
    {
        QLineEdit* Field;
        TFormatText Text;
        const char* What;
    } typed[] = {{EditWildCard, TFormatText::WildCard, "The file name pattern"},
                 {EditBlock, TFormatText::BlockName, "The block name"},
                 {EditSkipChar, TFormatText::SkipChar, "The comment characters"},
                 {EditBlockCol, TFormatText::BlockCols, "The block columns"},
                 {EditBlockColBin, TFormatText::BlockCols, "The block columns"}};
    // The fields are checked whichever page is shown, because some texts, such as the skip
    // characters, are written for each file type.
    for (const auto& t : typed) {
        if (!TypedTextFits(t.Field, QString::fromLatin1(t.What),
                           [text = t.Text](const QString& line) { return FormatTextLine(text, line); }))
            return false;
    }
    // The columns and their names are taken from the sheet shown. One without data would give
    // a project without columns although the read finds rows in the other sheets: the first
    // sheet that holds data gives them then.
    if (f.Type == DataFileTypes::Book && f.Workbook->GetSheetCount() > 0) {
        const bool reversed = CheckBoxReverseCell->isChecked();
        const TWorksheet* shown = f.Workbook->Sheet(TabControl1->currentIndex());
        // The new index runs TabControl1Change through its signal, so StrGrid1 is refilled from
        // that sheet before the write reads its columns.
        if (shown == nullptr || !SheetHoldsData(*shown, reversed))
            TabControl1->setCurrentIndex(FirstDataSheet(*f.Workbook, reversed));
    }
    // The record is written in one go, through the owner's command when it names one.
    const auto write = [&] {
        // A name left as shown keeps the project's own, dots inside it too ("run.2024.kvx"
        // would become "run.kvx" by the rule for a typed one). Blanks at the ends of a name
        // belong to it: a data file "  lead.csv" makes the project "  lead.kvx".
        if (EditName->text() != m_shownName)
            f.ProjectName = ProjectFileName(EditName->text());
        f.WildCard = EditWildCard->text();
        f.DummyLine = JvSpinEditDummyLine->value();
        f.LineStep = JvSpinEditLineStep->value();
        f.SkipChar = EditSkipChar->text();
        f.BlockMin = JvSpinEditBlockMin->value();
        f.BlockMax = JvSpinEditBlockMax->value();
        // For a binary file this value is replaced further down by the text of EditBlockColBin, so
        // the order of the two matters.
        f.csvBlockCol->SetCommaText(EditBlockCol->text());
        f.NameRow = JvSpinEditNameRow->value();
        f.iniBlockName = EditBlock->text();
        if (f.Type == DataFileTypes::Binary) {
            f.valueType->Clear();
            for (int c = 0; c < StrGrid2->ColCount(); ++c)
                f.valueType->Add(Trim(StrGrid2->Cells(c, 1)));
            f.csvBlockCol->SetCommaText(EditBlockColBin->text());
            // An unchecked box keeps the limit as a negative number, which FormShow reads back.
            f.LineMax =
                CheckBoxAutoStep->isChecked() ? JvSpinEditLineMax->value() : -JvSpinEditLineMax->value();
        } else if (f.Type >= DataFileTypes::Comma && f.Type <= DataFileTypes::Space) {
            // Books fall inside the range tested above and alone carry these two settings.
            if (f.Type == DataFileTypes::Book) {
                f.VisibleOnly = CheckBoxVisibleOnly->isChecked();
                f.ReverseCell = CheckBoxReverseCell->isChecked();
            }
            // Here valueType lists column flags, not type codes as for binary files. Grid column 0
            // is fixed and skipped, so entry 0 belongs to column 1.
            f.valueType->Clear();
            for (int c = 1; c < StrGrid1->ColCount(); ++c)
                f.valueType->Add(StrGrid1->Cells(c, 0));
        }
        // Runs last, once csvBlockCol has been given its text for the file type.
        NormalizeBlockCols(f);
    };
    // write refers to the locals of this call, so Commit has to run it before returning.
    if (Commit)
        Commit(write);
    else
        write();
    // Tells ExecFormatFileDlg that the OK path has written already, so the record is not written a
    // second time.
    m_written = true;
    return true;
}

void TFormatFileDlg::accept()
{
    // A refused value keeps the dialog open for mending.
    if (!WriteBack())
        return;
    QDialog::accept();
}

bool ExecFormatFileDlg(TFormatFileDlg& dialog, TDataFileFormat& format, bool withSender)
{
    // FormShow asks ConfirmMode for its defaults and hints, so the mode is set first.
    dialog.SetMode(withSender);
    // The preview shows the lines of the file read last.
    LoadDeferredFormatLines(format);
    dialog.FormShow(format);
    // With Cancel available, a result other than Accepted leaves the record as it was and gives
    // false. Otherwise the answer is true once the record has been written, by OK or below.
    const int result = ExecModalDialog(dialog);
    // A freshly detected file is read whatever closes the dialog (it has no Cancel): closed by
    // Escape or its frame, or left unanswered where no screen shows it, it still takes the
    // columns it shows, else the file would be read with none of them.
    if (result != QDialog::Accepted && !dialog.ConfirmMode())
        return false;
    // A scripted answer closes the dialog without its OK button, so the record is written here.
    if (!dialog.Written())
        return dialog.WriteBack();
    return true;
}
