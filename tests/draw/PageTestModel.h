#pragma once

#include "data/DoubleTbl.h"
#include "draw/Series.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <QString>

#include <vector>

namespace drawtest {

// A graph model for page tests: data columns c1.. become axis rows 5.. (row 4 + column), and
// blocks are registered with their rows given as data columns. Layout row 1 (one panel) is
// chosen; the built-in layouts 2 to 5 have that many panels. The model belongs to no project.
class TPageModel
{
public:
    // The project's validity limit, which the model's tables read.
    double Limit = DefaultInvalidValueCheck;
    TGraphModel Model;
    TGraphView View;

    // `main` answers the model's validity limit; none: the default one.
    explicit TPageModel(int dataColumns, MainWindowServices* main = nullptr) : Model(nullptr, main)
    {
        Model.SetInvalidValueCheck(&Limit);
        for (int i = 0; i < dataColumns; ++i)
            Model.AddAxisColumn(QStringLiteral("c%1").arg(i + 1), i, 0);
        Model.SetDefaultDrawFormats();
        Model.SetCurrentRow(TGraphTable::Pos, 1);
        View.Model = &Model;
    }

    // The axis row of data column c (1-based).
    static int AxisRow(int column) { return TAxisRow::EquationRows + column - 1; }

    // A block whose rows are given as data columns (MissingValue for none); answers its row.
    int AddBlock(const QString& name, const std::vector<std::vector<double>>& rows)
    {
        TDoubleTbl* table =
            Model.RegisterBlock(QStringLiteral("f"), QStringLiteral("f"), QString(), name, false);
        const int dataCols = table->ColCount - TDoubleTbl::CalcColumns;
        for (const auto& r : rows) {
            std::vector<double> cells(static_cast<std::size_t>(dataCols), MissingValue);
            std::copy(r.begin(), r.end(), cells.begin());
            table->AddRow(cells);
        }
        table->Recalc(-1);
        return Model.FindBlock(QStringLiteral("f(") + name + u')');
    }
    void SetBlock(int row, int col, const QString& text) { kvtest::Writable(Model, TGraphTable::Block).SetCells(col, row, text); }
    void SetBlock(int row, int col, int value) { SetBlock(row, col, QString::number(value)); }
    void SetAxis(int row, int col, const QString& text) { kvtest::Writable(Model, TGraphTable::Axis).SetCells(col, row, text); }
};

} // namespace drawtest
