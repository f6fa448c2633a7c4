// scripts/mutate run as its user runs it, on a small tree of its own: one product file, a test
// of it that waits for a word from this test before it ends (so that a run is caught while it
// holds a fault in the file), and a build tree the script configures itself.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>

namespace {

// The one fault asked for (line 3, a comparison turned) makes Value(1) 2.
const QByteArray Product = "int Value(int x)\n"
                           "{\n"
                           "    if (x > 1)\n"
                           "        return 2;\n"
                           "    return 1;\n"
                           "}\n";

class MutateRun : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir root(Dir.Path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("a")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("tests/a")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("word")));
        ASSERT_TRUE(QFile::copy(kvtest::SourceDir() + QStringLiteral("/scripts/mutate"), Script()));
        Dir.Write(QStringLiteral("CMakeLists.txt"),
                  "cmake_minimum_required(VERSION 3.16)\n"
                  "project(mutated CXX)\n"
                  "enable_testing()\n"
                  "add_executable(test_a a/X.cpp tests/a/XTest.cpp)\n"
                  "target_include_directories(test_a PRIVATE \"${CMAKE_SOURCE_DIR}\")\n"
                  "target_compile_definitions(test_a PRIVATE WORD=\"${CMAKE_SOURCE_DIR}/word\")\n"
                  "add_test(NAME XTest.Holds COMMAND test_a)\n");
        Dir.Write(QStringLiteral("a/X.h"), "int Value(int x);\n");
        Dir.Write(QStringLiteral("a/X.cpp"), Product);
        // Run by ctest it says it has started, waits for "go" and takes back what it said; run
        // with an argument it prints Value(1).
        Dir.Write(QStringLiteral("tests/a/XTest.cpp"),
                  "#include \"a/X.h\"\n"
                  "#include <chrono>\n#include <cstdio>\n#include <fstream>\n#include <string>\n#include <thread>\n"
                  "#define TEST(suite, name) void suite##_##name()\n"
                  "TEST(XTest, Holds) {}\n"
                  "int main(int argc, char**)\n"
                  "{\n"
                  "    if (argc > 1) {\n"
                  "        std::printf(\"%d\\n\", Value(1));\n"
                  "        return 0;\n"
                  "    }\n"
                  "    std::ofstream(std::string(WORD) + \"/started\") << 1;\n"
                  "    while (!std::ifstream(std::string(WORD) + \"/go\"))\n"
                  "        std::this_thread::sleep_for(std::chrono::milliseconds(20));\n"
                  "    std::remove((std::string(WORD) + \"/started\").c_str());\n"
                  "    return Value(1) == 1 ? 0 : 1;\n"
                  "}\n");
    }

    QString Script() const { return Dir.File(QStringLiteral("scripts/mutate")); }
    QString Started() const { return Dir.File(QStringLiteral("word/started")); }
    QString Go() const { return Dir.File(QStringLiteral("word/go")); }
    QByteArray ProductNow() const
    {
        QFile f(Dir.File(QStringLiteral("a/X.cpp")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList Arguments(bool list) const
    {
        QStringList args{Script(), QStringLiteral("a/X.cpp"), QStringLiteral("--lines"), QStringLiteral("3-3"),
                         QStringLiteral("--kinds"), QStringLiteral("comparison")};
        if (list)
            args << QStringLiteral("--list");
        else
            args << QStringLiteral("--build") << Dir.File(QStringLiteral("build")) << QStringLiteral("--no-baseline")
                 << QStringLiteral("-j") << QStringLiteral("1") << QStringLiteral("--build-jobs")
                 << QStringLiteral("1");
        return args;
    }

    // Starts a run that applies the fault and waits, its test started, for "go".
    void StartHeldRun(QProcess& run)
    {
        QFile::remove(Started());
        QFile::remove(Go());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setWorkingDirectory(Dir.Path());
        run.start(QStringLiteral("python3"), Arguments(false));
        ASSERT_TRUE(run.waitForStarted(kvtest::CeilingMs));
        ASSERT_TRUE(kvtest::PollUntil([&] { return QFile::exists(Started()) || run.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(QFile::exists(Started())) << run.readAll().toStdString();
        ASSERT_NE(ProductNow(), Product) << "the run holds no fault in the file";
    }

    // Runs the script to its end: its exit code and what it said.
    std::pair<int, QString> RunToEnd(const QStringList& args)
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setWorkingDirectory(Dir.Path());
        run.start(QStringLiteral("python3"), args);
        if (!run.waitForFinished(kvtest::CeilingMs))
            return {-1, QStringLiteral("no end")};
        return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, QString::fromUtf8(run.readAll())};
    }

    static int EndOf(QProcess& run, QString& said)
    {
        const bool ended = run.state() == QProcess::NotRunning || run.waitForFinished(kvtest::CeilingMs);
        said = QString::fromUtf8(run.readAll());
        return ended && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

    kvtest::TempDir Dir;
};

} // namespace

// A second run while the first holds the fault in the file, only listing or not, does nothing:
// it names the running run and leaves the file and its record as they are. The first run then
// ends as it would have, the file put back, and the next run goes ahead.
TEST_F(MutateRun, ASecondRunWhileOneHoldsAFaultDoesNothing)
{
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartHeldRun(first));
    const QByteArray faulty = ProductNow();
    const QString pending = Dir.File(QStringLiteral("build-mutate/pending.json"));
    ASSERT_TRUE(QFile::exists(pending));
    const QString holder = QStringLiteral("process %1").arg(first.processId());
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list ? "--list" : "a run");
        const auto [code, said] = RunToEnd(Arguments(list));
        EXPECT_EQ(code, 2) << said.toStdString();
        EXPECT_TRUE(said.contains(holder) && said.contains(QStringLiteral("a/X.cpp"))) << said.toStdString();
        EXPECT_EQ(ProductNow(), faulty);
        EXPECT_TRUE(QFile::exists(pending));
    }
    Dir.Write(QStringLiteral("word/go"), "");
    QString said;
    EXPECT_EQ(EndOf(first, said), 0) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Traceback"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("1 of 1 faults applied"))) << said.toStdString();
    EXPECT_EQ(ProductNow(), Product);
    EXPECT_FALSE(QFile::exists(pending));

    const auto [code, listed] = RunToEnd(Arguments(true));
    EXPECT_EQ(code, 0) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("x >= 1"))) << listed.toStdString();
}

