#include "app/DataText.h"

#include "app/Project.h"

#include "data/DataReader.h"
#include "data/ReadState.h"
#include "platform/rtl/Streams.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <optional>

namespace {

bool IsBlank(char16_t c)
{
    return c == u'\0' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Whether the text holds anything but blanks, line ends and zeros.
bool HoldsText(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return !IsBlank(static_cast<unsigned char>(c)); });
}
bool HoldsText(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !IsBlank(c.unicode()); });
}

} // namespace

bool ReadDataText(TProject& project, int source, const QByteArray* bytes, QString* problem)
{
    bool holdsText = false;
    std::optional<TBytesStream> stream;
    if (bytes != nullptr) {
        holdsText = HoldsText(*bytes);
        // The sent bytes are read where they are, not copied once more.
        stream.emplace(*bytes);
    } else if (source == DataSources::Clipboard) {
        holdsText = HoldsText(QGuiApplication::clipboard()->text());
    }
    QString said;
    bool read = false;
    // The blocks read are the project's now, saved with it as a file's are: the read is one
    // change of the document, made by the project's command.
    project.Edit(TDocumentEdit::Operation(QStringLiteral("data text read"), [&] {
        ReadDataSource(project.ReadContext(), source, stream ? &*stream : nullptr, -1, QString(), QString(),
                       &said);
        read = said.isEmpty() && holdsText && project.Model().BlockRowCount() > 1;
        return read;
    }));
    if (problem != nullptr)
        *problem = said;
    else if (!said.isEmpty())
        project.ReadContext().Tell(ReadErrorText(source == DataSources::Clipboard
                                                     ? QStringLiteral("Clipboard")
                                                     : QStringLiteral("COPYDATAmessage"),
                                                 said),
                                   mtError);
    return read;
}
