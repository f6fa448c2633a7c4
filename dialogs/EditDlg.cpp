#include "dialogs/EditDlg.h"

#include "common/MessageDlg.h"
#include "controls/ScrollPage.h"
#include "data/FileFormat.h"
#include "platform/gfx/TextShaper.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "select/Select.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

const std::array<QString, EditPageCount> PageCaptions = {
    QStringLiteral("Axis"), QStringLiteral("Block"), QStringLiteral("Position"),
    QStringLiteral("Text"), QStringLiteral("Arrow"), QStringLiteral("Image File"),
};

} // namespace

// ---- services ------------------------------------------------------------------------------------

TEditDlgServices::TEditDlgServices() = default;
TEditDlgServices::~TEditDlgServices() = default;

const TStringGridModel* TEditDlgServices::Grid(int page)
{
    if (page >= epText && page <= epImage)
        return Legend ? &Legend->Grid(static_cast<TLegendKind>(page - epText)) : nullptr;
    if (!Model)
        return nullptr;
    switch (page) {
    case epAxis:
        return Model->StrGridAxis;
    case epBlock:
        return Model->StrGridBlock;
    case epPosition:
        return Model->StrGridPos;
    default:
        return nullptr;
    }
}

int TEditDlgServices::CurrentRow(int page)
{
    if (page >= epText && page <= epImage && Legend != nullptr)
        return Legend->CurrentRow(static_cast<TLegendKind>(page - epText));
    if (page >= epAxis && page <= epPosition && Model != nullptr)
        return Model->CurrentRow(static_cast<TGraphTable>(page - epAxis));
    return 0;
}

void TEditDlgServices::SetCurrentRow(int page, int row)
{
    if (page >= epText && page <= epImage && Legend != nullptr)
        Legend->SetCurrentRow(static_cast<TLegendKind>(page - epText), row);
    else if (page >= epAxis && page <= epPosition && Model != nullptr)
        Model->SetCurrentRow(static_cast<TGraphTable>(page - epAxis), row);
}

TDrawOption& TEditDlgServices::DrawOption()
{
    if (!m_drawOption)
        m_drawOption = std::make_unique<TDrawOption>();
    return *m_drawOption;
}

TEvaluateEquation TEditDlgServices::Evaluator()
{
    return Model != nullptr ? Model->Evaluator() : nullptr;
}

bool TEditDlgServices::Edit(const TDocumentEdit& edit)
{
    // The edited document's own project; a model of no project marks nothing.
    if (Model != nullptr)
        return Model->Edit(edit);
    if (Legend != nullptr)
        return Legend->Edit(edit);
    return ApplyDocumentEdit(edit);
}

QString TEditDlgServices::AxisChangeRefusal(int, const TStringList&)
{
    return QString();
}

bool TEditDlgServices::ChooseFont(TFont& font)
{
    return ExecFontDialog(font);
}

namespace {

// The family's face that shows a font of this weight and slant: the chooser, given only a
// weight and a slant, looks for a face named after them ("Normal", "Bold Italic") and falls
// back on the family's first face when the family names its faces otherwise (DejaVu Sans calls
// its plain face "Book", and its first face is "Oblique"). Faces of another width come last.
QString MatchingFace(const QString& family, bool bold, bool italic)
{
    const int wanted = bold ? QFont::Bold : QFont::Normal;
    QString best;
    int bestScore = INT_MAX;
    for (const QString& face : QFontDatabase::styles(family)) {
        // The database's own italic test leaves oblique faces out; the face's font does not.
        const QFont faceFont = QFontDatabase::font(family, face, 12);
        if (faceFont.italic() != italic)
            continue;
        int score = std::abs(faceFont.weight() - wanted);
        for (const char* width : {"Condensed", "Expanded", "Narrow", "Wide"})
            if (face.contains(QLatin1String(width), Qt::CaseInsensitive))
                score += 1000;
        if (score < bestScore) {
            bestScore = score;
            best = face;
        }
    }
    return best;
}

// The font as the chooser shows it: family, points, face, underline and strike-out.
QFont ChooserFont(const TFont& font)
{
    QFont shown(font.Name());
    shown.setPointSize(std::max(1, std::abs(font.Size())));
    const bool bold = (font.Style() & fsBold) != 0;
    const bool italic = (font.Style() & fsItalic) != 0;
    shown.setWeight(bold ? QFont::Bold : QFont::Normal);
    shown.setItalic(italic);
    const QString face = MatchingFace(font.Name(), bold, italic);
    if (!face.isEmpty())
        shown.setStyleName(face);
    shown.setUnderline((font.Style() & fsUnderline) != 0);
    shown.setStrikeOut((font.Style() & fsStrikeOut) != 0);
    return shown;
}

void SetStyleBit(TFont& font, TFontStyles bit, bool on)
{
    font.SetStyle(static_cast<TFontStyles>(on ? (font.Style() | bit) : (font.Style() & ~bit)));
}

} // namespace

