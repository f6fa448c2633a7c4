#pragma once

#include "platform/rtl/CodePage.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines of one text source. A data file of a million lines would cost a million separate
// strings, so the lines share one buffer and the list keeps where each one starts and ends.
// Text that is plain 7-bit ASCII is kept as its bytes (half the memory, and the readers can
// scan them in place). Text in another encoding (Shift_JIS, EUC-JP, UTF-8, ISO-2022-JP, UTF-16,
// UTF-32) is kept as its bytes too, cut into lines on them, and a line is decoded only when
// asked for, a window of lines at a time: a file costs its size, not its decoded copy beside
// it. Text given as such (SetText, Add) is kept as UTF-16. A view handed out stays valid until the list is
// changed or destroyed, except a view of a line that needed decoding: that one lasts until a line outside its
// window is asked for (the readers take the lines one after another).
class TTextLines
{
public:
    TTextLines() = default;

    int Count() const { return static_cast<int>(m_starts.size()); }
    bool IsEmpty() const { return m_starts.empty(); }
    // True while the lines are held as ASCII bytes: Line gives Latin-1 views then.
    bool IsAscii() const { return m_ascii; }
    // Line `index` (0-based) without its line break; an index outside the list gives "".
    QAnyStringView Line(int index) const;
    QAnyStringView operator[](int index) const { return Line(index); }
    // A copy of line `index`, for callers that keep it. The last long line asked for is kept
    // as a text: the format's detection and its preview ask for a line of megabytes again and
    // again, and each would make it anew.
    QString Strings(int index) const;

    void Clear();
    // Replaces the lines by those of the text, cut at CR LF, a lone CR or a lone LF; the
    // break characters belong to no line and a final break adds no empty line.
    void SetText(QString text);
    // The same for bytes from `start` on, when all of them are 7-bit ASCII: the lines then
    // keep the bytes. Bytes that are not all ASCII are left alone and give false.
    bool SetAsciiText(QByteArray&& bytes, qsizetype start = 0);
    // The same for bytes from `start` on in a code page whose line breaks are CR and LF as its
    // units (Shift_JIS, EUC-JP, UTF-8, Western, ISO-2022-JP, UTF-16 and UTF-32 of either byte
    // order); the lines decode as the whole text would. Any other code page leaves the bytes
    // alone and gives false. ISO-2022-JP bytes that continue a text start in `shift`, the escape
    // state its bytes before them ended in.
    bool SetEncodedText(QByteArray&& bytes, qsizetype start, int codePage, const TIso2022JpState& shift = {});
    // True while the lines are held as bytes of such a code page.
    bool IsEncoded() const { return m_codePage != 0; }
    // How many bytes of text one window of decoded lines covers at least (a longer line is
    // decoded whole); 0 restores the default of 1 MiB. For the tests, which show the bound with
    // small files.
    static void SetDecodeWindow(qsizetype bytes);

    // The length of line `index` in bytes, without decoding it: for text held as bytes (a
    // file's, or the bytes another process sent) its bytes in their encoding, two a unit of
    // UTF-16 and four a character of UTF-32 as much as one a character of ASCII; for text given
    // as characters (the clipboard's) the bytes it takes in UTF-8, as a file of it is written.
    // One measure for the longest line a read takes, whatever the encoding. A decoded line has
    // no more UTF-16 units than this.
    qsizetype HeldBytes(int index) const;
    // Whether line `index` holds more than blanks, control characters and zero bytes, looked at
    // as it is held.
    bool HeldHasText(int index) const;

    // Appends one line as given (a line break inside it is kept as a character).
    void Add(QStringView line);
    // All lines joined by CR LF, each followed by one.
    QString Text() const;

private:
    void MakeUtf16();
    qsizetype Units() const { return m_ascii || m_codePage != 0 ? m_bytes.size() : m_buffer.size(); }
    QStringView DecodedLine(int index) const;
    QString DecodeWindow(qsizetype from, qsizetype to) const;
    // Where line `index` starts and where its break begins, in m_bytes (held encoded).
    void HeldRegion(int index, qsizetype& start, qsizetype& contentEnd) const;

    bool m_ascii = false;
    int m_codePage = 0; // the code page of m_bytes while the lines are held encoded
    int m_unit = 1;     // the bytes of one code unit of that page (2 for UTF-16, 4 for UTF-32)
    QByteArray m_bytes; // the ASCII or encoded text
    QString m_buffer;   // the UTF-16 text otherwise
    // Where each line starts. A line runs to the next one's start (or the end of the text)
    // less its line break; lines added one by one are stored followed by CR LF, so their
    // own contents never decide where they end.
    std::vector<qsizetype> m_starts;
    // The decoded window of encoded lines: lines m_windowFirst and on, where each starts in
    // m_window.
    mutable QString m_window;
    mutable std::vector<qsizetype> m_windowStarts;
    mutable int m_windowFirst = 0;
    // ISO-2022-JP: the escape state at byte m_stateAt, where the last window ended, so that the
    // next window begins where that one left off.
    mutable qsizetype m_stateAt = 0;
    mutable TIso2022JpState m_state;
    // The state the text's first line starts in.
    TIso2022JpState m_startState;
    // The last line of at least KeptLineUnits units that Strings made, and its index (-1: none).
    static constexpr qsizetype KeptLineUnits = 4096;
    mutable int m_keptIndex = -1;
    mutable QString m_keptLine;
};

// The working record of one load of a text file.
struct TTextFileInfo
{
    QString FileName;
    // TextEncoding code: 0 until determined (an empty file keeps it).
    std::int32_t Encoding = 0;
    // The file begins with a byte-order mark.
    bool HasBom = false;
    // The line break the file uses, from at most its first 32 breaks: 0 CR LF, 1 LF, 2 CR.
    std::int32_t LineBreak = 0;
};

