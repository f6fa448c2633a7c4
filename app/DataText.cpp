#include "app/DataText.h"

#include "app/Project.h"

#include "data/DataFiles.h"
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
    // Read without a box: none opens inside the project's command, and another process's text
    // has nobody to answer one. Why it gave nothing goes back to the sender, or is told to the
    // user who pasted once the command is over.
    TDataRead reading(project.ReadContext(), TReadWay::Sent);
    bool read = false;
    // The blocks read are the project's now, saved with it as a file's are: the read is one
    // change of the document, made by the project's command.
    QString reason;
    project.Edit(TDocumentEdit::Operation(QStringLiteral("data text read"), [&] {
        const TReadResult got = reading.Text(source, stream ? &*stream : nullptr);
        reason = got.Reason;
        read = got.GaveRows() && reason.isEmpty() && holdsText && project.Model().BlockRowCount() > 1;
        return read;
    }));
    if (problem != nullptr)
        *problem = reason;
    else if (!reason.isEmpty())
        project.ReadContext().Tell(ReadErrorText(source == DataSources::Clipboard ? QStringLiteral("Clipboard")
                                                                                  : QStringLiteral("COPYDATAmessage"),
                                                 reason),
                                   mtError);
    return read;
}
