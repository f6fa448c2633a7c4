// scripts/mutate run as its user runs it, on a small tree of its own: one product file, a test
// of it that waits for a word from this test before it ends (so that a run is caught while it
// holds a fault in the file), and a build tree the script configures itself.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

#include <cerrno>

#include <signal.h>
#include <sys/resource.h>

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
        // Run by ctest it says it has started (with its process id), waits for "go" and takes
        // back what it said; run with an argument it prints Value(1).
        Dir.Write(QStringLiteral("tests/a/XTest.cpp"),
                  "#include \"a/X.h\"\n"
                  "#include <chrono>\n#include <cstdio>\n#include <fstream>\n#include <string>\n#include <thread>\n"
                  "#include <unistd.h>\n"
                  "#define TEST(suite, name) void suite##_##name()\n"
                  "TEST(XTest, Holds) {}\n"
                  "int main(int argc, char**)\n"
                  "{\n"
                  "    if (argc > 1) {\n"
                  "        std::printf(\"%d\\n\", Value(1));\n"
                  "        return 0;\n"
                  "    }\n"
                  "    std::ofstream(std::string(WORD) + \"/started\") << getpid();\n"
                  "    while (!std::ifstream(std::string(WORD) + \"/go\"))\n"
                  "        std::this_thread::sleep_for(std::chrono::milliseconds(20));\n"
                  "    std::remove((std::string(WORD) + \"/started\").c_str());\n"
                  "    return Value(1) == 1 ? 0 : 1;\n"
                  "}\n");
    }

    QString Script() const { return Dir.File(QStringLiteral("scripts/mutate")); }
    QString Started() const { return Dir.File(QStringLiteral("word/started")); }
    QString Go() const { return Dir.File(QStringLiteral("word/go")); }
    // The process of the test a held run waits in.
    pid_t HeldTest() const
    {
        QFile f(Started());
        return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
    }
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

    // Whether the process has ended; it looks for a few milliseconds (a QProcess learns of its
    // end only when asked to wait or when its events are processed).
    static bool Ended(QProcess& run)
    {
        return run.state() == QProcess::NotRunning || run.waitForFinished(10);
    }

    // Starts a run that applies the fault and waits, its test started, for "go". `setUp` runs in
    // the child before the script starts (what the run inherits from whoever starts it).
    void StartHeldRun(QProcess& run, const std::function<void()>& setUp = {})
    {
        QFile::remove(Started());
        QFile::remove(Go());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setWorkingDirectory(Dir.Path());
        if (setUp)
            run.setChildProcessModifier(setUp);
        run.start(QStringLiteral("python3"), Arguments(false));
        ASSERT_TRUE(run.waitForStarted(kvtest::CeilingMs));
        ASSERT_TRUE(kvtest::PollUntil([&] { return HeldTest() > 0 || Ended(run); }));
        ASSERT_TRUE(QFile::exists(Started())) << run.readAll().toStdString();
        ASSERT_NE(ProductNow(), Product) << "the run holds no fault in the file";
    }

    // What the test program built in the tree prints: Value(1) as the tree was last built.
    QByteArray BuiltValue() const
    {
        QProcess built;
        built.start(Dir.File(QStringLiteral("build/test_a")), {QStringLiteral("value")});
        if (!built.waitForFinished(kvtest::CeilingMs))
            return "no end";
        return built.readAllStandardOutput().trimmed();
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
// as the files stand, so the test program built there is the product's as it is; however the run
// was started: from a script in the background (which hands it interrupts ignored), or under an
// address-space limit below the memory ceiling it gives its tests (which it cannot raise). A
// run killed outright holds nothing: the next run, even one that only lists, puts the file back
// and builds the tree again.
TEST_F(MutateRun, AnInterruptedRunLeavesTheTreeBuiltAsTheFilesStand)
{
    struct Case
    {
        const char* Name;
        std::function<void()> SetUp;
        const char* Said;
    };
    const Case cases[] = {
        {"started as it is", {}, ""},
        {"started with interrupts ignored", [] { ::signal(SIGINT, SIG_IGN); }, ""},
        {"under an address-space limit below its memory ceiling",
         [] {
             // As `ulimit -v 6000000` sets it.
             const rlimit limit{6000000ul * 1024, 6000000ul * 1024};
             ::setrlimit(RLIMIT_AS, &limit);
         },
         "under an address-space limit of 5859 MiB, below --mem-mib 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartHeldRun(run, c.SetUp));
        const pid_t held = HeldTest();
        ASSERT_EQ(::kill(pid_t(run.processId()), SIGINT), 0);
        QString said;
        EXPECT_EQ(EndOf(run, said), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("interrupted"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.Said))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Traceback"))) << said.toStdString();
        EXPECT_EQ(ProductNow(), Product);
        EXPECT_EQ(BuiltValue(), QByteArray("1")) << "the tree keeps the fault's build";
        // The test it held was ended with it.
        EXPECT_GT(held, 0);
        EXPECT_TRUE(kvtest::PollUntil([&] { return ::kill(held, 0) != 0 && errno == ESRCH; }));
    }
    {
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartHeldRun(run));
        const pid_t held = HeldTest();
        ASSERT_EQ(::kill(pid_t(run.processId()), SIGKILL), 0);
        QString said;
        EndOf(run, said);
        // The test it started runs on in a session of its own: it is let end.
        Dir.Write(QStringLiteral("word/go"), "");
        EXPECT_TRUE(kvtest::PollUntil(
            [&] { return !QFile::exists(Started()) || (::kill(held, 0) != 0 && errno == ESRCH); }));
        EXPECT_NE(ProductNow(), Product);
        EXPECT_EQ(BuiltValue(), QByteArray("2"));
        const auto [code, listed] = RunToEnd(Arguments(true));
        EXPECT_EQ(code, 0) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("put back"))) << listed.toStdString();
        EXPECT_EQ(ProductNow(), Product);
        EXPECT_EQ(BuiltValue(), QByteArray("1")) << "the tree keeps the killed run's build of the fault";
    }
}