// Loads the whole file at path and decodes it into lines: a byte-order mark decides the
// encoding, else the content does (Japanese encodings, UTF-8, UTF-16 and UTF-32 are told
// apart). The destination, when given, is cleared first and then filled; it is left empty
// when the file is empty. A missing or unreadable file changes nothing and gives false.
// `info`, when given, receives what was found about the file. With headBytes above 0 only the
// first headBytes bytes are read, cut after their last line break (the whole head when it
// holds none); *cut then tells whether the file goes on behind them. With `wholeLines` (a file
// another program is still writing) the text ends after its last line break, and *cut tells
// whether a line without its line end was left out.
bool LoadTextFile(TTextLines* destination, const QString& path, TTextFileInfo* info = nullptr,
                  qint64 headBytes = 0, bool* cut = nullptr, bool wholeLines = false);

// How a load of the lines at a file's start went.
enum class THeadLoad
{
    Loaded,
    Unreadable,  // missing, no regular file, or not readable
    LineTooLong, // one of the lines asked for is longer than the bound
};
// Loads the first `lines` lines of the file at path whole, however long each is, cut and decoded
// as LoadTextFile cuts and decodes the file (the encoding told from the bytes read); the file is
// read no further than the start of the line after them. *cut tells whether the file holds more
// than the lines loaded. One of those lines longer than `longest` bytes gives LineTooLong,
// unless it holds nothing but blanks, control characters and zero bytes (zeros a logger lays
// out ahead of its data): such a line is held only up to the bound. The destination is left
// empty unless the lines were loaded.
THeadLoad LoadTextHead(TTextLines& destination, const QString& path, int lines, qint64 longest,
                       bool* cut = nullptr);

// Cuts bytes of text (another process's, say) into lines as LoadTextFile does a file of the
// same bytes: the same guess of their encoding, the same lines. False, with no lines, when
// memory runs out.
bool LoadTextBytes(TTextLines& destination, QByteArray bytes, TTextFileInfo* info = nullptr);

// Zero bytes that are no sign of a wide encoding: zeros after the text (a logger that sets its
// file's size ahead), a stray few far apart in text that is otherwise 7-bit or UTF-8, or a few
// places of zeros (one or a run) in other text where UTF-16 and UTF-32 would not put them (a
// crash, a faulty write). True when the sample's zeros are such, with `text` the bytes the
// encoding is told from: the sample without them. Also true, with `text` the text before the
// zeros, for wide text followed by at least four zeros. False for a sample without zeros,
// nothing but zeros, zeros of a wide encoding, or zeros among bytes that are no text.
bool TextAroundZeros(std::string_view sample, std::string& text);

// The encoding that text whose first KiB is plain ASCII (which says nothing of its encoding)
// turns out to have further on, 0 when nothing revises that guess: the first line that holds a
// byte of 0x80 and above or an escape (ISO-2022-JP switches character sets with escapes and
// keeps to 7-bit bytes) is judged on a KiB from its start as the first KiB is judged, and names
// UTF-8, ISO-2022-JP, EUC-JP or Shift_JIS. Escapes that designate no Japanese character set
// revise nothing, and the look goes on behind them. Every reader of a file's or another
// process's bytes revises its guess by this rule, so they all read such text alike; text that
// stays plain ASCII is scanned eight bytes at a time.
std::int32_t RevisedAsciiGuess(std::string_view bytes);
// The same from `from` on, for bytes of which those before `from` are known to be plain ASCII
// (a part of a file, at least half a KiB before `from` included). `lookedTo`, when given,
// receives how far the guess looked: the end of the last sample judged (a sample cut short by
// the bytes' end may be judged otherwise once more bytes follow), or the bytes' end when it
// judged none.
std::int32_t RevisedAsciiGuessFrom(std::string_view bytes, std::size_t from, std::size_t* lookedTo = nullptr);

// The first byte from `from` on that tells plain ASCII text from an encoding: 0x80 and above,
// or ESC; npos when there is none.
std::size_t FindEncodingByte(std::string_view bytes, std::size_t from = 0);
// True when no byte is one FindEncodingByte finds: the bytes read as themselves whatever
// encoding RevisedAsciiGuess would find further on.
bool IsPlainAsciiBytes(const char* data, qsizetype size);

// The encoding LoadTextFile finds for a file of these bytes (a TextEncoding code, 0 for no
// bytes), whether a byte-order mark decided it, and the mark's length.
std::int32_t ClassifyTextBytes(std::string_view bytes, bool& hasBom, qsizetype& markLength);
// True when every byte is below 0x80 (eight bytes at a time).
bool IsAsciiBytes(const char* data, qsizetype size);
// True for the encodings whose 7-bit bytes are ASCII characters: a file of them that holds
// only such bytes is read as its bytes.
bool ReadsAsciiAsBytes(std::int32_t encoding);

// Decodes bytes that LoadTextFile has already classified (code and mark as found).
QString DecodeTextBytes(const char* data, qsizetype size, std::int32_t encoding, bool hasBom);

// The code page that decodes a TextEncoding code; 0 for the codes that have none
// (unknown, binary, and UTF-16/32 of unstated byte order).
int CodePageOfTextEncoding(std::int32_t encoding);

// The name of a TextEncoding code (0 to 13) as the program shows it; "" outside that range.
QString TextEncodingName(std::int32_t encoding);

// Saves lines to info.FileName in info.Encoding, led by the encoding's byte-order mark when
// info.HasBom is set (UTF-32 always carries one), each line followed by the break that
// info.LineBreak names. False when the file cannot be written.
bool SaveTextFile(const TTextLines& lines, const TTextFileInfo& info);
