#pragma once

#include <QDockWidget>

class QCheckBox;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class TMemIniFile;

// The tool window that shows the least-squares results of the last drawings as plain text;
// it shows, copies and clears the text and keeps its floating placement in the settings. It
// docks into the main window's dock sites like the other tool windows.
class TFormLSQ : public QDockWidget
{
public:
    // The settings file keeps the floating window's place; null keeps none.
    explicit TFormLSQ(TMemIniFile* settings, QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    QToolButton* ToolButtonVlose;
    QToolButton* ToolButtonCopy;
    QToolButton* ToolButtonErase;
    QCheckBox* CheckBoxClear;
    QPlainTextEdit* Memo1;

    // Whether the window floats (not docked into the main window).
    bool Floating() const;
    // Lines of one fitted curve, at the end.
    void AppendText(const QString& text);
    // Before a drawing: the text goes when "Clear at every drawing" is ticked.
    void ClearForDrawing();
    void ToolButtonCopyClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_placing = false;
    TMemIniFile* m_settings = nullptr;
};
