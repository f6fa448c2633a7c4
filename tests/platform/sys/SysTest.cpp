#include "platform/sys/Spawn.h"
#include "platform/sys/SysEnv.h"
#include "platform/sys/SysInfo.h"
#include "platform/sys/VersionBlock.h"

#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <elf.h>

namespace {

// An environment made of the given variables only.
std::function<std::optional<QString>(const QString&)> EnvOf(std::map<QString, QString> vars)
{
    return [vars](const QString& name) -> std::optional<QString> {
        const auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(SysInfo, JapaneseUiFollowsTheFirstLocaleVariableThatIsSet)
{
    struct Case
    {
        std::map<QString, QString> env;
        bool japanese;
        quint16 localeId;
    };
    const Case cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, true, 0x0411},
        {{{"LANG", "ja"}}, true, 0x0411},
        {{{"LANG", "en_US.UTF-8"}}, false, 0x0409},
        {{{"LANG", "en_GB.UTF-8"}}, false, 0x0809},
        {{{"LANG", "de_DE.UTF-8"}}, false, 0x0407},
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, false, 0x0409},         // LC_ALL decides
        {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "en_US"}}, true, 0x0411}, // before LANG
        {{{"LC_ALL", ""}, {"LANG", "ja_JP"}}, true, 0x0411},                 // empty counts as unset
        {{}, false, 0x0409},
        {{{"LANG", "jv_ID"}}, false, 0x0409}, // Javanese is not "ja"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env.empty() ? QString("none").toStdString() : c.env.begin()->second.toStdString());
        TScopedEnv env(EnvOf(c.env));
        EXPECT_EQ(IsJapaneseUI(), c.japanese);
        EXPECT_EQ(UserLocaleId(), c.localeId);
    }
}

