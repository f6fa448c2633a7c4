/*
 * Builds, loads and saves the editor page for a page layout: title, paper size, offsets, axis
 * lengths and panel count, with a half-scale preview of the paper. Loading moves one table row
 * into the controls, and saving moves the controls back into a document edit, column by column. In
 * between, a change of a length or of the paper ends in DrawGraphSample, which reads the controls
 * afresh and repaints the preview. The paper and count handlers also decide which spin boxes are
 * open for input.
 */
#include "dialogs/EditDlg.h"

#include "platform/ui/GridModel.h"
#include "select/GraphTables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

QSpinBox* LengthSpin(QWidget* parent, int maximum, int step, int value)
{
    // The range comes before the value because QSpinBox starts at 0 to 99 and would clamp a 210
    // set first down to 99.
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

} // namespace

QWidget* TEditDlg::BuildPositionPage()
{
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    EditTitle1 = new QLineEdit(page);
    ComboBoxPaper = new QComboBox(page);
    for (const QString& name : PaperNames)
        ComboBoxPaper->addItem(name);
    JvSpinEditW = LengthSpin(page, 420, 5, 210);
    JvSpinEditH = LengthSpin(page, 420, 5, 297);
    JvSpinEditX0 = LengthSpin(page, 420, 5, 0);
    JvSpinEditY0 = LengthSpin(page, 420, 5, 0);
    JvSpinEditDX = LengthSpin(page, 420, 5, 0);
    // The loop takes each pointer by reference so that the new spin box lands in the member array.
    for (QSpinBox*& spin : JvSpinEditDY)
        spin = LengthSpin(page, 420, 5, 0);
    JvSpinEditDYY = LengthSpin(page, 50, 1, 0);
    JvSpinEditYcount = new QSpinBox(page);
    JvSpinEditYcount->setRange(1, 5);
    Image2 = new QLabel(page);
    Image2->setFixedSize(210, 210);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    grid->addWidget(new QLabel(QStringLiteral("Title"), page), 0, 0);
    grid->addWidget(EditTitle1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Paper Size"), page), 1, 0);
    grid->addWidget(ComboBoxPaper, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("W, H (mm)"), page), 2, 0);
    grid->addWidget(JvSpinEditW, 2, 1);
    grid->addWidget(JvSpinEditH, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Left/Top"), page), 3, 0);
    grid->addWidget(JvSpinEditX0, 3, 1);
    grid->addWidget(JvSpinEditY0, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("X Axis"), page), 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("Width"), page), 4, 1);
    grid->addWidget(JvSpinEditDX, 4, 2);
    for (int k = 0; k < PanelCount; ++k) {
        // Axis rows start at grid row 5; the fixed rows 10 to 12 leave room for five of them.
        grid->addWidget(new QLabel(QStringLiteral("Y%1 Axis").arg(k + 1), page), 5 + k, 0);
        grid->addWidget(JvSpinEditDY[static_cast<size_t>(k)], 5 + k, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("Y Axis Count"), page), 10, 0);
    grid->addWidget(JvSpinEditYcount, 10, 2);
    grid->addWidget(new QLabel(QStringLiteral("Space"), page), 11, 0);
    grid->addWidget(JvSpinEditDYY, 11, 2);
    grid->addWidget(new QLabel(QStringLiteral("unit = mm"), page), 12, 0);
    grid->addWidget(Image2, 0, 3, 13, 1, Qt::AlignTop);

    // The signals are connected after the controls have their first values, so no handler runs
    // while part of the page is missing.
    connect(ComboBoxPaper, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPaperChange(); });
    connect(JvSpinEditW, &QSpinBox::valueChanged, this, [this] { ComboBoxPaperChange(); });
    connect(JvSpinEditH, &QSpinBox::valueChanged, this, [this] { ComboBoxPaperChange(); });
    connect(JvSpinEditYcount, &QSpinBox::valueChanged, this, [this] { JvSpinEditYcountChange(); });
    for (QSpinBox* spin : {JvSpinEditX0, JvSpinEditY0, JvSpinEditDX, JvSpinEditDYY})
        connect(spin, &QSpinBox::valueChanged, this, [this] { DrawGraphSample(); });
    for (QSpinBox* spin : JvSpinEditDY)
        connect(spin, &QSpinBox::valueChanged, this, [this] { DrawGraphSample(); });
    return page;
}

bool TEditDlg::LoadPositionPage()
{
    // Every number is checked before any control changes, so a bad cell leaves the page whole.
    constexpr int order[] = {TDrawFormatRow::x0,  TDrawFormatRow::y0,  TDrawFormatRow::dx,  TDrawFormatRow::dy1,
                             TDrawFormatRow::dy2, TDrawFormatRow::dy3, TDrawFormatRow::dyy, TDrawFormatRow::dy4,
                             TDrawFormatRow::dy5, TDrawFormatRow::type, TDrawFormatRow::size,
                             TDrawFormatRow::width, TDrawFormatRow::height};
    std::array<int, TDrawFormatRow::ColCount> v{};
    for (int col : order)
        if (!StrictInt(col, v[static_cast<size_t>(col)]))
            return false;
    EditTitle1->setText(Cell(TDrawFormatRow::Title));
    // setValue clamps to the range of the spin box: a stored 500 shows as 420, and a later save
    // writes 420.
    JvSpinEditX0->setValue(v[TDrawFormatRow::x0]);
    JvSpinEditY0->setValue(v[TDrawFormatRow::y0]);
    JvSpinEditDX->setValue(v[TDrawFormatRow::dx]);
    for (int k = 0; k < PanelCount; ++k)
        JvSpinEditDY[static_cast<size_t>(k)]->setValue(v[static_cast<size_t>(DrawFormatAxisLengthCol[static_cast<size_t>(k)])]);
    JvSpinEditDYY->setValue(v[TDrawFormatRow::dyy]);
    JvSpinEditYcount->setValue(v[TDrawFormatRow::type]);
    SetListValue(ComboBoxPaper, v[TDrawFormatRow::size]);
    JvSpinEditW->setValue(v[TDrawFormatRow::width]);
    JvSpinEditH->setValue(v[TDrawFormatRow::height]);
    // Called outright because Qt signals only real changes: a row equal to what the page already
    // shows would otherwise refresh neither the enabled states nor the preview.
    ComboBoxPaperChange();
    JvSpinEditYcountChange();
    return true;
}

