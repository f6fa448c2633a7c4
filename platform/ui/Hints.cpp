#include "platform/ui/Hints.h"

namespace {

TShowHintHandler& Handler()
{
    static TShowHintHandler handler;
    return handler;
}

} // namespace

void SetShowHintHandler(TShowHintHandler handler)
{
    Handler() = std::move(handler);
}

const TShowHintHandler& ShowHintHandler()
{
    return Handler();
}

QString ShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<QLabel>& HintLabel()
{
    static QPointer<QLabel> label;
    return label;
}

} // namespace

void ActivateHintWindow(const QPoint& screenPos, const QString& text, const QFont& font)
{
    QPointer<QLabel>& label = HintLabel();
    if (!label) {
        // One window serves every grid; it goes with the application.
        qAddPostRoutine([] { delete HintLabel().data(); });
        label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setTextFormat(Qt::PlainText);
        label->setAutoFillBackground(true);
        label->setMargin(1);
        label->setStyleSheet(
            QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid #767676; }"));
    }
    label->setFont(font);
    label->setText(text);
    label->adjustSize();
    label->move(screenPos);
    label->show();
    label->raise();
}

void ReleaseHintWindow()
{
    if (QLabel* label = HintLabel())
        label->hide();
}

bool HintWindowVisible()
{
    QLabel* label = HintLabel();
    return label && label->isVisible();
}

QString HintWindowText()
{
    QLabel* label = HintLabel();
    return label ? label->text() : QString();
}
