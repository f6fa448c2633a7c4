#include "draw/HitTest.h"

#include "draw/DrawContext.h"

bool ElementHitTest(const TRect& rect, QPoint point, int width, int angle)
{
    if (point.x() < rect.Left || point.x() > rect.Right || point.y() < rect.Top || point.y() > rect.Bottom)
        return false;
    if (angle > 175 || angle < -175 || (angle > -5 && angle < 5))
        return true;
    const QPoint from = angle > 0 ? QPoint(rect.Left, rect.Bottom) : QPoint(rect.Left, rect.Top);
    const QPoint to = angle > 0 ? QPoint(rect.Right, rect.Top) : QPoint(rect.Right, rect.Bottom);
    return PointLineDistance(from, to, point) < width / 2;
}
