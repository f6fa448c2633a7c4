// The whole road from a data file to a picture: the 1,000,000-row, 3-column comma-separated
// file of the reader benchmark read through the data-source reader, a page of two panels
// drawn on a 1,600 x 1,000 bitmap (X the row number, Y1 the first column, Y2 the second, as
// lines) and written as PNG. scripts/bench times gnuplot's png terminal on the same file and
// the same two panels against it.
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "draw/Graph.h"
#include "platform/gfx/Images.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int Rows = 1'000'000;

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
void SetUpPage(TFormSelect& model)
{
    model.SetDefaultDrawFormats();
    TStringGridModel& pos = *model.StrGridPos;
    pos.SetRow(1);
    pos.SetCells(TDrawFormatRow::type, 1, QStringLiteral("2"));
    pos.SetCells(TDrawFormatRow::dy1, 1, QStringLiteral("65"));
    pos.SetCells(TDrawFormatRow::dy2, 1, QStringLiteral("65"));
    model.AssignAxis(0, TAxisId::X);
    model.AssignAxis(5, TAxisId::Y1);
    model.AssignAxis(6, TAxisId::Y2);
    for (int row = 1; row < model.StrGridBlock->RowCount(); ++row) {
        model.StrGridBlock->SetCells(TBlockRow::dSW, row, QStringLiteral("2")); // line
        model.StrGridBlock->SetCells(TBlockRow::color, row, QStringLiteral("12582912"));
    }
}

void BM_CsvFileToPng(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_filepng";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    const QString csv = EnvPath("KURVEX_BENCH_CSV", "kurvex_bench_1M_3col.csv");
    const QString png = EnvPath("KURVEX_BENCH_PNG", "kurvex_bench_1M_3col.png");
    if (!QFileInfo::exists(csv)) {
        state.SkipWithError("no data file: bench_reader writes it");
        return;
    }
    TFormSelect model;
    for (int c = 0; c < 3; ++c)
        model.AddAxisColumn(QStringLiteral("c%1").arg(c + 1), c, 0);
    TBenchMain main;
    main.Format.Type = DataFileTypes::Comma;
    main.Format.iniBlockName = QStringLiteral("%FILE%");
    SetSelectionServices(&model);
    SetMainWindowServices(&main);
    TGraphView view;
    view.Model = &model;
    bool done = false;
    for (auto _ : state) {
        ClearFormatLines(main.Format);
        ReadDataSource(DataSources::File, nullptr, 0, csv, QString());
        SetUpPage(model);
        TBitmap bitmap(1600, 1000);
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, 1600, 1000));
        // A4 landscape across the bitmap's width.
        done = model.BlockRowCount() == 2 && model.BlockTable(1)->GetRowCount() == Rows &&
               DrawGraph(bitmap.Canvas(), view, 1600 / 29700.0, QPoint(0, 0)) &&
               SavePngFile(bitmap.Image(), png, 6);
        state.PauseTiming();
        model.ClearBlocks();
        state.ResumeTiming();
        if (!done)
            break;
    }
    SetSelectionServices(nullptr);
    SetMainWindowServices(nullptr);
    if (!done)
        state.SkipWithError("the file was not read, drawn and written");
}
BENCHMARK(BM_CsvFileToPng)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
