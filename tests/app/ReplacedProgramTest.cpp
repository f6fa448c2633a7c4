// The program file replaced while the program runs, as an upgrade or a rebuild does it (a new
// file renamed over the old one): the running program keeps saying its own version, in the
// project it saves and in its settings at the end, never "???".
#include "KvVersion.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReplacedProgram, KeepsItsVersionInTheFilesItWrites)
{
    kvtest::TempDir folder;
    for (const char* name : {"Kurvex", "libZantor.so", "libunlha32.so", "libKurvexPrint.so"})
        ASSERT_TRUE(QFile::copy(kvtest::BinDir() + u'/' + QLatin1String(name), folder.File(QLatin1String(name))))
            << name;
    const QString project = kvtest::CopySamples(folder);
    ASSERT_FALSE(project.isEmpty());

    kvtest::TRunningKurvex program;
    program.ProgramFile = folder.File(QStringLiteral("Kurvex"));
    ASSERT_TRUE(program.Start({project}, "offscreen") && program.WaitForSocket()) << program.Failure().toStdString();

    // The new program file: written beside the old one, then renamed over it. It carries no
    // version of its own, so only the running program can say which version it is.
    const QString next = folder.Write(QStringLiteral("Kurvex.new"), "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(program.ProgramFile).constData()),
              0);

    // Save the project, then end: the settings are written on the way out.
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Stderr().toStdString();

    const QByteArray version = QByteArray("Version=") + KURVEX_FILE_VERSION + "\r\n";
    const QByteArray saved = ReadFile(project);
    EXPECT_TRUE(saved.startsWith("[Kurvex]\r\n" + version)) << saved.left(200).constData();
    const QByteArray settings = ReadFile(program.SettingsFile());
    EXPECT_TRUE(settings.contains(version)) << settings.constData();
    EXPECT_FALSE(settings.contains("???")) << settings.constData();
}

} // namespace
