#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

// The graph view's image: a picture of the page at the view's size, white where nothing is
// drawn.
class TGraphImage : public QWidget
{
public:
    explicit TGraphImage(QWidget* parent = nullptr);
    QImage Picture;
    // A new white picture of the image's size.
    void ClearPicture();
    // No picture at all (the view shows its background).
    void EmptyPicture();
    // Called with the pointer's position whenever it moves over the image.
    std::function<void(QPoint)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
