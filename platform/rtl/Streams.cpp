/*
 * Byte streams over files, memory and shared byte arrays behind one interface. The base class
 * builds seeking, exact-count transfers and copying from the virtual calls, so a stream type that
 * supplies those gets the rest. Each concrete stream keeps its position in the object; file reads
 * and writes pass it as an explicit offset and leave the descriptor's own offset alone. Read and
 * Write report a short count, which ReadBuffer and WriteBuffer turn into EFileError. Memory
 * streams load and save files by opening a TFileStream for the length of the call and going
 * through the same base calls.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SafePath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

qint64 TStream::Seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = Position();
    else if (origin == TSeekOrigin::soEnd)
        base = Size();
    // With a size of 100, an offset of -10 from the end gives 90, and -200 gives 0.
    SetPosition(std::max<qint64>(0, base + offset));
    // Asked of the stream again, so the caller gets what the derived SetPosition settled on.
    return Position();
}

void TStream::ReadBuffer(void* buffer, qint64 count)
{
    // A count of 0 or less does not touch the buffer. After a short read the position stays where
    // Read left it; nothing is rolled back.
    if (count > 0 && Read(buffer, count) != count)
        throw EFileError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, qint64 count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EFileError(QStringLiteral("Stream write error"));
}

QByteArray TStream::ReadBytes(qint64 count)
{
    // The position may lie beyond the end, which would make the difference negative. With size 10
    // and position 4, a count of -1 or 50 becomes 6.
    qint64 available = std::max<qint64>(0, Size() - Position());
    if (count < 0 || count > available)
        count = available;
    QByteArray bytes(count, Qt::Uninitialized);
    // Trims the uninitialized tail when Read delivers less than was asked for.
    bytes.resize(Read(bytes.data(), count));
    return bytes;
}

qint64 TStream::CopyFrom(TStream& source, qint64 count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        return 0;
    const qint64 total = count;
    // At most 1 MiB is held at a time: a copy of 2.5 MiB takes rounds of 1, 1 and 0.5 MiB. An
    // empty source gives an empty buffer, and the loop does not run.
    std::vector<char> buffer(static_cast<size_t>(std::min<qint64>(count, 1 << 20)));
    while (count > 0) {
        qint64 n = std::min<qint64>(count, static_cast<qint64>(buffer.size()));
        // Raises when the source runs short; chunks copied before that stay in the destination.
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, unsigned mode) : m_fileName(fileName)
{
    // Without waiting: opening a named pipe would block until a writer came; it is refused
    // below with everything else that is no regular file.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // The high byte marks creation, so a share flag in the low byte can be combined with it.
    if ((mode & 0xFF00) == fmCreate) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        // The low two bits hold the access: fmOpenReadWrite | fmShareDenyWrite is 0x22, which
        // leaves 2.
        switch (mode & 0x3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }
    // A stream that writes walks the path as every save does; one that reads opens it as named.
    QString refusal;
    // When set, the final message takes its reason from refusal instead of errno.
    bool refused = false;
    if ((flags & O_CREAT) != 0) {
        // A new file is made the user's alone and given its mode before anything is written, so
        // that a default access list of the folder does not open it further; a file that is
        // there keeps its own.
        m_fd = OpenJudgedFile(fileName, TPathTrust::Named, (flags & ~O_TRUNC) | O_EXCL, 0600, &refusal, &refused);
        if (m_fd >= 0 && !GiveNewFileMode(m_fd, NewFileMode(TPathTrust::Named), &refusal,
                                          ExtractFileDir(ExpandFileName(fileName)))) {
            ::close(m_fd);
            RemoveJudgedFile(fileName, TPathTrust::Named);
            m_fd = -1;
            refused = true;
            errno = EPERM;
        } else if (m_fd < 0 && errno == EEXIST && !refused) {
            // Emptied and written in place only when it is the user's own: another user's file
            // would keep its owner, who could then read and change what the user wrote.
            m_fd = OpenJudgedFile(fileName, TPathTrust::Named, flags & ~(O_CREAT | O_TRUNC), 0, &refusal, &refused);
            struct stat there {};
            // Anything but a regular file passes by here untouched and is refused by the common
            // check below.
            if (m_fd >= 0 && ::fstat(m_fd, &there) == 0 && S_ISREG(there.st_mode)) {
                QString why;
                if (there.st_uid != LinkFollowerUid())
                    why = QStringLiteral("%1 belongs to another user.").arg(fileName);
                else if (::ftruncate(m_fd, 0) != 0)
                    why = QString::fromLocal8Bit(std::strerror(errno));
                if (!why.isEmpty()) {
                    ::close(m_fd);
                    m_fd = -1;
                    refusal = why;
                    refused = true;
                    errno = EACCES;
                }
            }
        }
    } else if ((flags & O_ACCMODE) != O_RDONLY) {
        m_fd = OpenJudgedFile(fileName, TPathTrust::Named, flags, 0666, &refusal, &refused);
    } else {
        const QByteArray path = QFile::encodeName(fileName);
        do {
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (m_fd < 0 && errno == EINTR);
    }
    bool special = false;
    if (m_fd >= 0) {
        struct stat st {};
        const bool known = ::fstat(m_fd, &st) == 0;
        if (!known || !S_ISREG(st.st_mode)) {
            // errno is saved because close may overwrite it. EISDIR supplies the message for a
            // directory; other special files get their own text through the special flag.
            const int err = !known ? errno : EISDIR;
            special = known && !S_ISDIR(st.st_mode);
            ::close(m_fd);
            m_fd = -1;
            errno = err;
        } else {
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    // A constructor that throws runs no destructor, so each failing path above has already closed
    // its descriptor.
    if (m_fd < 0) {
        const QString reason = special   ? QStringLiteral("It is not a regular file.")
                               : refused ? refusal
                                         : QString::fromLocal8Bit(std::strerror(errno));
        if ((mode & 0xFF00) == fmCreate)
            throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason));
    }
}

TFileStream::~TFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 TFileStream::Read(void* buffer, qint64 count)
{
    qint64 done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        // One call may deliver less than asked, so the loop goes on until the count is met. At
        // position 90 of a 100-byte file, a request for 20 gets 10, then 0, and returns 10.
        ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), m_position + done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop and show as a short count.
        if (n <= 0)
            break;
        done += n;
    }
    m_position += done;
    return done;
}

qint64 TFileStream::Write(const void* buffer, qint64 count)
{
    qint64 done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        // Writing past the end leaves a gap that reads as zeros: at position 10 of a 4-byte file,
        // these are bytes 4 to 9.
        ssize_t n = ::pwrite(m_fd, in + done, static_cast<size_t>(count - done), m_position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    m_position += done;
    return done;
}

void TFileStream::SetPosition(qint64 position)
{
    m_position = std::max<qint64>(0, position);
}

qint64 TFileStream::Size() const
{
    struct stat st {};
    // Asked of the system on each call, so growth through another descriptor is seen.
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return st.st_size;
}

void TFileStream::SetSize(qint64 size)
{
    if (::ftruncate(m_fd, std::max<qint64>(0, size)) != 0)
        throw EFileError(QStringLiteral("Cannot set the size of \"%1\"").arg(m_fileName));
    // Reached after the resize has succeeded; a failure leaves the position alone.
    m_position = std::min(m_position, std::max<qint64>(0, size));
}

bool TFileStream::Flush()
{
    return ::fsync(m_fd) == 0;
}

// ---------------------------------------------------------------------------------------------

qint64 TBytesStream::Read(void* buffer, qint64 count)
{
    // Past the end the difference is negative and clamps to 0. The inner max keeps the upper bound
    // from falling below the lower one, as std::clamp requires. Size 10, position 7 and count 5
    // give 3.
    const qint64 n = std::clamp<qint64>(m_size - m_position, 0, std::max<qint64>(0, count));
    if (n > 0)
        std::memcpy(buffer, m_bytes.constData() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Read(void* buffer, qint64 count)
{
    qint64 n = std::clamp<qint64>(Size() - m_position, 0, std::max<qint64>(0, count));
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    // Grows the block just far enough: 2 bytes written at position 6 of a 4-byte block make it 8
    // long, with bytes 4 and 5 zero.
    if (m_position + count > Size())
        m_data.resize(static_cast<size_t>(m_position + count), '\0');
    std::memcpy(m_data.data() + m_position, buffer, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void TMemoryStream::SetPosition(qint64 position)
{
    m_position = std::max<qint64>(0, position);
}

void TMemoryStream::SetSize(qint64 size)
{
    m_data.resize(static_cast<size_t>(std::max<qint64>(0, size)), '\0');
    m_position = std::min(m_position, Size());
}

void TMemoryStream::Clear()
{
    m_data.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    m_data.shrink_to_fit();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    qint64 size = source.Size();
    // Read into a separate block and swapped in at the end, so a source that fails midway leaves
    // the old content in place.
    std::vector<char> data(static_cast<size_t>(size));
    source.ReadBuffer(data.data(), size);
    m_data.swap(data);
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& destination) const
{
    destination.WriteBuffer(m_data.data(), Size());
}

void TMemoryStream::SaveToFile(const QString& fileName) const
{
    // fmCreate empties an existing file before the first byte is written; the destructor closes it
    // even when the write raises.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

qint64 TReadOnlyStream::Write(const void*, qint64)
{
    // WriteBuffer with a count of 0 returns before it gets here, so an empty write through it does
    // not raise.
    throw EFileError(QStringLiteral("Stream is read-only"));
}

void TReadOnlyStream::SetSize(qint64)
{
    throw EFileError(QStringLiteral("Stream is read-only"));
}
