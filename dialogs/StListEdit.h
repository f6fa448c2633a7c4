#pragma once

#include "dialogs/EditRules.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QStatusBar;
class QTextEdit;
class TFont;

// The line-list editor: a one-line text whose line breaks are written as the two characters
// backslash and n, shown as lines in a memo with the font and alignment it will be drawn with.
class TStListEditDlg : public QDialog
{
public:
    explicit TStListEditDlg(QWidget* owner);
    // The memo's lines from a one-line text, and the one-line text of the memo's lines.
    void SplitEscapedLines(const QString& text);
    QString JoinEscapedLines() const;
    QStringList Lines() const;
    void SetLines(const QStringList& lines);

    QTextEdit* Memo1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QStatusBar* StatusBar1;
};

// Opens the editor on the edit's text, centred on the owner and as large as the last editor of
// the run; on OK the edit gets the lines joined again, on Cancel it stays as it was. Without a
// font the memo keeps its own.
void EditAsLines(QWidget* owner, QLineEdit* edit, TLineAlign alignment, const TFont* font);

// Runs on every editor just before it is shown; lets a test type into the memo.
void SetLineEditorShowHook(std::function<void(TStListEditDlg&)> hook);
// The size of the last editor of the run ({-1, -1} before the first).
QSize RememberedLineEditorSize();
