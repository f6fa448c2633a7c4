#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;
class TDataFileFormat;
class TStringGridModel;

// The previews of the format dialog, built on a grid model so they work without windows.

// The first lines of a delimited text, cut as they will be read: at most `rowLimit` grid rows
// (fixed rows included), the line number in the first column, column numbers in the last fixed
// row. The grid is exactly as wide as the widest shown line, so no column of an earlier, wider
// file survives to be taken for a used one.
void FillTextPreview(const TDataFileFormat& format, TStringGridModel& grid, int rowLimit);

// Row 0 of the preview: one used/unused flag per column, after an empty line-number cell.
void FillFlagsRow(const TDataFileFormat& format, TStringGridModel& grid);

// "float", "double", "short", "long" for the codes 0 to 3, "4X" for -4 (four bytes skipped);
// the text itself when it is no code.
QString ValueTypeCodeName(const QString& code);

// The codes of a record layout; false (with `bad` the first offending entry's index) when an
// entry is not an integer or not a code.
bool ParseValueTypeCodes(const QStringList& texts, std::vector<int>& codes, int* bad = nullptr);

// Bytes one record takes and how many values it holds.
int BinaryRecordBytes(const std::vector<int>& codes, int* valueCount = nullptr);

// Decodes one little-endian record into its values (value fields only, in order).
void DecodeBinaryValues(const char* record, const std::vector<int>& codes, std::vector<double>& values);

// Fills grid rows 2 onward with the first records of `device` from byte `skip` on: an empty cell
// under a skipped field, the value in 7 significant digits under a value field. With `retitle`
// row 0 is renamed "Value1", "dummy", "Value2" ... Nothing is written past the grid's rows.
// A record larger than MaxBinaryRecordSize shows no values.
void FillBinaryPreview(QIODevice& device, qint64 skip, const std::vector<int>& codes, bool retitle, TStringGridModel& grid);

// "( line , column )", both 1-based, from 0-based positions.
QString CaretPositionText(int line, int column);

// The project file name of a data file's name or of a name typed for the project: the name with
// its extension replaced by ".kvx", blanks at its ends kept.
QString ProjectFileName(const QString& name);
// The project file name offered for a new project of a data file's name: its project file name,
// with "_" for each character a project's name may not hold (a control character).
QString DataFileProjectName(const QString& fileName);
// Why the name typed for a project cannot name its file (empty or blanks only, a folder's name,
// a "/", control characters, too long); empty when it can.
QString ProjectNameFault(const QString& name);
