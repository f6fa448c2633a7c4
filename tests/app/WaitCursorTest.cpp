// The wait cursor and the status text of a read, in the program as its start makes it.

#include "data/ReadYield.h"
#include "tests/app/ProgramRun.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>

#include <optional>
#include <vector>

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

// The texts a label showed each time it was painted.
class TPaintedTexts : public QObject
{
public:
    explicit TPaintedTexts(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    ~TPaintedTexts() override { m_label->removeEventFilter(this); }
    std::vector<QString> Texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint)
            Texts.push_back(m_label->text());
        return false;
    }

private:
    QLabel* m_label;
};

bool Holds(const std::vector<QString>& texts, const QString& start)
{
    for (const QString& text : texts)
        if (text.startsWith(start))
            return true;
    return false;
}

QByteArray BigRows()
{
    QByteArray rows = "Station,Time,Temperature,Humidity,Pressure\n";
    rows.reserve(40 << 20);
    for (int i = 0; i < 1000000; ++i)
        rows += "South,2024-05-01 00:00," + QByteArray::number(i % 300 / 10.0) + ",68,1011.0\n";
    return rows;
}

const QString ReadingText = QStringLiteral("Now DataFile reading - ");

// A data file opened into the project that takes a while to read: while the window paints and
// takes in events during the read, the wait cursor is over it; afterwards it is gone.
TEST_F(WaitCursor, ShowsWhileALongReadRuns)
{
    QByteArray rows = BigRows();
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

// Looks, when the event loop first hands it its event, whether a read runs and what the label
// has been painted with so far.
class TPaintProbe : public QObject
{
public:
    explicit TPaintProbe(const TPaintedTexts& painted) : m_painted(painted)
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        Seen = true;
        DuringRead = ReadUnderWay();
        Before = m_painted.Texts;
        return true;
    }
    bool Seen = false;
    bool DuringRead = false;
    std::vector<QString> Before;

private:
    const TPaintedTexts& m_painted;
};

// The status bar says which file is read: painted at the read's turns like the hourglass, not
// at once when set, so a read does not wait for a paint of its own (and one over before its
// first turn shows none); a long read shows it while it runs and clears it at the end.
TEST_F(WaitCursor, TheStatusTextOfAReadIsPaintedWhileItRuns)
{
    const QString big = Dir.Write(QStringLiteral("south.csv"), BigRows());
    const QString small =
        Dir.Write(QStringLiteral("north.csv"), "Station,Time,Temperature\nNorth,1,2\nNorth,2,3\n");
    Run([&](TFormMain& main) {
        QLabel* panel = main.StatusPanels[0];
        {
            SCOPED_TRACE("a long read");
            TPaintedTexts painted(panel);
            TPaintProbe probe(painted);
            EXPECT_TRUE(main.Remote.OpenAnyFile(big, true));
            ASSERT_TRUE(probe.Seen);
            EXPECT_TRUE(probe.DuringRead);
            EXPECT_FALSE(Holds(probe.Before, ReadingText));
            EXPECT_TRUE(Holds(painted.Texts, ReadingText + big)) << painted.Texts.size() << " paints";
            EXPECT_FALSE(panel->text().startsWith(ReadingText));
        }
        {
            SCOPED_TRACE("a short read");
            TPaintedTexts painted(panel);
            TPaintProbe probe(painted);
            EXPECT_TRUE(main.Remote.OpenAnyFile(small, true));
            EXPECT_FALSE(Holds(probe.Seen ? probe.Before : painted.Texts, ReadingText));
            EXPECT_FALSE(panel->text().startsWith(ReadingText));
        }
    });
}

} // namespace
