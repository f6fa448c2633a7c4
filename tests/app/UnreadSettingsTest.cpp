// A settings file the program cannot read at its start (larger than any settings file holds)
// is not lost to the settings it writes at its end: the program as its entry starts says so on
// its status bar, keeps the file aside under a name of its own, and starts from the defaults.

#include "platform/rtl/IniFile.h"
#include "tests/app/ProgramRun.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class UnreadSettings : public kvtest::ProgramRun
{
protected:
    // Starts the program without files, serves it until its start is done, has `body` look at
    // the window and closes it as a user does; the start-up's settings document's path.
    QString Serve(const std::function<void(TFormMain&)>& body)
    {
        TStartUp start;
        start.SettingsPath = Settings();
        return ServeThenClose(start, {}, [](TFormMain&) { return true; }, body);
    }
    QString Settings() const { return Dir.File(QStringLiteral("Kurvex.ini")); }
    static QByteArray Head(const QString& path, qint64 bytes)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray("<missing>");
    }
};

// A settings file over the size limit (a valid start, then a long tail): the status bar says it
// was not read and where it is kept; the kept file is the old one, byte for byte at its start
// and in its size, and the program's own settings are written anew at the end. A second start
// keeps the new file and finds the first kept one in its place.
TEST_F(UnreadSettings, ASettingsFileTooLargeIsKeptAsideAndSaid)
{
    const QByteArray start = "[main]\r\nCanvasSize=2\r\n; the user's own settings\r\n";
    {
        QFile file(Settings());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(start), start.size());
        ASSERT_TRUE(file.resize(TMemIniFile::MaxFileBytes + (qint64(1) << 20)));
    }
    const qint64 size = QFileInfo(Settings()).size();
    const QString aside = Settings() + QStringLiteral(".unread");

    QString said;
    const QString chosen = Serve([&](TFormMain& main) { said = main.StatusPanels[0]->text(); });
    EXPECT_EQ(chosen, Settings());
    EXPECT_TRUE(said.contains(QStringLiteral("larger than"))) << said.toStdString();
    EXPECT_TRUE(said.contains(aside)) << said.toStdString();
    // The old file is kept whole; the new one is the program's, small again.
    EXPECT_EQ(QFileInfo(aside).size(), size);
    EXPECT_EQ(Head(aside, start.size()), start);
    EXPECT_TRUE(QFileInfo::exists(Settings()));
    EXPECT_LT(QFileInfo(Settings()).size(), TMemIniFile::MaxFileBytes);
    EXPECT_TRUE(Head(Settings(), 1 << 20).contains("[Kurvex]")) << "the settings were written at the end";

    // Too large again: the first kept file stays, the second goes beside it.
    const QByteArray written = Head(Settings(), 1 << 20);
    {
        QFile file(Settings());
        ASSERT_TRUE(file.resize(TMemIniFile::MaxFileBytes + 1));
    }
    said.clear();
    Serve([&](TFormMain& main) { said = main.StatusPanels[0]->text(); });
    EXPECT_EQ(QFileInfo(aside).size(), size);
    EXPECT_TRUE(said.contains(aside + u'2')) << said.toStdString();
    EXPECT_EQ(Head(aside + u'2', written.size()), written);
}

} // namespace
