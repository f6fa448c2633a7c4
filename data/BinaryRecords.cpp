#include "data/BinaryRecords.h"
#include "data/ReadYield.h"

#include "data/ReadState.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <sys/stat.h>

namespace {

// Records are fetched in pieces of about this many bytes (whole records only), not one
// system call per record.
constexpr std::int64_t ReadPiece = 64 * 1024;

// Assembled byte by byte, so the result is the same on any host; compilers turn this into
// one load on little-endian machines.
template <typename T> T LoadLittleEndian(const unsigned char* p)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (static_cast<T>(p[i]) << (8 * i)));
    return value;
}

int FieldWidth(std::int32_t code)
{
    switch (code) {
    case BinaryCodes::Float32:
        return 4;
    case BinaryCodes::Float64:
        return 8;
    case BinaryCodes::Int16:
        return 2;
    case BinaryCodes::Int32:
        return 4;
    default:
        return 0;
    }
}

// Reads until the buffer is full or the input ends; answers the bytes read.
std::int64_t ReadFully(TStream& input, unsigned char* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    while (done < count) {
        const qint64 n = input.Read(buffer + done, count - done);
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

int BinaryRecordSize(const TStringList& valueTypes, std::vector<std::int32_t>& codes, int& valueCount)
{
    codes.assign(static_cast<std::size_t>(valueTypes.Count()), 0);
    valueCount = 0;
    std::int64_t size = 0;
    for (int i = 0; i < valueTypes.Count(); ++i) {
        int code = 0;
        if (!TryStrToInt(valueTypes.Strings(i), code))
            throw EReadError(
                QStringLiteral("Field %1 of the binary record layout, \"%2\", is not a whole number.")
                    .arg(i + 1)
                    .arg(valueTypes.Strings(i)));
        if (code > BinaryCodes::Int32)
            throw EReadError(
                QStringLiteral("Field %1 of the binary record layout has the unknown value type %2.")
                    .arg(i + 1)
                    .arg(code));
        codes[static_cast<std::size_t>(i)] = code;
        if (code >= 0) {
            ++valueCount;
            size += FieldWidth(code);
        } else {
            size -= static_cast<std::int64_t>(code);
        }
        if (size > MaxBinaryRecordSize)
            throw EReadError(
                QStringLiteral("The binary record layout describes records of more than %1 bytes.")
                    .arg(MaxBinaryRecordSize));
    }
    return static_cast<int>(size);
}

bool DecodeBinaryRecord(const unsigned char* record, int recordSize, const std::int32_t* codes,
                        double* values, int codeCount, int valueCount)
{
    std::int64_t pos = 0;
    int stored = 0;
    for (int i = 0; i < codeCount && stored < valueCount; ++i) {
        const std::int32_t code = codes[i];
        if (code < 0) {
            pos -= static_cast<std::int64_t>(code);
            continue;
        }
        const int width = FieldWidth(code);
        if (width == 0 || pos + width > recordSize)
            break;
        const unsigned char* p = record + pos;
        switch (code) {
        case BinaryCodes::Float32:
            values[stored] = std::bit_cast<float>(LoadLittleEndian<std::uint32_t>(p));
            break;
        case BinaryCodes::Float64:
            values[stored] = std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(p));
            break;
        case BinaryCodes::Int16:
            values[stored] = static_cast<std::int16_t>(LoadLittleEndian<std::uint16_t>(p));
            break;
        case BinaryCodes::Int32:
            values[stored] = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(p));
            break;
        default:
            break;
        }
        ++stored;
        pos += width;
    }
    return true;
}

void ReadBinarySource(TReadState& s)
{
    TDataFileFormat& format = *s.Format;
    std::vector<std::int32_t> codes;
    int valueCount = 0;
    const int recordSize = BinaryRecordSize(*format.valueType, codes, valueCount);
    if (recordSize == 0)
        throw EReadError(QStringLiteral("The binary record layout has no fields, so no record can be read."));

    // The buffer holds every decoded value and every column of the table, whichever is more:
    // a project whose axis table does not match its layout still reads, the columns the
    // records lack staying without value.
    const int width = std::max(valueCount, s.DataColumns);
    s.ValueBuffer.assign(static_cast<std::size_t>(width) + 1, MissingValue);

    std::unique_ptr<TFileStream> file;
    TStream* input = s.Stream;
    if (s.Source != DataSources::Message) {
        // Only a regular file has an end: opening a named pipe would wait for a writer, and a
        // device may never end.
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(s.Path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw EReadError(QStringLiteral("The file cannot be opened."));
        file = std::make_unique<TFileStream>(s.Path, fmOpenRead | fmShareDenyNone);
        input = file.get();
    }
    if (input == nullptr)
        return;

    const std::int64_t header = std::max(format.DummyLine, 0);
    if (format.LineMax >= 1) {
        // Whole records only; the step keeps about LineMax rows whatever the file's size.
        const std::int64_t records = (input->Size() - header) / recordSize;
        const std::int64_t step = records / format.LineMax + 1;
        s.LineStep.Size = static_cast<std::int32_t>(std::clamp<std::int64_t>(step, INT32_MIN, INT32_MAX));
    }
    input->SetPosition(header);
    // Rows as wide as the table's own lay out once; wider rows widen the table anyway.
    if (valueCount <= s.DataColumns)
        ReserveSingleBlock(s, (input->Size() - header) / recordSize);

    const std::vector<int> nameValues = s.BlockNaming ? BlockNameColumns(format) : std::vector<int>();

    const std::int64_t perPiece = std::max<std::int64_t>(1, ReadPiece / recordSize);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(perPiece * recordSize));
    double* values = s.ValueBuffer.data();
    QString name;
    std::int64_t records = 0;
    for (;;) {
        const std::int64_t got = ReadFully(*input, buffer.data(), static_cast<std::int64_t>(buffer.size()));
        // A trailing part shorter than a record is not a record: decoding it would mix in
        // the bytes of the record before.
        const std::int64_t whole = got / recordSize;
        records += whole;
        for (std::int64_t r = 0; r < whole; ++r) {
            if (!s.LineStep.Tick())
                continue;
            DecodeBinaryRecord(buffer.data() + r * recordSize, recordSize, codes.data(), values,
                               static_cast<int>(codes.size()), valueCount);
            for (int k = 0; k < valueCount; ++k)
                values[k] = FileNumber(values[k]);
            if (s.BlockNaming) {
                const double limit = s.Limit;
                name.resize(0);
                for (const int k : nameValues) {
                    // A plain comparison, not of the magnitude: large negative values name too;
                    // a value without a number names nothing, whatever the limit.
                    if (k >= 0 && k < valueCount && values[k] < limit && !IsNoNumber(values[k])) {
                        if (!name.isEmpty())
                            name += u',';
                        name += FloatToStrF(values[k], ffGeneral, 7, 2);
                    }
                }
                SwitchBlock(s, name);
            }
            if (s.Table != nullptr)
                s.Table->AddRow(values, width);
        }
        if (got < static_cast<std::int64_t>(buffer.size()))
            break;
        ReadProgress();
    }
    if (records == 0)
        s.NoRow =
            QStringLiteral("No row of data was read: the file holds no whole record of %1 bytes after its "
                           "first %2 bytes.")
                .arg(recordSize)
                .arg(header);
}
