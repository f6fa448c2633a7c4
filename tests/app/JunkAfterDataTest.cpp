// A fixed-column file followed by junk (a logger's file whose end was overwritten with random
// bytes), opened by the program started as `main` starts it: the lines before the junk are read
// and drawn, the junk is held as its bytes and decoded a window at a time (it once cost three
// times the file's size), its cells are refused without a parse each, and the program answers a
// remote export after.

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using kvtest::Utf16;

} // namespace

TEST(JunkAfterData, TheDataIsDrawnWithinTheBoundOfTheFile)
{
    kvtest::TempDir dir;
    const QString path = dir.File(QStringLiteral("logger.dat"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < 500; ++i)
            chunk += QByteArray::number(i).rightJustified(8) +
                     QByteArray::number(i * 0.5, 'f', 2).rightJustified(10) + "\r\n";
        ASSERT_EQ(file.write(chunk), chunk.size());
        // Large enough that the decoded copy beside the bytes, as the file was once held, breaks
        // the bound of twice the file's size.
        quint32 seed = 2024;
        chunk.resize(1 << 20);
        for (int mib = 0; mib < 144; ++mib) {
            for (char& c : chunk) {
                seed = seed * 1664525u + 1013904223u;
                c = char(seed >> 24);
            }
            ASSERT_EQ(file.write(chunk), chunk.size());
        }
        // Junk of printable characters, cut in lines: cells of it look like names and operators,
        // which the equation library is asked about (and refuses) cell by cell.
        const QByteArray printable = "abcxyzEQ_019+-*/^()<>=!&|?:,. #$%~'{}[];@";
        for (int mib = 0; mib < 16; ++mib) {
            for (qsizetype k = 0; k < chunk.size(); ++k) {
                seed = seed * 1664525u + 1013904223u;
                chunk[k] = k % 40 == 39 ? '\n' : printable[(seed >> 24) % printable.size()];
            }
            ASSERT_EQ(file.write(chunk), chunk.size());
        }
    }
    const qint64 size = QFileInfo(path).size();
    const qint64 bound = std::max<qint64>(2 * size, qint64(256) << 20);

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(
        program.Start({path}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    const QString png = dir.File(QStringLiteral("probe.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1)
        << program.Stderr().toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0);
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Error"))) << program.Stderr().toStdString();
    const qint64 peak = program.PeakMemory();
    EXPECT_GT(peak, 0);
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(peak, bound) << "peak " << (peak >> 20) << " MiB of a file of " << (size >> 20) << " MiB";
    }
    QFile::remove(path);
}