// Ctrl-C while a fault is built and tested: the file is put back and the build tree built again
// as the files stand, so the test program built there is the product's as it is. A run killed
// outright holds nothing: the next run puts the file back and goes ahead.
TEST_F(MutateRun, AnInterruptedRunLeavesTheTreeBuiltAsTheFilesStand)
{
    {
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartHeldRun(run));
        ASSERT_EQ(::kill(pid_t(run.processId()), SIGINT), 0);
        QString said;
        EXPECT_EQ(EndOf(run, said), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("interrupted"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Traceback"))) << said.toStdString();
        EXPECT_EQ(ProductNow(), Product);
        QProcess built;
        built.start(Dir.File(QStringLiteral("build/test_a")), {QStringLiteral("value")});
        ASSERT_TRUE(built.waitForFinished(kvtest::CeilingMs));
        EXPECT_EQ(built.readAllStandardOutput().trimmed(), QByteArray("1")) << "the tree keeps the fault's build";
    }
    {
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartHeldRun(run));
        ASSERT_EQ(::kill(pid_t(run.processId()), SIGKILL), 0);
        QString said;
        EndOf(run, said);
        // The test it started runs on in a session of its own: it is let end.
        Dir.Write(QStringLiteral("word/go"), "");
        EXPECT_TRUE(kvtest::PollUntil([&] { return !QFile::exists(Started()); }));
        EXPECT_NE(ProductNow(), Product);
        const auto [code, listed] = RunToEnd(Arguments(true));
        EXPECT_EQ(code, 0) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("put back"))) << listed.toStdString();
        EXPECT_EQ(ProductNow(), Product);
    }
}
