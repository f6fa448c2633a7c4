/*
 * Keeps the application's show-hint handler and one borderless label that serves as the hint
 * window. Both live in function-local statics reached through small accessors, so they come into
 * being on first use. ActivateHintWindow builds the label when there is none, then refills, sizes
 * and moves it; the other window functions act on the label if it exists and otherwise do nothing
 * or report it as hidden and empty.
 */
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

// "Open|Opens a file" gives "Open", a hint without a bar comes back whole, and "|Opens a file"
// gives an empty string.
QString ShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

#include "platform/gfx/TextFit.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace {

// The QPointer turns null when the label is deleted, so later calls see no window instead of a
// dangling pointer.
QPointer<QLabel>& HintLabel()
{
    static QPointer<QLabel> label;
    return label;
}

// What of a hint the screen can show: the lines that fit its height, each cut at the screen's
// width. A cell's hint is its whole text, which may run to megabytes; the label lays out only
// this.
QString HintShown(const QString& text, const QFont& font, const QPoint& screenPos)
{
    const QScreen* screen = QGuiApplication::screenAt(screenPos);
    // A position outside every screen is measured against the primary screen, and without a screen
    // a fixed area stands in.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QFontMetrics metrics(font);
    const TTextMeasure measure = MeasureOf(metrics);
    // An area 1000 pixels high with a line spacing of 20 takes 50 lines; the inner limit avoids
    // dividing by zero.
    const qsizetype maxLines = std::max(1, area.height() / std::max(1, metrics.lineSpacing()));
    QStringList lines;
    // The "<=" lets an empty text yield one empty line and keeps the empty last line of a text
    // that ends in a line break.
    for (qsizetype from = 0; from <= text.size() && lines.size() < maxLines;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        lines.append(ElideEnd(QStringView(text).mid(from, end - from), area.width(), measure));
        from = end + 1;
    }
    return lines.join(QLatin1Char('\n'));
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
    label->setText(HintShown(text, font, screenPos));
    // The size follows from the font and the text, so both are set before it is computed.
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
