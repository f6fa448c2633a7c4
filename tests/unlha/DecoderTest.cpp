// The decoder of -lh5- to -lh7- members against the system's .lzh reader on the same members,
// and on damaged data, and the library's extraction through it.
#include "unlha/LhaArchive.h"
#include "unlha/LzhDecoder.h"
#include "unlha/Unlha.h"

#include "tests/support/TestSupport.h"

extern "C" {
#include <lhasa.h>
}

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One member as the system's reader sees it: method, sizes, where its packed bytes lie in the
// archive, and its bytes as that reader decodes them.
struct TReferenceMember
{
    std::string Name;
    std::string Method;
    std::uint64_t Size = 0;
    std::uint64_t PackedAt = 0;
    std::uint64_t Packed = 0;
    QByteArray Bytes;
};

// The fixtures have no stub before their first header: each member's packed bytes follow its
// header, and the next header follows them.
std::vector<TReferenceMember> ReferenceMembers(const QString& archive)
{
    std::vector<TReferenceMember> members;
    std::FILE* file = std::fopen(QFile::encodeName(archive).constData(), "rb");
    if (file == nullptr)
        return members;
    LHAInputStream* stream = lha_input_stream_from_FILE(file);
    LHAReader* reader = lha_reader_new(stream);
    std::uint64_t at = 0;
    while (LHAFileHeader* header = lha_reader_next_file(reader)) {
        TReferenceMember m;
        m.Name = header->filename != nullptr ? header->filename : "";
        m.Method.assign(header->compress_method, strnlen(header->compress_method, sizeof header->compress_method));
        m.Size = header->length;
        m.PackedAt = at + header->raw_data_len;
        m.Packed = header->compressed_length;
        at = m.PackedAt + m.Packed;
        char buffer[4096];
        for (std::size_t n; (n = lha_reader_read(reader, buffer, sizeof buffer)) > 0;)
            m.Bytes.append(buffer, qsizetype(n));
        members.push_back(m);
    }
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    std::fclose(file);
    return members;
}

// Decodes packed bytes in steps of `step`; -1 in `last` when the decoder gave up.
QByteArray Decode(const std::string& method, std::uint64_t size, const QByteArray& packed, std::size_t step,
                  std::ptrdiff_t& last)
{
    std::size_t at = 0;
    unlha::TLzhDecoder decoder(unlha::TLzhDecoder::WindowBits(method), size, std::uint64_t(packed.size()),
                               [&](unsigned char* to, std::size_t count) {
                                   const std::size_t n = std::min(count, std::size_t(packed.size()) - at);
                                   std::memcpy(to, packed.constData() + at, n);
                                   at += n;
                                   return n;
                               });
    QByteArray out;
    std::vector<unsigned char> buffer(step);
    for (;;) {
        last = decoder.Read(buffer.data(), step);
        if (last > 0)
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(last));
        if (last < std::ptrdiff_t(step))
            return out;
    }
}

