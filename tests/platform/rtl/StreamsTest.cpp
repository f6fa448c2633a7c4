/*
 * Checks the memory and file streams, for the most part with one set of parameterised tests that
 * run over both kinds through the TStream interface. Make() hands such a test an empty stream; the
 * test writes, moves the position and reads back, so the order of its steps matters because they
 * share that position. File content is verified through QFile rather than through TFileStream, so
 * a mistake in the stream class can't cancel itself out. The last tests cover what belongs to one
 * kind: open modes and refused opens for files, loading, saving and clearing for memory.
 */
#include "platform/rtl/Streams.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// A file that can't be opened yields a text that no test expects as content, so the comparison
// itself reports the failure.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// The same behaviour is expected of both stream kinds, so each test runs over both.
class StreamKinds : public ::testing::TestWithParam<bool>
{
protected:
    // The parameter picks the kind: true is a file, false is memory. A second call within one test
    // opens the same s.bin and empties it, so the first file stream's content is gone by then.
    std::unique_ptr<TStream> Make()
    {
        if (GetParam())
            return std::make_unique<TFileStream>(m_dir.File("s.bin"), fmCreate);
        return std::make_unique<TMemoryStream>();
    }
    // Held by the fixture, so the folder outlives the streams, which are locals of the test
    // bodies.
    kvtest::TempDir m_dir;
};

TEST_P(StreamKinds, PositionSizeSeekReadWrite)
{
    auto s = Make();
    EXPECT_EQ(s->Size(), 0);
    s->WriteBytes("hello world");
    EXPECT_EQ(s->Position(), 11);
    EXPECT_EQ(s->Size(), 11);

    // The rows build on each other, starting at 11 of 11 bytes: -2 from 6 gives 4, -5 from the end
    // gives 6, -99 stops at 0 instead of going negative, and 3 behind the end is accepted as 14.
    struct SeekCase {
        qint64 offset;
        TSeekOrigin origin;
        qint64 expected;
    } seeks[] = {
        {0, TSeekOrigin::soBeginning, 0}, {6, TSeekOrigin::soBeginning, 6}, {-2, TSeekOrigin::soCurrent, 4},
        {-5, TSeekOrigin::soEnd, 6},      {-99, TSeekOrigin::soCurrent, 0}, {3, TSeekOrigin::soEnd, 14},
    };
    for (const auto& c : seeks)
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.expected);

    s->SetPosition(6);
    char buf[16] = {};
    EXPECT_EQ(s->Read(buf, 16), 5); // short read at the end, no error
    EXPECT_EQ(QByteArray(buf, 5), "world");
    EXPECT_EQ(s->Read(buf, 4), 0);

    // Writing past the end fills the gap with zeros.
    s->SetPosition(13);
    s->WriteBytes("!");
    s->SetPosition(0);
    // The explicit length keeps the zero bytes of the literal: 11 bytes of text, the gap at 11 and
    // 12, the new byte at 13.
    EXPECT_EQ(s->ReadBytes(), QByteArray("hello world\0\0!", 14));

    // Overwrite in the middle keeps the size.
    s->SetPosition(0);
    s->WriteBytes("J");
    EXPECT_EQ(s->Size(), 14);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadBytes(5), "Jello");
}

TEST_P(StreamKinds, SetSizeTruncatesAndExtends)
{
    auto s = Make();
    s->WriteBytes("abcdef");
    s->SetSize(3);
    EXPECT_EQ(s->Size(), 3);
    EXPECT_EQ(s->Position(), 3); // pulled back from 6
    s->SetPosition(1);
    // Growing leaves the position alone, and the two added bytes read as zeros.
    s->SetSize(5);
    EXPECT_EQ(s->Position(), 1);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadBytes(), QByteArray("abc\0\0", 5));
    s->SetSize(0);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Position(), 0);
}

TEST_P(StreamKinds, ReadBufferRaisesOnShortData)
{
    auto s = Make();
    s->WriteBytes("abc");
    s->SetPosition(1);
    char buf[4];
    EXPECT_THROW(s->ReadBuffer(buf, 3), EFileError);
    s->SetPosition(0);
    EXPECT_NO_THROW(s->ReadBuffer(buf, 3));
    // The stream stands at its end here, but a request for no bytes can't fall short.
    EXPECT_NO_THROW(s->ReadBuffer(buf, 0));
}

