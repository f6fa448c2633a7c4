// A long read of data, opened by another process in the program started as `main` starts it:
// the window's thread keeps taking in what arrives while the file is read, the commands sent
// meanwhile wait for the read's end and then run on what it read, and a crowd of them during
// a read leaves the program well.

#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QtEndian>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

// A sender as another process is one: connected, its whole message sent (blocking until the
// window has taken in what does not fit the socket's buffer), its answer read later.
class TSender
{
public:
    explicit TSender(const QString& socket)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socket);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TSender()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TSender(const TSender&) = delete;
    TSender& operator=(const TSender&) = delete;

    bool Send(quint32 dwData, const QByteArray& payload)
    {
        QByteArray message(8, '\0');
        qToLittleEndian<quint32>(dwData, message.data());
        qToLittleEndian<quint32>(quint32(payload.size()), message.data() + 4);
        return SendBytes(message + payload);
    }
    bool SendBytes(const QByteArray& message)
    {
        qsizetype sent = 0;
        while (m_fd >= 0 && sent < message.size()) {
            const ssize_t n =
                ::send(m_fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return m_fd >= 0;
    }
    // Whether the answer has come (or the window closed the connection).
    bool Answered() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // The answer, waiting up to `timeoutMs`; -1 without one.
    int Answer(int timeoutMs = kvtest::CeilingMs) const
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return -1;
        char bytes[4];
        return ::recv(m_fd, bytes, sizeof bytes, MSG_WAITALL) == 4 ? qFromLittleEndian<qint32>(bytes) : -1;
    }

private:
    int m_fd = -1;
};

// Two columns of plain ASCII numbers, read straight from the file, which the program holds
// open for as long as the read lasts. `wave` picks the shape, so two files draw two different
// pages.
void WriteData(const QString& path, qint64 lines, bool wave)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("t,v\n");
    std::vector<char> chunk(1 << 20);
    std::size_t used = 0;
    for (qint64 i = 0; i < lines; ++i) {
        if (chunk.size() - used < 64) {
            ASSERT_EQ(file.write(chunk.data(), qint64(used)), qint64(used));
            used = 0;
        }
        char* at = chunk.data() + used;
        char* const end = chunk.data() + chunk.size();
        at = std::to_chars(at, end, i).ptr;
        *at++ = ',';
        at = std::to_chars(at, end, wave ? (i % 1000) * (i % 7) : i).ptr;
        *at++ = '\n';
        used = std::size_t(at - chunk.data());
    }
    ASSERT_EQ(file.write(chunk.data(), qint64(used)), qint64(used));
}

// Whether the program holds the file open: it is reading it.
bool HoldsOpen(pid_t pid, const QString& path)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(folder + u'/' + fd).constData(), link, sizeof link);
        if (n > 0 && QByteArray(link, n) == target)
            return true;
    }
    return false;
}

