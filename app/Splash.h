#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// The small window that stays on top while the command-line files open at start: the program
// icon, the version block's texts, "Loading..." and the data file being read. The main window
// owns it and frees it; losing activation only hides it, and so does any dialog or message box
// that comes on screen meanwhile: staying on top, it would cover the box, and not every window
// manager moves the activation to a new box.
class TFormSplash : public QWidget
{
public:
    TFormSplash();

    QWidget* PanelBack;
    QLabel* ProgramIcon;
    QLabel* LabelDescription;
    QLabel* LabelProductName;
    QLabel* LabelVersion;
    QLabel* LabelCopyright;
    QLabel* LabelLoading;
    QLabel* LabelComment;

    // Fills the texts and fits the width to the widest of product name, copyright and
    // description.
    void FormShow();
    // The file being read, shortened to the label's width; painted at once.
    void SetComment(const QString& path);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes and shows the splash with its panel colour and product-name font.
TFormSplash* ShowSplash(const QColor& panelColor, int fontSize, const QColor& fontColor);
