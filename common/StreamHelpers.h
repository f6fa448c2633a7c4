#pragma once

#include "platform/rtl/CodePage.h"

#include <QString>
#include <QtGlobal>

class TStream;
class TMemoryStream;
class TStringList;

// Byte-level helpers over streams: text in a chosen encoding without its final line break,
// integers of 1 to 8 bytes in either byte order, and searching and cutting marked stretches
// out of a large stream. Stream errors (EFileError) pass to the caller.

// EncodeTextToStream without a length prefix.
qint32 WriteStringsToStream(const QString& text, const TEncoding& encoding, TStream* destination = nullptr,
                            TMemoryStream* work = nullptr, TStringList* list = nullptr, bool writeBom = false);

// Encodes text line by line through a string list (the given one or a temporary one) into the
// work stream (likewise), cuts off the line break after the last line and returns the encoded
// byte count. With a destination, the count is first written there as a prefix of
// prefixBytes bytes (none for 0), then the bytes are appended. Without a destination only the
// count is learnt.
qint32 EncodeTextToStream(const QString& text, const TEncoding& encoding, TStream* destination, quint16 prefixBytes,
                          bool prefixBigEndian, TMemoryStream* work = nullptr, TStringList* list = nullptr,
                          bool writeBom = false);

// The low count bytes of value (count 0..4), most significant first when bigEndian. Counts 5 to
// 8 write the value zero-extended to 64 bits, always most significant first: files written
// that way exist, so the quirk stays. Returns the bytes written.
qint64 WriteIntBytes(TStream& stream, qint32 value, int count, bool bigEndian);
// The low count bytes of value (count 1..8; larger counts are clipped to 8).
qint64 WriteInt64Bytes(TStream& stream, quint64 value, int count, bool bigEndian);

quint32 ReadUInt32BE(const void* bytes);

// Searches pattern from the stream's position on, block by block through buffer (or a
// temporary one of bufferLength bytes; a length below 1 means 4096). A patternLength of 0
// means the pattern's zero-terminated length. True when found, the stream then standing on the
// first byte of the match; false at the end of the stream. Zero bytes in the data are searched
// like any other. A buffer not longer than patternLength + 1 cannot make progress and is
// refused: false, the stream left where it was.
bool StreamFindBytes(TStream& stream, const char* pattern, int patternLength = 0, char* buffer = nullptr,
                     int bufferLength = 0);

// Copies from source to destination the stretch that begins with startMarker and ends with the
// first endMarker lying at least skipDistance bytes after the start, or, near the end of the
// data, with the last endMarker; repeated calls walk through the stream block by block.
// Marker lengths below 0 mean their zero-terminated lengths. True when a stretch was copied
// (source then just behind the copied stretch); false when there is none (source at its end).
bool StreamCopyBetween(TStream& source, const char* startMarker, const char* endMarker, TStream& destination,
                       quint64 skipDistance, int startLength = -1, int endLength = -1, char* buffer = nullptr,
                       int bufferLength = 0);
