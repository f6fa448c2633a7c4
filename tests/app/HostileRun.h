#pragma once

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kvtest {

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
