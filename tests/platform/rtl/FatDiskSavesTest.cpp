// Saves on a FAT disk, which keeps no modes, owners or access lists of its own: every file has
// the one mode the mount gives, and a change of mode or owner is refused. A save over a file
// goes on where the file as the disk makes it gives nobody more than the old file gave; a new
// file gets the disk's mode, as every program's file there does, and the user hears where that
// lets others do more than the program would.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// The user's stick as the user's desktop mounts it, in four ways: fusefat's own (every file
// 0700: nobody but the user gets anything), a mount as an fstab line with only its owner gives it
// (0755), one that lets all read (0644), and one that lets all do everything (0777). On each, a
// picture saved over the user's file and the settings written over themselves are written. Every
// new file lands with the mode the disk gives it, as every other program's file there does: a new
// picture, the program's own new file (0600 elsewhere) and a stream making a new file. Where that
// mode lets others read or change more than the program would have given (0644 a picture, 0600 its
// own file), the user is told so once for the folder. The program's own files are kept only in a
// folder closed to others, which a disk open to all is not: refused there with the reason, leaving
// the folder as it was.
TEST(SaveFileBytes, OnAFatDiskANewFileLandsWithTheDisksModeAndAReplacementGivesNobodyMore)
{
    const struct
    {
        const char* What;
        int Umask;
        mode_t Every;
        QString Gain; // what the user is told others can do, for the folder; empty: nothing
    } disks[] = {
        {"fusefat's own mode", -1, 0700, {}},
        {"a mount with its owner alone", 022, 0755, QStringLiteral("read")},
        {"a mount letting all read", 0133, 0644, QStringLiteral("read")},
        {"a mount letting all do everything", 0, 0777, QStringLiteral("change")},
    };
    QStringList told;
    SetSaveNoticeSink([&told](const QString& text) { told << text; });
    const auto noSink = qScopeGuard([] { SetSaveNoticeSink({}); });
    for (const auto& d : disks) {
        SCOPED_TRACE(d.What);
        told.clear();
        kvtest::TFatDisk disk(::geteuid(), ::getegid(), d.Umask);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason().toStdString();
        const QString picture = disk.File(QStringLiteral("page.png"));
        const QString settings = disk.File(QStringLiteral("Kurvex.ini"));
        for (const QString& path : {picture, settings}) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly)) << path.toStdString();
            old.write("old");
        }
        ASSERT_EQ(ModeOf(picture), d.Every) << std::oct << ModeOf(picture);

        // Replaced: the new file has the old one's mode, as every file there.
        const bool closed = (d.Every & 022) == 0;
        const QString openFolder = QStringLiteral("a folder that other users can change");
        QString error;
        EXPECT_TRUE(SaveFileBytes(picture, "new picture", &error)) << error.toStdString();
        EXPECT_EQ(BytesOf(picture), QByteArray("new picture"));
        error.clear();
        EXPECT_EQ(SaveFileBytes(settings, "[option]", &error, TPathTrust::Own), closed) << error.toStdString();
        EXPECT_EQ(BytesOf(settings), QByteArray(closed ? "[option]" : "old"));
        EXPECT_TRUE(closed || error.contains(openFolder)) << error.toStdString();
        EXPECT_EQ(told, QStringList()) << "a file saved over another said something";

        const struct
        {
            const char* Route;
            QString Path;
            bool Own;
            std::function<bool(const QString&, QString&)> Write;
        } news[] = {
            {"a new picture", disk.File(QStringLiteral("new.png")), false,
             [](const QString& path, QString& why) { return SaveFileBytes(path, "made", &why); }},
            {"a new file of the program's own", disk.File(QStringLiteral("own.ini")), true,
             [](const QString& path, QString& why) {
                 return SaveFileBytes(path, "made", &why, TPathTrust::Own);
             }},
            {"a stream making a new file", disk.File(QStringLiteral("streamed.txt")), false,
             [](const QString& path, QString& why) {
                 try {
                     TFileStream stream(path, fmCreate);
                     stream.WriteBuffer("made", 4);
                     return true;
                 } catch (const Exception& e) {
                     why = e.Message();
                     return false;
                 }
             }},
        };
        for (const auto& n : news) {
            SCOPED_TRACE(n.Route);
            QString why;
            const bool written = !n.Own || closed;
            EXPECT_EQ(n.Write(n.Path, why), written) << why.toStdString();
            if (written) {
                EXPECT_EQ(BytesOf(n.Path), QByteArray("made"));
                EXPECT_EQ(ModeOf(n.Path), d.Every) << std::oct << ModeOf(n.Path);
                continue;
            }
            EXPECT_TRUE(why.contains(openFolder)) << why.toStdString();
            // Nothing is left: neither the file nor the one it was being made in.
            EXPECT_FALSE(QFileInfo::exists(n.Path));
            EXPECT_EQ(QDir(disk.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(
                          QStringLiteral(".save-")),
                      QStringList());
        }
        // Told once for the folder, naming it, the mode and what others can do.
        if (d.Gain.isEmpty()) {
            EXPECT_EQ(told, QStringList());
        } else {
            ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
            const QString mode = QString::number(d.Every, 8).rightJustified(4, u'0');
            EXPECT_TRUE(told[0].startsWith(
                QStringLiteral("Files saved in %1 get the mode %2 ").arg(disk.Root(), mode)))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].endsWith(QStringLiteral("other users can %1 them.").arg(d.Gain)))
                << told[0].toStdString();
        }
    }
}
