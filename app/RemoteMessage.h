#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a remote command as they arrive on the socket: dwData and cbData (little-endian
// 32-bit numbers), then cbData bytes of payload. Kept apart from the socket so that every
// sender's bytes can be checked without one.

struct TRemoteMessage
{
    quint32 DwData = 0;
    QByteArray Payload;
    // cbData as the sender gave it (also for a payload refused as too long).
    quint32 Declared = 0;
};

enum class TRemoteFrame
{
    Incomplete, // more bytes are needed
    Complete,   // message holds the command
    TooLong,    // the payload is longer than the limit: refused without being read
};

// The message at the start of bytes; bytes behind its payload are not looked at. A payload
// over the limit leaves dwData and cbData in `message`, so the refusal can name them.
TRemoteFrame DecodeRemoteMessage(const QByteArray& bytes, quint32 payloadLimit, TRemoteMessage& message);

// The payload as text: up to dwData 1000 in the locale's own character set (the system's ANSI
// text), UTF-16LE above; the length always comes from
// the message, a terminating zero is optional.
QString RemotePayloadText(quint32 dwData, const QByteArray& payload);

// Why the payload names no file the program can use, or empty: ANSI text (dwData up to 1000)
// that is not valid in the locale's character set (Latin-1 bytes under UTF-8, say) decodes to
// another name than the one sent, and UTF-16 text may hold a half of a character.
QString RemotePayloadTextFault(quint32 dwData, const QByteArray& payload);
