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
};

enum class TRemoteFrame
{
    Incomplete, // more bytes are needed
    Complete,   // message holds the command
    TooLong,    // the payload is longer than the limit: refused without being read
};

// The message at the start of bytes; bytes behind its payload are not looked at.
TRemoteFrame DecodeRemoteMessage(const QByteArray& bytes, quint32 payloadLimit, TRemoteMessage& message);

// The payload as text: up to dwData 1000 in the locale's own character set (the system's ANSI
// text), UTF-16LE above; the length always comes from
// the message, a terminating zero is optional.
QString RemotePayloadText(quint32 dwData, const QByteArray& payload);