TEST_P(StreamKinds, CopyFrom)
{
    TMemoryStream source;
    // The odd size leaves a remainder for a copy made in even-sized blocks, and the scattered
    // marks reveal blocks that were lost or swapped.
    QByteArray big(3 * 1024 * 1024 + 17, 'x');
    for (int i = 0; i < big.size(); i += 4099)
        big[i] = static_cast<char>(i % 251);
    source.WriteBytes(big);

    // Count 0 copies the whole source from its beginning, wherever it stood.
    auto s = Make();
    // Moves the target to 1, which shows that the copy lands at the target's position.
    s->WriteBytes("<");
    source.SetPosition(100);
    EXPECT_EQ(s->CopyFrom(source, 0), big.size());
    s->SetPosition(1);
    EXPECT_EQ(s->ReadBytes(), big);

    // A count copies from the current position on.
    auto t = Make();
    source.SetPosition(10);
    EXPECT_EQ(t->CopyFrom(source, 5), 5);
    EXPECT_EQ(source.Position(), 15);
    t->SetPosition(0);
    EXPECT_EQ(t->ReadBytes(), big.mid(10, 5));

    // Asking for more than the source holds is an error.
    source.SetPosition(big.size() - 2);
    EXPECT_THROW(t->CopyFrom(source, 5), EFileError);
}

INSTANTIATE_TEST_SUITE_P(, StreamKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

// Inner scopes close one stream before the file is read or opened again.
TEST(FileStream, OpenModes)
{
    kvtest::TempDir dir;
    const QString path = dir.Write("a.txt", "0123456789");

    {
        TFileStream read(path, fmOpenRead | fmShareDenyWrite);
        EXPECT_EQ(read.Size(), 10);
        // Write reports failure by its count, WriteBuffer by an exception.
        EXPECT_EQ(read.Write("x", 1), 0); // read-only: nothing written
        EXPECT_THROW(read.WriteBuffer("x", 1), EFileError);
    }
    {
        // Opening for writing keeps the old content: just bytes 2 and 3 change.
        TFileStream write(path, fmOpenWrite);
        write.SetPosition(2);
        write.WriteBytes("ab");
    }
    EXPECT_EQ(FileBytes(path), "01ab456789");
    {
        TFileStream rw(path, fmOpenReadWrite);
        rw.Seek(0, TSeekOrigin::soEnd);
        rw.WriteBytes("!");
        rw.SetPosition(0);
        EXPECT_EQ(rw.ReadBytes(3), "01a");
    }
    EXPECT_EQ(FileBytes(path), "01ab456789!");
    {
        TFileStream create(path, fmCreate); // truncates an existing file
        EXPECT_EQ(create.Size(), 0);
        create.WriteBytes("new");
        EXPECT_TRUE(create.Flush());
    }
    EXPECT_EQ(FileBytes(path), "new");
}

TEST(FileStream, OpeningFailuresRaise)
{
    kvtest::TempDir dir;
    struct Case {
        const char* name;
        QString path;
        unsigned mode;
    } cases[] = {
        {"missing file", dir.File("missing.txt"), fmOpenRead},
        {"missing file for writing", dir.File("missing.txt"), fmOpenWrite},
        {"folder", dir.Path(), fmOpenRead},
        {"create in a missing folder", dir.File("no/such/dir.txt"), fmCreate},
        {"empty name", QString(), fmOpenRead},
        // Opening a pipe would wait for a writer: refused at once in every mode.
        {"named pipe", dir.File("pipe"), fmOpenRead},
        {"named pipe for writing", dir.File("pipe"), fmOpenWrite},
        {"device", u"/dev/zero"_qs, fmOpenRead},
    };
    // The pipe has to exist before the loop, or its rows would pass merely because the file is
    // missing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File("pipe")).constData(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TFileStream(c.path, c.mode), EFileError);
    }
    try {
        TFileStream s(dir.File("missing.txt"), fmOpenRead);
        FAIL();
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().contains(u"missing.txt"_qs)) << e.what();
    }
}

TEST(MemoryStream, FilesAndClear)
{
    kvtest::TempDir dir;
    TMemoryStream m;
    m.WriteBytes(QByteArray("a\0b", 3));
    m.SetPosition(1);
    m.SaveToFile(dir.File("m.bin")); // the whole content, whatever the position
    EXPECT_EQ(FileBytes(dir.File("m.bin")), QByteArray("a\0b", 3));

    TMemoryStream n;
    // Longer than the file, so leftovers would show if loading overwrote the old bytes instead of
    // replacing them.
    n.WriteBytes("old content");
    n.LoadFromFile(dir.File("m.bin"));
    EXPECT_EQ(n.Position(), 0);
    EXPECT_EQ(n.Bytes(), QByteArray("a\0b", 3));
    EXPECT_EQ(n.Memory()[2], 'b');

    EXPECT_THROW(n.LoadFromFile(dir.File("none.bin")), EFileError);
    EXPECT_EQ(n.Bytes(), QByteArray("a\0b", 3)); // a failed load leaves the content

    n.Clear();
    EXPECT_EQ(n.Size(), 0);
    EXPECT_EQ(n.Position(), 0);
}

} // namespace
