#pragma once

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

// A file's bytes; "<missing>" when it cannot be read.
inline QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry of a folder, hidden ones too, by name.
inline QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The user's private folder and a folder every user may add to (sticky, as /tmp) beside it, in
// `dir`; in the shared folder another user has put links of their own.
struct TSharedWithLinks
{
    QString Private; // the user's alone (0700)
    QString Shared;  // open to all, sticky
};

// Makes the two folders in `dir` (which others may then enter) and has another user make each
// link (a name in the shared folder, and where it leads). False, with `why` said, when this
// process cannot act as another user (not the superuser): the test then skips.
inline bool MakeSharedWithLinks(const TempDir& dir, const std::vector<std::pair<QString, QString>>& links,
                                TSharedWithLinks& made, QString& why)
{
    made.Private = dir.File(QStringLiteral("private"));
    made.Shared = dir.File(QStringLiteral("shared"));
    if (!QDir().mkpath(made.Private) || !QDir().mkpath(made.Shared) ||
        ::chmod(QFile::encodeName(dir.Path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(made.Private).constData(), 0700) != 0 ||
        ::chmod(QFile::encodeName(made.Shared).constData(), 01777) != 0) {
        why = QStringLiteral("the folders could not be made");
        return false;
    }
    // Encoded here: the other user's process calls the system alone.
    std::vector<std::pair<QByteArray, QByteArray>> native;
    for (const auto& [name, target] : links)
        native.emplace_back(QFile::encodeName(made.Shared + u'/' + name), QFile::encodeName(target));
    const int planted = AsAnotherUser([&] {
        for (const auto& [link, target] : native)
            if (::symlink(target.constData(), link.constData()) != 0)
                return 1;
        return 0;
    });
    if (planted < 0)
        why = QStringLiteral("another user's part needs the superuser's rights");
    else if (planted != 0)
        why = QStringLiteral("another user could not make the links");
    return planted == 0;
}

// Starts the program on args, offscreen and without Qt's warnings, and waits until it serves
// its socket.
inline void StartOn(TRunningKurvex& program, const QStringList& args)
{
    ASSERT_TRUE(
        program.Start(args, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
}

// The program answers a remote export: 1 with a page to draw (the file written), 0 without.
inline void ExpectAnExport(TRunningKurvex& program, const TempDir& dir, int answer)
{
    const QString png = dir.File(QStringLiteral("probe.png"));
    QFile::remove(png);
    EXPECT_EQ(SendRemoteCommand(program.Socket(), 1100, Utf16(png)), answer)
        << program.Stderr().toStdString();
    EXPECT_EQ(QFileInfo(png).size() > 0, answer == 1);
}

// The program started on a file that gives nothing says `says` (on a screen nobody sees, a box's
// caption and text go to the error output) and still answers an export, with 0.
inline void ExpectSaidAtStart(TRunningKurvex& program, const TempDir& dir, const QString& path,
                              const char* says)
{
    StartOn(program, {path});
    EXPECT_TRUE(program.WaitForStderr(QString::fromLatin1(says))) << path.toStdString() << "\n"
                                                                         << program.Stderr().toStdString();
    ExpectAnExport(program, dir, 0);
}

} // namespace kvtest
