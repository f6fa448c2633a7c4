#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QComboBox>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;
class TCanvas;

// The small composite controls of the parameter editor.

// A one-line edit with an ellipsis button beside it.
class QLineEdit;

// A text typed in `field`, judged at OK by the line of the project file it goes into (`lineOf`,
// the writer's own making of that line): one the save would refuse is refused here with the
// reason (`what` names it, "The upper title"), and the field is shown with its text selected
// for mending (`show` brings it into view first, a page of the dialog say). True when it fits.
bool TypedTextFits(QLineEdit* field, const QString& what, const std::function<QString(const QString&)>& lineOf,
                   const std::function<void()>& show = {});

class TComboEdit : public QWidget
{
public:
    explicit TComboEdit(QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    QLineEdit* Edit;
    QToolButton* Button;
};

// A list of the standard colours with their names (the identifiers without "cl", Color.h), any
// other colour added as "Custom", and a last entry "Custom..." that opens the colour chooser.
class TColorCombo : public QComboBox
{
public:
    explicit TColorCombo(QWidget* parent = nullptr);
    TColor Color() const;
    void SetColor(TColor color);
    // The standard colours named with the words the option dialog shows ("Money green").
    void ShowDisplayNames();

private:
    void Picked(int index);
    int m_last = 0;
};

// An item drawn by its owner: canvas over the item rectangle, index, selected, enabled.
using TDrawItem = std::function<void(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled)>;

// A list whose items (and the closed field) are drawn by a function on a canvas.
class TDrawnCombo : public QComboBox
{
public:
    TDrawnCombo(QWidget* parent, TDrawItem draw, int itemHeight);
    const TDrawItem& DrawItem() const { return m_draw; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDrawItem m_draw;
};

// ---- the owner-drawn items (drawn on any canvas; rect in device pixels) -----------------------

// Origin list: a 28-pixel box with a dot at the point of the origin code, the item text beside.
void DrawOriginItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled,
                    const QString& text);
// Arrow-end list: a 30-pixel sample line with the end shape at the start (direction -1) or end (1).
void DrawArrowEndItem(TCanvas& canvas, int index, const TRect& rect, bool selected, int direction,
                      const QString& text);
// Line-type list: the line sample of type index.
void DrawLineTypeItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled);
// Mark list: the mark of kind index, red while selected.
void DrawMarkKindItem(TCanvas& canvas, int index, const TRect& rect, bool selected, bool disabled);
