#pragma once

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QString>

#include <climits>
#include <functional>
#include <vector>

class TStream;

// A list index outside the list, an insertion into a sorted list, or a duplicate refused
// by a sorted list that does not accept duplicates.
class EStringListError : public Exception
{
public:
    using Exception::Exception;
};

// How a sorted list treats a text it already holds.
enum class TDuplicates
{
    dupIgnore,
    dupAccept,
    dupError
};

// An ordered list of texts, each with an object pointer that the list carries along but
// never owns. Besides plain list work it knows the one-line forms the program stores lists
// in (comma text, delimited text), "name=value" entries and whole-text lines.
class TStringList
{
public:
    // Compares the entries at two indexes: negative, zero or positive.
    using TStringListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

    TStringList() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    // Raises EStringListError on a sorted list: the new text might belong elsewhere.
    void SetStrings(int index, const QString& s);
    void* Objects(int index) const;
    void SetObjects(int index, void* object);

    // Appends (or, when sorted, inserts in order) and returns the entry's index; a sorted
    // list that ignores duplicates returns the index of the entry already there.
    int Add(const QString& s);
    int AddObject(const QString& s, void* object);
    void AddStrings(const TStringList& other);
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, void* object);
    void Delete(int index);
    void Move(int curIndex, int newIndex);
    void Exchange(int index1, int index2);
    void Clear();

    // Index of the entry equal to s by the list's comparison (letter case ignored unless
    // CaseSensitive), or -1.
    int IndexOf(const QString& s) const;
    int IndexOfObject(const void* object) const;
    // In a sorted list: true and the entry's index when found, else false and the index
    // where s would be inserted.
    bool Find(const QString& s, int& index) const;

    // "name=value" entries. Names of an entry without "=" is empty.
    int IndexOfName(const QString& name) const;
    QString Names(int index) const;
    QString Values(const QString& name) const;
    // An empty value removes the entry; a new name is added at the end (in order when the
    // list is sorted, where a changed entry also moves to its sorted place).
    void SetValues(const QString& name, const QString& value);
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);

    void Sort();
    // Ignored on a sorted list, whose binary search needs the list's own order.
    void CustomSort(const TStringListSortCompare& compare);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    // The comparison that IndexOf, Find and Sort use.
    int CompareStrings(const QString& a, const QString& b) const;

    // Every entry followed by LineBreak. Setting splits at CR LF, CR or LF while LineBreak
    // is CR LF, else at LineBreak itself; a final line break adds no empty entry.
    QString Text() const;
    void SetText(const QString& text);
    const QString& LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QString& lineBreak) { m_lineBreak = lineBreak; }

    // One line with delimiter ",", quote character '"' and blanks separating entries.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    // Keeps only the first maxCount entries and looks no further into the text.
    void SetCommaText(const QString& text, int maxCount);
    // The entries SetCommaText makes of the text, handed one at a time to `entry` (none is kept)
    // until it returns false; how many were handed. A line of millions of entries costs one.
    static qsizetype ForEachCommaTextEntry(QStringView text, const std::function<bool(const QString&)>& entry);
    // One line with the list's Delimiter, QuoteChar and StrictDelimiter.
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    // A quote character of code 0 turns quoting off.
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar quoteChar) { m_quoteChar = quoteChar; }
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool strict) { m_strictDelimiter = strict; }

    // Whether SaveToFile and SaveToStream begin with the encoding's byte-order mark (never
    // for the ANSI code page).
    bool WriteBOM() const { return m_writeBOM; }
    void SetWriteBOM(bool writeBOM) { m_writeBOM = writeBOM; }

    // Replaces the entries by the file's lines. Without an encoding a UTF-8 or UTF-16
    // byte-order mark decides, else the ANSI code page; with one, that encoding is used and
    // its own mark skipped. Raises EFileError when the file cannot be read.
    void LoadFromFile(const QString& fileName);
    void LoadFromFile(const QString& fileName, const TEncoding& encoding);
    // Writes Text in the encoding (the ANSI code page when none is given), led by its
    // byte-order mark when WriteBOM is set. Raises EFileError when the file cannot be written.
    void SaveToFile(const QString& fileName, const TEncoding& encoding = TEncoding()) const;
    void SaveToStream(TStream& stream, const TEncoding& encoding = TEncoding()) const;
    // The bytes SaveToFile writes.
    QByteArray ToBytes(const TEncoding& encoding) const;

private:
    struct TItem
    {
        QString text;
        void* object = nullptr;
    };

    void CheckIndex(int index) const;
    void InsertItem(int index, const QString& s, void* object);
    void ReplaceText(int index, const QString& s);
    bool SameEntry(QStringView a, QStringView b) const;
    // Comma-text join and parse under explicit settings.
    QString JoinDelimited(QChar delimiter, QChar quote, bool strict) const;
    void ParseDelimited(const QString& text, QChar delimiter, QChar quote, bool strict,
                        int maxCount = INT_MAX);
    void SortItems(const TStringListSortCompare& compare);

    std::vector<TItem> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    QString m_lineBreak = QStringLiteral("\r\n");
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    bool m_strictDelimiter = false;
    bool m_writeBOM = true;
};
