#pragma once

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SafePath.h"

#include <QHash>
#include <QString>

#include <vector>

class TStringList;

// Bounds a document read from a file must keep, for files whose real content never comes near
// them (a project): a file that breaks one is refused, and the reason names the line, the key
// and the section. Zero means no bound.
struct TIniLimits
{
    // Characters of one line, its key and value together.
    qsizetype MaxLineChars = 0;
    // Sections of the document (a repeated header adds none).
    qsizetype MaxSections = 0;
};

// An ini document held in memory and bound to a path. Settings and project files go through
// it, so it keeps their layout stable: sections and keys stay in the order they were first
// created, and a key written again keeps its place.
//
// Text form: "[name]" header lines, "key=value" lines, an empty line after each section,
// CR LF line ends. Reading trims every line, skips empty lines and ";" comments, lets a
// repeated header continue its section, splits key lines at the first "=" (a line without
// "=" is a key with an empty value) and ignores lines before the first header. Section and
// key names match without regard to letter case. Blanks at the ends of a name or value do not
// come back: a writer whose text must keep them stores it in a quoted form of its own.
//
// Encoding: a UTF-8 or UTF-16 byte-order mark decides; a file without one is UTF-8 when
// its bytes are valid UTF-8 holding non-ASCII characters, else the ANSI code page. The
// encoding found becomes the document's; saving writes that encoding with its mark.
//
// Size: no settings or project file comes near MaxFileBytes; a larger file is refused
// rather than held in memory, which costs several times its size.
class TMemIniFile
{
public:
    static constexpr qint64 MaxFileBytes = qint64(16) << 20;

    // Binds to the path and reads the file when one exists there. Raises EFileError when
    // something at the path cannot be read (see ReadFile). The encoding given is the
    // document's as long as no file has been read (a file read brings its own); without one
    // it is the ANSI code page.
    explicit TMemIniFile(const QString& fileName = QString());
    TMemIniFile(const QString& fileName, const TEncoding& encoding);

    const QString& FileName() const { return m_fileName; }
    // Binds to another path. With reload the content is replaced by the file at the new
    // path (emptied when none exists, keeping the encoding), raising EFileError as the
    // constructor does; without, the content stays.
    void Rename(const QString& fileName, bool reload);
    // Replaces the content by the file at the path. True when it was read, or when nothing
    // is there (the document is then empty, a new file); false, with the reason in *error
    // and the content empty, when something there cannot be read: a folder, a named pipe or
    // device, a file without permission to read, one larger than MaxFileBytes.
    bool ReadFile(QString* error = nullptr);
    // The same, refusing a file that breaks one of the limits: the content is then empty and
    // *error tells which line broke which limit (*limitFault, when given, receives the same
    // without the file's name; it stays empty for the other failures). The file is gone
    // through once, and reading stops at the first line that breaks a limit.
    bool ReadFile(const TIniLimits& limits, QString* error, QString* limitFault = nullptr);

    // The encoding a read of these bytes finds, as ReadFile decides it, and the length of its
    // byte-order mark (0 without one).
    static TEncoding DetectEncoding(const QByteArray& bytes, int* markLength = nullptr);

    const TEncoding& Encoding() const { return m_encoding; }
    void SetEncoding(const TEncoding& encoding) { m_encoding = encoding; }

    // The key's value; the default when the section or key is missing (an empty value
    // that is present is returned as it is).
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // Decimal, "$" or "0x" hexadecimal; a missing key or a non-integer gives the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    // True for any integer other than 0.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    // A number in the program-wide number format; a missing key or a non-number gives
    // the default.
    double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;

    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    // Writes "1" or "0".
    void WriteBool(const QString& section, const QString& ident, bool value);
    void WriteFloat(const QString& section, const QString& ident, double value);

    // Each of these empties the target list first.
    void ReadSection(const QString& section, TStringList& keys) const;
    void ReadSections(TStringList& sections) const;
    // "key=value" lines of the section.
    void ReadSectionValues(const QString& section, TStringList& values) const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // The name of the key line `ident` finds as the document holds it, which may differ from
    // `ident` in letter case; a null string when there is none.
    QString StoredKeyName(const QString& section, const QString& ident) const;
    // Whether some key of the section may be `units` UTF-16 units long; false only where no key
    // line of that length can be found there.
    bool MayHoldKeyOf(const QString& section, qsizetype units) const;
    void EraseSection(const QString& section);
    // Drops the section's keys and keeps its place: keys written again stand where the
    // section stood, as they do after a save of a file read in.
    void EmptySection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // The document as the lines a save writes (headers, key lines, an empty line after
    // each section).
    void GetStrings(TStringList& lines) const;
    // Replaces the content by the lines, read by the reading rules.
    void SetStrings(const TStringList& lines);
    void Clear();

    // Why the section's header or the key line would not read back as written, or empty: a line break in a name or a value would end the line early and
    // start a line of its own (another key, another section), a "=" in a key would move the
    // split, and a key that makes its line look like a comment or a section header would not
    // come back as a key at all.
    static QString LineFault(const QString& section, const QString& ident, const QString& value);
    // The first such fault of the document, or empty.
    QString WriteFault() const;

    // Writes the document to its path in its encoding. The text goes to a new file in the
    // same folder that then replaces the old one, so a failed save leaves the previous
    // file whole. Returns false (with the reason in *error when given) on failure. A document
    // holding a line that would not read back as it is held (WriteFault) is not written: the
    // file keeps what it held, and the reason names the section and the key.
    bool UpdateFile(QString* error = nullptr) const;
    // How UpdateFile judges the path (SaveFileBytes): a file the program chooses for itself, as
    // the settings, is written only where nobody else could have chosen the place.
    void SetPathTrust(TPathTrust trust) { m_trust = trust; }
    // The bytes UpdateFile writes; empty, with the reason in *error, for a document it would
    // not write.
    QByteArray ToBytes(QString* error = nullptr) const;

private:
    struct TKey
    {
        QString name;
        QString value;
    };
    struct TSection
    {
        QString name;
        std::vector<TKey> keys;
        // Folded key name to the index of its first key line, kept only for a section of
        // many keys: most sections hold a few, which are found faster by looking at each,
        // and a hash per section would cost more than the section itself.
        QHash<QString, int> index;
        // The most UTF-16 units of a key name the section has held: a name far longer is none
        // of its keys, and is not folded to find that out (a block's name may run to megabytes).
        qsizetype longestName = 0;
    };

    void LoadFromFile();
    void ParseLine(QStringView line, int& current);
    // Why the line breaks a limit, or empty.
    QString LimitFault(QStringView line, qsizetype lineNumber, int current, const TIniLimits& limits) const;
    const TSection* FindSection(const QString& name) const;
    TSection* FindSection(const QString& name);
    int FindSectionIndex(const QString& name) const;
    static bool MayMatch(const TSection& section, qsizetype units);
    int AddSection(const QString& name);
    void IndexSection(int position);
    static int FindKeyIndex(const TSection& section, const QString& ident);
    static void AddKey(TSection& section, const QString& name, const QString& value);
    static void RebuildIndex(TSection& section);
    void RebuildSectionIndex();

    QString m_fileName;
    TPathTrust m_trust = TPathTrust::Named;
    TEncoding m_encoding;
    std::vector<TSection> m_sections;
    // Open addressing over m_sections by the folded name's hash: a slot holds a position in
    // m_sections or -1. Four bytes a slot instead of a node and a folded copy of every name.
    std::vector<int> m_sectionSlots;
};