bool ExecFontDialog(TFont& font)
{
    QFontDialog dialog(ChooserFont(font));
    // What the chooser shows before the user touches it; only what differs from it at OK is a
    // choice of the user's. A font the chooser cannot show as it is (a family that is not
    // installed, a size between whole points) keeps what the user did not change.
    const QFont offered = dialog.currentFont();
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
    if (chosen.family() != offered.family())
        font.SetName(chosen.family());
    if (chosen.pointSize() > 0 && chosen.pointSize() != offered.pointSize())
        font.SetSize(chosen.pointSize());
    if (chosen.bold() != offered.bold())
        SetStyleBit(font, fsBold, chosen.bold());
    if (chosen.italic() != offered.italic())
        SetStyleBit(font, fsItalic, chosen.italic());
    if (chosen.underline() != offered.underline())
        SetStyleBit(font, fsUnderline, chosen.underline());
    if (chosen.strikeOut() != offered.strikeOut())
        SetStyleBit(font, fsStrikeOut, chosen.strikeOut());
    return true;
}

void TEditDlgServices::RepaintBlockNode()
{
    if (Model != nullptr && Model->Hooks.BlockRowChanged && Model->StrGridBlock != nullptr)
        Model->Hooks.BlockRowChanged(Model->CurrentRow(TGraphTable::Block));
}

QString TEditDlgServices::DataDir()
{
    const TDataFileFormat* format = Model != nullptr ? Model->DataFileFormat() : nullptr;
    return format ? format->DataDir : QString();
}

int TEditDlgServices::LayoutPanelCount()
{
    if (!Model || !Model->StrGridPos)
        return 1;
    const TStringGridModel& pos = *Model->StrGridPos;
    return StrToIntDef(Trim(pos.Cells(TDrawFormatRow::type, Model->CurrentRow(TGraphTable::Pos))), 1);
}

TFont* TEditDlgServices::TextRowFont(const TStringGridModel& grid, int row)
{
    // The annotation model gives every text row a font, making one for a row without.
    if (Legend && &grid == Legend->StrGridText)
        return &Legend->TextFont(row);
    return ::TextRowFont(grid, row);
}

// ---- frame ---------------------------------------------------------------------------------------

TEditDlg::TEditDlg(TEditDlgServices& services, QWidget* parent) : TEditDlg(parent)
{
    m_services = &services;
}

TEditDlg::TEditDlg(QWidget* parent) : QDialog(parent)
{
    BuildFrame();
    TabSheets = {BuildAxisPage(), BuildBlockPage(), BuildPositionPage(),
                 BuildTextPage(), BuildArrowPage(), BuildImagePage()};
    // Each page scrolls where the screen is too small for it, so the buttons below stay on it.
    for (QWidget* page : TabSheets)
        PageControl1->addWidget(new TScrollPage(page));
    // Captions with an accelerator lead to the control they name.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"&Title", JvComboEditTitle->Edit},
        {"Ima&ge File Path", JvFilenameEdit1},
        {"&X", JvSpinEditLeft},
        {"&Y", JvSpinEditTop},
        {"&Scale", JvSpinEditScale},
        {"&Position", ComboBox2},
    };
    for (QLabel* label : findChildren<QLabel*>())
        for (const auto& [caption, buddy] : buddies)
            if (label->text() == QLatin1String(caption))
                label->setBuddy(buddy);
}

TEditDlg::~TEditDlg() = default;

