#pragma once

// What a table keeps beside the texts of one of its rows (a block's data, a text's font). The
// table owns it: it moves with its row through every row operation of the table and is freed
// when the row goes or gets another one.
class TRowObject
{
public:
    virtual ~TRowObject();
};
