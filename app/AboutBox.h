#pragma once

#include <QDialog>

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
