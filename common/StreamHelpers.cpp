#include "common/StreamHelpers.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A caller's buffer, or one of our own when none is given or the given one is too short.
class TSearchBuffer
{
public:
    TSearchBuffer(char* given, int length)
    {
        if (given) {
            m_data = given;
        } else {
            m_own.resize(static_cast<size_t>(length));
            m_data = m_own.data();
        }
    }
    char* Data() const { return m_data; }

private:
    std::vector<char> m_own;
    char* m_data = nullptr;
};

} // namespace

qint32 WriteStringsToStream(const QString& text, const TEncoding& encoding, TStream* destination, TMemoryStream* work,
                            TStringList* list, bool writeBom)
{
    return EncodeTextToStream(text, encoding, destination, 0, false, work, list, writeBom);
}

qint32 EncodeTextToStream(const QString& text, const TEncoding& encoding, TStream* destination, quint16 prefixBytes,
                          bool prefixBigEndian, TMemoryStream* work, TStringList* list, bool writeBom)
{
    std::unique_ptr<TMemoryStream> ownWork;
    if (!work) {
        ownWork = std::make_unique<TMemoryStream>();
        work = ownWork.get();
    }
    work->SetSize(0);
    if (!text.isEmpty()) {
        std::unique_ptr<TStringList> ownList;
        if (!list) {
            ownList = std::make_unique<TStringList>();
            list = ownList.get();
        }
        list->SetWriteBOM(writeBom);
        list->SetText(text);
        list->SaveToStream(*work, encoding);
        // The list ends every line with its line break, the last one too; the caller wants
        // the text as given, so that one is cut off again.
        if (work->Size() >= 2) {
            const qint64 cut = static_cast<qint64>(list->LineBreak().size()) * encoding.UnitSize();
            work->SetSize(std::max<qint64>(0, work->Size() - cut));
        }
    }
    const qint32 result = static_cast<qint32>(work->Size());
    if (destination) {
        if (prefixBytes > 0)
            WriteIntBytes(*destination, result, prefixBytes, prefixBigEndian);
        if (result != 0)
            destination->CopyFrom(*work, 0);
    }
    return result;
}

qint64 WriteIntBytes(TStream& stream, qint32 value, int count, bool bigEndian)
{
    if (count <= 0)
        return 0;
    if (count > 4)
        return WriteInt64Bytes(stream, static_cast<quint32>(value), count, true);
    const quint32 v = static_cast<quint32>(value);
    char bytes[4];
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        bytes[i] = static_cast<char>(v >> shift & 0xFF);
    }
    return stream.Write(bytes, count);
}

qint64 WriteInt64Bytes(TStream& stream, quint64 value, int count, bool bigEndian)
{
    count = std::min(count, 8);
    if (count <= 0)
        return 0;
    char bytes[8];
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        bytes[i] = static_cast<char>(value >> shift & 0xFF);
    }
    return stream.Write(bytes, count);
}

quint32 ReadUInt32BE(const void* bytes)
{
    const auto* b = static_cast<const unsigned char*>(bytes);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

bool StreamFindBytes(TStream& stream, const char* pattern, int patternLength, char* buffer, int bufferLength)
{
    if (!pattern || patternLength < 0)
        return false;
    if (patternLength == 0)
        patternLength = static_cast<int>(std::strlen(pattern));
    if (bufferLength < 1)
        bufferLength = 4096;
    // Each block overlaps the previous one by the pattern's length so that a match across the
    // boundary is seen; a block no longer than that would never move on.
    if (bufferLength <= patternLength + 1)
        return false;
    TSearchBuffer block(buffer, bufferLength);
    for (;;) {
        const qint64 start = stream.Position();
        const qint64 read = stream.Read(block.Data(), bufferLength - 1);
        // memmem, not a zero-terminated search: binary parts and UTF-16 text hold zero bytes.
        const void* hit = read >= patternLength ? ::memmem(block.Data(), static_cast<size_t>(read), pattern,
                                                           static_cast<size_t>(patternLength))
                                                : nullptr;
        if (hit) {
            stream.SetPosition(start + (static_cast<const char*>(hit) - block.Data()));
            return true;
        }
        if (read <= 0 || stream.Position() >= stream.Size())
            return false;
        stream.Seek(-patternLength, TSeekOrigin::soCurrent);
    }
}

bool StreamCopyBetween(TStream& source, const char* startMarker, const char* endMarker, TStream& destination,
                       quint64 skipDistance, int startLength, int endLength, char* buffer, int bufferLength)
{
    if (!startMarker || !endMarker)
        return false;
    if (startLength < 0)
        startLength = static_cast<int>(std::strlen(startMarker));
    if (endLength < 0)
        endLength = static_cast<int>(std::strlen(endMarker));
    // An empty end marker is found everywhere, and the walk over end markers would not move.
    if (startLength == 0 || endLength == 0)
        return false;
    // A buffer too short for the markers is replaced by one of our own rather than overrun.
    const int needed = std::max({startLength + endLength, startLength + 2, endLength + 2});
    if (bufferLength < needed) {
        bufferLength = startLength + endLength + 1024;
        buffer = nullptr;
    }
    TSearchBuffer block(buffer, bufferLength);

    if (!StreamFindBytes(source, startMarker, startLength, block.Data(), bufferLength))
        return false;
    const qint64 start = source.Position();
    qint64 end = start;
    bool found = false;
    if (static_cast<quint64>(start) + skipDistance < static_cast<quint64>(source.Size())) {
        source.Seek(static_cast<qint64>(skipDistance), TSeekOrigin::soCurrent);
        if (StreamFindBytes(source, endMarker, endLength, block.Data(), bufferLength)) {
            end = source.Position() + endLength;
            found = true;
        } else {
            source.SetPosition(start);
        }
    }
    if (!found) {
        while (StreamFindBytes(source, endMarker, endLength, block.Data(), bufferLength)) {
            end = source.Position() + endLength;
            source.SetPosition(end);
        }
        found = end > start;
    }
    if (found) {
        source.SetPosition(start);
        destination.CopyFrom(source, end - start);
    }
    return found;
}
