#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

// The file dialogs of the main window, through one seam that tests answer. A filter is given in
// the program's own form, "description|mask;mask|description|mask...".
struct TFileChoice
{
    QString Title;
    QString Filter;
    // 1-based, as the filter's types are counted; updated to the type the user ended on.
    int FilterIndex = 1;
    QString Folder;
    QString FileName;
    QString DefaultExt; // without the dot; only for saving
    // The extension (without the dot) of the type with this 1-based index, given when the
    // type chosen in the dialog decides the extension of a name typed without one.
    std::function<QString(int filterIndex)> TypeExtension;
    bool MultiSelect = false;
    // A save dialog never asks itself whether to replace a file that is there: the caller first
    // judges the path chosen as the write will judge it (SaveFileRefusal), so that a file the
    // write would refuse to replace is refused, not offered, and only then asks.
    bool Save = false;
};

// Shows the open or save dialog; the chosen paths, empty when cancelled.
QStringList ChooseFiles(QWidget* owner, TFileChoice& choice);

// The file the user chooses to write: the save dialog does not ask before replacing, so each
// path chosen is first given to `judge`, which may complete it (an extension), sets whether a
// file is there and refuses it (having said why) by returning false; a file there is replaced
// only when the user says Yes to replacing it, and No goes back to the dialog on that name.
// Empty when the dialog was cancelled or the path refused.
QString ChooseFileToWrite(QWidget* owner, TFileChoice& choice,
                          const std::function<bool(QString& path, bool& exists)>& judge);

// The filter in Qt's form: "description (mask mask);;...".
QString QtFileFilter(const QString& filter);

namespace FileChooserSeam {
// The next dialog answers these paths without being shown; an empty list cancels.
void PushAnswer(const QStringList& paths);
// The next dialog opens for real, also on the offscreen platform, for a test to drive it.
void PushShowForReal();
// Clears the queue and the log.
void Reset();
// Every dialog asked for since the last Reset, as the caller set it up.
const std::vector<TFileChoice>& Asked();
} // namespace FileChooserSeam
