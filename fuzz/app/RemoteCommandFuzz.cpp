// Arbitrary bytes as they arrive from another process on the command socket: the framing is
// decoded, and the payload of a complete message is taken as the text of every kind of
// command (ANSI up to dwData 1000, UTF-16 above). Nothing may crash, hang or read past the
// bytes received.

#include "app/RemoteMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A small limit too, so that the refusal of long payloads is reached.
    for (const quint32 limit : {64u << 20, 16u}) {
        TRemoteMessage message;
        if (DecodeRemoteMessage(bytes, limit, message) != TRemoteFrame::Complete)
            continue;
        if (message.Payload.size() > qsizetype(limit))
            __builtin_trap();
        (void)RemotePayloadText(message.DwData, message.Payload);
        (void)RemotePayloadText(message.DwData % 1000, message.Payload);
        (void)RemotePayloadText(1000 + message.DwData % 1000 + 1, message.Payload);
    }
    return 0;
}
