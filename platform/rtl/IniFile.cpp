/*
 * Keeps INI text as an ordered document in memory: sections in file order, each with its keys in
 * order. ReadFile opens, decodes and splits a file and hands its lines to ParseLine, where
 * SetStrings also enters with lines already split. Reads and edits by name touch memory alone;
 * UpdateFile puts the document on disk through ToBytes, which first checks that it would read back
 * as the same lines. Lookups ignore case and use hash tables of positions, so a change that shifts
 * sections or keys must rebuild the table. Comments, blank lines and keys before the first section
 * are dropped.
 */
#include "platform/rtl/IniFile.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace {

// A section's keys are looked at one by one up to this many; a larger section gets a hash.
constexpr size_t IndexedKeys = 16;

QString Folded(const QString& name)
{
    return name.toCaseFolded();
}

bool SameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Hashing the folded name gives "Main" and "MAIN" the same starting slot. FindSectionIndex needs
// that: it gives up at the first empty slot and would miss a name stored along another run of
// slots.
size_t NameHash(const QString& name)
{
    return qHash(Folded(name));
}

// Pure ASCII reads the same as ANSI and as UTF-8, so DetectEncoding asks this first and tries the
// decoder only when a byte of 0x80 or above makes a difference.
bool HasNonAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// Linux editors write UTF-8 without a mark; such a file must not be read as ANSI text.
bool IsValidUtf8(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; the conversion to QString does the decoding. Without this
    // variable, hasError() would have nothing to report.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A name as a message shows it: its line breaks as "\r" and "\n", a long one cut short.
QString Shown(QString text)
{
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    // Cut after the replacement, so the 60 characters count the written-out "\r" and "\n" too.
    const QString cut = LeftCharacters(text, 60);
    return cut.size() < text.size() ? cut + QStringLiteral("...") : text;
}

QString SectionFault(const QString& name)
{
    if (!HoldsLineBreak(name))
        return QString();
    return QStringLiteral("the section name \"%1\" holds a line break.").arg(Shown(name));
}

} // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : m_fileName(fileName)
{
    LoadFromFile();
}

// The encoding given here lasts only while there is no file to read: ReadFile replaces it with the
// one it detects.
TMemIniFile::TMemIniFile(const QString& fileName, const TEncoding& encoding)
    : m_fileName(fileName), m_encoding(encoding)
{
    LoadFromFile();
}

// Without reload the document in memory stays, and the next UpdateFile writes it under the new
// name. With reload, a failed read throws after the name has changed and the old content is gone.
void TMemIniFile::Rename(const QString& fileName, bool reload)
{
    m_fileName = fileName;
    if (reload)
        LoadFromFile();
}

// Turns the reason ReadFile gives into an EFileError. Both constructors load through here, so an
// unreadable file means no object; a missing file does not throw.
void TMemIniFile::LoadFromFile()
{
    QString error;
    if (!ReadFile(&error))
        throw EFileError(error);
}

bool TMemIniFile::ReadFile(QString* error)
{
    return ReadFile(TIniLimits{}, error);
}

