/*
 * A list of strings, each with an untyped pointer that is stored but not freed here, plus
 * name=value access, sorting and conversion to and from line text, delimited text and files. While
 * the list is sorted, Add finds the place by binary search and the duplicates setting applies;
 * Insert and SetStrings are refused. The parsers for line and delimited text clear the list and
 * then go through Add, so loaded text obeys the same rules. File loading decodes bytes and passes
 * them to SetText; saving encodes the result of Text.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

const QChar kNameValueSeparator = QLatin1Char('=');

// Blanks for the one-line list forms: control characters and the space, but not code 0,
// which ends the text.
bool IsListBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace

// The reference points into the list's storage, so it holds only until the list is next changed.
const QString& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, const QString& s)
{
    // A new text could belong elsewhere in the order and mislead the binary search in Find.
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index);
    m_items[static_cast<size_t>(index)].text = s;
}

void* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return m_items[static_cast<size_t>(index)].object;
}

// Allowed on a sorted list too, since the object plays no part in the order.
void TStringList::SetObjects(int index, void* object)
{
    CheckIndex(index);
    m_items[static_cast<size_t>(index)].object = object;
}

int TStringList::Add(const QString& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, void* object)
{
    // For an unsorted list this index stands and the entry is appended. For a sorted one Find
    // overwrites it with the place where s belongs, whether or not s is there.
    int index = Count();
    if (m_sorted && Find(s, index)) {
        switch (m_duplicates) {
        // The entry already there keeps its own object; the one passed in is not stored.
        case TDuplicates::dupIgnore:
            return index;
        case TDuplicates::dupError:
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        // Find gave the first of the equal entries, so the new one goes in front of them.
        case TDuplicates::dupAccept:
            break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    // Copy first: other may be this list.
    const std::vector<TItem> items = other.m_items;
    // Each entry passes the order and duplicate rules of this list. If one raises, those added
    // before it remain.
    for (const TItem& item : items)
        AddObject(item.text, item.object);
}

void TStringList::Insert(int index, const QString& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, void* object)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // An index equal to Count is valid here and appends, unlike in CheckIndex.
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    InsertItem(index, s, object);
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TStringList::Move(int curIndex, int newIndex)
{
    // Equal indexes return before they are checked, so this case does not raise even when out of
    // range.
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    TItem item = std::move(m_items[static_cast<size_t>(curIndex)]);
    m_items.erase(m_items.begin() + curIndex);
    // newIndex counts in the list after the removal, so it is where the entry ends up: moving 0 to
    // 2 in A, B, C, D gives B, C, A, D.
    m_items.insert(m_items.begin() + newIndex, std::move(item));
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    // Text and object change places together.
    std::swap(m_items[static_cast<size_t>(index1)], m_items[static_cast<size_t>(index2)]);
}

void TStringList::Clear()
{
    m_items.clear();
}

int TStringList::IndexOf(const QString& s) const
{
    // The binary search finds the first of equal entries, as the plain scan below does for an
    // unsorted list.
    if (m_sorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (SameEntry(m_items[static_cast<size_t>(i)].text, s))
            return i;
    }
    return -1;
}

// Compares addresses only. A null pointer finds the first entry that has no object.
int TStringList::IndexOfObject(const void* object) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[static_cast<size_t>(i)].object == object)
            return i;
    }
    return -1;
}

bool TStringList::Find(const QString& s, int& index) const
{
    // Binary search for the first entry not below s, so that a sorted list that accepts
    // duplicates still reports the first of equal entries.
    int low = 0;
    // Entries before low are below s, and those from high on are not. In a, c, c, e a search for c
    // narrows to index 1 and returns true; a search for d ends at 3 and returns false, which is
    // where d would be inserted. This needs a list ordered by CompareStrings.
    int high = Count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (CompareStrings(m_items[static_cast<size_t>(mid)].text, s) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return low < Count() && CompareStrings(m_items[static_cast<size_t>(low)].text, s) == 0;
}

int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& text = m_items[static_cast<size_t>(i)].text;
        const qsizetype sep = text.indexOf(kNameValueSeparator);
        // Entries without a separator are passed over. The view avoids copying the name of each
        // entry, and case counts as it does in IndexOf on an unsorted list.
        if (sep >= 0 && SameEntry(QStringView(text).left(sep), name))
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString& text = Strings(index);
    const qsizetype sep = text.indexOf(kNameValueSeparator);
    return sep >= 0 ? text.left(sep) : QString();
}

QString TStringList::Values(const QString& name) const
{
    const int index = IndexOfName(name);
    // A missing name and an entry with nothing after the separator both give an empty text;
    // IndexOfName tells them apart.
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int index = IndexOfName(name);
    // Setting an empty value removes the entry, and does nothing when the name is absent. Later
    // entries with the same name are left alone.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // The name is written as the caller spells it: without regard to case, setting KEY to 2 turns
    // Key=1 into KEY=2.
    if (index < 0)
        Add(name + kNameValueSeparator + value);
    else
        ReplaceText(index, name + kNameValueSeparator + value);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& text = Strings(index);
    const qsizetype sep = text.indexOf(kNameValueSeparator);
    // The first separator splits the entry, so path=a=b has the value a=b.
    return sep >= 0 ? text.mid(sep + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value)
{
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    // Names raises for a bad index before ReplaceText, which does no check of its own, can use it.
    ReplaceText(index, Names(index) + kNameValueSeparator + value);
}

void TStringList::ReplaceText(int index, const QString& s)
{
    if (!m_sorted) {
        m_items[static_cast<size_t>(index)].text = s;
        return;
    }
    // A sorted list takes the new text at its sorted place, with the entry's object.
    void* object = m_items[static_cast<size_t>(index)].object;
    // The pointer was read first because the entry goes away here. The new text may land at a
    // different index, so callers should not reuse the old one.
    Delete(index);
    AddObject(s, object);
}

void TStringList::Sort()
{
    // Goes straight to SortItems, as CustomSort would do nothing on a list already marked sorted;
    // SetCaseSensitive needs a new sort in just that state.
    SortItems([](const TStringList& list, int a, int b) {
        return list.CompareStrings(list.m_items[static_cast<size_t>(a)].text,
                                   list.m_items[static_cast<size_t>(b)].text);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
    // A sorted list keeps its own order; a custom order would break its binary search.
    if (!m_sorted && compare)
        SortItems(compare);
}

void TStringList::SortItems(const TStringListSortCompare& compare)
{
    if (m_items.size() < 2)
        return;
    // The comparison reads entries by index, so the list stays untouched while the order
    // is worked out on a permutation, and the permutation is applied at the end. A stable
    // sort keeps equal entries in their order, so sorting twice changes nothing.
    std::vector<int> order(m_items.size());
    // Starts as 0, 1, 2 and so on. For the entries C, A, B the sort turns it into 1, 2, 0, the old
    // indexes in their new order.
    std::iota(order.begin(), order.end(), 0);
    // A negative result places a before b. The comparison must be consistent, since the standard
    // sort relies on a strict ordering.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(m_items.size());
    // Each index occurs once in the permutation, so no entry is moved from twice.
    for (int i : order)
        sorted.push_back(std::move(m_items[static_cast<size_t>(i)]));
    m_items = std::move(sorted);
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    // The order is made before the flag is set, because Find relies on it from then on. Switching
    // the flag off leaves the entries where they are.
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    // Set before sorting, since CompareStrings reads it. The old order may not suit the new
    // comparison, and Find would then miss entries.
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

bool TStringList::SameEntry(QStringView a, QStringView b) const
{
    // Equality alone needs no collation: the comparison is zero exactly for texts equal
    // with or without regard to case.
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    // Sort and Find both compare through here; if they differed, the binary search would look in
    // the wrong half.
    return m_caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

QString TStringList::Text() const
{
    // Adds up the final length first, so the text is built without repeated reallocation.
    qsizetype size = 0;
    for (const TItem& item : m_items)
        size += item.text.size() + m_lineBreak.size();
    QString result;
    result.reserve(size);
    for (const TItem& item : m_items) {
        result += item.text;
        // The last entry gets a line break too: a list with one empty entry gives a single break,
        // while an empty list gives an empty text.
        result += m_lineBreak;
    }
    return result;
}

void TStringList::SetText(const QString& text)
{
    Clear();
    const qsizetype n = text.size();
    // With this line break set, a lone CR, a lone LF and the pair each end a line, so "a\r\nb\nc"
    // gives a, b and c.
    if (m_lineBreak == QLatin1String("\r\n")) {
        qsizetype start = 0;
        qsizetype i = 0;
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                Add(text.mid(start, i - start));
                // Steps over the LF of a pair, which would otherwise end a second, empty line.
                if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                start = ++i;
            } else {
                ++i;
            }
        }
        // Text after the last break is an entry; a break at the very end adds no empty one, so the
        // output of Text gains no extra line when read back.
        if (start < n)
            Add(text.mid(start));
        return;
    }
    // Searching for an empty break would match at the same place for ever, so the whole text
    // becomes one entry.
    if (m_lineBreak.isEmpty()) {
        if (!text.isEmpty())
            Add(text);
        return;
    }
    qsizetype start = 0;
    for (;;) {
        // Other line breaks must match exactly: with "\n" set, "a\r\nb" gives "a\r" and "b".
        const qsizetype found = text.indexOf(m_lineBreak, start);
        if (found < 0)
            break;
        Add(text.mid(start, found - start));
        start = found + m_lineBreak.size();
    }
    if (start < n)
        Add(text.mid(start));
}

QString TStringList::CommaText() const
{
    // The comma form ignores the list's own delimiter, quote and strict settings.
    return JoinDelimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text)
{
    ParseDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text, int maxCount)
{
    // Entries after the first maxCount are not added.
    ParseDelimited(text, QLatin1Char(','), QLatin1Char('"'), false, maxCount);
}

QString TStringList::DelimitedText() const
{
    return JoinDelimited(m_delimiter, m_quoteChar, m_strictDelimiter);
}

void TStringList::SetDelimitedText(const QString& text)
{
    ParseDelimited(text, m_delimiter, m_quoteChar, m_strictDelimiter);
}

QString TStringList::JoinDelimited(QChar delimiter, QChar quote, bool strict) const
{
    // A quote character of code 0 switches quoting off.
    const bool quoting = quote.unicode() != 0;
    if (m_items.empty())
        return QString();
    // One empty entry would otherwise look the same as an empty list, so it is written as a pair
    // of quotes when quoting is on.
    if (m_items.size() == 1 && m_items.front().text.isEmpty())
        return quoting ? QString(2, quote) : QString();

    QString result;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            result += delimiter;
        const QString& s = m_items[i].text;
        bool needsQuotes = false;
        if (quoting) {
            for (QChar c : s) {
                // Outside strict mode a blank separates entries when read back, so it has to be
                // quoted: "a b" and c become "a b",c with the quotes, but a b,c in strict mode.
                if (c == quote || c == delimiter || (!strict && IsListBlank(c))) {
                    needsQuotes = true;
                    break;
                }
            }
        }
        if (needsQuotes)
            result += AnsiQuotedStr(s, quote);
        else
            result += s;
    }
    return result;
}

namespace {

// The entries of delimited text, handed one at a time to `entry` until it returns false or
// maxCount were handed; how many were handed.
template <typename Entry>
qsizetype WalkDelimited(QStringView text, QChar delimiter, QChar quote, bool strict, qsizetype maxCount,
                        Entry&& entry)
{
    const bool quoting = quote.unicode() != 0;
    // A character of code 0 ends the text.
    qsizetype n = text.indexOf(QChar(0));
    if (n < 0)
        n = text.size();
    qsizetype pos = 0;
    qsizetype count = 0;
    auto skipBlanks = [&] {
        if (!strict) {
            while (pos < n && IsListBlank(text[pos]))
                ++pos;
        }
    };

    skipBlanks();
    while (pos < n && count < maxCount) {
        QString value;
        // A quote counts as an opening one only at the start of an entry; in the middle of an
        // unquoted entry it is an ordinary character.
        if (quoting && text[pos] == quote) {
            ++pos;
            while (pos < n) {
                if (text[pos] == quote) {
                    // A doubled quote stands for one: "a""b" is read as a"b. A single one closes
                    // the entry, and an entry that is not closed runs to the end of the text.
                    if (pos + 1 < n && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text[pos];
                ++pos;
            }
        } else {
            const qsizetype start = pos;
            // In the loose form a blank ends the entry as a delimiter does, so a b,c yields three
            // entries. An entry may be empty here; the delimiter step below then moves pos on, so
            // the loop cannot stall.
            while (pos < n && text[pos] != delimiter && (strict || !IsListBlank(text[pos])))
                ++pos;
            value = text.mid(start, pos - start).toString();
        }
        // Counted before the call, so an entry at which the callback stops is included.
        ++count;
        if (!entry(value))
            return count;

        skipBlanks();
        if (pos < n && text[pos] == delimiter) {
            // A delimiter as the last character stands before one more, empty entry, which the
            // loop would not reach: "a," gives a and an empty text. The limit is checked again
            // because that entry counts too.
            if (pos == n - 1 && count < maxCount) {
                ++count;
                if (!entry(QString()))
                    return count;
            }
            ++pos;
            skipBlanks();
        }
    }
    return count;
}

} // namespace

void TStringList::ParseDelimited(const QString& text, QChar delimiter, QChar quote, bool strict, int maxCount)
{
    Clear();
    // maxCount limits the entries parsed, not those kept: a sorted list that ignores duplicates
    // may end up with fewer.
    WalkDelimited(text, delimiter, quote, strict, maxCount, [this](const QString& value) {
        Add(value);
        return true;
    });
}

qsizetype TStringList::ForEachCommaTextEntry(QStringView text, const std::function<bool(const QString&)>& entry)
{
    // Follows the same syntax as SetCommaText but stores nothing, so a caller can stop early by
    // returning false.
    return WalkDelimited(text, QLatin1Char(','), QLatin1Char('"'), false, std::numeric_limits<qsizetype>::max(),
                         entry);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::InsertItem(int index, const QString& s, void* object)
{
    // The item copies s before the vector shifts its entries, so s may refer to a text in this
    // list. The index is not checked; callers pass one from 0 to Count.
    m_items.insert(m_items.begin() + index, TItem{s, object});
}

QByteArray TStringList::ToBytes(const TEncoding& encoding) const
{
    // The mark depends on the list's own flag; an encoding whose preamble is empty adds nothing.
    QByteArray bytes = m_writeBOM ? encoding.GetPreamble() : QByteArray();
    bytes += encoding.GetBytes(Text());
    return bytes;
}

namespace {

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file;
    QString error;
    if (!OpenRegularFile(file, fileName, &error))
        throw EFileError(error);
    QByteArray bytes = file.readAll();
    // readAll can return part of the data after an error, so the error state decides, not the
    // length.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return bytes;
}

} // namespace

void TStringList::LoadFromFile(const QString& fileName)
{
    // The file is read completely before SetText clears the list, so a failed read leaves the
    // entries as they were.
    const QByteArray bytes = ReadWholeFile(fileName);
    int markLength = 0;
    const std::optional<TEncoding> marked = TEncoding::DetectPreamble(bytes, &markLength, false);
    // A mark at the start of the file selects the encoding; a file without one is decoded as ANSI.
    SetText(marked ? marked->GetString(bytes) : TEncoding::ANSI().GetString(bytes));
}

void TStringList::LoadFromFile(const QString& fileName, const TEncoding& encoding)
{
    // The caller's encoding is used without looking for a mark that names another one.
    SetText(encoding.GetString(ReadWholeFile(fileName)));
}

void TStringList::SaveToFile(const QString& fileName, const TEncoding& encoding) const
{
    QString error;
    // The bytes are complete before the file is touched, so a failure while encoding does not
    // reach the disk.
    if (!SaveFileBytes(fileName, ToBytes(encoding), &error))
        throw EFileError(error);
}

void TStringList::SaveToStream(TStream& stream, const TEncoding& encoding) const
{
    // Writes at the stream's current position and raises EFileError when not all bytes are taken.
    stream.WriteBytes(ToBytes(encoding));
}
