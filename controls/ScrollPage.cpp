/*
 * Sizes a dialog page to its contents but caps the result at the room left on the widget's screen,
 * so that oversized contents end in scroll bars and not in an oversized dialog. Both size hints
 * apply the same cap.
 */
#include "controls/ScrollPage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

QSize ScreenRoom(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize room = screen->availableGeometry().size();
    // With 1366 x 768 available this gives 1306 x 568. The floors of 200 and 150 keep the result
    // usable on a tiny screen, where the subtraction could even turn negative.
    return QSize(std::max(200, room.width() - TScrollPage::ReservedWidth),
                 std::max(150, room.height() - TScrollPage::ReservedHeight));
}

} // namespace

TScrollPage::TScrollPage(QWidget* contents, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(contents->objectName() + QStringLiteral("Scroll"));
    setFrameShape(QFrame::NoFrame);
    // Without this the contents would keep their own size instead of filling a larger page.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(contents);
}

QSize TScrollPage::sizeHint() const
{
    const QWidget* contents = widget();
    if (contents == nullptr)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    QSize wanted = contents->sizeHint() + QSize(frame, frame);
    const QSize room = ScreenRoom(*this);
    // A page cut in height scrolls vertically: its scroll bar takes width of its own.
    if (wanted.height() > room.height())
        wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return wanted.boundedTo(room);
}

QSize TScrollPage::minimumSizeHint() const
{
    // Any height scrolls; the width stays wide enough to read the labels where it can.
    const QWidget* contents = widget();
    const int width = contents != nullptr ? contents->minimumSizeHint().width() : 100;
    return QSize(std::min(width, ScreenRoom(*this).width()), 100);
}