// Returns true with an empty document for an empty file name or a missing file. On failure the
// document is empty as well, not what it held before, since the old content is cleared first. Of
// the failures, only a broken limit fills limitFault; error gets the reason for each.
bool TMemIniFile::ReadFile(const TIniLimits& limits, QString* error, QString* limitFault)
{
    Clear();
    if (m_fileName.isEmpty())
        return true;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file;
    QString reason;
    // errno must still be the one the open left, so no other call may come between the two tests.
    // A link whose target is missing also gives ENOENT, but it is reported as a failure instead of
    // passing for a new document.
    if (!OpenRegularFile(file, m_fileName, &reason)) {
        // Nothing at the path is a new document; anything else there is not one to read.
        if (errno == ENOENT && !QFileInfo(m_fileName).isSymLink())
            return true;
        return fail(reason);
    }
    if (file.size() > MaxFileBytes)
        return fail(QStringLiteral("The file \"%1\" is larger than %2 MB, more than any settings or project "
                                   "file holds; it is not read.")
                        .arg(m_fileName)
                        .arg(MaxFileBytes >> 20));
    QString text;
    {
        // Room for what the file holds, not for the largest file allowed: a read of n bytes
        // lays out n bytes at once, and every project open reads several files. A file that
        // grew since it was measured is read on, in pieces, up to the limit.
        QByteArray bytes = file.read(file.size() + 1);
        // The total may reach MaxFileBytes + 1, one byte past the limit, so that the size check
        // below can tell a file that is too large from one that just fits. The piece asked for is
        // at least one byte for the same reason.
        while (file.error() == QFileDevice::NoError && bytes.size() <= MaxFileBytes) {
            const QByteArray more =
                file.read(std::min<qint64>(qint64(1) << 16, MaxFileBytes + 1 - bytes.size()));
            if (more.isEmpty())
                break;
            bytes += more;
        }
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, file.errorString()));
        if (bytes.size() > MaxFileBytes)
            return fail(QStringLiteral("The file \"%1\" is larger than %2 MB, more than any settings or project "
                                       "file holds; it is not read.")
                            .arg(m_fileName)
                            .arg(MaxFileBytes >> 20));
        // Kept as a member because ToBytes writes the document back in the encoding it was read
        // in.
        m_encoding = DetectEncoding(bytes);
        text = m_encoding.GetString(bytes);
    }
    // Lines end at CR LF, a lone CR or a lone LF; each is read in place.
    const bool limited = limits.MaxLineChars > 0 || limits.MaxSections > 0;
    // The section that key lines go to, as a position in m_sections; -1 until the first header.
    // ParseLine moves it, LimitFault only reads it.
    int current = -1;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype lineNumber = 0;
    // Handles one line, and returns false when it breaks a limit. The limits are checked before
    // ParseLine stores anything of the line, and the lines already stored are cleared, so no
    // half-read document is left. Blank lines and comments count in lineNumber, which makes it
    // match what an editor shows.
    const auto take = [&](QStringView line) {
        ++lineNumber;
        if (limited) {
            const QString fault = LimitFault(line, lineNumber, current, limits);
            if (!fault.isEmpty()) {
                Clear();
                if (limitFault)
                    *limitFault = fault;
                return fail(QStringLiteral("The file \"%1\" is not read: %2").arg(m_fileName, fault));
            }
        }
        ParseLine(line, current);
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (!take(QStringView(text).mid(start, i - start)))
            return false;
        // Skips the LF of a CR LF pair, which would otherwise count as an extra blank line and
        // shift the line numbers. In "a\r\nb" the break is met at 1, and the next line starts at
        // 3.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line without a break is still a line; a text that ends in a break has no further one.
    if (start < n && !take(QStringView(text).mid(start)))
        return false;
    return true;
}

// A byte order mark decides first, then valid UTF-8 beyond ASCII, then ANSI. The bytes C3 A9
// without a mark are read as UTF-8, while a lone E9 is not valid UTF-8 and is read as ANSI.
// markLength gets 0 when there is no mark.
TEncoding TMemIniFile::DetectEncoding(const QByteArray& bytes, int* markLength)
{
    int mark = 0;
    TEncoding found = TEncoding::ANSI();
    if (const std::optional<TEncoding> marked = TEncoding::DetectPreamble(bytes, &mark, false))
        found = *marked;
    else if (HasNonAscii(bytes) && IsValidUtf8(bytes))
        found = TEncoding::UTF8();
    if (markLength != nullptr)
        *markLength = mark;
    return found;
}

// Judges a line before it is parsed, against the sections stored so far; empty when the line is
// within the limits. A limit of 0 is no limit.
QString TMemIniFile::LimitFault(QStringView raw, qsizetype lineNumber, int current,
                                const TIniLimits& limits) const
{
    // Names are cut short in the message: a damaged file may hold a "name" of megabytes.
    const auto shortName = [](QStringView name) {
        const QString cut = LeftCharacters(name, 40);
        return cut.size() < name.size() ? cut + QStringLiteral("...") : cut;
    };
    // Measures the raw line, blanks at its ends included: with a limit of 100, a line of 100
    // passes and one of 101 does not.
    if (limits.MaxLineChars > 0 && raw.size() > limits.MaxLineChars) {
        const QStringView line = TrimView(raw);
        QString where;
        if (line.startsWith(u'[')) {
            where = QStringLiteral("the section header");
        } else {
            const qsizetype eq = line.indexOf(u'=');
            where = QStringLiteral("the key \"%1\"").arg(shortName(TrimView(eq < 0 ? line : line.left(eq))));
            if (current >= 0)
                where += QStringLiteral(" of section [%1]")
                             .arg(shortName(m_sections[static_cast<size_t>(current)].name));
        }
        return QStringLiteral("line %1 (%2) holds %3 characters, more than the %4 a line may hold.")
            .arg(lineNumber)
            .arg(where)
            .arg(raw.size())
            .arg(limits.MaxLineChars);
    }
    // Only a header that would add a section is refused. With a limit of 2, a third name fails,
    // but a repeat of the first passes, as ParseLine continues that section. The header test here
    // must stay the same as ParseLine's.
    if (limits.MaxSections > 0 && static_cast<qsizetype>(m_sections.size()) >= limits.MaxSections) {
        const QStringView line = TrimView(raw);
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']') &&
            FindSectionIndex(TrimView(line.mid(1, line.size() - 2)).toString()) < 0)
            return QStringLiteral(
                       "line %1 starts section [%2], one more than the %3 sections a file may hold.")
                .arg(lineNumber)
                .arg(shortName(TrimView(line.mid(1, line.size() - 2))))
                .arg(limits.MaxSections);
    }
    return QString();
}

