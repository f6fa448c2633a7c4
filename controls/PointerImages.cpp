/*
 * Draws a seven-point arrow and leaves its pen and brush set, so callers choose their own colours
 * afterwards.
 */
#include "controls/PointerImages.h"

#include <QPainter>
#include <QPolygon>

void DrawArrowPointer(QPainter& painter)
{
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                          QPoint(6, 10), QPoint(11, 10)});
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow);
}
