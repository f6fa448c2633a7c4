/*
 * Turns a file's opening lines or records into cells of a grid model, and checks or builds names
 * for project files. For text, the lines already loaded in the format record are split and written
 * as rows; this clears the whole grid, row 0 included, so the flags row has to be filled
 * afterwards. For binary data, the layout's texts become integer codes, the codes give the record
 * size and value count, and each record read from the device is decoded by the same routine as the
 * real read. The name functions work on strings alone and touch no file.
 */
#include "data/FormatPreview.h"

#include "platform/rtl/PathNames.h"
#include "data/BinaryRecords.h"

#include "data/FileFormat.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

#include <cstring>

namespace {

// Indexed by codes 0 to 3, in the order ValueTypeCodeName names them; "long" is four bytes here
// whatever the platform's own long is.
constexpr int CodeWidths[4] = {4, 8, 2, 4};

// A negative code is a filler as wide as its negation, so -4 takes 4 bytes. Codes above 3 would
// give a negative width, which is why ParseValueTypeCodes refuses them first.
int CodeWidth(int code)
{
    return code >= 0 && code <= 3 ? CodeWidths[code] : -code;
}

} // namespace

void FillTextPreview(const TDataFileFormat& f, TStringGridModel& grid, int rowLimit)
{
    if (!f.Lines)
        return;
    const int fixedRows = grid.FixedRows();
    const int fixedCols = grid.FixedCols();
    const int lines = f.Lines->Count();
    int rows = rowLimit;
    // With 2 fixed rows, 5 lines and a limit of 100 the grid gets 7 rows; a file without lines
    // keeps all 100, blank.
    if (fixedRows + lines < rowLimit && lines > 0)
        rows = fixedRows + lines;
    grid.SetRowCount(rows);
    grid.SetColCount(fixedCols + 1);
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, QString());

    TStringList cells;
    for (int i = 0; i < lines && fixedRows + i < grid.RowCount(); ++i) {
        cells.Clear();
        SplitDataLine(f, f.Lines->Strings(i), cells);
        cells.Insert(0, QString::number(i + 1));
        if (cells.Count() > grid.ColCount())
            grid.SetColCount(cells.Count());
        while (cells.Count() < grid.ColCount())
            cells.Add(QString());
        grid.SetRows(fixedRows + i, cells);
    }
    // Numbered only now, because the loop above may have widened the grid up to its last line.
    if (fixedRows >= 1)
        for (int c = fixedCols; c < grid.ColCount(); ++c)
            grid.SetCells(c, fixedRows - 1, QString::number(c - fixedCols + 1));
}

void FillFlagsRow(const TDataFileFormat& f, TStringGridModel& grid)
{
    grid.SetCells(0, 0, QString());
    // Column 0 holds the line number, so column c takes flag c - 1; columns beyond the end of the
    // flag list stay blank.
    for (int c = 1; c < grid.ColCount(); ++c)
        grid.SetCells(c, 0, c - 1 < f.valueType->Count() ? f.valueType->Strings(c - 1) : QString());
}

QString ValueTypeCodeName(const QString& code)
{
    static const char* const names[] = {"float", "double", "short", "long"};
    int value = 0;
    if (!TryStrToInt(Trim(code), value))
        return code;
    if (value >= 0 && value <= 3)
        return QString::fromLatin1(names[value]);
    // Widened before negating, since the lowest int has no positive counterpart in 32 bits.
    if (value < 0)
        return QString::number(-static_cast<qint64>(value)) + u'X';
    return code;
}

bool ParseValueTypeCodes(const QStringList& texts, std::vector<int>& codes, int* bad)
{
    codes.clear();
    for (int i = 0; i < texts.size(); ++i) {
        int value = 0;
        // The lowest int is refused because CodeWidth negates the code as an int, which would
        // overflow. On failure `codes` keeps the entries before the bad one: "0", "-4", "5" leaves
        // {0, -4} and sets `bad` to 2.
        if (!TryStrToInt(Trim(texts[i]), value) || value > 3 || value == std::numeric_limits<int>::min()) {
            if (bad)
                *bad = i;
            return false;
        }
        codes.push_back(value);
    }
    return true;
}

int BinaryRecordBytes(const std::vector<int>& codes, int* valueCount)
{
    // Summed in 64 bits and capped at the int maximum, so huge fillers cannot wrap round to a
    // small or negative size. Codes {0, -4, 1} give 4 + 4 + 8 = 16 bytes and two values.
    qint64 size = 0;
    int values = 0;
    for (int code : codes) {
        size += CodeWidth(code);
        if (code >= 0)
            ++values;
    }
    if (valueCount)
        *valueCount = values;
    return static_cast<int>(std::min<qint64>(size, std::numeric_limits<int>::max()));
}