// Replaces the document but not the file name or the encoding, and applies no limits.
void TMemIniFile::SetStrings(const TStringList& lines)
{
    Clear();
    int current = -1;
    for (int i = 0; i < lines.Count(); ++i)
        ParseLine(lines[i], current);
}

// Adds one line to the document. `current` is read and updated, so the caller must pass the same
// variable for each line of a text, starting at -1.
void TMemIniFile::ParseLine(QStringView raw, int& current)
{
    const QStringView line = TrimView(raw);
    if (line.isEmpty() || line.startsWith(u';'))
        return;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
        const QString name = TrimView(line.mid(1, line.size() - 2)).toString();
        // A header that repeats a name, in whatever case, goes on filling the first section of
        // that name; its keys are then written out there.
        current = FindSectionIndex(name);
        if (current < 0)
            current = AddSection(name);
        return;
    }
    // A key before the first header belongs to no section and is dropped.
    if (current < 0)
        return;
    TSection& section = m_sections[static_cast<size_t>(current)];
    // The first "=" splits the line: "a=b=c" is key "a" with value "b=c". A line without one
    // becomes a key with an empty value, and GetStrings writes it as "name=".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        AddKey(section, line.toString(), QString());
    else
        AddKey(section, TrimView(line.left(eq)).toString(), TrimView(line.mid(eq + 1)).toString());
}

void TMemIniFile::GetStrings(TStringList& lines) const
{
    lines.Clear();
    for (const TSection& section : m_sections) {
        lines.Add(QLatin1Char('[') + section.name + QLatin1Char(']'));
        for (const TKey& key : section.keys)
            lines.Add(key.name + QLatin1Char('=') + key.value);
        lines.Add(QString());
    }
}

// Both go together: the slots hold positions in m_sections, and FindSectionIndex takes an empty
// slot table to mean no sections.
void TMemIniFile::Clear()
{
    m_sections.clear();
    m_sectionSlots.clear();
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& defaultValue) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return defaultValue;
    const int key = FindKeyIndex(*s, ident);
    return key >= 0 ? s->keys[static_cast<size_t>(key)].value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

// A stored number other than 0 is true. The default travels as 1 or 0 through the same path.
bool TMemIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

// The default is returned for a missing key, an empty value and a text that is no number.
double TMemIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    if (text.isEmpty())
        return defaultValue;
    double value = 0.0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

// Changes memory only, and accepts text that cannot be written as one line; UpdateFile refuses it
// later. Where a key is repeated, only its first line changes.
void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    TSection* s = FindSection(section);
    // The pointer is taken after AddSection returns, because adding a section may move all of them
    // in memory.
    if (!s)
        s = &m_sections[static_cast<size_t>(AddSection(section))];
    const int key = FindKeyIndex(*s, ident);
    if (key >= 0)
        s->keys[static_cast<size_t>(key)].value = value;
    else
        AddKey(*s, ident, value);
}

void TMemIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    WriteString(section, ident, FloatToStrExact(value));
}

void TMemIniFile::ReadSection(const QString& section, TStringList& keys) const
{
    keys.Clear();
    if (const TSection* s = FindSection(section)) {
        for (const TKey& key : s->keys)
            keys.Add(key.name);
    }
}

void TMemIniFile::ReadSections(TStringList& sections) const
{
    sections.Clear();
    for (const TSection& s : m_sections)
        sections.Add(s.name);
}

void TMemIniFile::ReadSectionValues(const QString& section, TStringList& values) const
{
    values.Clear();
    if (const TSection* s = FindSection(section)) {
        for (const TKey& key : s->keys)
            values.Add(key.name + QLatin1Char('=') + key.value);
    }
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
    const TSection* s = FindSection(section);
    return s && FindKeyIndex(*s, ident) >= 0;
}

// Gives the key in the case it was stored with, whatever the case of `ident`; empty when there is
// no such key.
QString TMemIniFile::StoredKeyName(const QString& section, const QString& ident) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return QString();
    const int key = FindKeyIndex(*s, ident);
    return key >= 0 ? s->keys[static_cast<size_t>(key)].name : QString();
}

