#pragma once

#include "platform/ui/GridModel.h"

#include <map>
#include <memory>

namespace edittest {

// The current rows of tables that belong to no document, as the fakes of the editor's services
// keep them for their own tables: each goes with its row as the table's rows come, go and move,
// as a document's does. Made when first asked for.
class TFakeRows
{
public:
    int Row(TStringGridModel* table) { return table != nullptr ? Cursor(*table).Row() : 0; }
    void SetRow(TStringGridModel* table, int row)
    {
        if (table != nullptr)
            Cursor(*table).SetRow(row);
    }

private:
    TTableRowCursor& Cursor(TStringGridModel& table)
    {
        std::unique_ptr<TTableRowCursor>& cursor = m_rows[&table];
        if (!cursor)
            cursor = std::make_unique<TTableRowCursor>(table);
        return *cursor;
    }
    std::map<TStringGridModel*, std::unique_ptr<TTableRowCursor>> m_rows;
};

} // namespace edittest
