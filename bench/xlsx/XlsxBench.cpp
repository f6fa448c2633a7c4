// Reading a large .xlsx book: 100,000 rows of 10 number columns, opened and read back row by
// row the way the data reader does. The book is written once next to this program
// (xlsx_100k_x10.xlsx) so that scripts/bench can time another reader over the same file.
// Prints the time per reading and the peak resident memory of the reading.

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxParts.h"
#include "common/ZipFiles.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The writer, the checks after reading and the cell counters take the size from these two. The
// file name and the benchmark names spell 100k by 10 out on their own and do not follow a change
// here.
constexpr int kRows = 100000;
constexpr int kCols = 10;

// canonicalPath resolves the link to the running program and returns its folder without the file
// name, so the path does not depend on the working directory.
QString BookPath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
           QStringLiteral("/xlsx_100k_x10.xlsx");
}

std::string ColumnName(int col)
{
    std::string name;
    // Letters come out last first, in base 26 without a zero digit, which is why 1 is taken off
    // before each division. Column 0 gives A and 25 gives Z; for 26, n is 27, which yields A, then
    // n = 1 yields another A: AA.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// The parts as a common writer lays them out: typed number cells with a reference each.
bool WriteBook(const QString& path)
{
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<sheetData>";
    sheet.reserve(60u << 20);
    char value[64];
    for (int r = 1; r <= kRows; ++r) {
        sheet += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < kCols; ++c) {
            std::snprintf(value, sizeof value, "%.15g", r * 1.37 + c * 0.001 + (r % 7) * 1e-5);
            sheet += "<c r=\"" + ColumnName(c) + std::to_string(r) + "\" t=\"n\"><v>" + value + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string workbook =
        "<?xml version=\"1.0\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The Id has to match the r:id of the sheet in the workbook part. Target is relative to the
    // folder xl, so it leads to xl/worksheets/sheet1.xml, the name under which the sheet is added
    // below.
    const std::string rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const std::string types =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
    const std::string rootRels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string styles = "<?xml version=\"1.0\"?><styleSheet "
                               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>";
    const std::string strings = "<?xml version=\"1.0\"?><sst "
                                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    const std::pair<const char*, const std::string*> parts[] = {
        {"[Content_Types].xml", &types},       {"_rels/.rels", &rootRels}, {"xl/workbook.xml", &workbook},
        {"xl/_rels/workbook.xml.rels", &rels}, {"xl/styles.xml", &styles}, {"xl/sharedStrings.xml", &strings},
        {"xl/worksheets/sheet1.xml", &sheet}};
    for (const auto& [name, data] : parts) {
        // libzip does not copy the buffer, and the last argument 0 leaves freeing it to the
        // caller. The data is read only in zip_close, so the strings must live until then.
        zip_source_t* source = zip_source_buffer(archive, data->data(), data->size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
    }
    // Compressing and writing happen here, so a full disk shows up as a failed close and not in
    // the loop above.
    return zip_close(archive) == 0;
}

// Peak resident memory of the process since the last reset, in MB.
void ResetPeakRss()
{
    // Writing 5 makes Linux set the peak back to the present resident size, not to zero, so memory
    // already held still counts in the next figure. The temporary stream is flushed when the
    // statement ends.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The kernel gives VmHWM in kB: for a line with 204800 kB, stod skips the blanks, stops before the
// unit, and the result is 200. Without such a line the result is 0.
double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_OpenBook100kx10(benchmark::State& state)
{
    // The library may call this function several times to settle the number of passes; the static
    // keeps the book from being written again. Each benchmark function has its own static, and the
    // writing stays outside the timed loop.
    static const bool written = WriteBook(BookPath());
    if (!written) {
        state.SkipWithError("cannot write the book");
        return;
    }
    double peak = 0;
    double sum = 0;
    for (auto _ : state) {
        ResetPeakRss();
        TWorkbook book;
        if (!book.Open(BookPath(), false) || book.GetSheetCount() != 1) {
            state.SkipWithError("the book did not read");
            return;
        }
        TWorksheet* sheet = book.SelectSheet(0);
        std::vector<double> values(size_t(book.MaxColCount()));
        for (int row = 0; row < sheet->GetRowCount(); ++row) {
            sheet->GetRowValues(values.data(), int(values.size()), row);
            sum += values[kCols - 1];
        }
        peak = std::max(peak, PeakRssMb());
    }
    benchmark::DoNotOptimize(sum);
    state.counters["peak_rss_MB"] = peak;
    state.counters["cells"] = double(kRows) * kCols;
    // This kind of counter multiplies the value by the passes before dividing by the time: a
    // million cells at 500 ms per pass show as two million a second.
    state.counters["cells_per_s"] =
        benchmark::Counter(double(kRows) * kCols, benchmark::Counter::kIsIterationInvariantRate);
}

// The same book read lean, as a data read takes it: the first rows kept, every number handed on
// into one column per sheet column, as the blocks keep them. The peak against the one above is
// what keeping every cell besides the blocks costs.
void BM_OpenBookLean100kx10(benchmark::State& state)
{
    static const bool written = WriteBook(BookPath());
    if (!written) {
        state.SkipWithError("cannot write the book");
        return;
    }
    struct TColumns : TSheetCellSink
    {
        std::vector<std::vector<double>> Values = std::vector<std::vector<double>>(kCols);
        // Values are appended in the order of arrival and the row number is ignored, so an index
        // equals a row only while cells come row by row with none left out. Columns past kCols are
        // dropped.
        void SheetCell(const TWorksheet&, int col, int, const TSheetCell& cell, const QString*) override
        {
            if (col < kCols)
                Values[size_t(col)].push_back(TWorksheet::CellValue(cell));
        }
        void SheetEnd(const TWorksheet&) override {}
    };
    double peak = 0;
    double sum = 0;
    for (auto _ : state) {
        ResetPeakRss();
        // Declared before the book, so the sink is destroyed after it.
        TColumns columns;
        TWorkbook book;
        // The last column must have received one value per row. The check also keeps back() below
        // from meeting an empty vector.
        if (!book.OpenLean(BookPath(), false, &columns) ||
            columns.Values[kCols - 1].size() != size_t(kRows)) {
            state.SkipWithError("the book did not read");
            return;
        }
        sum += columns.Values[kCols - 1].back();
        peak = std::max(peak, PeakRssMb());
    }
    benchmark::DoNotOptimize(sum);
    state.counters["peak_rss_MB"] = peak;
    state.counters["cells"] = double(kRows) * kCols;
}

// The sheet part alone, inflated and parsed without storing its cells: what the reading costs
// before the cell store.
void BM_ParseSheetPartOnly(benchmark::State& state)
{
    static const bool written = WriteBook(BookPath());
    if (!written) {
        state.SkipWithError("cannot write the book");
        return;
    }
    for (auto _ : state) {
        TZipReader zip;
        zip.Open(BookPath());
        auto entry = zip.OpenEntry(zip.Find(QStringLiteral("xl/worksheets/sheet1.xml")));
        TWorkbook book;
        // The parser pulls inflated bytes through this callback, so this function holds no whole
        // copy of the part. entry is captured by reference and must outlive the ReadXlsxSheet
        // call.
        const TXlsxSource source = [&entry](char* buffer, qint64 count) {
            return entry->Read(buffer, count);
        };
        benchmark::DoNotOptimize(ReadXlsxSheet(book, source));
    }
}

// Inflating the sheet part alone.
void BM_InflateSheetPartOnly(benchmark::State& state)
{
    static const bool written = WriteBook(BookPath());
    if (!written) {
        state.SkipWithError("cannot write the book");
        return;
    }
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        TZipReader zip;
        zip.Open(BookPath());
        auto entry = zip.OpenEntry(zip.Find(QStringLiteral("xl/worksheets/sheet1.xml")));
        qint64 total = 0;
        for (qint64 got; (got = entry->Read(buffer.data(), qint64(buffer.size()))) > 0;)
            total += got;
        benchmark::DoNotOptimize(total);
    }
}

} // namespace

// Benchmarks run in the order of registration, so the lean reading comes before the full one, and
// heap that the allocator retains after the full reading cannot enter the lean peak.
BENCHMARK(BM_OpenBookLean100kx10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSheetPartOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateSheetPartOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBook100kx10)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
