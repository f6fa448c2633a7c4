// Saves on a FAT disk, which keeps no modes, owners or access lists of its own: every file has
// the one mode the mount gives, and a change of mode or owner is refused. A save goes on where
// the file as the disk makes it gives nobody more than the old file gave, or, for a new file,
// than the mode the program gives such a file; otherwise it is refused with the reason and
// leaves nothing behind.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The user's stick as the user's desktop mounts it, in three ways: fusefat's own (every file
// 0700: nobody but the user gets anything), a mount that lets all read (0644), and one that lets
// all do everything (0777). On each, a picture saved over the user's file and the settings
// written over themselves are written; a new picture (0644 where modes are kept) is written where
// all may at most read it, the program's own new file (0600) only where nobody else gets
// anything, and a stream making a new file as the picture. Refused saves say why and leave the
// folder as it was.
TEST(SaveFileBytes, OnAFatDiskASaveGoesOnWhereNobodyGetsMoreThanBefore)
{
    const struct
    {
        const char* What;
        int Umask;
        mode_t Every;
        bool NewPicture; // a new file the user names (0644 elsewhere) is written
        bool NewOwn;     // a new file of the program's own (0600 elsewhere) is written
    } disks[] = {
        {"fusefat's own mode", -1, 0700, true, true},
        {"a mount letting all read", 0133, 0644, true, false},
        {"a mount letting all do everything", 0, 0777, false, false},
    };
    for (const auto& d : disks) {
        SCOPED_TRACE(d.What);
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

        // Replaced: the new file has the old one's mode, as every file there. The program's own
        // files are kept only in a folder closed to others, which a disk open to all is not.
        const bool closed = (d.Every & 022) == 0;
        const QString openFolder = QStringLiteral("a folder that other users can change");
        QString error;
        EXPECT_TRUE(SaveFileBytes(picture, "new picture", &error)) << error.toStdString();
        EXPECT_EQ(BytesOf(picture), QByteArray("new picture"));
        error.clear();
        EXPECT_EQ(SaveFileBytes(settings, "[option]", &error, TPathTrust::Own), closed) << error.toStdString();
        EXPECT_EQ(BytesOf(settings), QByteArray(closed ? "[option]" : "old"));
        EXPECT_TRUE(closed || error.contains(openFolder)) << error.toStdString();

        const struct
        {
            const char* Route;
            QString Path;
            bool Written;
            bool Own;
            std::function<bool(const QString&, QString&)> Write;
        } news[] = {
            {"a new picture", disk.File(QStringLiteral("new.png")), d.NewPicture, false,
             [](const QString& path, QString& why) { return SaveFileBytes(path, "made", &why); }},
            {"a new file of the program's own", disk.File(QStringLiteral("own.ini")), d.NewOwn, true,
             [](const QString& path, QString& why) { return SaveFileBytes(path, "made", &why, TPathTrust::Own); }},
            {"a stream making a new file", disk.File(QStringLiteral("streamed.txt")), d.NewPicture, false,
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
            EXPECT_EQ(n.Write(n.Path, why), n.Written) << why.toStdString();
            if (n.Written) {
                EXPECT_EQ(BytesOf(n.Path), QByteArray("made"));
                continue;
            }
            if (n.Own && !closed) {
                EXPECT_TRUE(why.contains(openFolder)) << why.toStdString();
            } else {
                EXPECT_TRUE(why.contains(QStringLiteral("others could do more with it"))) << why.toStdString();
                EXPECT_TRUE(
                    why.contains(QStringLiteral("(%1)").arg(QString::number(d.Every, 8).rightJustified(4, u'0'))))
                    << why.toStdString();
            }
            // Nothing is left: neither the file nor the one it was being made in.
            EXPECT_FALSE(QFileInfo::exists(n.Path));
            EXPECT_EQ(QDir(disk.Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(
                          QStringLiteral(".save-")),
                      QStringList());
        }
    }
}