// What a process has read so far, of files and sockets alike (rchar of /proc/PID/io); -1 when
// that cannot be told.
qint64 CharsRead(pid_t pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A message whose header asks for more than the window ever takes: the window answers 0 as soon
// as its thread reads the header, without running anything, read or no read.
QByteArray RefusedHeader()
{
    QByteArray header(8, '\0');
    qToLittleEndian<quint32>(1100, header.data());
    qToLittleEndian<quint32>(0xFFFFFFFFu, header.data() + 4);
    return header;
}

class ReadWhileServing : public ::testing::Test
{
protected:
    kvtest::TempDir Dir;
    kvtest::TRunningKurvex Program;
    QString Big;

    void SetUp() override
    {
        const QString small = Dir.File(QStringLiteral("small.csv"));
        WriteData(small, 200, false);
        // Large enough that its read lasts a while, small enough to be written in a moment.
        Big = Dir.File(QStringLiteral("big.csv"));
        WriteData(Big, BigLines, true);
        ASSERT_TRUE(Program.Start({small}, "offscreen", nullptr,
                                  {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
            << Program.Failure().toStdString();
        ASSERT_TRUE(Program.WaitForSocket()) << Program.Failure().toStdString();
    }

    static constexpr qint64 BigLines = 4000000;

    int Export(const QString& name, int tab = 0)
    {
        return kvtest::SendRemoteCommand(Program.Socket(), 1100 + tab, Utf16(Dir.File(name)));
    }
    QImage Picture(const QString& name) const { return QImage(Dir.File(name)); }
    bool Reading(const QString& file) const { return HoldsOpen(Program.Pid(), file); }
    bool Reading() const { return Reading(Big); }

    // Sends the open of `file` and waits until the program is seen reading it.
    void StartTheRead(TSender& opener, const QString& file)
    {
        ASSERT_TRUE(opener.Send(1001, Utf16(file)));
        QElapsedTimer waited;
        waited.start();
        // Judged on the one look that saw it: the file is opened more than once (its format is
        // judged first), and a second look could fall between two opens.
        bool seen = false;
        while (!(seen = Reading(file)) && !opener.Answered() && waited.elapsed() < kvtest::CeilingMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(seen) << "the read was not seen: "
                                   << (opener.Answered() ? "it ended first" : "it never began")
                                   << Program.Stderr().toStdString();
    }
    void StartTheRead(TSender& opener) { StartTheRead(opener, Big); }
};

} // namespace

// An export sent while the file is read waits for the read and draws what it read: its picture
// is the page drawn after everything, not the page before. Meanwhile the window's thread keeps
// turning: a sender it refuses on sight is answered while the file is still being read, and
// the export is still waiting then.
TEST_F(ReadWhileServing, ACommandSentDuringTheReadRunsAfterItOnItsData)
{
    // A heartbeat answered while the file is still held open is the sign that the window's
    // thread kept turning. On a busy machine a read can end before the first heartbeat's round
    // trip: then a file twice as long is opened, until the read outlasts one.
    bool servedDuringRead = false;
    qint64 lines = BigLines;
    for (int attempt = 0; attempt < 3 && !servedDuringRead; ++attempt, lines *= 2) {
        SCOPED_TRACE(lines);
        const QString file = attempt == 0 ? Big : Dir.File(QStringLiteral("big %1.csv").arg(attempt));
        if (attempt > 0)
            WriteData(file, lines, attempt % 2 == 0);
        ASSERT_EQ(Export(QStringLiteral("before.png")), 1);

        TSender opener(Program.Socket());
        StartTheRead(opener, file);
        TSender exporter(Program.Socket());
        ASSERT_TRUE(exporter.Send(1100, Utf16(Dir.File(QStringLiteral("during.png")))));

        // The program opens the file more than once (its format is judged before it is read): the
        // heartbeats go on until the open is answered, not only while the file is seen open.
        while (!servedDuringRead && !opener.Answered()) {
            TSender heartbeat(Program.Socket());
            ASSERT_TRUE(heartbeat.SendBytes(RefusedHeader()));
            ASSERT_EQ(heartbeat.Answer(), 0);
            // Still holding the file open: the answer came while the read ran.
            if (Reading(file)) {
                servedDuringRead = true;
                EXPECT_FALSE(opener.Answered());
                EXPECT_FALSE(exporter.Answered()) << "the export ran in the middle of the read";
            }
        }

        EXPECT_EQ(opener.Answer(), 1) << Program.Stderr().toStdString();
        EXPECT_EQ(exporter.Answer(), 1) << Program.Stderr().toStdString();
        ASSERT_EQ(Export(QStringLiteral("after.png")), 1);
        const QImage during = Picture(QStringLiteral("during.png"));
        ASSERT_FALSE(during.isNull());
        EXPECT_EQ(during, Picture(QStringLiteral("after.png")));
        EXPECT_NE(during, Picture(QStringLiteral("before.png")));
    }
    EXPECT_TRUE(servedDuringRead) << "nothing was answered while the file was read";
}

// Many senders while the file is read, each sending again as soon as it is answered: every one
// is answered, and the program is still there and draws the file it read.
TEST_F(ReadWhileServing, ACrowdOfCommandsDuringTheReadIsServedAfterIt)
{
    TSender opener(Program.Socket());
    StartTheRead(opener);
    std::vector<std::thread> senders;
    std::atomic<int> unanswered{0};
    std::mutex lost;
    QStringList failures;
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < 12; ++k) {
        senders.emplace_back([&, k] {
            for (int round = 0; round < 3; ++round) {
                const qint64 began = clock.elapsed();
                TSender sender(Program.Socket());
                const QString png = Dir.File(QStringLiteral("crowd %1.png").arg(k));
                // Exports, data text, a tab the project lacks, an open of a file that is not there.
                const bool sent = k % 4 == 0   ? sender.Send(1100, Utf16(png))
                                  : k % 4 == 1 ? sender.Send(4, "t,v\n1,2\n2,3\n")
                                  : k % 4 == 2
                                      ? sender.Send(1150, Utf16(png))
                                      : sender.Send(1001, Utf16(Dir.File(QStringLiteral("missing.csv"))));
                // Answered is what counts, not how soon: a busy machine may take long.
                const int answer = sent ? sender.Answer(180000) : -1;
                if (answer < 0) {
                    ++unanswered;
                    const std::lock_guard lock(lost);
                    failures += QStringLiteral("sender %1 round %2: %3 after %4 ms (sent at %5 ms)")
                                    .arg(k)
                                    .arg(round)
                                    .arg(sent ? "no answer" : "not sent")
                                    .arg(clock.elapsed() - began)
                                    .arg(began);
                }
            }
        });
    }
    for (std::thread& t : senders)
        t.join();
    EXPECT_EQ(opener.Answer(), 1);
    EXPECT_EQ(unanswered, 0) << failures.join(u'\n').toStdString() << '\n' << Program.Stderr().toStdString();
    EXPECT_TRUE(Program.Running());
    EXPECT_EQ(Export(QStringLiteral("last.png")), 1) << Program.Stderr().toStdString();
}

namespace {

// A book of two numeric columns, `rows` rows under a name row; `wave` picks the shape.
QString WriteBook(const kvtest::TempDir& dir, const QString& name, qint64 rows, bool wave)
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData><row><c t=\"inlineStr\"><is><t>t</t></is></c>"
                       "<c t=\"inlineStr\"><is><t>v</t></is></c></row>";
    sheet.reserve(static_cast<qsizetype>(rows * 48));
    for (qint64 i = 0; i < rows; ++i)
        sheet += "<row><c><v>" + QByteArray::number(i) + "</v></c><c><v>" +
                 QByteArray::number(wave ? (i % 1000) * (i % 7) : i) + "</v></c></row>";
    sheet += "</sheetData></worksheet>";
    return xlsxtest::MakeBook({{QStringLiteral("Data"), sheet}}).Save(dir, name);
}

} // namespace

// A big book opened by another process: its read gives the window's thread its turns as a text
// read does. A sender the window refuses on sight is answered while the book is still being
// read, and an export sent during the read waits for its end and draws the book.
TEST(ReadWhileServingBook, ACommandSentDuringABookReadRunsAfterIt)
{
    kvtest::TempDir dir;
    const QString small = WriteBook(dir, QStringLiteral("small.xlsx"), 200, false);
    const QString big = WriteBook(dir, QStringLiteral("big.xlsx"), 3000000, true);
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(
        program.Start({small}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    auto exportTo = [&](const QString& name) {
        return kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(dir.File(name)));
    };
    ASSERT_EQ(exportTo(QStringLiteral("before.png")), 1) << program.Stderr().toStdString();

    // The book's sheet is read whole before its rows are taken, the file held open only for that
    // moment: its read has begun when what the program has read rose by half the book's size
    // (the sheet is nearly all of it). From then on the open is answered only when it is over.
    const qint64 bookSize = QFileInfo(big).size() / 2;
    const qint64 readBefore = CharsRead(program.Pid());
    ASSERT_GE(readBefore, 0);
    TSender opener(program.Socket());
    ASSERT_TRUE(opener.Send(1001, Utf16(big)));
    QElapsedTimer waited;
    waited.start();
    while (CharsRead(program.Pid()) - readBefore < bookSize && !opener.Answered() &&
           waited.elapsed() < kvtest::CeilingMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(CharsRead(program.Pid()) - readBefore, bookSize) << "the book's read was not seen";
    ASSERT_FALSE(opener.Answered()) << "the book's read ended before it was seen";
    TSender exporter(program.Socket());
    ASSERT_TRUE(exporter.Send(1100, Utf16(dir.File(QStringLiteral("during.png")))));

    // A heartbeat answered while the open still waits for its answer was answered during the read.
    bool servedDuringRead = false;
    while (!servedDuringRead && !opener.Answered()) {
        TSender heartbeat(program.Socket());
        ASSERT_TRUE(heartbeat.SendBytes(RefusedHeader()));
        ASSERT_EQ(heartbeat.Answer(), 0);
        if (!opener.Answered()) {
            servedDuringRead = true;
            EXPECT_FALSE(exporter.Answered()) << "the export ran in the middle of the read";
        }
    }
    EXPECT_TRUE(servedDuringRead) << "nothing was answered while the book was read";

    EXPECT_EQ(opener.Answer(), 1) << program.Stderr().toStdString();
    EXPECT_EQ(exporter.Answer(), 1) << program.Stderr().toStdString();
    ASSERT_EQ(exportTo(QStringLiteral("after.png")), 1);
    const QImage during(dir.File(QStringLiteral("during.png")));
    ASSERT_FALSE(during.isNull());
    EXPECT_EQ(during, QImage(dir.File(QStringLiteral("after.png"))));
    EXPECT_NE(during, QImage(dir.File(QStringLiteral("before.png"))));
}
