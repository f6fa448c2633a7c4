#include "platform/rtl/IniFile.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString Folded(const QString& name)
{
    return name.toCaseFolded();
}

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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : m_fileName(fileName)
{
    LoadFromFile();
}

TMemIniFile::TMemIniFile(const QString& fileName, const TEncoding& encoding)
    : m_fileName(fileName), m_encoding(encoding)
{
    LoadFromFile();
}

void TMemIniFile::Rename(const QString& fileName, bool reload)
{
    m_fileName = fileName;
    if (reload) {
        Clear();
        LoadFromFile();
    }
}

void TMemIniFile::LoadFromFile()
{
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(m_fileName, file.errorString()));

    int markLength = 0;
    if (const std::optional<TEncoding> marked = TEncoding::DetectPreamble(bytes, &markLength, false))
        m_encoding = *marked;
    else if (HasNonAscii(bytes) && IsValidUtf8(bytes))
        m_encoding = TEncoding::UTF8();
    else
        m_encoding = TEncoding::ANSI();
    ParseLines(m_encoding.GetString(bytes));
}

void TMemIniFile::ParseLines(const QString& text)
{
    TStringList lines;
    lines.SetText(text);
    SetStrings(lines);
}

void TMemIniFile::SetStrings(const TStringList& lines)
{
    Clear();
    TSection* current = nullptr;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = Trim(lines[i]);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = Trim(line.mid(1, line.size() - 2));
            current = FindSection(name);
            if (!current)
                current = &AddSection(name);
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            AddKey(*current, line, QString());
        else
            AddKey(*current, TrimRight(line.left(eq)), TrimLeft(line.mid(eq + 1)));
    }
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

void TMemIniFile::Clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
}

QString TMemIniFile::ReadString(const QString& section, const QString& ident,
                                const QString& defaultValue) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return defaultValue;
    const TKey* key = FindKey(*s, ident);
    return key ? key->value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool TMemIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    if (text.isEmpty())
        return defaultValue;
    double value = 0.0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    TSection* s = FindSection(section);
    if (!s)
        s = &AddSection(section);
    const auto found = s->index.constFind(Folded(ident));
    if (found != s->index.constEnd())
        s->keys[static_cast<size_t>(*found)].value = value;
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
    WriteString(section, ident, FloatToStr(value));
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
    return s && FindKey(*s, ident);
}

void TMemIniFile::EraseSection(const QString& section)
{
    const auto found = m_sectionIndex.constFind(Folded(section));
    if (found == m_sectionIndex.constEnd())
        return;
    m_sections.erase(m_sections.begin() + *found);
    RebuildSectionIndex();
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TSection* s = FindSection(section);
    if (!s)
        return;
    const auto found = s->index.constFind(Folded(ident));
    if (found == s->index.constEnd())
        return;
    s->keys.erase(s->keys.begin() + *found);
    RebuildIndex(*s);
}

QByteArray TMemIniFile::ToBytes() const
{
    TStringList lines;
    GetStrings(lines);
    lines.SetLineBreak(QStringLiteral("\r\n"));
    QByteArray bytes = m_encoding.GetPreamble();
    bytes += m_encoding.GetBytes(lines.Text());
    return bytes;
}

bool TMemIniFile::UpdateFile(QString* error) const
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("No file name."));
    const QByteArray bytes = ToBytes();
    // The new text goes to a temporary file beside the target and is renamed over it only
    // when it was written completely, so a crash or a full disk never leaves half a file.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot create file \"%1\". %2").arg(m_fileName, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, reason));
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, file.errorString()));
    return true;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const
{
    const auto found = m_sectionIndex.constFind(Folded(name));
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[static_cast<size_t>(*found)];
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name)
{
    const auto found = m_sectionIndex.constFind(Folded(name));
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections[static_cast<size_t>(*found)];
}

TMemIniFile::TSection& TMemIniFile::AddSection(const QString& name)
{
    m_sectionIndex.insert(Folded(name), static_cast<int>(m_sections.size()));
    m_sections.push_back(TSection{name, {}, {}});
    return m_sections.back();
}

const TMemIniFile::TKey* TMemIniFile::FindKey(const TSection& section, const QString& ident)
{
    const auto found = section.index.constFind(Folded(ident));
    return found == section.index.constEnd() ? nullptr : &section.keys[static_cast<size_t>(*found)];
}

void TMemIniFile::AddKey(TSection& section, const QString& name, const QString& value)
{
    // A key line repeated in a file is kept as it stands, but lookups see its first line.
    const QString folded = Folded(name);
    if (!section.index.contains(folded))
        section.index.insert(folded, static_cast<int>(section.keys.size()));
    section.keys.push_back(TKey{name, value});
}

void TMemIniFile::RebuildIndex(TSection& section)
{
    section.index.clear();
    for (size_t i = 0; i < section.keys.size(); ++i) {
        const QString folded = Folded(section.keys[i].name);
        if (!section.index.contains(folded))
            section.index.insert(folded, static_cast<int>(i));
    }
}

void TMemIniFile::RebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(Folded(m_sections[i].name), static_cast<int>(i));
}
