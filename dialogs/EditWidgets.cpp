/*
 * Implements the parameter editor's small controls: an edit with a button, a colour list, and a
 * list whose items are painted by a callback. For a drawn list, both the popup's delegate and the
 * closed field go through PaintOn, which wraps the running QPainter in a canvas and presets the
 * background brush before calling the item function. The item functions further down fill their
 * rectangle with that brush and then draw on it. TypedTextFits stands apart and judges a field's
 * text before a dialog accepts it.
 */
#include "dialogs/EditWidgets.h"

#include "common/MessageDlg.h"
#include "common/ProjectLines.h"
#include "draw/DrawContext.h"
#include "draw/StyleSample.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>

#include <span>
#include <utility>

namespace {

// Data of the entry that opens the colour chooser; no colour value has it.
constexpr qint64 ChooserEntry = -0x7FFFFFFFFFLL;

void PaintOn(QPainter* painter, const TDrawItem& draw, int index, const QRect& r, bool selected,
             bool disabled)
{
    // The item function may change pen, brush and font, so the painter's state is saved and put
    // back for the caller.
    painter->save();
    TPainterDevice device(painter, TColorScheme::Desktop);
    TCanvas canvas(&device);
    canvas.Brush.Color = selected ? clHighlight : clWindow;
    // QRect's right() and bottom() name the last pixel inside, TRect's Right and Bottom the first
    // one outside, hence the added 1.
    draw(canvas, index, TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), selected, disabled);
    painter->restore();
}

class TDrawnDelegate : public QStyledItemDelegate
{
public:
    TDrawnDelegate(QObject* parent, const TDrawItem& draw, int height)
        : QStyledItemDelegate(parent), m_draw(draw), m_height(height)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        PaintOn(painter, m_draw, index.row(), option.rect, option.state.testFlag(QStyle::State_Selected),
                !option.state.testFlag(QStyle::State_Enabled));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height);
        return size;
    }

private:
    // A reference to the combo's own function, not a copy, so the delegate must not paint once the
    // combo is gone.
    const TDrawItem& m_draw;
    int m_height;
};

} // namespace

TComboEdit::TComboEdit(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    Button->setFixedWidth(23);
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    // Focus given to the composite goes to the edit, so callers need not reach inside.
    setFocusProxy(Edit);
}

QString TComboEdit::text() const
{
    return Edit->text();
}

void TComboEdit::setText(const QString& text)
{
    Edit->setText(text);
}

TColorCombo::TColorCombo(QWidget* parent) : QComboBox(parent)
{
    // The standard colours take the first rows in the order of StandardColors. ShowDisplayNames
    // relies on that, so custom colours have to go behind them.
    for (const TNamedColor& c : StandardColors()) {
        QPixmap swatch(16, 12);
        swatch.fill(ColorToQColor(c.Color, TColorScheme::Page));
        addItem(QIcon(swatch), ColorBoxName(c), QVariant::fromValue<qint64>(c.Color));
    }
    addItem(QStringLiteral("Custom..."), QVariant::fromValue<qint64>(ChooserEntry));
    // activated reports choices by the user only, so setCurrentIndex in SetColor and Picked does
    // not come back here.
    connect(this, &QComboBox::activated, this, [this](int index) { Picked(index); });
}

void TColorCombo::ShowDisplayNames()
{
    const std::span<const TNamedColor> colors = StandardColors();
    for (int i = 0; i < int(colors.size()); ++i)
        setItemText(i, QString::fromLatin1(colors[i].Shown));
}

TColor TColorCombo::Color() const
{
    // The chooser entry is current while its dialog is open, and its data is no colour, so it
    // gives 0. An empty selection gives 0 as well.
    const qint64 data = currentData().toLongLong();
    return data == ChooserEntry ? 0 : static_cast<TColor>(data);
}

void TColorCombo::SetColor(TColor color)
{
    int index = findData(QVariant::fromValue<qint64>(color));
    if (index < 0) {
        // Any other colour, system colours included, keeps its value as a custom entry.
        QPixmap swatch(16, 12);
        swatch.fill(ColorToQColor(color, TColorScheme::Page));
        // The new entry goes just before the chooser, which stays last: in a list of 21 entries it
        // gets index 20 and the chooser moves to 21. Setting the same colour again finds this
        // entry instead of adding another.
        index = count() - 1;
        insertItem(index, QIcon(swatch), QStringLiteral("Custom"), QVariant::fromValue<qint64>(color));
    }
    setCurrentIndex(index);
    // Remembered so that a cancelled colour dialog can go back to it.
    m_last = index;
}

void TColorCombo::Picked(int index)
{
    if (itemData(index).toLongLong() != ChooserEntry) {
        m_last = index;
        return;
    }
    // The dialog opens on the colour chosen before, because the current entry is now the chooser
    // itself.
    QColorDialog dialog(ColorToQColor(static_cast<TColor>(itemData(m_last).toLongLong()), TColorScheme::Page), this);
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        const QColor c = dialog.selectedColor();
        SetColor(RGBColor(c.red(), c.green(), c.blue()));
    } else {
        setCurrentIndex(m_last);
    }
}

