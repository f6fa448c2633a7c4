#pragma once

#include "data/DoubleTbl.h"

#include <QString>
#include <QStringList>

class QWidget;
class TDataFileFormat;
class TMemIniFile;

// What data reading asks of the project above it: the graph model (SelectionServices) and the
// project itself (MainWindowServices). Whoever starts a read hands both in with its
// TReadContext; tests hand in small fakes. Where one is absent the answers are those of an
// empty model and default drawing options.

// The graph model: its blocks, its axis table and the user equations of its tables.
class SelectionServices : public TUserEquations
{
public:
    // The block template row (row 0 of the block grid), stored with the data-file format in
    // section "Block History", key "default", and restored from there.
    virtual void WriteBlockTemplate(TMemIniFile& ini) { (void)ini; }
    virtual void ResetBlockTemplate(TMemIniFile& ini) { (void)ini; }

    // The table of a block, made on first request. The key is fileText followed, when the
    // block name is not empty ("NULL_STRING" counts as empty), by "(" name ")". A new block
    // row gets its display name from the format's iniBlockName with fileName and sheetName
    // filled in. With newToRead set an existing block's table is replaced by an empty one.
    // Every new table has AxisRowCount() columns and reads the model's validity limit and
    // equations. Null without a model.
    virtual TDoubleTbl* RegisterBlock(const QString& fileText, const QString& fileName,
                                      const QString& sheetName, const QString& blockName, bool newToRead)
    {
        (void)fileText, (void)fileName, (void)sheetName, (void)blockName, (void)newToRead;
        return nullptr;
    }
    // Deletes, from the last block row down to firstRow, the rows whose table is empty or whose
    // switch cell reads "erase", then rebuilds the block tree from firstRow.
    virtual void PurgeBlocks(int firstRow) { (void)firstRow; }
    // Gives back the data of the block rows from firstRow on (a read that failed half-way):
    // their tables become empty, so that PurgeBlocks deletes them.
    virtual void EmptyBlocks(int firstRow) { (void)firstRow; }
    // A re-read that must not lose what is shown: between the two calls the tables that
    // RegisterBlock replaces are set aside. EndKeptRead puts them back, and empties the tables
    // of blocks the read added, when the read failed or gave no row to any block, and answers
    // whether it did; otherwise it frees them. A read that ends with noRowRestores false gives
    // its blocks back only when it failed: a read that went through and found no row stands.
    // With `wholeFile` (the %FILE% text of the file re-read), a read that went through also
    // drops the blocks of that file it did not meet, at the purge that follows.
    virtual void BeginKeptRead(const QString& wholeFile = QString()) { (void)wholeFile; }
    virtual bool EndKeptRead(bool failed, bool noRowRestores = true)
    {
        (void)noRowRestores;
        return failed;
    }
    // Whether a block row holds data of the file (as RegisterBlock's fileName named it).
    virtual bool HasBlocksOfFile(const QString& fileName) const
    {
        (void)fileName;
        return true;
    }
    // Whether a block row of the file (as RegisterBlock's fileName named it) has no table: a
    // row that came back by a paste holds no data yet, and the file's next read, growing or
    // not, reads it whole to fill it.
    virtual bool HasUnreadBlocksOfFile(const QString& fileName) const
    {
        (void)fileName;
        return false;
    }
    // The evaluator the model's tables compute with; a read gives it the cells that hold an
    // expression. Null: such cells have no value.
    virtual TEvaluateEquation Evaluator() const { return nullptr; }
    // Rows of the block grid, the template row 0 included.
    virtual int BlockRowCount() const { return 1; }
    // Rows of the axis table: five calculated columns, then one per data column.
    virtual int AxisRowCount() const { return 5; }
    // Cell `col` of axis-table row `row`: TAxisRow::SourceCol is a data column's source column
    // (or first character, or value type), TAxisRow::SourceEnd its last character.
    virtual QString AxisCell(int col, int row) const
    {
        (void)col, (void)row;
        return QString();
    }
};

// The main window and the drawing options it holds, as data reading sees them (the graph model
// declares what it asks of the project beside itself).
class MainWindowServices
{
public:
    virtual ~MainWindowServices() = default;
    // The magnitude limit of valid values (drawing option InvalidValueCheck).
    virtual double InvalidValueCheck() const = 0;
    // The project's data-file format record; null when there is none.
    virtual TDataFileFormat* DataFileFormat() { return nullptr; }

    // Drops entry `index` of the loaded data files and their age stamps; nothing for an index
    // outside the lists.
    virtual void RemoveLoadedDataFile(int index) { (void)index; }
    // The upper graph title follows the data file read (drawing option Title1Auto).
    virtual bool Title1Auto() const { return false; }
    virtual void SetTitle1(const QString& title) { (void)title; }
    // Panel 0 of the status bar, repainted at once.
    virtual void SetStatusText(const QString& text) { (void)text; }
    // The comment label of the start-up splash window, when that window exists; the window
    // shortens the path to fit and repaints.
    virtual void SetSplashPath(const QString& path) { (void)path; }
    // The hourglass during a read: Begin remembers the screen cursor and shows the hourglass,
    // End puts the remembered cursor back.
    virtual void BeginHourglass() {}
    virtual void EndHourglass() {}
};
