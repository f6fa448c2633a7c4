#include "app/FileChooser.h"

#include <QFileDialog>
#include <QGuiApplication>

#include <deque>

namespace {

std::deque<QStringList> g_answers;
std::vector<TFileChoice> g_asked;

} // namespace

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList types;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        types.append(parts[i] + QStringLiteral(" (") + masks.join(u' ') + u')');
    }
    return types.join(QStringLiteral(";;"));
}

QStringList ChooseFiles(QWidget* owner, TFileChoice& choice)
{
    g_asked.push_back(choice);
    if (!g_answers.empty()) {
        QStringList answer = g_answers.front();
        g_answers.pop_front();
        return answer;
    }
    // Nobody could answer a dialog on the offscreen platform: it counts as cancelled.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};

    QFileDialog dialog(owner, choice.Title, choice.Folder);
    const QString filters = QtFileFilter(choice.Filter);
    dialog.setNameFilter(filters);
    const QStringList names = filters.split(QStringLiteral(";;"));
    if (choice.FilterIndex >= 1 && choice.FilterIndex <= names.size())
        dialog.selectNameFilter(names[choice.FilterIndex - 1]);
    if (!choice.FileName.isEmpty())
        dialog.selectFile(choice.FileName);
    if (choice.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(choice.DefaultExt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(choice.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    choice.FilterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles();
}

namespace FileChooserSeam {

void PushAnswer(const QStringList& paths) { g_answers.push_back(paths); }

void Reset()
{
    g_answers.clear();
    g_asked.clear();
}

const std::vector<TFileChoice>& Asked() { return g_asked; }

} // namespace FileChooserSeam