void TMemIniFile::EraseSection(const QString& section)
{
    const int found = FindSectionIndex(section);
    if (found < 0)
        return;
    // Every later section moves down by one, so their slots would point at the wrong section. Just
    // freeing the slot would not do either: it could cut off names stored behind it in the same
    // run.
    m_sections.erase(m_sections.begin() + found);
    RebuildSectionIndex();
}

// Unlike EraseSection, keeps the section and its place in the order, so its header is still
// written.
void TMemIniFile::EmptySection(const QString& section)
{
    TSection* s = FindSection(section);
    if (!s)
        return;
    s->keys.clear();
    RebuildIndex(*s);
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TSection* s = FindSection(section);
    if (!s)
        return;
    const int found = FindKeyIndex(*s, ident);
    if (found < 0)
        return;
    // Only the first line of a repeated key goes; the next one with that name is then what lookups
    // find. The positions after it shift, hence the rebuild, which also drops the index once fewer
    // than 16 keys are left.
    s->keys.erase(s->keys.begin() + found);
    RebuildIndex(*s);
}

// Tells why a key would not come back from ParseLine as it went in; empty when it would. Blanks
// around a name or value are no fault, though reading trims them. Only the first reason found is
// given.
QString TMemIniFile::LineFault(const QString& section, const QString& ident, const QString& value)
{
    if (QString fault = SectionFault(section); !fault.isEmpty())
        return fault;
    // The line is read trimmed: its first character is the key's first that is no blank (or
    // the "="), its last the value's last that is no blank (or the "=").
    const QStringView key = TrimView(ident);
    const QStringView text = TrimView(value);
    // Key "[a" with value "b]" makes the line "[a=b]", which would read as a header. With an empty
    // value the line ends in "=", so "[a" alone is no fault.
    const QChar first = key.isEmpty() ? QChar(u'=') : key.front();
    const QChar last = text.isEmpty() ? QChar(u'=') : text.back();
    const char* why = nullptr;
    if (HoldsLineBreak(ident))
        why = " holds a line break in its name.";
    else if (ident.contains(u'='))
        why = " holds \"=\" in its name.";
    else if (HoldsLineBreak(value))
        why = " holds a line break in its value.";
    else if (first == u';')
        why = " would be read as a comment.";
    else if (first == u'[' && last == u']')
        why = " would be read as a section header.";
    if (why == nullptr)
        return QString();
    return QStringLiteral("the key \"%1\" of section [%2]").arg(Shown(ident), Shown(section)) +
           QLatin1String(why);
}

QString TMemIniFile::WriteFault() const
{
    for (const TSection& section : m_sections) {
        if (QString fault = SectionFault(section.name); !fault.isEmpty())
            return fault;
        for (const TKey& key : section.keys)
            if (QString fault = LineFault(section.name, key.name, key.value); !fault.isEmpty())
                return fault;
    }
    return QString();
}

// On a fault, returns no bytes and puts the reason in error. A document without sections may give
// no bytes too, so a caller has to look at error, not at the size.
QByteArray TMemIniFile::ToBytes(QString* error) const
{
    if (const QString fault = WriteFault(); !fault.isEmpty()) {
        if (error)
            *error = fault;
        return QByteArray();
    }
    TStringList lines;
    GetStrings(lines);
    lines.SetLineBreak(QStringLiteral("\r\n"));
    QByteArray bytes = m_encoding.GetPreamble();
    bytes += m_encoding.GetBytes(lines.Text());
    return bytes;
}