QByteArray PackedBytes(const QByteArray& archive, const TReferenceMember& m)
{
    return archive.mid(qsizetype(m.PackedAt), qsizetype(m.Packed));
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Members of every method the decoder takes, of one block and of several (a logger's text of
// 150 KB), with bytes of every value, long runs and far matches: the decoder's bytes are the
// system reader's, whatever the step they are asked for in.
TEST(UnlhaDecoder, GivesTheBytesTheSystemsReaderGives)
{
    int decoded = 0;
    for (const char* fixture : {"methods_lh5.lzh", "methods_lh6.lzh", "methods_lh7.lzh", "members_lh5.lzh"}) {
        const QString path = kvtest::FixturePath("data", fixture);
        const QByteArray archive = ReadAll(path);
        const std::vector<TReferenceMember> members = ReferenceMembers(path);
        ASSERT_FALSE(members.empty()) << fixture;
        for (const TReferenceMember& m : members) {
            if (unlha::TLzhDecoder::WindowBits(m.Method) == 0)
                continue;
            ASSERT_EQ(m.Bytes.size(), qsizetype(m.Size)) << fixture << ' ' << m.Name;
            for (const std::size_t step : {std::size_t(1), std::size_t(4093), std::size_t(1) << 20}) {
                std::ptrdiff_t last = 0;
                const QByteArray got = Decode(m.Method, m.Size, PackedBytes(archive, m), step, last);
                EXPECT_GE(last, 0) << fixture << ' ' << m.Name << ' ' << step;
                EXPECT_TRUE(got == m.Bytes) << fixture << ' ' << m.Name << ' ' << step;
            }
            ++decoded;
        }
    }
    // The fixtures hold what they are meant to: -lh5- to -lh7- members, one of several blocks.
    EXPECT_GE(decoded, 6);
    const std::vector<TReferenceMember> log = ReferenceMembers(kvtest::FixturePath("data", "methods_lh5.lzh"));
    ASSERT_EQ(log.front().Name, "log.csv");
    EXPECT_GT(log.front().Size, 140000u);
    EXPECT_TRUE(log.front().Bytes.startsWith("time,temperature,humidity,note\n"));
}

// Damaged packed data never makes the decoder give more than the member's size or read past
// its data: data cut short, a member that claims more than its data holds, and bytes changed
// anywhere end in -1 or in exactly the claimed size (whose checksum then tells); a member that
// claims less gives that many of its bytes.
TEST(UnlhaDecoder, DamagedDataEndsTheDecodingOrComesOutAtItsSize)
{
    const QString path = kvtest::FixturePath("data", "methods_lh5.lzh");
    const QByteArray archive = ReadAll(path);
    const TReferenceMember m = ReferenceMembers(path).front();
    const QByteArray packed = PackedBytes(archive, m);

    std::ptrdiff_t last = 0;
    Decode(m.Method, m.Size, packed.left(packed.size() / 2), 65536, last);
    EXPECT_EQ(last, -1) << "cut short";
    Decode(m.Method, m.Size + 1000, packed, 65536, last);
    EXPECT_EQ(last, -1) << "claims more";
    const QByteArray fewer = Decode(m.Method, m.Size - 1000, packed, 65536, last);
    EXPECT_GE(last, 0);
    EXPECT_TRUE(fewer == m.Bytes.left(qsizetype(m.Size) - 1000)) << "claims less";

    int failed = 0;
    for (int k = 0; k < 64; ++k) {
        QByteArray bad = packed;
        const qsizetype at = qsizetype(k) * (packed.size() - 1) / 63;
        bad[at] = char(bad[at] ^ (0x81 >> (k % 8)));
        const QByteArray got = Decode(m.Method, m.Size, bad, 65536, last);
        if (last < 0)
            ++failed;
        else
            EXPECT_EQ(got.size(), qsizetype(m.Size)) << "byte " << at;
        EXPECT_LE(got.size(), qsizetype(m.Size)) << "byte " << at;
    }
    // Most changes break a code or a match on the way.
    EXPECT_GT(failed, 0);
}

// The library extracts -lh6- and -lh7- members through the decoder as the system's reader
// decodes them, and a changed byte in an -lh5- member's data fails the extraction as damaged
// data and leaves no file.
TEST(UnlhaDecoder, TheLibraryExtractsThroughItAndRefusesDamagedMembers)
{
    kvtest::TempDir out;
    for (const char* fixture : {"methods_lh6.lzh", "methods_lh7.lzh"}) {
        const QString path = kvtest::FixturePath("data", fixture);
        const TReferenceMember m = ReferenceMembers(path).front();
        ASSERT_EQ(unlha::ExtractMember(QFile::encodeName(path).toStdString(), u"mixed.bin",
                                       QFile::encodeName(out.Path()).toStdString(), true),
                  UNLHA_OK)
            << fixture;
        EXPECT_TRUE(ReadAll(out.File("mixed.bin")) == m.Bytes) << fixture;
    }

    const QString path = kvtest::FixturePath("data", "methods_lh5.lzh");
    QByteArray archive = ReadAll(path);
    const TReferenceMember m = ReferenceMembers(path).front();
    const qsizetype at = qsizetype(m.PackedAt + m.Packed / 2);
    archive[at] = char(archive[at] ^ 0x10);
    const QString bad = out.Write("bad.lzh", archive);
    kvtest::TempDir into;
    EXPECT_EQ(unlha::ExtractMember(QFile::encodeName(bad).toStdString(), u"log.csv",
                                   QFile::encodeName(into.Path()).toStdString(), true),
              UNLHA_ERROR_DATA);
    EXPECT_TRUE(QDir(into.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
