#include "platform/sys/VersionBlock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <mutex>
#include <vector>

#include <elf.h>

// The program's own block; the tests and the program alike link it.
KV_DEFINE_VERSION_BLOCK(kv_version_block_kurvex, "Kurvex graph plotter")

namespace {

// Built at run time, so the search text itself never matches inside this binary.
QByteArray BlockMagic()
{
    QByteArray m;
    m += '\x7f';
    m += "KVVERSION";
    m += "BLOCK\n";
    return m;
}

QByteArray BlockEnd()
{
    QByteArray m;
    m += '\x7f';
    m += "END\n";
    return m;
}

// A file searched whole for the block's marker is at most this long. A program file's section
// is read whatever the file's length: a build with its debugging information can pass this.
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;
constexpr qsizetype kMaxBlockBytes = 64 * 1024;

// Reads `count` bytes at `offset`; empty when the file has fewer.
QByteArray ReadAt(QFile& file, quint64 offset, quint64 count)
{
    if (offset > quint64(file.size()) || count > quint64(file.size()) - offset || !file.seek(qint64(offset)))
        return QByteArray();
    QByteArray bytes = file.read(qint64(count));
    return bytes.size() == qsizetype(count) ? bytes : QByteArray();
}

// The bytes of the section `.kv_version` of a 64-bit little-endian ELF file (the program and
// its libraries): a few hundred bytes, where finding the block by its marker would read the
// whole program file. Empty for any other file, or one without that section.
QByteArray VersionSectionBytes(QFile& file)
{
    const QByteArray head = ReadAt(file, 0, sizeof(Elf64_Ehdr));
    if (head.isEmpty())
        return QByteArray();
    Elf64_Ehdr header;
    std::memcpy(&header, head.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
        return QByteArray();
    const QByteArray table = ReadAt(file, header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr));
    if (table.isEmpty())
        return QByteArray();
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), table.constData(), std::size_t(table.size()));
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_type != SHT_STRTAB || names.sh_size > quint64(kMaxBlockBytes))
        return QByteArray();
    const QByteArray nameBytes = ReadAt(file, names.sh_offset, names.sh_size);
    static const char wanted[] = ".kv_version";
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 ||
            section.sh_size > quint64(kMaxBlockBytes) || section.sh_name >= quint64(nameBytes.size()) ||
            quint64(nameBytes.size()) - section.sh_name < sizeof wanted ||
            std::memcmp(nameBytes.constData() + section.sh_name, wanted, sizeof wanted) != 0)
            continue;
        return ReadAt(file, section.sh_offset, section.sh_size);
    }
    return QByteArray();
}

} // namespace

bool ParseVersionBlock(const QByteArray& bytes, TVersionBlock& block)
{
    block = TVersionBlock();
    const QByteArray magic = BlockMagic();
    // A program file is megabytes long: the search jumps from one (rare) first byte of the
    // marker to the next instead of trying every position.
    qsizetype start = -1;
    const char* const begin = bytes.constData();
    const char* const stop = begin + bytes.size();
    for (const char* at = begin; stop - at >= magic.size();) {
        at = static_cast<const char*>(std::memchr(at, magic[0], std::size_t(stop - at)));
        if (at == nullptr || stop - at < magic.size())
            break;
        if (std::memcmp(at, magic.constData(), std::size_t(magic.size())) == 0) {
            start = at - begin;
            break;
        }
        ++at;
    }
    if (start < 0)
        return false;
    const qsizetype body = start + magic.size();
    const qsizetype end = bytes.indexOf(BlockEnd(), body);
    if (end < 0 || end - body > kMaxBlockBytes)
        return false;
    const QList<QByteArray> lines = bytes.mid(body, end - body).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq));
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == QLatin1String("Translation")) {
            for (const QString& pair : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                bool okLang = false;
                bool okPage = false;
                const uint lang = pair.left(4).toUInt(&okLang, 16);
                const uint page = pair.mid(4).toUInt(&okPage, 16);
                if (pair.size() == 8 && okLang && okPage)
                    block.Translations.append({quint16(lang), quint16(page)});
            }
        } else {
            block.Strings.insert(key, value);
        }
    }
    return true;
}

bool ReadVersionBlock(const QString& path, TVersionBlock& block)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The program asks for its own block several times a start (splash, settings, project):
    // the last file read is remembered with its size and time, and read again when they change.
    struct TLastRead
    {
        QString Path;
        qint64 Size = -1;
        QDateTime Modified;
        bool Found = false;
        TVersionBlock Block;
    };
    static std::mutex guard;
    static TLastRead last;
    const QFileInfo info(file);
    const QDateTime modified = info.lastModified();
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (last.Path == path && last.Size == file.size() && last.Modified == modified &&
            modified.isValid()) {
            block = last.Block;
            return last.Found;
        }
    }
    // The program's files hold their block in a section of its own, found from the file's
    // section table; any other file is searched for the block's marker.
    bool found = ParseVersionBlock(VersionSectionBytes(file), block);
    if (!found && file.size() <= kMaxFileBytes) {
        if (uchar* mapped = file.map(0, file.size())) {
            const QByteArray view =
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
            found = ParseVersionBlock(view, block);
            file.unmap(mapped);
        } else if (file.seek(0)) {
            found = ParseVersionBlock(file.readAll(), block);
        }
    }
    const std::lock_guard<std::mutex> lock(guard);
    last = TLastRead{path, file.size(), modified, found, block};
    return found;
}

TVersionBlock LinkedVersionBlock()
{
    TVersionBlock block;
    ParseVersionBlock(QByteArray::fromRawData(kv_version_block_kurvex, sizeof kv_version_block_kurvex - 1),
                      block);
    return block;
}

int SelectTranslation(const QList<TVersionTranslation>& translations, quint16 localeId)
{
    if (translations.isEmpty())
        return -1;
    int chosen = 0;
    if (translations.size() >= 2) {
        for (int i = 0; i < translations.size(); ++i) {
            const quint16 lang = translations[i].Language;
            if (lang == localeId)
                return i;
            if ((lang & 0x3ff) == (localeId & 0x3ff))
                chosen = i;
        }
    }
    return chosen;
}

QString TranslationPrefix(const TVersionTranslation& t)
{
    return QStringLiteral("%1%2\\")
        .arg(t.Language, 4, 16, QLatin1Char('0'))
        .arg(t.CodePage, 4, 16, QLatin1Char('0'));
}
