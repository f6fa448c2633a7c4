#pragma once

#include <QScrollArea>

// A page of a dialog that scrolls when the screen has too little room for it. It asks for the
// room its contents need, but never for more than the screen leaves beside the dialog's own
// caption, tabs and buttons, so that those buttons stay reachable on a small screen.
class TScrollPage : public QScrollArea
{
public:
    // Takes the contents over; they keep their own layout.
    explicit TScrollPage(QWidget* contents, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The height a dialog keeps for everything but its pages (window caption, tab bar, button
    // row, margins), and the width for its frame.
    static constexpr int ReservedHeight = 200;
    static constexpr int ReservedWidth = 60;
};
