#include "sheet/BiffReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

double DecodeRk(uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    // Divided, not multiplied by 0.01, which is no exact binary number: 35 * 0.01 gives
    // 0.35000000000000003 where the book holds 0.35.
    if (rk & 1)
        value /= 100.0;
    return value;
}

namespace {

// Record ids.
constexpr uint16_t idDimensions2 = 0x0000;
constexpr uint16_t idInteger = 0x0002;
constexpr uint16_t idEof = 0x000A;
constexpr uint16_t idNumber2 = 0x0003;
constexpr uint16_t idLabel2 = 0x0004;
constexpr uint16_t idFormula = 0x0006;
constexpr uint16_t idString2 = 0x0007;
constexpr uint16_t idBof2 = 0x0009;
constexpr uint16_t idDateMode = 0x0022;
constexpr uint16_t idFilePass = 0x002F;
constexpr uint16_t idContinue = 0x003C;
constexpr uint16_t idDefColWidth = 0x0055;
constexpr uint16_t idColInfo = 0x007D;
constexpr uint16_t idBoundSheet = 0x0085;
constexpr uint16_t idMulRk = 0x00BD;
constexpr uint16_t idRString = 0x00D6;
constexpr uint16_t idXf = 0x00E0;
constexpr uint16_t idSst = 0x00FC;
constexpr uint16_t idLabelSst = 0x00FD;
constexpr uint16_t idDimensions = 0x0200;
constexpr uint16_t idNumber = 0x0203;
constexpr uint16_t idLabel = 0x0204;
constexpr uint16_t idFormula3 = 0x0206;
constexpr uint16_t idString = 0x0207;
constexpr uint16_t idRow = 0x0208;
constexpr uint16_t idBof3 = 0x0209;
constexpr uint16_t idRk = 0x027E;
constexpr uint16_t idFormula4 = 0x0406;
constexpr uint16_t idBof4 = 0x0409;
constexpr uint16_t idFormat = 0x041E;
constexpr uint16_t idBof = 0x0809;

constexpr uint16_t typeWorksheet = 0x0010;
constexpr uint16_t typeWorkspace = 0x0100;
constexpr int RecordBufferSize = 8239;
// The default column width of a sheet that names none: 8 characters, in the unit of the
// column records (1/256 of a character plus the cell padding).
constexpr int StandardColWidth = 8 * 256 + 341;

bool IsBof(uint16_t id)
{
    return id == idBof2 || id == idBof3 || id == idBof4 || id == idBof;
}

// A book whose structure contradicts itself; the reading ends and reports the book unreadable.
struct TDamagedBook
{
};

// A field that lies past the end of the stream: the book is cut short, or a record claims
// more bytes than the file holds. Reading on would only deliver zeros without moving, so the
// record ends there, and with it the reading.
struct TStreamEnd
{
};

constexpr const char* CutShortReason = "The book ends inside a record: the file is cut short or damaged.";
// Every substream (the book's globals, each sheet) ends with its EOF record; a stream that ends
// in one was cut where a record happened to end.
constexpr const char* EndsOpenReason = "The book ends before its last sheet does: the file is cut short.";

// Plain BIFF2-BIFF4 files are read field by field; a window over the file spares a system
// call per field.
class TBufferedReader : public TReadOnlyStream
{
public:
    explicit TBufferedReader(std::unique_ptr<TStream> source)
        : TReadOnlyStream(source->Size()), m_source(std::move(source))
    {
    }

    qint64 Read(void* buffer, qint64 count) override
    {
        auto* out = static_cast<char*>(buffer);
        qint64 done = 0;
        while (done < count && m_position < m_size) {
            if (m_position < m_windowStart || m_position >= m_windowStart + m_windowLength) {
                m_windowStart = m_position;
                m_source->SetPosition(m_position);
                m_windowLength = m_source->Read(m_window.data(), static_cast<qint64>(m_window.size()));
                if (m_windowLength <= 0)
                    break;
            }
            const qint64 offset = m_position - m_windowStart;
            const qint64 piece = std::min(count - done, m_windowLength - offset);
            std::memcpy(out + done, m_window.data() + offset, static_cast<size_t>(piece));
            done += piece;
            m_position += piece;
        }
        return done;
    }

private:
    std::unique_ptr<TStream> m_source;
    std::vector<char> m_window = std::vector<char>(64 * 1024);
    qint64 m_windowStart = 0;
    qint64 m_windowLength = 0;
};

class TBiffReader
{
public:
    explicit TBiffReader(TWorkbook& book) : Book(book) {}

