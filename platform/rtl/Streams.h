#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with a position. Read and Write move the position and return the bytes done;
// ReadBuffer and WriteBuffer raise EFileError when fewer bytes could be moved.
class TStream
{
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    virtual qint64 Read(void* buffer, qint64 count) = 0;
    virtual qint64 Write(const void* buffer, qint64 count) = 0;

    virtual qint64 Position() const = 0;
    // A position beyond the end is allowed; the next write fills the gap with zero bytes.
    virtual void SetPosition(qint64 position) = 0;
    virtual qint64 Size() const = 0;
    // Truncates or extends (with zero bytes); the position is kept unless it lies beyond the
    // new end, in which case it moves to the end.
    virtual void SetSize(qint64 size) = 0;

    // Moves the position and returns it. A resulting position below 0 becomes 0.
    qint64 Seek(qint64 offset, TSeekOrigin origin);

    void ReadBuffer(void* buffer, qint64 count);
    void WriteBuffer(const void* buffer, qint64 count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
    // Up to count bytes from the position on (all of them for count < 0).
    QByteArray ReadBytes(qint64 count = -1);

    // Copies count bytes from source's current position; count 0 copies the whole source from
    // its beginning. Returns the bytes copied; raises EFileError when the source runs short.
    qint64 CopyFrom(TStream& source, qint64 count);
};

// A stream that is only read, over data of a fixed size: position and size are kept here, and
// writing or resizing raises EFileError.
class TReadOnlyStream : public TStream
{
public:
    explicit TReadOnlyStream(qint64 size) : m_size(size) {}

    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Position() const override { return m_position; }
    void SetPosition(qint64 position) override { m_position = position < 0 ? 0 : position; }
    qint64 Size() const override { return m_size; }
    void SetSize(qint64 size) override;

protected:
    qint64 m_size;
    qint64 m_position = 0;
};

// A stream that reads bytes it shares with the caller's array: nothing is copied to make it,
// and a reader that wants them whole takes the array itself.
class TBytesStream : public TReadOnlyStream
{
public:
    explicit TBytesStream(const QByteArray& bytes) : TReadOnlyStream(bytes.size()), m_bytes(bytes) {}
    qint64 Read(void* buffer, qint64 count) override;
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// File access modes, combinable with a share flag (share flags are accepted and ignored:
// nothing on this system locks files against other readers).
enum : unsigned {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00, // create or truncate, then read and write
};

// A stream over an open file. The constructor raises EFileError when the file cannot be
// opened or created.
class TFileStream : public TStream
{
public:
    TFileStream(const QString& fileName, unsigned mode);
    ~TFileStream() override;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Position() const override { return m_position; }
    void SetPosition(qint64 position) override;
    qint64 Size() const override;
    void SetSize(qint64 size) override;

    const QString& FileName() const { return m_fileName; }
    // Pushes written data to the disk; false when the system reports an error.
    bool Flush();

private:
    QString m_fileName;
    int m_fd = -1;
    qint64 m_position = 0;
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Position() const override { return m_position; }
    void SetPosition(qint64 position) override;
    qint64 Size() const override { return static_cast<qint64>(m_data.size()); }
    void SetSize(qint64 size) override;

    char* Memory() { return m_data.data(); }
    const char* Memory() const { return m_data.data(); }
    QByteArray Bytes() const { return QByteArray(m_data.data(), static_cast<qsizetype>(m_data.size())); }
    void Clear();

    // Replaces the content with the whole stream or file; position 0 afterwards.
    void LoadFromStream(TStream& source);
    void LoadFromFile(const QString& fileName);
    // Writes the whole content, whatever the position.
    void SaveToStream(TStream& destination) const;
    void SaveToFile(const QString& fileName) const;

private:
    std::vector<char> m_data;
    qint64 m_position = 0;
};