TDrawnCombo::TDrawnCombo(QWidget* parent, TDrawItem draw, int itemHeight)
    : QComboBox(parent), m_draw(std::move(draw))
{
    // The delegate refers to the member m_draw, not to the constructor's argument, which has been
    // moved from.
    setItemDelegate(new TDrawnDelegate(this, m_draw, itemHeight));
}

void TDrawnCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are removed because the callback paints the field; the style supplies only the
    // frame and the arrow.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With nothing selected the field stays empty, and the callback is not given index -1.
    if (currentIndex() < 0)
        return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintOn(&painter, m_draw, currentIndex(), field, false, !isEnabled());
}

void DrawOriginItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled,
                    const QString& text)
{
    canvas.FillRect(rect);
    TColor pen = clWindowText;
    if (selected)
        pen = clHighlightText;
    // Tested last, so grey wins over the highlight colour for an item that is both selected and
    // disabled.
    if (disabled)
        pen = clGrayText;
    canvas.Pen.Color = pen;
    canvas.Font.SetColor(pen);
    const int left = rect.Left + 4;
    const int right = left + 28;
    const int top = rect.Top + 2;
    const int bottom = rect.Bottom - 2;
    // The index runs along a row first, and the rows go from the bottom up: index 5 gives h = 2
    // and v = 1, the middle of the right edge, and index 0 the lower left corner.
    const int h = index % 3;
    const int v = index / 3;
    const int x = h == 0 ? left : h == 1 ? (left + right) / 2 : right;
    const int y = v == 0 ? bottom : v == 1 ? (top + bottom) / 2 : top;
    canvas.Rectangle(left, top, right, bottom);
    canvas.TextOut(right + 6, top, text);
    // Set only after the box is drawn, so the box is drawn with the background brush and the dot
    // with the pen colour.
    canvas.Brush.Color = pen;
    canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
}

void DrawArrowEndItem(TCanvas& canvas, int index, const TRect& rect, bool selected, int direction,
                      const QString& text)
{
    // A direction other than -1 counts as 1, so d can serve as a sign in the offsets below.
    const int d = direction == -1 ? -1 : 1;
    canvas.FillRect(rect);
    const int x1 = rect.Left + 4;
    const int x2 = x1 + 30;
    const int ym = (rect.Top + rect.Bottom) / 2;
    canvas.Pen.Color = selected ? clHighlightText : clWindowText;
    canvas.TextOut(x2 + 4, rect.Top + 2, text);
    canvas.MoveTo(x1, ym);
    canvas.LineTo(x2, ym);
    canvas.Brush.Color = canvas.Pen.Color;
    int tip = d == -1 ? x1 : x2;
    switch (index) {
    case 1:
        // The circle is drawn to the left of tip. At the start of the line it is shifted by its
        // own width, so it lies on the line from x1 to x1 + 4.
        if (d == -1)
            tip += 4;
        canvas.Ellipse(tip - 4, ym - 2, tip, ym + 2);
        break;
    case 2:
        // The barbs lie 6 pixels back along the line: at tip - 6 for the right end and at tip + 6
        // for the left.
        canvas.MoveTo(tip - 6 * d, ym - 3);
        canvas.LineTo(tip, ym);
        canvas.LineTo(tip - 6 * d, ym + 3);
        break;
    case 3: {
        const QPoint points[] = {QPoint(tip - 6 * d, ym - 3), QPoint(tip, ym), QPoint(tip - 6 * d, ym + 3)};
        canvas.Polygon(points);
        break;
    }
    // Index 0 and unknown ones leave the plain line.
    default:
        break;
    }
}

void DrawLineTypeItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled)
{
    canvas.FillRect(rect);
    TColor pen = selected ? clHighlightText : clWindowText;
    if (disabled)
        pen = clGrayText;
    canvas.Pen.Color = pen;
    const int middle = (rect.Top + rect.Bottom) / 2;
    TDrawPass pass;
    DrawLineSample(pass, canvas, 1.0, QPoint(rect.Left + 4, middle), QPoint(rect.Right - 4, middle), index, 4,
                   1);
}

void DrawMarkKindItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled)
{
    TColor pen = selected ? RGBColor(255, 0, 0) : clWindowText;
    if (disabled)
        pen = clGrayText;
    canvas.Pen.Color = pen;
    canvas.FillRect(rect);
    const int middle = (rect.Top + rect.Bottom) / 2;
    TDrawPass pass;
    DrawMarkSample(pass, canvas, 1.0, QPoint((rect.Left + rect.Right) / 2, middle), index, 5, 1);
}

bool TypedTextFits(QLineEdit* field, const QString& what, const std::function<QString(const QString&)>& lineOf,
                   const std::function<void()>& show)
{
    // A missing field has no text to refuse.
    if (field == nullptr)
        return true;
    const QString refusal = FittedTextRefusal(what, FitTypedText(field->text(), lineOf));
    if (refusal.isEmpty())
        return true;
    // Comes before the message and setFocus, since a field on a hidden page can neither be seen
    // nor take the focus.
    if (show)
        show();
    ShowMessageDlg(refusal, mtError, mbOKOnly, field->window());
    field->setFocus();
    field->selectAll();
    return false;
}
