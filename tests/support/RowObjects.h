#pragma once

#include "platform/ui/GridModel.h"

#include <memory>

namespace kvtest {

// A row object that carries a tag and counts the objects of its kind alive, so a test sees that
// each row's object stays with its texts and is freed once: freed too early, the count drops
// before the row goes; never freed, it stays up; freed twice, it goes below zero.
struct TTagRow : TRowObject
{
    explicit TTagRow(int tag) : Tag(tag) { ++Alive(); }
    ~TTagRow() override { --Alive(); }
    int Tag;
    static int& Alive()
    {
        static int count = 0;
        return count;
    }
};

inline void TagRow(TStringGridModel& grid, int row, int tag)
{
    grid.SetRowObject(row, std::make_unique<TTagRow>(tag));
}

// The tag of a row's object, 0 for a row without one.
inline int RowTag(const TStringGridModel& grid, int row)
{
    const TTagRow* held = grid.RowObject<TTagRow>(row);
    return held != nullptr ? held->Tag : 0;
}

} // namespace kvtest