// `record` must hold at least BinaryRecordBytes(codes) bytes; `values` is resized here to one
// entry per non-negative code.
void DecodeBinaryValues(const char* record, const std::vector<int>& codes, std::vector<double>& values)
{
    // The same decoding as the binary read itself, so the preview shows what will be read.
    int valueCount = 0;
    const int size = BinaryRecordBytes(codes, &valueCount);
    values.assign(static_cast<std::size_t>(valueCount), 0.0);
    DecodeBinaryRecord(reinterpret_cast<const unsigned char*>(record), size, codes.data(), values.data(),
                       static_cast<int>(codes.size()), valueCount);
}

void FillBinaryPreview(QIODevice& device, qint64 skip, const std::vector<int>& codes, bool retitle, TStringGridModel& grid)
{
    if (retitle) {
        int number = 0;
        for (int c = 0; c < static_cast<int>(codes.size()) && c < grid.ColCount(); ++c)
            grid.SetCells(c, 0, codes[c] < 0 ? QStringLiteral("dummy") : QStringLiteral("Value") + QString::number(++number));
    }
    // Cleared before the layout is checked, so a refused layout or a failed seek leaves blank
    // rows, not the previous layout's values.
    for (int r = 2; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, QString());

    // A filler typed as a huge number must not make the preview take gigabytes; the read
    // itself refuses such a layout.
    const int size = BinaryRecordBytes(codes);
    if (size <= 0 || size > MaxBinaryRecordSize || !device.seek(skip))
        return;
    QByteArray record(size, '\0');
    std::vector<double> values;
    for (int r = 2; r < grid.RowCount(); ++r) {
        const qint64 got = device.read(record.data(), size);
        if (got <= 0)
            break;
        // A short last record decodes with zeros where the file ended.
        if (got < size)
            std::memset(record.data() + got, 0, static_cast<size_t>(size - got));
        DecodeBinaryValues(record.constData(), codes, values);
        // Advances on value fields only: with codes {0, -4, 1}, column 2 shows values[1].
        std::size_t v = 0;
        for (int c = 0; c < static_cast<int>(codes.size()) && c < grid.ColCount(); ++c) {
            if (codes[c] < 0)
                grid.SetCells(c, r, QString());
            else
                grid.SetCells(c, r, FloatToStrF(values[v++], ffGeneral, 7, 0));
        }
    }
}

QString CaretPositionText(int line, int column)
{
    return QStringLiteral("( ") + QString::number(line + 1) + QStringLiteral(" , ") + QString::number(column + 1)
           + QStringLiteral(" )");
}

namespace {

bool IsControlCharacter(QChar c)
{
    return c.unicode() < 0x20 || c == QChar(0x7f);
}

} // namespace

// The first fault found is the one told. Length is measured in encoded bytes, with the new
// extension and any outer blanks counted: 251 ASCII letters plus ".kvx" just fit into 255.
QString ProjectNameFault(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("The project file name is empty.\nType a name for the project file.");
    QString why;
    if (trimmed == QStringLiteral(".") || trimmed == QStringLiteral(".."))
        why = QStringLiteral("it names a folder");
    else if (trimmed.contains(u'/'))
        why = QStringLiteral("a file name holds no \"/\"");
    else if (std::any_of(trimmed.begin(), trimmed.end(), IsControlCharacter))
        why = QStringLiteral("a file name holds no control characters");
    else if (QFile::encodeName(ProjectFileName(name)).size() > 255)
        why = QStringLiteral("it is longer than a file name can be");
    if (why.isEmpty())
        return QString();
    return QStringLiteral("\"") + name + QStringLiteral("\" cannot be the name of a project file: ") + why +
           u'.';
}

QString ProjectFileName(const QString& name)
{
    return ChangeFileExt(name, QStringLiteral(".kvx"));
}

QString DataFileProjectName(const QString& fileName)
{
    // A data file's name may hold what a project's may not (a tab, say, which the system allows
    // in a name): each such character stands as "_" in the name of the project made for it, so
    // that the project is saved under the name offered, as the file itself is read and kept
    // among a project's data files under its own.
    QString name = fileName;
    // Replaced one for one before the extension is changed, so "a", a tab and "b.txt" become
    // "a_b.kvx".
    std::replace_if(name.begin(), name.end(), IsControlCharacter, QChar(u'_'));
    return ProjectFileName(name);
}