// A fault in a file that another folder's code uses (through a header of its own, which no test
// source of the file's folder includes) is judged by the test programs that link it, not only by
// the file's own folder's program. A fault that makes such a test hang ends within a ceiling of
// its own, derived from the time the test took unchanged, not the tool's ceiling of ten minutes.
TEST_F(MutateRun, AFaultIsJudgedByEveryProgramThatLinksItsFile)
{
    Dir.Write(QStringLiteral("CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\n"
              "project(mutated CXX)\n"
              "enable_testing()\n"
              "add_library(x STATIC a/X.cpp)\n"
              "target_include_directories(x PUBLIC \"${CMAKE_SOURCE_DIR}\")\n"
              "add_executable(test_a tests/a/XTest.cpp)\n"
              "target_link_libraries(test_a x)\n"
              "add_test(NAME XTest.Links COMMAND test_a)\n"
              "add_executable(test_b b/Y.cpp tests/b/YTest.cpp)\n"
              "target_link_libraries(test_b x)\n"
              "add_test(NAME YTest.Twice COMMAND test_b)\n");
    // The file's own test program reaches it but does not look at the value.
    Dir.Write(QStringLiteral("tests/a/XTest.cpp"),
              "#include \"a/X.h\"\n"
              "int main() { return Value(5) == 2 ? 0 : 1; }\n");
    ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("b")));
    ASSERT_TRUE(QDir(Dir.Path()).mkpath(QStringLiteral("tests/b")));
    Dir.Write(QStringLiteral("b/Y.h"), "int Twice(int x);\n");
    Dir.Write(QStringLiteral("b/Y.cpp"), "#include \"b/Y.h\"\n#include \"a/X.h\"\nint Twice(int x) { return 2 * Value(x); }\n");
    struct Case
    {
        const char* Name;
        const char* OnAWrongValue;
        const char* Said;
    };
    const Case cases[] = {
        {"a test that fails", "return 1;", "by YTest.Twice"},
        {"a test that hangs", "for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));",
         "a test ran past its time ceiling of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dir.Write(QStringLiteral("tests/b/YTest.cpp"),
                  QByteArray("#include \"b/Y.h\"\n#include <chrono>\n#include <thread>\n"
                             "int main()\n{\n    if (Twice(1) != 2) {\n        ") +
                      c.OnAWrongValue + "\n    }\n    return 0;\n}\n");
        QStringList args = Arguments(false);
        args.removeAll(QStringLiteral("--no-baseline"));
        args << QStringLiteral("--min-timeout") << QStringLiteral("5");
        const auto [code, said] = RunToEnd(args);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("1 caught"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.Said))) << said.toStdString();
        // A ceiling of its own: the tool's own of ten minutes is for a test whose time is unknown.
        const QRegularExpressionMatch ceiling =
            QRegularExpression(QStringLiteral("time ceiling of (\\d+) s")).match(said);
        if (ceiling.hasMatch()) {
            EXPECT_LT(ceiling.captured(1).toInt(), 600) << said.toStdString();
        }
        EXPECT_EQ(ProductNow(), Product);
    }
}
