// The wait cursor of a long read, in the program as its start makes it.

#include "data/ReadYield.h"
#include "tests/app/ProgramRun.h"

#include <QCursor>
#include <QEvent>

#include <optional>

namespace {

class WaitCursor : public kvtest::ProgramRun
{
};

// Looks, when the event loop first hands it its event, whether a read runs and which cursor
// the program shows over its windows.
class TCursorProbe : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        DuringRead = ReadUnderWay();
        const QCursor* cursor = QApplication::overrideCursor();
        Shape = cursor != nullptr ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
        Seen = true;
        return true;
    }
    bool Seen = false;
    bool DuringRead = false;
    std::optional<Qt::CursorShape> Shape;
};

// A data file opened into the project that takes a while to read: while the window paints and
// takes in events during the read, the wait cursor is over it; afterwards it is gone.
TEST_F(WaitCursor, ShowsWhileALongReadRuns)
{
    QByteArray rows = "Station,Time,Temperature,Humidity,Pressure\n";
    rows.reserve(40 << 20);
    for (int i = 0; i < 1000000; ++i)
        rows += "South,2024-05-01 00:00," + QByteArray::number(i % 300 / 10.0) + ",68,1011.0\n";
    const QString big = Dir.Write(QStringLiteral("south.csv"), rows);
    rows = QByteArray();
    Run([&](TFormMain& main) {
        ASSERT_EQ(QApplication::overrideCursor(), nullptr);
        TCursorProbe probe;
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        EXPECT_TRUE(main.Remote.OpenAnyFile(big, true));
        ASSERT_TRUE(probe.Seen);
        EXPECT_TRUE(probe.DuringRead);
        EXPECT_EQ(probe.Shape, std::optional<Qt::CursorShape>(Qt::WaitCursor));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
}

} // namespace
