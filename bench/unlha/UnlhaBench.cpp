// The archive library's own work on generated stored archives: listing many members, and
// extracting one large member (decode, checksum, write, rename into place).
#include "unlha/LhaArchive.h"
#include "unlha/Unlha.h"

#include "tests/support/LzhWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The archive is built whole in memory and written under the caller's temporary folder, so it is
// gone once that QTemporaryDir ends. The local QFile closes on return, before the path is used.
QString WriteArchive(const QTemporaryDir& dir, const QString& name, const QList<kvtest::TLzhMember>& members)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kvtest::LzhArchive(members));
    return path;
}

void BM_ListMembers(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<kvtest::TLzhMember> members;
    // i % 30 spreads the members over 30 folders while the file number stays unique: member 31 is
    // run31.csv in runs/day1, and 1000 members put 33 or 34 in each folder.
    for (int i = 0; i < state.range(0); ++i)
        members.append({"runs/day" + QByteArray::number(i % 30), "run" + QByteArray::number(i) + ".csv",
                        "1,2\r\n3,4\r\n"});
    const std::string path = QFile::encodeName(WriteArchive(dir, "many.lzh", members)).toStdString();
    std::vector<unlha::TMember> listed;
    for (auto _ : state) {
        unlha::ListMembers(path, listed);
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListMembers)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExtractStoredMember(benchmark::State& state)
{
    QTemporaryDir dir;
    QByteArray data;
    data.reserve(int(state.range(0)));
    // Whole lines are added until the size is reached or passed, and the cut below trims the last
    // line, so the member holds exactly the byte count that SetBytesProcessed multiplies by the
    // passes.
    for (int i = 0; data.size() < state.range(0); ++i)
        data += QByteArray::number(i) + "," + QByteArray::number(i * 0.25) + "\r\n";
    data.truncate(int(state.range(0)));
    const std::string archive =
        QFile::encodeName(WriteArchive(dir, "big.lzh", {{"", "big.csv", data}})).toStdString();
    QDir(dir.path()).mkdir("out");
    const std::string folder = QFile::encodeName(dir.filePath("out")).toStdString();
    for (auto _ : state) {
        if (unlha::ExtractMember(archive, u"big.csv", folder, true) != UNLHA_OK)
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtractStoredMember)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
