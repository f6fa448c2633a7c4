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
    if (length > payloadLimit) {
        message.DwData = GetUInt32(bytes, 0);
        message.Declared = length;
        return TRemoteFrame::TooLong;
    }
    if (bytes.size() - HeaderSize < qsizetype(length))
        return TRemoteFrame::Incomplete;
    message.DwData = GetUInt32(bytes, 0);
    message.Declared = length;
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

QString RemotePayloadTextFault(quint32 dwData, const QByteArray& payload)
{
    const QString text = RemotePayloadText(dwData, payload);
    if (dwData > WideTextBase)
        return text.isValidUtf16() ? QString()
                                   : QStringLiteral("the name is not valid UTF-16: it holds half of a character");
    // Every byte that is no character of the set decodes to the replacement character; one the
    // sender wrote as that character itself (UTF-8 EF BF BD) is a character of its own.
    const qsizetype end = payload.indexOf('\0');
    const QByteArray name = payload.left(end < 0 ? payload.size() : end);
    if (text.count(QChar(QChar::ReplacementCharacter)) <= name.count("\xEF\xBF\xBD"))
        return QString();
    // The bytes as they came, those beyond ASCII written as \xNN: they are no text of the set.
    QString shown;
    for (const char byte : name) {
        const auto b = static_cast<unsigned char>(byte);
        shown += b >= 0x20 && b < 0x7F
                     ? QString(QChar(b))
                     : QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
    }
    return QStringLiteral("the name \"%1\" is not valid in the character set of the program's locale (%2), so no "
                          "file can be found or written by it")
        .arg(shown, LocaleTextCharset());
}