// A document with a fault leaves the file as it is: the check comes before the save.
bool TMemIniFile::UpdateFile(QString* error) const
{
    // What a reader would split into other lines is not written: it could add keys and
    // sections of its own choosing to the file, and cut short the list it stood in.
    QString fault;
    const QByteArray bytes = ToBytes(&fault);
    if (!fault.isEmpty()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not written: %2").arg(m_fileName, fault);
        return false;
    }
    return SaveFileBytes(m_fileName, bytes, error, m_trust);
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const
{
    const int found = FindSectionIndex(name);
    return found < 0 ? nullptr : &m_sections[static_cast<size_t>(found)];
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name)
{
    const int found = FindSectionIndex(name);
    return found < 0 ? nullptr : &m_sections[static_cast<size_t>(found)];
}

// Position of the section in m_sections, or -1. Walks on from the name's own slot until it meets
// the name or an empty slot.
int TMemIniFile::FindSectionIndex(const QString& name) const
{
    if (m_sectionSlots.empty())
        return -1;
    // The slot count is a power of two, so the mask replaces a division and wraps the walk. With
    // 16 slots, a hash of 47 starts at slot 15 and goes on at 0.
    const size_t mask = m_sectionSlots.size() - 1;
    for (size_t slot = NameHash(name) & mask;; slot = (slot + 1) & mask) {
        const int at = m_sectionSlots[slot];
        if (at < 0)
            return -1;
        if (SameName(m_sections[static_cast<size_t>(at)].name, name))
            return at;
    }
}

// Does not look for an existing section of that name; callers must have found none. Pointers and
// references to sections taken earlier may be invalid afterwards.
int TMemIniFile::AddSection(const QString& name)
{
    // Stored before it is indexed, as both ways of indexing read the name from m_sections.
    m_sections.push_back(TSection{name, {}, {}, 0});
    const int position = static_cast<int>(m_sections.size()) - 1;
    // At most half the slots are taken, so a search always meets an empty one soon.
    if (m_sections.size() * 2 > m_sectionSlots.size())
        RebuildSectionIndex();
    else
        IndexSection(position);
    return position;
}

// Needs at least one free slot, or the search for one would not end; AddSection and
// RebuildSectionIndex see to that.
void TMemIniFile::IndexSection(int position)
{
    const size_t mask = m_sectionSlots.size() - 1;
    size_t slot = NameHash(m_sections[static_cast<size_t>(position)].name) & mask;
    while (m_sectionSlots[slot] >= 0)
        slot = (slot + 1) & mask;
    m_sectionSlots[slot] = position;
}

void TMemIniFile::RebuildSectionIndex()
{
    // Doubling from 16 keeps a power of two. Eight sections fit in 16 slots; the ninth needs 18,
    // which makes it 32.
    size_t capacity = 16;
    while (capacity < m_sections.size() * 2)
        capacity *= 2;
    m_sectionSlots.assign(capacity, -1);
    for (size_t i = 0; i < m_sections.size(); ++i)
        IndexSection(static_cast<int>(i));
}

// A quick test by length alone: false means no such key can be there, true only that one may be.
bool TMemIniFile::MayHoldKeyOf(const QString& section, qsizetype units) const
{
    const TSection* s = FindSection(section);
    return s != nullptr && MayMatch(*s, units);
}

// With a longest name of 5 units, an identifier of 30 still has to be looked up, while one of 31
// is ruled out without folding or comparing it. In a section that never had a key, only an empty
// identifier passes.
bool TMemIniFile::MayMatch(const TSection& section, qsizetype units)
{
    // Folding turns a character into at most three, none of them shorter than half of it in
    // UTF-16 units, so a key matches only names of at most six times its units.
    return units <= 6 * section.longestName;
}

int TMemIniFile::FindKeyIndex(const TSection& section, const QString& ident)
{
    if (!MayMatch(section, ident.size()))
        return -1;
    // An empty index means a small section, which is scanned instead. Both ways must give the same
    // answer, the first line of a repeated key.
    if (!section.index.isEmpty()) {
        const auto found = section.index.constFind(Folded(ident));
        return found == section.index.constEnd() ? -1 : *found;
    }
    // The first of repeated key lines is the one found.
    for (size_t i = 0; i < section.keys.size(); ++i) {
        if (SameName(section.keys[i].name, ident))
            return static_cast<int>(i);
    }
    return -1;
}

void TMemIniFile::AddKey(TSection& section, const QString& name, const QString& value)
{
    // A key line repeated in a file is kept as it stands, but lookups see its first line.
    section.keys.push_back(TKey{name, value});
    // Only grows: deleting keys does not lower it. It remains an upper bound, so MayMatch may let
    // a name through needlessly but does not rule out one that is there.
    section.longestName = std::max(section.longestName, name.size());
    // The 16th key builds the index for all the keys so far; each later one is added by itself.
    if (section.keys.size() == IndexedKeys) {
        RebuildIndex(section);
    } else if (section.keys.size() > IndexedKeys) {
        const QString folded = Folded(name);
        if (!section.index.contains(folded))
            section.index.insert(folded, static_cast<int>(section.keys.size()) - 1);
    }
}

// Must follow each removal of keys, since the index holds positions. Below 16 keys it stays empty,
// which sends FindKeyIndex to the scan.
void TMemIniFile::RebuildIndex(TSection& section)
{
    section.index.clear();
    if (section.keys.size() < IndexedKeys)
        return;
    for (size_t i = 0; i < section.keys.size(); ++i) {
        const QString folded = Folded(section.keys[i].name);
        // Going upwards and skipping names already present keeps the first line of a repeated key,
        // as the scan does.
        if (!section.index.contains(folded))
            section.index.insert(folded, static_cast<int>(i));
    }
}
