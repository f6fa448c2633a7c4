#pragma once

#include <QDialog>

class QColor;
class QLabel;
class QPushButton;

// The about command's box: the program icon and the texts of the program's version block.
class TAboutBox : public QDialog
{
public:
    explicit TAboutBox(QWidget* owner);

    QLabel* ProgramIcon;
    QLabel* LabelDescription;
    QLabel* LabelProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Company;
    QLabel* Comments;
    QPushButton* OKButton;
};

// The colour of the box's titles on a window of the given colour: navy wherever navy reads, else
// a blue of navy's hue light enough to read on it (the window of a dark desktop palette).
QColor TitleInk(const QColor& window);

// The contrast of two colours as the common accessibility measure gives it, 1 (none) to 21.
double ContrastRatio(const QColor& a, const QColor& b);
