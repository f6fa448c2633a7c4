#pragma once

// The graph model and main window the reader benchmarks read into.
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "select/Select.h"

#include <sys/resource.h>

namespace benchmodel {

inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The graph model of a fresh project: data columns taking source columns 0, 1, 2, ..., one
// block, empty user equations (row numbers).
class TBenchSelection : public TGraphModel
{
public:
    explicit TBenchSelection(int columns)
    {
        for (int c = 0; c < columns; ++c)
            AddAxisColumn(QStringLiteral("c") + QString::number(c), c, 0);
    }
    int Rows() const
    {
        int rows = 0;
        for (int r = 1; r < BlockRowCount(); ++r)
            rows += BlockTable(r)->GetRowCount();
        return rows;
    }
};

class TBenchMain : public MainWindowServices
{
public:
    TDataFileFormat Format;
    double InvalidValueCheck() const override { return DefaultInvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &Format; }
};

} // namespace benchmodel
