// Reading an .xls book of 60,000 rows x 10 number columns and every row of it back.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "tests/support/CompoundFileWriter.h"

namespace {

// Low byte first, as BIFF stores numbers; bits above the sixteenth are dropped, so a row number
// must stay below 65536.
void Put16(QByteArray& b, int v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, static_cast<int>(v & 0xFFFF));
    Put16(b, static_cast<int>(v >> 16));
}

// The length field is 16 bits wide, so a body may hold at most 65535 bytes.
void Record(QByteArray& s, int id, const QByteArray& body)
{
    Put16(s, id);
    Put16(s, static_cast<int>(body.size()));
    s.append(body);
}

// A BIFF8 book of one sheet: half the columns as NUMBER records, half as RK records, the
// two forms real books mix.
QByteArray MakeBook(int rows, int cols)
{
    QByteArray s;
    QByteArray bof;
    Put16(bof, 0x0600);
    Put16(bof, 0x0005);
    Put32(bof, 0);
    Record(s, 0x0809, bof);
    QByteArray bound;
    Put32(bound, 0);                               // patched below
    // The explicit 8 keeps the zero bytes, at which a plain C string would end.
    bound.append(QByteArray("\0\0\x04\0Data", 8)); // visible worksheet, 8-bit name
    // Taken before the record is appended; the 4 skips its id and length. The BOF record fills 12
    // bytes, so the offset field starts at 16.
    const int boundAt = static_cast<int>(s.size()) + 4;
    Record(s, 0x0085, bound);
    Record(s, 0x000A, QByteArray());
    const quint32 sheetAt = static_cast<quint32>(s.size());
    // The sheet's position is known only once the globals are closed: 12 + 16 + 4 bytes put it at
    // 32.
    for (int i = 0; i < 4; ++i)
        s[boundAt + i] = static_cast<char>((sheetAt >> (8 * i)) & 0xFF);
    QByteArray sheetBof;
    Put16(sheetBof, 0x0600);
    Put16(sheetBof, 0x0010);
    Put32(sheetBof, 0);
    Record(s, 0x0809, sheetBof);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            QByteArray cell;
            Put16(cell, r);
            Put16(cell, c);
            Put16(cell, 15);
            if (c % 2 == 0) {
                const double v = r * 0.5 + c;
                cell.append(reinterpret_cast<const char*>(&v), 8);
                Record(s, 0x0203, cell);
            } else {
                // An RK integer sits above two flag bits, and the 2 marks it as an integer: row 3,
                // column 1 gives 4 << 2 | 2 = 18.
                Put32(cell, (static_cast<quint32>(r + c) << 2) | 2);
                Record(s, 0x027E, cell);
            }
        }
    }
    Record(s, 0x000A, QByteArray());
    return kvtest::WriteCompoundFile({{"Workbook", s}});
}

// The book is written once, before the timed loop, so an iteration measures opening it, reading
// its rows and destroying it.
void BM_ReadBiffBook(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const int cols = 10;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.xls");
    {
        // Leaving the block closes the file, which flushes it before Open reads the path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(MakeBook(rows, cols));
    }
    std::vector<double> values(cols);
    for (auto _ : state) {
        TWorkbook book;
        if (!book.Open(path, false)) {
            state.SkipWithError("book not read");
            return;
        }
        TWorksheet* sheet = book.SelectSheet(0);
        double sum = 0;
        for (int r = 0; r < sheet->GetRowCount(); ++r) {
            sheet->GetRowValues(values.data(), cols, r);
            sum += values[cols - 1];
        }
        // Keeps the sum from being optimised away as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_ReadBiffBook)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