    bool ReadBiff();

private:
    // Field readers. A field may run on into the record behind its own, but never past the end
    // of the stream: that read ends the record and the reading.
    void ReadBytes(void* buffer, qint64 count)
    {
        const qint64 got = Stream->Read(buffer, count);
        if (got < count)
            throw TStreamEnd();
    }
    uint8_t U8()
    {
        uint8_t b = 0;
        ReadBytes(&b, 1);
        return b;
    }
    uint16_t U16()
    {
        uint8_t b[2];
        ReadBytes(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t U32()
    {
        uint8_t b[4];
        ReadBytes(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    double F64()
    {
        uint8_t b[8];
        ReadBytes(b, 8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | b[i];
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Skip(qint64 count) { Stream->Seek(count, TSeekOrigin::soCurrent); }

    void ReadRecordHeader();
    bool IsPastRecordEnd(qint64 count) const { return Stream->Position() + count > RecordEnd; }
    // Moves into the CONTINUE record that carries the rest of a string; anything else there
    // means the string's length does not fit the book.
    void ContinueRecord();
    QString ReadByteString(int lengthWidth);
    QString ReadUnicodeString(int lengthWidth);

    void OnBof();
    void OnBoundSheet();
    void OnSst();
    void OnFormat();
    void OnXf();
    void OnNumberCell(bool biff2);
    void OnInteger();
    void OnRk();
    void OnMulRk();
    void OnLabel(bool biff2);
    void OnLabelSst();
    void OnFormula();
    void OnString(bool biff2);
    void OnRow();
    void OnColInfo();
    void OnDefColWidth();
    void OnDimensions(bool biff2);
    void StartSheetWidths(TWorksheet& sheet);
    void FinishSheet();
    void Dispatch();

    TWorkbook& Book;
    std::unique_ptr<TStream> Stream;
    int BiffVersion = -1;
    qint64 StreamSize = 0;
    qint64 RecordStart = 0;
    qint64 RecordEnd = 0;
    uint16_t RecordId = 0;
    uint16_t RecordLength = 0;
    std::vector<uint32_t> SkipList;
    int WorksheetCounter = 0;
    // The position the last cell, ROW or COLINFO record named; a STRING record lands there.
    int CurrentRow = 0;
    int CurrentCol = 0;
    // Whether a FORMULA has been read in this substream; a STRING record without one has no
    // position to land at and is dropped.
    bool FormulaSeen = false;
    int RunningDefWidth = 64;
    // A record claimed more bytes than the stream holds.
    bool CutShort = false;
    // A substream has begun (BOF) and not yet ended (EOF).
    bool SubstreamOpen = false;
};

void TBiffReader::ReadRecordHeader()
{
    RecordStart = Stream->Position();
    RecordId = U16();
    RecordLength = U16();
    RecordEnd = RecordStart + 4 + RecordLength;
    // A length that runs past the stream is only a claim: the record ends with the stream, and
    // the book is reported cut short once the loop is through.
    if (RecordEnd > StreamSize) {
        RecordEnd = std::max(StreamSize, Stream->Position());
        CutShort = true;
    }
}

void TBiffReader::ContinueRecord()
{
    // A field read past the record end leaves the stream there; the continuation starts at the
    // record end in a well-formed stream.
    if (Stream->Position() != RecordEnd)
        Stream->SetPosition(RecordEnd);
    if (RecordEnd + 4 > StreamSize)
        throw TDamagedBook();
    ReadRecordHeader();
    if (RecordId != idContinue)
        throw TDamagedBook();
}

QString TBiffReader::ReadByteString(int lengthWidth)
{
    const uint32_t length = lengthWidth == 1 ? U8() : U16();
    if (length == 0)
        return QString();
    // Byte strings never continue in another record, and no record is longer than the buffer:
    // a longer length is a damaged book.
    if (IsPastRecordEnd(length) || length > static_cast<uint32_t>(Book.BufferSize()))
        throw TDamagedBook();
    uint8_t* buffer = Book.Buffer();
    ReadBytes(buffer, length);
    buffer[length] = 0;
    // A zero byte inside the string ends it.
    const auto end = static_cast<qsizetype>(std::strlen(reinterpret_cast<const char*>(buffer)));
    return DecodeBytes(reinterpret_cast<const char*>(buffer), end, AnsiCodePage());
}

QString TBiffReader::ReadUnicodeString(int lengthWidth)
{
    if (IsPastRecordEnd(lengthWidth))
        ContinueRecord();
    qint64 count = lengthWidth == 1 ? U8() : U16();
    const uint8_t options = U8();
    const qint64 runs = (options & 0x08) ? U16() : 0;
    const qint64 extension = (options & 0x04) ? U32() : 0;
    bool wide = options & 0x01;
    QString text;
    uint8_t* buffer = Book.Buffer();
    const qint64 room = Book.BufferSize() & ~qint64(1);
    while (count > 0) {
        const qint64 wanted = wide ? 2 * count : count;
        const bool crosses = IsPastRecordEnd(wanted);
        qint64 here = crosses ? RecordEnd - Stream->Position() : wanted;
        here = std::max<qint64>(here, 0);
        if (wide)
            here &= ~qint64(1);
        qint64 left = here;
        while (left > 0) {
            const qint64 piece = std::min(left, room);
            ReadBytes(buffer, piece);
            if (wide) {
                for (qint64 i = 0; i + 1 < piece; i += 2)
                    text.append(QChar(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8))));
                count -= piece / 2;
            } else {
                text.append(DecodeBytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(piece),
                                        AnsiCodePage()));
                count -= piece;
            }
            left -= piece;
        }
        if (crosses && count > 0) {
            ContinueRecord();
            wide = U8() != 0;
        }
    }
    qint64 rest = 4 * runs + extension;
    while (rest > 0) {
        const bool crosses = IsPastRecordEnd(rest);
        const qint64 here = crosses ? std::max<qint64>(RecordEnd - Stream->Position(), 0) : rest;
        Skip(here);
        rest -= here;
        if (crosses && rest > 0)
            ContinueRecord();
    }
    return text;
}

void TBiffReader::StartSheetWidths(TWorksheet& sheet)
{
    // Books written by other programs often leave out DEFCOLWIDTH; with no width at all their
    // columns would show zero wide, and in visible-only mode the zero widths dropped at the
    // sheet's end would shift the remaining widths onto the wrong columns.
    sheet.SetDefColWidth(StandardColWidth);
}

void TBiffReader::FinishSheet()
{
    TWorksheet* sheet = Book.GetCurrentSheet();
    if (!sheet || sheet->IsIndexed())
        return;
    if (Book.GetVisibleOnlyMode())
        sheet->DropZeroWidths();
    sheet->BuildCellIndex();
}

void TBiffReader::OnBof()
{
    U16(); // version
    const uint16_t type = U16();
    Book.HiddenCols().clear();
    Book.HiddenRows().clear();
    Book.SetSheetTakesCells(false);
    FormulaSeen = false;
    if (type != typeWorksheet)
        return;
    if (Book.GetSkipHiddenSheets() &&
        std::find(SkipList.begin(), SkipList.end(), static_cast<uint32_t>(RecordStart)) != SkipList.end())
        return;
    FinishSheet();
    if (WorksheetCounter < Book.GetSheetCount()) {
        if (TWorksheet* sheet = Book.SelectSheet(WorksheetCounter))
            StartSheetWidths(*sheet);
        Book.SetSheetTakesCells(true);
    } else {
        // More worksheet substreams than announced sheets: their cells belong to no sheet, and
        // must never reach a sheet that is finished already.
        Book.SetCurrentSheet(nullptr);
    }
    ++WorksheetCounter;
}

void TBiffReader::OnBoundSheet()
{
    const uint32_t position = U32();
    const uint8_t visibility = U8();
    if (visibility != 0 && Book.GetSkipHiddenSheets()) {
        SkipList.push_back(position);
        return;
    }
    const uint8_t type = U8();
    if (type != 0) {
        SkipList.push_back(position);
        return;
    }
    const QString name = BiffVersion < 8 ? ReadByteString(1) : ReadUnicodeString(1);
    Book.AddSheet(name);
}

void TBiffReader::OnSst()
{
    U32(); // total references
    // Every string takes at least its 2-byte count and its option byte: a count of more
    // strings than the rest of the stream could hold is cut to what it can.
    const qint64 claimed = U32();
    const qint64 room = std::max<qint64>(StreamSize - Stream->Position(), 0) / 3;
    const uint32_t count = static_cast<uint32_t>(std::min(claimed, room));
    try {
        for (uint32_t i = 0; i < count; ++i) {
            // The count is only a claim: the strings end where the record and its
            // continuations end.
            if (Stream->Position() >= RecordEnd) {
                if (RecordEnd + 4 > StreamSize)
                    break;
                const qint64 here = Stream->Position();
                Stream->SetPosition(RecordEnd);
                const uint16_t next = U16();
                Stream->SetPosition(here);
                if (next != idContinue)
                    break;
            }
            Book.AddSharedString(ReadUnicodeString(2));
        }
    } catch (const TDamagedBook&) {
        // Keep the strings read so far; the record loop goes on behind the last record read.
    }
}

void TBiffReader::OnFormat()
{
    const uint16_t id = U16();
    const QString code = BiffVersion < 8 ? ReadByteString(1) : ReadUnicodeString(2);
    // Every code the book defines is kept, an empty pattern for one that shows no date: it
    // takes the place of the built-in format of that id.
    Book.AddNumberFormat(TWorkbook::ConvertExcelFormat(code), id);
}

void TBiffReader::OnXf()
{
    int32_t format = 0;
    if (BiffVersion == 2 || BiffVersion == 3)
        return;
    if (BiffVersion == 4) {
        U8();
        format = U8();
    } else {
        U16();
        format = U16();
    }
    Book.XfFormats().push_back(format);
}

void TBiffReader::OnNumberCell(bool biff2)
{
    CurrentRow = U16();
    CurrentCol = U16();
    uint16_t xf = 0xFFFF;
    if (biff2)
        Skip(3);
    else
        xf = U16();
    Book.AddNumberCell(CurrentCol, CurrentRow, F64(), xf);
}

void TBiffReader::OnInteger()
{
    CurrentRow = U16();
    CurrentCol = U16();
    Skip(3);
    // A number like any other: as text it would reach the data reader as a missing value.
    Book.AddNumberCell(CurrentCol, CurrentRow, U16(), 0xFFFF);
}

void TBiffReader::OnRk()
{
    CurrentRow = U16();
    CurrentCol = U16();
    const uint16_t xf = U16();
    Book.AddNumberCell(CurrentCol, CurrentRow, DecodeRk(U32()), xf);
}

void TBiffReader::OnMulRk()
{
    if (RecordLength < 12)
        return;
    const int entries = (RecordLength - 6) / 6;
    CurrentRow = U16();
    CurrentCol = U16();
    for (int i = 0; i < entries; ++i) {
        const uint16_t xf = U16();
        Book.AddNumberCell(CurrentCol + i, CurrentRow, DecodeRk(U32()), xf);
    }
}

void TBiffReader::OnLabel(bool biff2)
{
    CurrentRow = U16();
    CurrentCol = U16();
    QString text;
    if (biff2) {
        Skip(3);
        text = ReadByteString(1);
    } else {
        U16(); // XF
        text = BiffVersion < 8 ? ReadByteString(2) : ReadUnicodeString(2);
    }
    Book.AddTextCell(CurrentCol, CurrentRow, text, -1);
}

void TBiffReader::OnLabelSst()
{
    CurrentRow = U16();
    CurrentCol = U16();
    U16(); // XF
    const uint32_t index = U32();
    if (index < static_cast<uint32_t>(Book.SharedStringCount()))
        Book.AddTextCell(CurrentCol, CurrentRow, QString(), static_cast<int>(index));
    else
        Book.NoteMissingSharedString(TWorkbook::CellName(CurrentCol, CurrentRow), index);
}

void TBiffReader::OnFormula()
{
    CurrentRow = U16();
    CurrentCol = U16();
    FormulaSeen = true;
    uint16_t xf = 0xFFFF;
    if (BiffVersion == 2)
        Skip(3);
    else
        xf = U16();
    uint8_t result[8];
    ReadBytes(result, 8);
    if ((result[6] | (result[7] << 8)) != 0xFFFF) {
        double value;
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | result[i];
        std::memcpy(&value, &bits, sizeof value);
        Book.AddNumberCell(CurrentCol, CurrentRow, value, xf);
        return;
    }
    if (result[0] == 1) {
        Book.AddTextCell(CurrentCol, CurrentRow, result[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                         -1);
    } else if (result[0] == 2) {
        QString text;
        switch (static_cast<int8_t>(result[2])) {
        case 0x00:
            text = QStringLiteral("#NULL!");
            break;
        case 0x07:
            text = QStringLiteral("#DIV/0!");
            break;
        case 0x0F:
            text = QStringLiteral("#VALUE!");
            break;
        case 0x17:
            text = QStringLiteral("#REF!");
            break;
        case 0x1D:
            text = QStringLiteral("#NAME?");
            break;
        case 0x24:
            text = QStringLiteral("#NUM!");
            break;
        case 0x2A:
            text = QStringLiteral("#N/A!");
            break;
        default:
            text = QStringLiteral("#Undefined Error");
            break;
        }
        Book.AddTextCell(CurrentCol, CurrentRow, text, -1);
    }
    // Text results arrive in the STRING record that follows; empty texts give no cell.
}

void TBiffReader::OnString(bool biff2)
{
    const QString text = biff2 || BiffVersion < 8 ? ReadByteString(biff2 ? 1 : 2) : ReadUnicodeString(2);
    if (!FormulaSeen)
        return;
    Book.AddTextCell(CurrentCol, CurrentRow, text, -1);
}

void TBiffReader::OnRow()
{
    if (!Book.GetSheetTakesCells())
        return;
    CurrentRow = U16();
    Skip(10);
    const uint32_t options = U32();
    if (Book.GetVisibleOnlyMode() && (options & 0x20)) {
        auto& rows = Book.HiddenRows();
        // Kept ascending without repeats, as the cell placement expects.
        if (rows.empty() || rows.back() < CurrentRow)
            rows.push_back(CurrentRow);
    }
}

void TBiffReader::OnColInfo()
{
    if (!Book.GetSheetTakesCells())
        return;
    const int first = U16();
    const int last = U16();
    const int width = U16();
    U16(); // XF
    const uint16_t options = U16();
    CurrentCol = first;
    TWorksheet* sheet = Book.GetCurrentSheet();
    if (!sheet || last < first)
        return;
    const bool hidden = options & 0x0001;
    if (Book.GetVisibleOnlyMode() && hidden) {
        auto& cols = Book.HiddenCols();
        for (int c = first; c <= last; ++c) {
            if (cols.empty() || cols.back() < c)
                cols.push_back(c);
            sheet->SetColWidth(c, 0);
        }
        return;
    }
    const int w = hidden ? static_cast<uint16_t>(RunningDefWidth) : width;
    sheet->SetColWidths(first, last, w);
}

void TBiffReader::OnDefColWidth()
{
    if (!Book.GetSheetTakesCells())
        return;
    RunningDefWidth = U16() * 256 + 341;
    if (TWorksheet* sheet = Book.GetCurrentSheet())
        sheet->SetDefColWidth(RunningDefWidth);
}

void TBiffReader::OnDimensions(bool biff2)
{
    if (!Book.GetSheetTakesCells() || RecordLength < (biff2 || BiffVersion < 8 ? 8 : 12))
        return;
    // First row and the row after the last, then the same of the columns.
    const int64_t firstRow = biff2 || BiffVersion < 8 ? U16() : U32();
    const int64_t endRow = biff2 || BiffVersion < 8 ? U16() : U32();
    U16(); // first column: a reader picks columns by their place, so they count from A on
    const int64_t endCol = U16();
    Book.DeclareSheetSize(endRow - firstRow, endCol);
}

void TBiffReader::Dispatch()
{
    switch (RecordId) {
    case idDimensions2:
        OnDimensions(true);
        break;
    case idDimensions:
        OnDimensions(false);
        break;
    case idBof2:
    case idBof3:
    case idBof4:
    case idBof:
        OnBof();
        break;
    case idBoundSheet:
        OnBoundSheet();
        break;
    case idSst:
        OnSst();
        break;
    case idFormat:
        OnFormat();
        break;
    case idXf:
        OnXf();
        break;
    case idInteger:
        OnInteger();
        break;
    case idNumber2:
        OnNumberCell(true);
        break;
    case idNumber:
        OnNumberCell(false);
        break;
    case idRk:
        OnRk();
        break;
    case idMulRk:
        OnMulRk();
        break;
    case idLabel2:
        OnLabel(true);
        break;
    case idLabel:
    case idRString:
        OnLabel(false);
        break;
    case idLabelSst:
        OnLabelSst();
        break;
    case idFormula:
    case idFormula3:
    case idFormula4:
        OnFormula();
        break;
    case idString2:
        OnString(true);
        break;
    case idString:
        OnString(false);
        break;
    case idRow:
        OnRow();
        break;
    case idColInfo:
        OnColInfo();
        break;
    case idDefColWidth:
        OnDefColWidth();
        break;
    case idDateMode:
        Book.SetDate1904(U16() == 1);
        break;
    // An encrypted book would read as garbage; it is reported as unreadable instead.
    case idFilePass:
        Book.SetFailReason(QStringLiteral("The book is encrypted (saved with a password to open it): it "
                                          "cannot be read here."));
        throw TDamagedBook();
    default:
        break;
    }
}

// Why a compound document gives no record stream to read.
QString MissingStreamReason(const TCompoundFile& compound)
{
    for (const QString& name : compound.StreamNames())
        if (name.compare(u"Workbook", Qt::CaseInsensitive) == 0 ||
            name.compare(u"Book", Qt::CaseInsensitive) == 0)
            // Also a stream that claims more bytes than the file holds.
            return QStringLiteral("The book's record stream does not fit the file: its size or its sectors "
                                  "lie past the file's end or disagree with it, so the file is cut short or "
                                  "damaged.");
    return QStringLiteral("The file is a compound document without a book in it (it has no \"Workbook\" or "
                          "\"Book\" stream).");
}

// Why a stream that does not begin with a book's first record is no book. A file shorter than
// the compound document's signature, which it begins as, was cut short inside it.
QString NoBookReason(TStream& stream, bool compound)
{
    if (compound)
        return QStringLiteral("The book's record stream does not begin with a book's first record: it is "
                              "damaged.");
    static constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8] = {};
    stream.SetPosition(0);
    const qint64 got = stream.Read(head, sizeof head);
    if (got <= 0)
        return QStringLiteral("The file is empty.");
    if (got < qint64(sizeof head) && std::memcmp(head, Signature, std::size_t(got)) == 0)
        return QStringLiteral("The file is cut short: it ends inside the signature of a compound document, "
                              "the form of an .xls book.");
    return QStringLiteral("The file is no Excel book: it begins neither as a compound document nor with a "
                          "book's first record.");
}

bool TBiffReader::ReadBiff()
{
    Book.EnsureBuffer(RecordBufferSize);
    Book.SetCurrentSheet(nullptr);
    Book.ClearSharedStrings();
    Book.NumberFormats().clear();
    Book.XfFormats().clear();

    const QString fileName = Book.GetFileName();
    TCompoundFile compound;
    const bool inCompound = TCompoundFile::HasSignature(fileName);
    if (inCompound) {
        // A damaged compound document is refused rather than read as garbage.
        if (!compound.Open(fileName)) {
            Book.SetFailReason(compound.ErrorText().isEmpty()
                                   ? QStringLiteral("The file is a damaged compound document.")
                                   : compound.ErrorText());
            return false;
        }
        Stream = compound.OpenStream(QStringLiteral("Workbook"));
        if (!Stream)
            Stream = compound.OpenStream(QStringLiteral("Book"));
        if (!Stream) {
            Book.SetFailReason(MissingStreamReason(compound));
            return false;
        }
    } else {
        // Older books are plain record streams. A file that cannot be opened raises the file
        // error to the caller.
        Stream = std::make_unique<TBufferedReader>(
            std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone));
    }

    bool result = false;
    try {
        Stream->SetPosition(0);
        StreamSize = Stream->Size();
        Book.SetSheetTakesCells(false);
        uint16_t firstType = 0;
        // Every BIFF stream begins with its BOF record. Hunting for one further on would take
        // any file (a zip package renamed .xls, an .ods) for a book as soon as a 09 00 turned
        // up at an even offset, and report it read with no sheets.
        if (StreamSize >= 2 && IsBof(U16())) {
            Stream->SetPosition(0);
            const uint16_t id = U16();
            RecordStart = Stream->Position() - 2;
            const uint16_t length = U16();
            const uint16_t version = U16();
            firstType = U16();
            SubstreamOpen = true;
            Skip(static_cast<qint64>(length) - 4);
            BiffVersion = id == idBof2 ? 2 : id == idBof3 ? 3 : id == idBof4 ? 4 : version == 0x0600 ? 8 : 5;
            Book.HiddenRows().clear();
            Book.HiddenCols().clear();
            if (firstType == typeWorksheet) {
                Book.SetSheetTakesCells(true);
                StartSheetWidths(*Book.SetCurrentSheet(Book.AddSheet(QStringLiteral("Sheet1"))));
                WorksheetCounter = 1;
            }
        }
        // A BIFF4 workbook keeps its sheets in a form this reader does not read; saying "read"
        // with no sheets would hide that.
        result = BiffVersion > 0 && !(BiffVersion == 4 && firstType == typeWorkspace);
        if (result) {
            RecordEnd = Stream->Position();
            // Where the records of a sheet that said a size it may not fit in begin: its cells
            // are counted to its end before one is kept, and read from there again when they fit.
            qint64 countFrom = -1;
            const auto endCount = [&] {
                Book.EndCount();
                Stream->SetPosition(countFrom);
                RecordEnd = countFrom;
                countFrom = -1;
            };
            // A few bytes behind the last record, too few for a header, are padding.
            while (RecordEnd + 4 <= StreamSize || countFrom >= 0) {
                if (RecordEnd + 4 > StreamSize) {
                    endCount();
                    continue;
                }
                ReadRecordHeader();
                if (countFrom >= 0 && (RecordId == idEof || IsBof(RecordId))) {
                    endCount();
                    continue;
                }
                if (RecordId == idEof || IsBof(RecordId))
                    SubstreamOpen = RecordId != idEof;
                Dispatch();
                if (Book.CountsFirst()) {
                    countFrom = RecordEnd;
                    Book.BeginCount();
                }
                if (Stream->Position() != RecordEnd)
                    Stream->SetPosition(RecordEnd);
            }
            if (CutShort)
                throw TStreamEnd();
            result = !SubstreamOpen;
        } else if (BiffVersion <= 0) {
            Book.SetFailReason(NoBookReason(*Stream, inCompound));
        } else {
            Book.SetFailReason(
                QStringLiteral("The file is a workbook of an old form (BIFF4) whose sheets are "
                               "not read here."));
        }
    } catch (const TDamagedBook&) {
        result = false;
        if (Book.FailReason().isEmpty())
            Book.SetFailReason(QStringLiteral("The book is damaged: a record does not agree with its length "
                                              "or with the records around it."));
    } catch (const TStreamEnd&) {
        FinishSheet();
        Stream.reset();
        // Said, not just failed: the user learns why the book shows nothing.
        throw Exception(QString::fromLatin1(CutShortReason));
    } catch (const std::bad_alloc&) {
        // Memory ran out: said as that by whoever opened the book, apart from a damaged book.
        FinishSheet();
        Stream.reset();
        throw;
    } catch (const Exception& e) {
        result = false;
        if (Book.FailReason().isEmpty())
            Book.SetFailReason(e.Message());
    } catch (const std::exception&) {
        result = false;
        if (Book.FailReason().isEmpty())
            Book.SetFailReason(QStringLiteral("The book is damaged."));
    }
    FinishSheet();
    Stream.reset();
    // Said as a stream cut inside a record is: the user learns why the book shows nothing.
    if (!result && SubstreamOpen && Book.FailReason().isEmpty())
        throw Exception(QString::fromLatin1(EndsOpenReason));
    return result;
}

} // namespace

bool ReadBiffBook(TWorkbook& book)
{
    TBiffReader reader(book);
    return reader.ReadBiff();
}