TEST(SysInfo, OsVersionTextFromOsReleaseAndKernel)
{
    const QString release = QStringLiteral(
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    EXPECT_EQ(FormatOSVersionText(release, QStringLiteral("6.1.0-18-amd64"), QStringLiteral("x86_64")),
              QStringLiteral("Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"));
    EXPECT_EQ(FormatOSVersionText(QStringLiteral("NAME=Alpine\n"), QStringLiteral("5.15.143rc1"),
                                  QStringLiteral("i686")),
              QStringLiteral("Alpine (Version 5.15, Build 143, 32-bit Edition)"));
    EXPECT_EQ(FormatOSVersionText(QString(), QString(), QString()),
              QStringLiteral("Linux (Version 0.0, Build 0, 32-bit Edition)"));
    EXPECT_TRUE(CurrentOSVersionText().contains(QLatin1String("(Version ")));
}

TEST(SysInfo, NetworkSourceOfPathTakesTheDeepestMount)
{
    const QString mountInfo =
        QStringLiteral("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "40 22 0:50 / /mnt/share rw shared:20 - nfs4 fileserver:/export/share rw\n"
                       "41 40 8:2 / /mnt/share/local rw - ext4 /dev/sdb1 rw\n"
                       "42 22 0:51 / /home/u/My\\040Drive rw - cifs //srv/My\\040Docs rw\n"
                       "43 22 0:52 / /media/remote rw - fuse.sshfs u@host:/data rw\n"
                       "garbage line\n");
    struct Case
    {
        const char* path;
        const char* source;
    };
    const Case cases[] = {
        {"/mnt/share/a/b.ini", "fileserver:/export/share"},
        {"/mnt/share", "fileserver:/export/share"},
        {"/mnt/shared/x", ""},      // not below the mount point
        {"/mnt/share/local/x", ""}, // a local file system mounted inside
        {"/home/u/My Drive/k.ini", "//srv/My Docs"},
        {"/media/remote/k", "u@host:/data"},
        {"/usr/bin/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NetworkSourceOfPath(QString::fromUtf8(c.path), mountInfo), QString::fromUtf8(c.source));
    }
}

TEST(SysInfo, SystemErrorText)
{
    EXPECT_EQ(SystemErrorText(2), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(SystemErrorText(13).isEmpty());
}

TEST(VersionBlock, ParsesTheBlockOutOfSurroundingBytes)
{
    QByteArray bytes("\x7f"
                     "ELF some code\0\0",
                     16);
    bytes += KV_VERSION_BLOCK_TEXT("Test file");
    bytes += QByteArray("\0trailing", 9);
    TVersionBlock block;
    ASSERT_TRUE(ParseVersionBlock(bytes, block));
    ASSERT_EQ(block.Translations.size(), 1);
    EXPECT_EQ(block.Translations[0].Language, 0x0409);
    EXPECT_EQ(block.Translations[0].CodePage, 0x04b0);
    EXPECT_EQ(block.Strings.value(QStringLiteral("040904b0\\FileDescription")), QStringLiteral("Test file"));
    EXPECT_EQ(block.Strings.value(QStringLiteral("040904b0\\FileVersion")),
              QStringLiteral(KURVEX_FILE_VERSION));
    EXPECT_EQ(block.Strings.value(QStringLiteral("040904b0\\CompanyName")), QStringLiteral("VESTRA"));

    // A block without its end marker is no block.
    QByteArray cut = KV_VERSION_BLOCK_TEXT("x");
    cut.chop(5);
    EXPECT_FALSE(ParseVersionBlock(cut, block));
    EXPECT_FALSE(ParseVersionBlock(QByteArray("no block here"), block));
}

TEST(VersionBlock, TheRunningBinaryCarriesItsBlock)
{
    TVersionBlock block;
    ASSERT_TRUE(ReadVersionBlock(QStringLiteral("/proc/self/exe"), block));
    EXPECT_EQ(block.Strings.value(QStringLiteral("040904b0\\ProductName")), QStringLiteral("Kurvex"));
}

// Where the section `.kv_version` of a 64-bit ELF file and its name lie in the file.
struct TVersionSection
{
    qsizetype Offset = -1;
    qsizetype Size = 0;
    qsizetype NameAt = -1;
};
TVersionSection FindVersionSection(const QByteArray& elf)
{
    if (elf.size() < qsizetype(sizeof(Elf64_Ehdr)))
        return {};
    // A copy of the program read whole: its headers lie aligned in the buffer.
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(elf.constData());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(elf.constData() + header.e_shoff);
    const qsizetype names = qsizetype(sections[header.e_shstrndx].sh_offset);
    for (const Elf64_Shdr& section : std::span(sections, header.e_shnum))
        if (std::strcmp(elf.constData() + names + section.sh_name, ".kv_version") == 0)
            return {qsizetype(section.sh_offset), qsizetype(section.sh_size),
                    names + qsizetype(section.sh_name)};
    return {};
}

// A program file holds its block in a section of its own, which the section table finds: a
// copy of this very program with the description changed in that section gives the changed
// one (read from the file, and from the section: the tests' own block texts come earlier in
// this file), also when the file is longer than any file searched whole (a build with its
// debugging information). A table that leads nowhere (past the end, or without the section)
// leaves the block to the search for its marker, as for any other file.
TEST(VersionBlock, AProgramFilesBlockComesFromItsSection)
{
    QFile self(QStringLiteral("/proc/self/exe"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    QByteArray program = self.readAll();
    const TVersionSection section = FindVersionSection(program);
    const qsizetype offset = section.Offset;
    const qsizetype size = section.Size;
    ASSERT_GT(offset, 0);
    const QByteArray description = "FileDescription=Kurvex graph plotter\n";
    const qsizetype at = program.indexOf(description, offset);
    ASSERT_TRUE(at > 0 && at + description.size() <= offset + size);
    program.replace(at, description.size(), "FileDescription=Kurvex graph PATCHED\n");
    const qsizetype name = section.NameAt;
    const struct
    {
        const char* What;
        std::function<void(QByteArray&)> Change;
        bool FromSection;
        qint64 GrownTo = 0; // the file's length after zeros appended (holes, taking no space)
    } cases[] = {
        {"as built", [](QByteArray&) {}, true},
        {"grown to a gigabyte", [](QByteArray&) {}, true, qint64(1) << 30},
        {"section table past the end",
         [](QByteArray& bytes) {
             qToLittleEndian<quint64>(quint64(1) << 40, bytes.data() + offsetof(Elf64_Ehdr, e_shoff));
         },
         false},
        {"no such section", [name](QByteArray& bytes) { bytes[name + 1] = 'X'; }, false},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        QByteArray bytes = program;
        c.Change(bytes);
        TVersionBlock expected;
        if (c.FromSection)
            expected.Strings.insert(QStringLiteral("040904b0\\FileDescription"),
                                    QStringLiteral("Kurvex graph PATCHED"));
        else
            ASSERT_TRUE(ParseVersionBlock(bytes, expected));
        const QString path = dir.Write(QString::fromLatin1(c.What), bytes);
        if (c.GrownTo > 0) {
            ASSERT_TRUE(QFile(path).resize(c.GrownTo)) << c.What;
        }
        TVersionBlock block;
        ASSERT_TRUE(ReadVersionBlock(path, block)) << c.What;
        const QString key = QStringLiteral("040904b0\\FileDescription");
        EXPECT_EQ(block.Strings.value(key), expected.Strings.value(key)) << c.What;
    }
}

// A file read again after it changed gives its new block, also when the change kept its size
// (a new build of the same length); one without a block gives none.
TEST(VersionBlock, AChangedFileIsReadAgain)
{
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("program"));
    const struct
    {
        QByteArray Bytes;
        const char* Description;
        bool Touch;
    } steps[] = {
        {QByteArray("head ") + KV_VERSION_BLOCK_TEXT("First"), "First", false},
        {QByteArray("head ") + KV_VERSION_BLOCK_TEXT("Other"), "Other", true},
        {QByteArray("longer head ") + KV_VERSION_BLOCK_TEXT("Third"), "Third", false},
        {QByteArray("no block at all"), nullptr, false},
    };
    for (const auto& step : steps) {
        dir.Write(QStringLiteral("program"), step.Bytes);
        if (step.Touch) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                         QFileDevice::FileModificationTime));
        }
        TVersionBlock block;
        EXPECT_EQ(ReadVersionBlock(path, block), step.Description != nullptr) << step.Bytes.constData();
        if (step.Description != nullptr) {
            EXPECT_EQ(block.Strings.value(QStringLiteral("040904b0\\FileDescription")),
                      QString::fromLatin1(step.Description));
        }
    }
}

TEST(VersionBlock, TranslationChoice)
{
    const TVersionTranslation en{0x0409, 0x04b0};
    const TVersionTranslation ja{0x0411, 0x04b0};
    const TVersionTranslation enGb{0x0809, 0x04b0};
    struct Case
    {
        QList<TVersionTranslation> list;
        quint16 locale;
        int expected;
    };
    const Case cases[] = {
        {{en, ja}, 0x0411, 1},   // exact
        {{en, ja}, 0x0407, 0},   // German: the first
        {{ja}, 0x0409, 0},       // one translation is always taken
        {{en, enGb}, 0x0c09, 1}, // no exact match: the last with the same primary language
        {{enGb, en, ja}, 0x0409, 1}, {{}, 0x0409, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(SelectTranslation(c.list, c.locale), c.expected);
    }
    EXPECT_EQ(TranslationPrefix(ja), QStringLiteral("041104b0\\"));
}

TEST(Spawn, SplitsCommandLinesWithDoubledQuotes)
{
    struct Case
    {
        const char* line;
        QStringList args;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"\"/opt/My App/prog\" \"%1\"", {"/opt/My App/prog", "%1"}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog ab\"c d\"e", {"prog", "abc de"}},
        {"C:\\dir\\p.exe x\\y", {"C:\\dir\\p.exe", "x\\y"}},
        {"prog \"open", {"prog", "open"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.args);
    }
}

// The exit code once the process has ended (the ceiling only guards against a hang); -1 then.
int WaitExit(pid_t pid)
{
    std::optional<int> code;
    kvtest::PollUntil([&] { return (code = TryReapProcess(pid)).has_value(); });
    return code.value_or(-1);
}

TEST(Spawn, StartsProgramsWithoutAShell)
{
    kvtest::TempDir dir;
    const QString out = dir.File(QStringLiteral("out.txt"));
    const QString script = dir.Write(QStringLiteral("s.sh"),
                                     "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" \"$(pwd)\" > \"$2\"\nexit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const TSpawnResult ok = SpawnProcess({QStringLiteral("/bin/true")}, QString());
    ASSERT_GT(ok.Pid, 0);
    EXPECT_EQ(WaitExit(ok.Pid), 0);

    const TSpawnResult three =
        SpawnProcess({script, QStringLiteral("a b; $(touch x) `y`"), out}, QStringLiteral("/"));
    ASSERT_GT(three.Pid, 0);
    EXPECT_EQ(WaitExit(three.Pid), 3);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("2|a b; $(touch x) `y`|/|"));

    const TSpawnResult missing = SpawnProcess({dir.File(QStringLiteral("no-such-program"))}, QString());
    EXPECT_EQ(missing.Pid, -1);
    EXPECT_EQ(missing.Error, 2);
    EXPECT_EQ(SpawnProcess({}, QString()).Pid, -1);
}

} // namespace
