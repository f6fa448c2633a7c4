#pragma once

#include "select/Legend.h"
#include "select/Select.h"

// Tests build their fixtures straight into the tables of a graph model and of the annotations,
// as a read of a project or of a data file would. Everyone else holds the tables read-only and
// changes them through the owners' edits, which run as the project's command; this is the
// suite's own way past that (a check in the suite holds that no product file uses it).
struct TGraphModelFixtures
{
    static TStringGridModel& Table(const TGraphModel& model, TGraphTable table) { return model.Writable(table); }
    static TStringGridModel& Table(const TAnnotations& notes, TLegendKind kind) { return notes.Writable(kind); }
};

namespace kvtest {

// A model's table as a fixture writes it.
inline TStringGridModel& Writable(const TGraphModel& model, TGraphTable table)
{
    return TGraphModelFixtures::Table(model, table);
}

// The annotations' table as a fixture writes it.
inline TStringGridModel& Writable(const TAnnotations& notes, TLegendKind kind)
{
    return TGraphModelFixtures::Table(notes, kind);
}

} // namespace kvtest
