#include "app/RemoteMessage.h"

#include "platform/rtl/CodePage.h"

namespace {

constexpr int HeaderSize = 8;
// dwData above this carries UTF-16 text.
constexpr quint32 WideTextBase = 1000;

quint32 GetUInt32(const QByteArray& bytes, int at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

} // namespace

TRemoteFrame DecodeRemoteMessage(const QByteArray& bytes, quint32 payloadLimit, TRemoteMessage& message)
{
    if (bytes.size() < HeaderSize)
        return TRemoteFrame::Incomplete;
    const quint32 length = GetUInt32(bytes, 4);
    if (length > payloadLimit)
        return TRemoteFrame::TooLong;
    if (bytes.size() - HeaderSize < qsizetype(length))
        return TRemoteFrame::Incomplete;
    message.DwData = GetUInt32(bytes, 0);
    message.Payload = bytes.mid(HeaderSize, qsizetype(length));
    return TRemoteFrame::Complete;
}

QString RemotePayloadText(quint32 dwData, const QByteArray& payload)
{
    if (dwData <= WideTextBase) {
        const qsizetype end = payload.indexOf('\0');
        return DecodeLocaleText(payload.left(end < 0 ? payload.size() : end));
    }
    QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(payload.constData()), payload.size() / 2);
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? text : text.left(end);
}
