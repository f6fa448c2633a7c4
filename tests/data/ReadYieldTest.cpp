// A long read hands the window's thread back at its progress points: every way of reading a
// source yields while it runs, only while it runs, never inside a yield, and ends with the
// same table it would have read without yielding.

#include "data/ReadYield.h"

#include "common/MessageDlg.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"
#include "platform/rtl/Streams.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// Installs a yield for one test (every progress point yields) and takes it away afterwards.
class TYieldScope
{
public:
    int Yields = 0;
    int Ended = 0;
    int Depth = 0;
    int DeepestNesting = 0;
    bool OutsideARead = false;
    std::function<void()> During;

    TYieldScope()
    {
        SetReadYield(
            [this] {
                ++Yields;
                OutsideARead = OutsideARead || !ReadUnderWay();
                DeepestNesting = std::max(DeepestNesting, ++Depth);
                // A yield that reaches a progress point again (as a read started from it would)
                // does not yield once more.
                ReadProgress();
                if (During)
                    During();
                --Depth;
            },
            0, [this] { ++Ended; });
    }
    ~TYieldScope() { SetReadYield({}); }
    TYieldScope(const TYieldScope&) = delete;
    TYieldScope& operator=(const TYieldScope&) = delete;
};

// Lines of three numbers; `extra` goes after the first line (a non-ASCII title sends the read
// the long way).
QByteArray ThreeColumns(int lines, const QByteArray& title = "a,b,c\n")
{
    QByteArray text = title;
    text.reserve(lines * 24);
    for (int i = 0; i < lines; ++i)
        text +=
            QByteArray::number(i) + ',' + QByteArray::number(i % 97) + ',' + QByteArray::number(i * 3) + '\n';
    return text;
}

} // namespace

class ReadYield : public ::testing::Test
{
protected:
    kvtest::TReaderScope Scope;
    kvtest::TempDir Dir;

    void SetUp() override
    {
        Scope.Format.Type = DataFileTypes::Comma;
        Scope.Format.DummyLine = 1;
        Scope.Selection.SetSourceColumns({0, 1, 2});
    }
    void TearDown() override { SetInPlaceReadLimits(0, 0); }

    // The rows of the one block read, or -1 without one.
    int Rows() const
    {
        const QStringList keys = Scope.Selection.Keys();
        return keys.isEmpty() ? -1 : Scope.Selection.Table(keys.front())->GetRowCount();
    }
};

TEST_F(ReadYield, EveryWayOfReadingYieldsWhileItRunsAndReadsTheSame)
{
    constexpr int Lines = 60000;
    const QString ascii = Dir.Write(QStringLiteral("plain.csv"), ThreeColumns(Lines));
    const QString utf8 = Dir.Write(QStringLiteral("utf8.csv"), ThreeColumns(Lines, "\xC3\xA4,b,c\n"));
    const QString wide = QString::fromUtf8(ThreeColumns(Lines, "\xC3\xA4,b,c\n"));
    const QString utf16 = Dir.Write(QStringLiteral("long way.csv"),
                                    QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(wide.utf16()),
                                                                         wide.size() * 2));
    const QByteArray sent = ThreeColumns(Lines);
    const struct
    {
        const char* Name;
        int Source;
        QString Path;
        int Threads; // of the in-place read; < 0 reads the long way
        bool InPlace;
    } cases[] = {
        {"in place, one thread", DataSources::File, ascii, 1, true},
        {"in place, several threads", DataSources::File, ascii, 3, true},
        {"the long way, in-place read off", DataSources::File, ascii, -1, false},
        {"in place, text that is not ASCII", DataSources::File, utf8, 0, true},
        {"the long way, UTF-16 text", DataSources::File, utf16, 0, false},
        {"text another process sent, in place", DataSources::Message, QString(), 0, true},
        {"text another process sent, the long way", DataSources::Message, QString(), -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetInPlaceReadLimits(c.Threads, 64 * 1024);
        TBytesStream stream(sent);
        ClearFormatLines(Scope.Format);
        TYieldScope yield;
        ReadDataSource(Scope.Context(), c.Source, &stream, 0, c.Path, QString());
        // The in-place read keeps no lines.
        EXPECT_EQ(Scope.Format.Lines == nullptr, c.InPlace);
        EXPECT_GT(yield.Yields, 0);
        EXPECT_EQ(yield.DeepestNesting, 1);
        EXPECT_FALSE(yield.OutsideARead);
        EXPECT_EQ(yield.Ended, 1);
        EXPECT_FALSE(ReadUnderWay());
        EXPECT_EQ(Rows(), Lines);
        EXPECT_TRUE(DialogSeam::Shown().empty());
    }
}

// No read, no yield: a progress point outside a read (or with the yield taken away) is free.
TEST_F(ReadYield, NothingYieldsOutsideARead)
{
    TYieldScope yield;
    ReadProgress();
    RunYielding([] {});
    EXPECT_EQ(yield.Yields, 0);
    {
        TReadUnderWay outer;
        {
            TReadUnderWay inner;
        }
        // Only the outermost read's end counts.
        EXPECT_EQ(yield.Ended, 0);
        EXPECT_TRUE(ReadUnderWay());
        ReadProgress();
    }
    EXPECT_EQ(yield.Yields, 1);
    EXPECT_EQ(yield.Ended, 1);
    SetReadYield({});
    TReadUnderWay reading;
    ReadProgress();
    EXPECT_EQ(yield.Yields, 1);
}

// A step without progress points of its own runs on another thread while this one yields; what
// it throws comes back here. Outside a read it runs right here.
TEST_F(ReadYield, AStepWithoutProgressPointsRunsBesideTheYields)
{
    TYieldScope yield;
    std::atomic<bool> release{false};
    std::thread::id ranOn;
    yield.During = [&] { release = true; };
    {
        TReadUnderWay reading;
        RunYielding([&] {
            ranOn = std::this_thread::get_id();
            // Ends only once the window's thread has had a turn.
            while (!release)
                std::this_thread::yield();
        });
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_GT(yield.Yields, 0);
        EXPECT_THROW(RunYielding([] { throw std::runtime_error("lost"); }), std::runtime_error);
    }
    RunYielding([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
