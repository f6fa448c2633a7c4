#include "app/FileChooser.h"

#include "common/IniPlacement.h"
#include "common/MessageDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QGuiApplication>

#include <deque>
#include <optional>

namespace {

// An entry without a value opens the real dialog.
std::deque<std::optional<QStringList>> g_answers;
std::vector<TFileChoice> g_asked;

// A description that already names its masks in brackets at its end ("PNG files(*.png)")
// gives them up: the masks follow it once, from the list that really filters.
QString DescriptionWithoutMasks(const QString& description)
{
    const QString trimmed = description.trimmed();
    if (!trimmed.endsWith(u')'))
        return description;
    const qsizetype open = trimmed.lastIndexOf(u'(');
    if (open < 0 || !trimmed.mid(open).contains(u'*'))
        return description;
    return trimmed.left(open).trimmed();
}

// The toolkit's own file dialog reads a name typed with double quotes as quoting several names
// ('q"uo.kvx' would be 'uo.kvx'). A save names one file: what was typed is that file's name,
// quotes and all, taken as it stands in the folder shown (or as the path it is).
class TFileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The path typed, when the dialog was closed on a name the toolkit would have read otherwise.
    const QString& TypedPath() const { return m_typed; }

    void accept() override
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit != nullptr ? edit->text() : QString();
        if (acceptMode() != AcceptSave || !typed.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
        const QFileInfo info(path);
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            edit->clear();
            return;
        }
        // A name without an extension takes the type's, as the dialog gives any other.
        if (!defaultSuffix().isEmpty() && !info.fileName().contains(u'.'))
            path += u'.' + defaultSuffix();
        m_typed = path;
        QDialog::accept();
    }

private:
    QString m_typed;
};

} // namespace

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList types;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        types.append(DescriptionWithoutMasks(parts[i]) + QStringLiteral(" (") + masks.join(u' ') + u')');
    }
    return types.join(QStringLiteral(";;"));
}

QStringList ChooseFiles(QWidget* owner, TFileChoice& choice)
{
    g_asked.push_back(choice);
    bool forReal = false;
    if (!g_answers.empty()) {
        std::optional<QStringList> answer = g_answers.front();
        g_answers.pop_front();
        if (answer)
            return *answer;
        forReal = true;
    }
    // Nobody could answer a dialog on the offscreen platform: it counts as cancelled.
    if (!forReal && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};

    TFileDialog dialog(owner, choice.Title, choice.Folder);
    if (forReal && QGuiApplication::platformName() == QLatin1String("offscreen"))
        dialog.setOption(QFileDialog::DontUseNativeDialog);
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
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        // The type the user ends on decides the extension of a name typed without one, not
        // the type the dialog opened with.
        if (choice.TypeExtension)
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& type) {
                const int index = static_cast<int>(names.indexOf(type)) + 1;
                if (index >= 1)
                    dialog.setDefaultSuffix(choice.TypeExtension(index));
            });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(choice.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    KeepDialogOnScreen(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    choice.FilterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
    if (!dialog.TypedPath().isEmpty())
        return {dialog.TypedPath()};
    return dialog.selectedFiles();
}

namespace FileChooserSeam {

void PushAnswer(const QStringList& paths)
{
    g_answers.push_back(paths);
}

void PushShowForReal()
{
    g_answers.push_back(std::nullopt);
}

void Reset()
{
    g_answers.clear();
    g_asked.clear();
}

const std::vector<TFileChoice>& Asked()
{
    return g_asked;
}

} // namespace FileChooserSeam

QString ChooseFileToWrite(QWidget* owner, TFileChoice& choice,
                          const std::function<bool(QString& path, bool& exists)>& judge)
{
    for (;;) {
        const QStringList chosen = ChooseFiles(owner, choice);
        if (chosen.isEmpty())
            return QString();
        QString path = chosen.front();
        bool exists = false;
        if (!judge(path, exists))
            return QString();
        if (!exists || ShowMessageDlg(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                      mtWarning, mbYesNo, owner) == mrYes)
            return path;
        // No: back to the dialog, on the name the user gave, as the dialog itself would do.
        choice.FileName = path;
    }
}
