// The file type registered from the Option menu of the started program, where the one folder
// that is not the user's is the icon theme's: another user owns it and may write in it. The
// registration is refused before its first file: no type, no desktop entry, no default, no
// icon, nothing made anywhere, and the message names the folder.

#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "common/MessageDlg.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::ProgramRun;

class RegistrationRefused : public ProgramRun
{
};

// Every entry below a folder with its size and modification time.
QStringList Tree(const QString& folder)
{
    QStringList all;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        all << QStringLiteral("%1 %2 %3.%4")
                   .arg(path)
                   .arg(qint64(st.st_size))
                   .arg(qint64(st.st_mtim.tv_sec))
                   .arg(qint64(st.st_mtim.tv_nsec));
    }
    return all;
}

TEST_F(RegistrationRefused, AnotherUsersIconFolderStopsItBeforeAnythingIsWritten)
{
    if (kvtest::AsAnotherUser([] { return 0; }) < 0)
        GTEST_SKIP() << "another user's folder needs the superuser's rights";
    // The user's own data folder with the folders of the program's files already there, as a
    // desktop makes them, and the icon theme's folder for programs handed to another user.
    const QString data = Dir.File(QStringLiteral("data"));
    const QString icons = data + QStringLiteral("/icons/hicolor/scalable/apps");
    for (const QString& folder :
         {data + QStringLiteral("/mime/packages"), data + QStringLiteral("/applications"), icons,
          Dir.File(QStringLiteral("config"))})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The way there is open for others to pass, not to write, as a home is.
    ASSERT_EQ(::chmod(QFile::encodeName(Dir.Path()).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(icons).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(icons).constData(), 0755), 0);
    // Its owner may write there: another user's process makes a file in it.
    const QByteArray theirs = QFile::encodeName(icons + QStringLiteral("/theirs.svg"));
    ASSERT_EQ(kvtest::AsAnotherUser([&theirs] {
                  const int fd = ::open(theirs.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
              }),
              0);

    Run([&](TFormMain& main) {
        const QStringList before = Tree(data) + Tree(Dir.File(QStringLiteral("config")));
        QAction* associate =
            kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Option"),
                                              QStringLiteral("Associate File&Ext(.kvx) to Kurvex")});
        ASSERT_NE(associate, nullptr);
        DialogSeam::Reset();
        associate->trigger();
        ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
        const QString said = DialogSeam::ShownTexts()[0];
        EXPECT_TRUE(said.startsWith(QStringLiteral("error!!  associate FileExt(kvx)\n")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(icons + QStringLiteral(" belongs to another user."))) << said.toStdString();
        EXPECT_EQ(Tree(data) + Tree(Dir.File(QStringLiteral("config"))), before) << "nothing was written";
        for (const char* file :
             {"mime/packages/kurvexprojectfile.xml", "applications/kurvexprojectfile.desktop",
              "icons/hicolor/scalable/apps/kurvex.svg"})
            EXPECT_FALSE(QFile::exists(data + u'/' + QLatin1String(file))) << file;
        EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("config/mimeapps.list"))));
    });
}

} // namespace