void TEditDlg::SavePositionPage(TDocumentEdit& edit, int row)
{
    // Disabled controls are written too, so the lengths of unused panels and a custom paper size
    // survive a change of count or paper.
    edit.Set(TDrawFormatRow::Title, row, EditTitle1->text());
    edit.Set(TDrawFormatRow::x0, row, QString::number(JvSpinEditX0->value()));
    edit.Set(TDrawFormatRow::y0, row, QString::number(JvSpinEditY0->value()));
    edit.Set(TDrawFormatRow::dx, row, QString::number(JvSpinEditDX->value()));
    for (int k = 0; k < PanelCount; ++k)
        edit.Set(DrawFormatAxisLengthCol[static_cast<size_t>(k)], row,
                   QString::number(JvSpinEditDY[static_cast<size_t>(k)]->value()));
    edit.Set(TDrawFormatRow::dyy, row, QString::number(JvSpinEditDYY->value()));
    edit.Set(TDrawFormatRow::type, row, QString::number(JvSpinEditYcount->value()));
    edit.Set(TDrawFormatRow::size, row, QString::number(ListValue(ComboBoxPaper)));
    edit.Set(TDrawFormatRow::width, row, QString::number(JvSpinEditW->value()));
    edit.Set(TDrawFormatRow::height, row, QString::number(JvSpinEditH->value()));
}

void TEditDlg::ComboBoxPaperChange()
{
    // The list index serves as the paper code, so the order of PaperNames has to follow the pc
    // constants.
    const int code = ComboBoxPaper->currentIndex();
    JvSpinEditW->setEnabled(code == pcUser);
    JvSpinEditH->setEnabled(code == pcUser);
    // A code the list does not offer previews as A4 vertical.
    int w = 210;
    int h = 297;
    switch (code) {
    case pcA4Horizontal: w = 297, h = 210; break;
    case pcA3Vertical: w = 297, h = 420; break;
    case pcA3Horizontal: w = 420, h = 297; break;
    case pcUser: w = JvSpinEditW->value(), h = JvSpinEditH->value(); break;
    default: break;
    }
    // Half a pixel per millimetre, rounded down: A4 vertical, 210 by 297, gives a label of 105 by
    // 148.
    Image2->setFixedSize(static_cast<int>(w / 2.0), static_cast<int>(h / 2.0));
    DrawGraphSample();
}

void TEditDlg::JvSpinEditYcountChange()
{
    const int n = JvSpinEditYcount->value();
    // The first length stays enabled since the count is at least 1; with n = 3, indexes 1 and 2
    // are open and the later ones closed.
    for (int k = 1; k < PanelCount; ++k)
        JvSpinEditDY[static_cast<size_t>(k)]->setEnabled(k < n);
    JvSpinEditDYY->setEnabled(n >= 2);
    DrawGraphSample();
}

void TEditDlg::DrawGraphSample()
{
    // A custom paper of zero width or height gives an empty label, so the image is kept at least 1
    // by 1 for the painter to have something to paint on.
    QImage image(Image2->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int x0 = JvSpinEditX0->value();
    const int dx = JvSpinEditDX->value();
    const int gap = JvSpinEditDYY->value();
    const int left = x0 / 2;
    // The sum is halved, not each part, which limits the rounding: x0 = 25 and dx = 25 give 12 to
    // 25, where separate halves would end at 24.
    const int right = (x0 + dx) / 2;
    const int n = std::min(JvSpinEditYcount->value(), PanelCount);
    PreviewFrames.clear();
    int top = JvSpinEditY0->value();
    for (int k = 0; k < n; ++k) {
        const int h = JvSpinEditDY[static_cast<size_t>(k)]->value();
        PreviewFrames.push_back(TRect(left, top / 2, right, (top + h) / 2));
        // top stays in millimetres and is halved per frame. With Y0 = 20, two heights of 55 and a
        // gap of 5, the frames run from 10 to 37 and from 40 to 67.
        top += h + gap;
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    // Frames without area stay in PreviewFrames, so its indexes match the panels, but they are not
    // drawn. A one-pixel pen covers one pixel more than the width given to drawRect, hence the
    // minus 1 for the exclusive right and bottom edges.
    for (const TRect& r : PreviewFrames)
        if (r.Right > r.Left && r.Bottom > r.Top)
            painter.drawRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1);
    painter.end();
    Image2->setPixmap(QPixmap::fromImage(image));
}
