/*
 * Edits a one-line text as separate lines in a modal dialog and writes the result back to its line
 * edit. EditAsLines builds a dialog for each call, sizes and places it, fills the memo and waits;
 * accepting joins the memo's lines into the edit. File-level variables carry the last size and the
 * show hook from one call to the next, so calls share them.
 */
#include "dialogs/StListEdit.h"

#include "common/MessageDlg.h"
#include "platform/gfx/GraphicsTypes.h"
#include "platform/gfx/TextShaper.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// The size of the last editor, kept for the run only.
int RememberedWidth = -1;
int RememberedHeight = -1;
std::function<void(TStListEditDlg&)> ShowHook;

Qt::Alignment ToQt(TLineAlign alignment)
{
    switch (alignment) {
    case TLineAlign::Centre: return Qt::AlignHCenter;
    case TLineAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

} // namespace

TStListEditDlg::TStListEditDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Char String Edit Dlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(256, 135);
    resize(357, 236);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QTextEdit(this);
    // Pasted text loses its formatting, since Lines reads back only the plain text of each block.
    Memo1->setAcceptRichText(false);
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root->addWidget(Memo1, 1);
    auto* panel = new QWidget(this);
    panel->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(panel);
    OKBtn = new QPushButton(QStringLiteral("OK"), panel);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), panel);
    OKBtn->setDefault(true);
    OKBtn->setFixedSize(76, 26);
    CancelBtn->setFixedSize(76, 26);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    root->addWidget(panel);
    StatusBar1 = new QStatusBar(this);
    root->addWidget(StatusBar1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Each text block is one line. A cleared memo still holds one block, so the result is then a
// single empty string, not an empty list.
QStringList TStListEditDlg::Lines() const
{
    QStringList lines;
    for (QTextBlock block = Memo1->document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void TStListEditDlg::SetLines(const QStringList& lines)
{
    // Alignment belongs to each block, so it is read before setPlainText replaces the blocks and
    // then merged into all the new ones.
    const Qt::Alignment alignment = Memo1->alignment();
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor cursor(Memo1->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

void TStListEditDlg::SplitEscapedLines(const QString& text)
{
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    SetLines(::SplitEscapedLines(text));
}

QString TStListEditDlg::JoinEscapedLines() const
{
    return ::JoinEscapedLines(Lines());
}

void EditAsLines(QWidget* owner, QLineEdit* edit, TLineAlign alignment, const TFont* font)
{
    TStListEditDlg editor(owner);
    if (RememberedWidth > 0)
        editor.resize(RememberedWidth, editor.height());
    if (RememberedHeight > 0)
        editor.resize(editor.width(), RememberedHeight);
    if (owner) {
        // The size must be final by now. With an owner at left 100 and 800 wide, an editor 357
        // wide goes to 100 + 443 / 2 = 321.
        const QRect o = owner->frameGeometry();
        editor.move(o.left() + (o.width() - editor.width()) / 2, o.top() + (o.height() - editor.height()) / 2);
    }
    if (font)
        editor.Memo1->setFont(RealizeFont(font->Data()).Font);
    // Comes before the text: SetLines copies this alignment to every line, whereas setAlignment
    // afterwards would reach only the cursor's paragraph.
    editor.Memo1->setAlignment(ToQt(alignment));
    editor.SplitEscapedLines(edit->text());
    if (ShowHook)
        ShowHook(editor);
    if (ExecModalDialog(editor) == QDialog::Accepted)
        edit->setText(editor.JoinEscapedLines());
    // Kept after Cancel as well as OK.
    RememberedWidth = editor.width();
    RememberedHeight = editor.height();
}

void SetLineEditorShowHook(std::function<void(TStListEditDlg&)> hook)
{
    ShowHook = std::move(hook);
}

// While an editor is open, even inside the show hook, this still gives the size of the one closed
// before it.
QSize RememberedLineEditorSize()
{
    return QSize(RememberedWidth, RememberedHeight);
}
