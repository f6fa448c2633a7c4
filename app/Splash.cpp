/*
 * Builds and drives a small frameless window that stays on top during opening. ShowSplash
 * constructs it, applies the caller's colours and font, and only then has FormShow fill and
 * measure the texts, because the window's width comes from those measurements. After that
 * SetComment swaps the path shown in the last label. The window hides itself by two routes, its
 * own loss of activation and an application-wide event filter that notices dialogs, and nothing
 * here shows it again.
 */
#include "app/Splash.h"

#include "common/SysFacts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

// A size of zero or less keeps the label's present font size.
void SetLabelFont(QLabel* label, int pixels, bool bold, const QColor& color)
{
    QFont font = label->font();
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

TFormSplash::TFormSplash() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("FormSplash"));
    // Any window the opening brings up (a message box, a question) is watched for.
    qApp->installEventFilter(this);
    resize(320, 116);
    // Created before the labels, so that as the lowest sibling it is painted beneath them.
    PanelBack = new QWidget(this);
    PanelBack->setObjectName(QStringLiteral("PanelBack"));
    // Without this the panel would not paint the Window colour that ShowSplash puts in its
    // palette.
    PanelBack->setAutoFillBackground(true);
    ProgramIcon = MakeLabel(this, "ProgramIcon", 12, 12);
    ProgramIcon->resize(49, 49);
    // An icon may yield a pixmap smaller than the 49 by 49 asked for; scaling makes it fill the
    // square.
    ProgramIcon->setScaledContents(true);
    LabelDescription = MakeLabel(this, "LabelDescription", 69, 8);
    SetLabelFont(LabelDescription, 11, true, QColor(0, 0, 128));
    LabelProductName = MakeLabel(this, "LabelProductName", 69, 27);
    SetLabelFont(LabelProductName, 20, true, QColor(0, 0, 128));
    LabelVersion = MakeLabel(this, "LabelVersion", 69, 60);
    LabelCopyright = MakeLabel(this, "LabelCopyright", 69, 73);
    LabelLoading = MakeLabel(this, "LabelLoading", 12, 94);
    LabelLoading->setText(QStringLiteral("Loading..."));
    LabelLoading->adjustSize();
    // The file being read follows "Loading..." with a gap, in line with the texts above when the
    // font leaves room for that.
    LabelComment = MakeLabel(this, "LabelComment", std::max(69, LabelLoading->geometry().right() + 7), 94);
    // The width is provisional: FormShow cuts it to what the window leaves.
    LabelComment->resize(386, 18);
    for (QLabel* label : {LabelDescription, LabelProductName, LabelVersion, LabelCopyright, LabelComment})
        label->setTextFormat(Qt::PlainText);
}

void TFormSplash::FormShow()
{
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(49, 49));
    // Plain-text labels show an "&" as itself, with no accelerator to escape.
    LabelProductName->setText(GetVersionInfoText(QStringLiteral("ProductName")));
    LabelVersion->setText(QStringLiteral("Version ") + GetVersionInfoText());
    LabelCopyright->setText(GetVersionInfoText(QStringLiteral("LegalCopyright")));
    LabelDescription->setText(GetVersionInfoText(QStringLiteral("FileDescription")));
    // No layout manages these labels, so each must be sized to its new text before its width is
    // read below.
    for (QLabel* label : {LabelProductName, LabelVersion, LabelCopyright, LabelDescription})
        label->adjustSize();
    int width = LabelProductName->width();
    width = std::max({width, LabelCopyright->width(), LabelDescription->width()});
    // With a widest text of 200 pixels the window becomes 69 + 200 + 36 = 305 wide, and a comment
    // label at x 69 then gets 305 - 69 - 12 = 224.
    resize(LabelProductName->x() + width + 36, height());
    PanelBack->setGeometry(rect());
    LabelComment->resize(this->width() - LabelComment->x() - 12, LabelComment->height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFormSplash::SetComment(const QString& path)
{
    // The cut depends on the label's current width, so FormShow has to run first for the path to
    // fit the window.
    LabelComment->setText(
        QFontMetrics(LabelComment->font()).elidedText(path, Qt::ElideMiddle, LabelComment->width()));
    // Painted directly, since a queued update would wait for the event loop while a file is being
    // read.
    LabelComment->repaint();
}

void TFormSplash::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing activation (a message box of the opening, another program) only hides the
    // window: the main window still holds it and frees it when the opening ends.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
}

bool TFormSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the box is mapped: it comes up with nothing of ours above it.
    if (event->type() == QEvent::Show && watched != this && isVisible())
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget != nullptr && widget->isWindow() && (widget->isModal() || qobject_cast<QDialog*>(widget)))
            hide();
    // The base class answers false, so the filter only observes and the event still reaches its
    // target.
    return QWidget::eventFilter(watched, event);
}

TFormSplash* ShowSplash(const QColor& panelColor, int fontSize, const QColor& fontColor)
{
    auto* splash = new TFormSplash;
    QPalette palette = splash->PanelBack->palette();
    palette.setColor(QPalette::Window, panelColor);
    splash->PanelBack->setPalette(palette);
    QFont font = splash->LabelProductName->font();
    // The point size replaces the pixel size set in the constructor; it must be in place before
    // FormShow measures the name.
    font.setPointSize(fontSize);
    splash->LabelProductName->setFont(font);
    for (QLabel* label : {splash->LabelProductName, splash->LabelDescription}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, fontColor);
        label->setPalette(p);
    }
    splash->LabelComment->clear();
    splash->FormShow();
    splash->show();
    splash->repaint();
    return splash;
}