void TEditDlg::BuildFrame()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    // A fixed dialog as large as its largest page needs.
    root->setSizeConstraint(QLayout::SetFixedSize);
    PageControl1 = new QStackedWidget(this);
    root->addWidget(PageControl1, 1);
    LabelLoadError = new QLabel(this);
    LabelLoadError->setWordWrap(true);
    LabelLoadError->setStyleSheet(QStringLiteral("color: #b00000"));
    LabelLoadError->hide();
    root->addWidget(LabelLoadError);

    auto* panel = new QHBoxLayout();
    root->addLayout(panel);
    ActionBeforeItem = new QAction(QStringLiteral("Save and Before Line(&U)"), this);
    ActionBeforeItem->setToolTip(QStringLiteral("Save and Before Line"));
    ActionBeforeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    ActionNextItem = new QAction(QStringLiteral("Save and Next Line(&D)"), this);
    ActionNextItem->setToolTip(QStringLiteral("Save and Next Line"));
    ActionNextItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    ActionBeforeItem->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ActionNextItem->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addAction(ActionBeforeItem);
    addAction(ActionNextItem);
    connect(ActionBeforeItem, &QAction::triggered, this, [this] { ToolButtonFwdNextClick(-1); });
    connect(ActionNextItem, &QAction::triggered, this, [this] { ToolButtonFwdNextClick(1); });
    PageControl1->setContextMenuPolicy(Qt::ActionsContextMenu);
    PageControl1->addAction(ActionBeforeItem);
    PageControl1->addAction(ActionNextItem);
    ToolButtonFwd = new QToolButton(this);
    ToolButtonFwd->setDefaultAction(ActionBeforeItem);
    ToolButtonNext = new QToolButton(this);
    ToolButtonNext->setDefaultAction(ActionNextItem);
    panel->addWidget(ToolButtonFwd);
    panel->addWidget(ToolButtonNext);
    panel->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    panel->addWidget(OKBtn);
    panel->addWidget(CancelBtn);
    panel->addWidget(HelpBtn);
    // The program has no help pages to open; a button that opens nothing is not shown.
    HelpBtn->hide();
    connect(OKBtn, &QPushButton::clicked, this, &TEditDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditDlg::SetActivePage(int page)
{
    if (page >= 0 && page < EditPageCount)
        PageControl1->setCurrentIndex(page);
}

int TEditDlg::ActivePage() const
{
    return PageControl1->currentIndex();
}

QString TEditDlg::LoadError() const
{
    return m_loadError;
}

QString TEditDlg::Cell(int col) const
{
    return col >= 0 && col < RowCopy.size() ? RowCopy[col] : QString();
}

bool TEditDlg::StrictInt(int col, int& value)
{
    if (TryStrToInt(Cell(col), value))
        return true;
    m_loadError = QStringLiteral("Column %1 of this row holds \"%2\", which is not a whole number. "
                                 "The row was not loaded and cannot be saved here.")
                      .arg(col)
                      .arg(Cell(col));
    return false;
}

int TEditDlg::IntDef(int col, int fallback) const
{
    return StrToIntDef(Cell(col), fallback);
}

QStringList TEditDlg::GridRow(int row) const
{
    return EditGrid->RowCells(row);
}

void TEditDlg::SetListValue(QComboBox* list, int value)
{
    m_listValues[list] = value;
    list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
}

int TEditDlg::ListValue(const QComboBox* list) const
{
    if (list->currentIndex() >= 0)
        return list->currentIndex();
    // An item that the list does not offer (a hand-edited file, a newer program) shows no
    // selection; writing -1 for it would lose the row's value.
    const auto found = m_listValues.find(list);
    return found == m_listValues.end() ? -1 : found->second;
}

void TEditDlg::FormActivate(bool withSender)
{
    const int page = ActivePage();
    m_helpContext = page * 10 + 210;
    Changed = false;
    setWindowTitle(PageCaptions[page] + QStringLiteral(" Parameter Edit"));
    EditGrid = Services().Grid(page);
    m_rowLoaded = false;
    m_loadError.clear();
    RowCopy.clear();
    if (EditGrid) {
        RowCopy = GridRow(Services().CurrentRow(page));
        m_loading = true;
        bool ok = false;
        switch (page) {
        case epAxis:
            ok = LoadAxisPage();
            break;
        case epBlock:
            ok = LoadBlockPage();
            break;
        case epPosition:
            ok = LoadPositionPage();
            break;
        case epText:
            ok = LoadTextPage();
            break;
        case epArrow:
            ok = LoadArrowPage();
            break;
        case epImage:
            ok = LoadImagePage();
            break;
        default:
            break;
        }
        m_loading = false;
        m_rowLoaded = ok;
        if (ok && page == epBlock)
            SampleReDraw(withSender);
    } else {
        m_loadError = QStringLiteral("There is no row to edit.");
    }
    LabelLoadError->setText(m_loadError);
    LabelLoadError->setVisible(!m_rowLoaded);
    OKBtn->setEnabled(m_rowLoaded);
    const int row = EditGrid ? Services().CurrentRow(page) : 0;
    ActionBeforeItem->setEnabled(EditGrid && row > EditGrid->FixedRows());
    ActionNextItem->setEnabled(EditGrid && row < EditGrid->RowCount() - 1);
}

void TEditDlg::FormDeactivate(bool withSender)
{
    if (withSender && result() != QDialog::Accepted)
        return;
    if (!EditGrid || !m_rowLoaded)
        return;
    const int row = Services().CurrentRow(ActivePage());
    // The page's fields go to the project as one change of the row: only cells whose text
    // differs are written, and only then is the project marked.
    TDocumentEdit edit = TDocumentEdit::CellTexts(PageCaptions[ActivePage()] + QStringLiteral(" row edited"), *EditGrid);
    switch (ActivePage()) {
    case epAxis:
        SaveAxisPage(edit, row);
        break;
    case epBlock:
        SaveBlockPage(edit, row);
        break;
    case epPosition:
        SavePositionPage(edit, row);
        break;
    case epText:
        SaveTextPage(edit, row);
        break;
    case epArrow:
        SaveArrowPage(edit, row);
        break;
    case epImage:
        SaveImagePage(edit, row);
        break;
    default:
        return;
    }
    Services().Edit(edit);
}

void TEditDlg::ToolButtonFwdNextClick(int step)
{
    if (!EditGrid)
        return;
    // A step saves the row as OK does, so it refuses what OK refuses: the row stays shown.
    if (m_rowLoaded && !RowCanBeSaved())
        return;
    FormDeactivate(false);
    if (ActivePage() == epBlock)
        Services().RepaintBlockNode();
    Services().SetCurrentRow(ActivePage(), Services().CurrentRow(ActivePage()) + step);
    FormActivate(false);
}

void TEditDlg::accept()
{
    if (!m_rowLoaded || !RowCanBeSaved())
        return;
    setResult(QDialog::Accepted);
    QDialog::accept();
}

bool TEditDlg::RowCanBeSaved()
{
    if (ActivePage() != epAxis)
        return true;
    if (!AxisLimitsConvert())
        return false;
    if (!TypedTextFits(EditTimeFormat, QStringLiteral("The time format"), DrawOptionTimeFormatLine))
        return false;
    if (!EditGrid)
        return true;
    // The row as OK would leave it, judged by the page before anything is written: a change
    // the page cannot be drawn with (a logarithmic kind over ends fixed below 0, say) is
    // refused here with its reason, and the editor stays open to mend it.
    const int row = Services().CurrentRow(epAxis);
    TDocumentEdit edit = TDocumentEdit::CellTexts(QString(), *EditGrid);
    SaveAxisPage(edit, row);
    TStringList cells = EditGrid->Rows(row);
    for (size_t i = 0; i < edit.Cells.size(); ++i) {
        const TGridCoord& cell = edit.Cells[i];
        if (cell.Y != row || cell.X < 0)
            continue;
        while (cells.Count() <= cell.X)
            cells.Add(QString());
        cells.SetStrings(cell.X, edit.Texts[static_cast<qsizetype>(i)]);
    }
    // Ends the page could be drawn with but that the range would replace at the next drawing
    // are refused as typed too.
    QString refusal = Services().AxisChangeRefusal(row, cells);
    if (refusal.isEmpty())
        refusal = AxisEndsRefusal(EditGrid->Rows(row), cells, Services().Evaluator());
    if (refusal.isEmpty())
        return true;
    ShowMessageDlg(refusal, mtError, mbOKOnly, this);
    return false;
}

bool ExecEditDlg(TEditDlg& dialog, int page)
{
    dialog.SetActivePage(page);
    dialog.setResult(0);
    dialog.FormActivate();
    const int result = ExecModalDialog(dialog);
    // A scripted OK cannot press the button: the row is written here as OK writes it.
    const bool ok = result == QDialog::Accepted && dialog.RowLoaded();
    dialog.setResult(ok ? QDialog::Accepted : QDialog::Rejected);
    dialog.FormDeactivate(true);
    return ok;
}
