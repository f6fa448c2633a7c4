// The road from a data file to a picture inside one process: the 1,000,000-row, 3-column
// comma-separated file of the reader benchmark read through the data-source reader, the A4
// portrait page of two panels drawn whole on a 1,000 x 1,414 bitmap (X the row number, Y1 the
// first column, Y2 the second, as lines) and written as PNG. It leaves out the program's
// start-up, so it is no figure to hold against another program: scripts/bench_pages.py times
// whole processes for that.
#include "bench/data/BenchFiles.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/ReadContext.h"
#include "draw/Graph.h"
#include "platform/gfx/Images.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int PageWidthPx = 1000;
constexpr int PageHeightPx = 1414;

class TBenchMain : public MainWindowServices
{
public:
    TDataFileFormat Format;
    double InvalidValueCheck() const override { return DefaultInvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &Format; }
};

QString EnvPath(const char* name, const char* fallback)
{
    if (const char* path = std::getenv(name); path != nullptr && *path != 0)
        return QString::fromLocal8Bit(path);
    return QDir::temp().filePath(QString::fromLatin1(fallback));
}

// The page: two panels one above the other, X from the row numbers of user equation A.
void SetUpPage(TGraphModel& model)
{
    model.SetDefaultDrawFormats();
    TStringGridModel& pos = kvtest::Writable(model, TGraphTable::Pos);
    model.SetCurrentRow(TGraphTable::Pos, 1);
    pos.SetCells(TDrawFormatRow::type, 1, QStringLiteral("2"));
    pos.SetCells(TDrawFormatRow::dy1, 1, QStringLiteral("65"));
    pos.SetCells(TDrawFormatRow::dy2, 1, QStringLiteral("65"));
    model.AssignAxis(0, TAxisId::X);
    model.AssignAxis(5, TAxisId::Y1);
    model.AssignAxis(6, TAxisId::Y2);
    for (int row = 1; row < model.StrGridBlock->RowCount(); ++row) {
        kvtest::Writable(model, TGraphTable::Block).SetCells(TBlockRow::dSW, row, QStringLiteral("2")); // line
        kvtest::Writable(model, TGraphTable::Block).SetCells(TBlockRow::color, row, QStringLiteral("12582912"));
    }
}

void BM_CsvFileToPng(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_filepng";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    const QString csv = benchfiles::CsvFile(benchfiles::TNames::None);
    const QString png = EnvPath("KURVEX_BENCH_PNG", "kurvex_bench_1M_3col.png");
    TGraphModel model;
    for (int c = 0; c < 3; ++c)
        model.AddAxisColumn(QStringLiteral("c%1").arg(c + 1), c, 0);
    TBenchMain main;
    main.Format.Type = DataFileTypes::Comma;
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    TGraphView view;
    view.Model = &model;
    TDrawPass pass;
    bool done = false;
    for (auto _ : state) {
        ClearFormatLines(main.Format);
        ReadDataSource(TReadContext{&main, &model}, DataSources::File, nullptr, 0, csv, QString());
        SetUpPage(model);
        // The whole A4 portrait page: 210 mm across the bitmap's width, 297 mm down its height.
        TBitmap bitmap(PageWidthPx, PageHeightPx);
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, PageWidthPx, PageHeightPx));
        done = model.BlockRowCount() == 2 && model.BlockTable(1)->GetRowCount() == benchfiles::Rows &&
               DrawGraph(pass, bitmap.Canvas(), view, PageWidthPx / 21000.0, QPoint(0, 0)).Drawn &&
               SavePngFile(bitmap.Image(), png, 6);
        state.PauseTiming();
        model.ClearBlocks();
        state.ResumeTiming();
        if (!done)
            break;
    }
    if (!done)
        state.SkipWithError("the file was not read, drawn and written");
}
BENCHMARK(BM_CsvFileToPng)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
