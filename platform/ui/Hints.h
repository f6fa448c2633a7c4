#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QFont;
class QWidget;

// What the application's show-hint handler may look at and change before a hint shows.
struct THintInfo
{
    QWidget* HintControl = nullptr;
    // Mouse position in the control's client coordinates.
    QPoint CursorPos;
    // Screen position of the hint window's top left corner.
    QPoint HintPos;
};

// Called before a control's hint is shown; may move the hint or forbid it.
using TShowHintHandler = std::function<void(QString& hintText, bool& canShow, THintInfo& info)>;
void SetShowHintHandler(TShowHintHandler handler);
const TShowHintHandler& ShowHintHandler();

// The short part of a hint: the text before the first "|".
QString ShortHint(const QString& hint);

// The one hint window of the grids: a plain tooltip-coloured box that shows at exactly the
// screen position it is given (the system tooltip adds its own offset), so a clipped cell's
// text can be laid right over the cell.
void ActivateHintWindow(const QPoint& screenPos, const QString& text, const QFont& font);
void ReleaseHintWindow();
bool HintWindowVisible();
QString HintWindowText();
