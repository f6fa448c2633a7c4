#include "app/FitResult.h"

#include "app/Icons.h"
#include "common/IniPlacement.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString SectionLSQ = QStringLiteral("FormLSQ");

// A button that shows its picture only, so the bar keeps room for the check box at the
// window's first width.
QToolButton* MakeButton(QToolBar* bar, const char* name, const QString& text, const QIcon& icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(text);
    bar->addWidget(button);
    return button;
}

} // namespace

TFormLSQ::TFormLSQ(TMemIniFile* settings, QWidget* parent) : QDockWidget(parent), m_settings(settings)
{
    setObjectName(SectionLSQ);
    setWindowTitle(QStringLiteral("Result of Liner Square Fit"));
    // Floating and hidden until asked for: turned floating while visible, it would be shown as
    // a window of its own at once.
    hide();
    setFloating(true);
    setGeometry(586, 84, 313, 320);
    auto* client = new QWidget(this);
    setWidget(client);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolButtonVlose = MakeButton(ToolBar1, "ToolButtonVlose", QStringLiteral("Close"),
                                 CommandIcon("close", "window-close"));
    ToolButtonCopy = MakeButton(ToolBar1, "ToolButtonCopy", QStringLiteral("Copy to Clipboard"),
                                CommandIcon("copy", "edit-copy"));
    ToolBar1->addSeparator();
    ToolButtonErase =
        MakeButton(ToolBar1, "ToolButtonErase", QStringLiteral("Clear"), CommandIcon("clear", "edit-clear"));
    ToolBar1->addSeparator();
    CheckBoxClear = new QCheckBox(QStringLiteral("Clear at every drawing"), ToolBar1);
    CheckBoxClear->setObjectName(QStringLiteral("CheckBoxClear"));
    CheckBoxClear->setChecked(true);
    ToolBar1->addWidget(CheckBoxClear);
    layout->addWidget(ToolBar1);
    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);
    // The first width shows the whole tool bar: the check box would otherwise start hidden
    // behind the bar's overflow button, with text buttons and fonts wider than the design's.
    // The window's own hint holds the bar's with the frame and caption that float around it.
    const int barWidth = std::max(sizeHint().width(), ToolBar1->sizeHint().width() + 8);
    if (barWidth > width())
        resize(barWidth, height());

    connect(ToolButtonVlose, &QToolButton::clicked, this, &QWidget::close);
    connect(ToolButtonCopy, &QToolButton::clicked, this, [this] { ToolButtonCopyClick(); });
    connect(ToolButtonErase, &QToolButton::clicked, Memo1, &QPlainTextEdit::clear);
}

bool TFormLSQ::Floating() const
{
    return isFloating() || HostDockSite(*this) == nullptr;
}

void TFormLSQ::AppendText(const QString& text)
{
    Memo1->appendPlainText(text);
}

void TFormLSQ::ClearForDrawing()
{
    if (CheckBoxClear->isChecked())
        Memo1->clear();
}

void TFormLSQ::ToolButtonCopyClick()
{
    QTextCursor cursor = Memo1->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::Document);
    QGuiApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    cursor.clearSelection();
    Memo1->setTextCursor(cursor);
}

void TFormLSQ::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Placing a floating window makes it anew, which shows it again: that inner show keeps
    // the place.
    if (m_placing || !Floating() || m_settings == nullptr)
        return;
    m_placing = true;
    LoadFormBounds(*m_settings, *this, SectionLSQ, x(), y(), width(), height());
    m_placing = false;
}

void TFormLSQ::closeEvent(QCloseEvent* event)
{
    if (Floating() && m_settings != nullptr)
        SaveFormBounds(*m_settings, *this, SectionLSQ);
    QDockWidget::closeEvent(event);
}
