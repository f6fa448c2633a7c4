// Arbitrary bytes as a data file, read twice: line by line from the loaded text, and straight
// from its bytes over several threads in small blocks of work. Both reads must leave the same
// blocks, registered in the same order, with the same cells bit for bit. The first bytes choose
// the format: its type, block names, line step, dummy lines, and the cut of the second read.
// Nothing may crash, hang or allocate without bound, and any difference stops the run.

#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/InPlaceReader.h"
#include "data/ReadContext.h"
#include "data/ReadState.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

QString FilePath()
{
    static const QString path = QStringLiteral("%1/kurvex-fuzz-inplace-%2.csv").arg(QDir::tempPath()).arg(getpid());
    return path;
}

// Three data columns from source columns (characters, for fixed columns) 1 to 3; every block
// gets a table of its own, started afresh when it is new to the read.
class TSelection : public SelectionServices
{
public:
    std::map<QString, std::unique_ptr<TDoubleTbl>> Tables;
    std::vector<std::pair<QString, bool>> Registrations;
    QString ExpandUserEquation(int) override { return QString(); }
    TDoubleTbl* RegisterBlock(const QString& fileText, const QString&, const QString&, const QString& blockName,
                              bool newToRead) override
    {
        const QString key = fileText + u'(' + blockName + u')';
        Registrations.emplace_back(key, newToRead);
        auto& table = Tables[key];
        if (!table || newToRead)
            table = std::make_unique<TDoubleTbl>(AxisRowCount());
        return table.get();
    }
    // A read that failed gives back what it took, as the graph model does.
    void EmptyBlocks(int) override
    {
        for (auto& [key, table] : Tables)
            table = std::make_unique<TDoubleTbl>(AxisRowCount());
    }
    int AxisRowCount() const override { return TDoubleTbl::CalcColumns + 3; }
    QString AxisCell(int, int row) const override { return QString::number(row - TDoubleTbl::CalcColumns + 1); }
};

class TMainWindow : public MainWindowServices
{
public:
    TDataFileFormat Format;
    double InvalidValueCheck() const override { return DefaultInvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &Format; }
};

// What a read left: the registrations and every table's cells as bits.
struct TResult
{
    std::vector<std::pair<QString, bool>> Registrations;
    std::map<QString, std::vector<std::uint64_t>> Cells;
    QString Problem;
    bool InPlace = false;
};

TResult Read(TMainWindow& main, const std::uint8_t* setup, int threads, long long blockBytes)
{
    TDataFileFormat& f = main.Format;
    ClearFormatLines(f);
    f.LinesSource.clear();
    const TDataFileType types[] = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                   DataFileTypes::FixedColumns};
    f.Type = types[setup[0] % 4];
    f.DummyLine = setup[0] >> 2 & 3;
    f.LineStep = 1 + (setup[0] >> 4 & 3);
    f.NameRow = setup[0] & 0x40 ? 0 : 1;
    f.SkipChar = setup[0] & 0x80 ? QStringLiteral("#") : QString();
    f.csvBlockCol->Clear();
    f.BlockMin = 0;
    f.BlockMax = -1;
    if (setup[1] & 1) {
        f.csvBlockCol->Add(QString::number(setup[1] >> 1 & 3));
        if (setup[1] & 8)
            f.csvBlockCol->Add(QString::number(setup[1] >> 4 & 7));
        f.BlockMin = setup[1] >> 1 & 3;
        f.BlockMax = f.BlockMin + (setup[1] >> 4 & 3);
    }
    TSelection selection;
    SetInPlaceReadLimits(threads, blockBytes);
    // Without a box: what the read had to say is kept in its outcome.
    TReadOutcome outcome;
    TReadContext context{&main, &selection};
    context.Way = TReadWay::Sent;
    context.Outcome = &outcome;
    ReadDataSource(context, DataSources::File, nullptr, -1, FilePath(), QString());
    SetInPlaceReadLimits(0, 0);
    TResult r;
    r.InPlace = !f.Lines;
    r.Problem = outcome.Reason;
    r.Registrations = std::move(selection.Registrations);
    // Blocks left without rows go at the end of a read (the purge), whichever way it went.
    for (const auto& [key, table] : selection.Tables) {
        if (table->GetRowCount() == 0)
            continue;
        std::vector<std::uint64_t>& cells = r.Cells[key];
        for (int row = 0; row < table->GetRowCount(); ++row) {
            for (int c = 0; c < table->ColCount; ++c) {
                const double v = table->GetValue(row, c);
                std::uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                cells.push_back(bits);
            }
        }
    }
    return r;
}

TMainWindow* Main = nullptr;

// What a read left, for the finding's log.
void Explain(const char* which, const TResult& r)
{
    std::fprintf(stderr, "%s%s: \"%s\", %zu registrations:", which, r.InPlace ? " (taken in place)" : "",
                 qPrintable(r.Problem), r.Registrations.size());
    for (std::size_t i = 0; i < r.Registrations.size() && i < 20; ++i)
        std::fprintf(stderr, " %s%s", qPrintable(r.Registrations[i].first), r.Registrations[i].second ? "*" : "");
    std::fprintf(stderr, "\n");
    for (const auto& [key, cells] : r.Cells)
        std::fprintf(stderr, "  %s: %zu cells\n", qPrintable(key), cells.size());
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char arg0[] = "fuzz_inplace_read";
    static char* argv[] = {arg0, nullptr};
    new QCoreApplication(argc, argv);
    SetAnsiCodePageOverride(CodePages::Western);
    Main = new TMainWindow();
    // A line longer than this ends a read: small, so that the fuzzer reaches the bound.
    SetLongestLine(256);
    (void)FilePath();
    std::atexit([] { QFile::remove(FilePath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1 << 16))
        return 0;
    {
        QFile f(FilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data) + 3, static_cast<qint64>(size - 3));
    }
    const TResult longWay = Read(*Main, data, -1, 0);
    const TResult inPlace = Read(*Main, data, 1 + data[2] % 4, 1 + data[2] / 4 * 3);
    // A file found not to be ASCII part-way reads again the long way, which registers the
    // blocks met before once more, and a read that fails stops where its part of the work
    // stood: only the tables left must agree then.
    const bool sameRegistrations = !inPlace.InPlace || !longWay.Problem.isEmpty() ||
                                   inPlace.Registrations == longWay.Registrations;
    if (inPlace.Cells != longWay.Cells || inPlace.Problem != longWay.Problem || !sameRegistrations) {
        Explain("line by line", longWay);
        Explain("in place", inPlace);
        __builtin_trap();
    }
    return 0;
}
