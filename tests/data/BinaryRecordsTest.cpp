#include "data/BinaryRecords.h"

#include "common/MessageDlg.h"
#include "data/DataReader.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/StringListEntries.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using TValues = std::vector<double>;
constexpr double M = MissingValue;

// Little-endian record bytes, put together field by field.
class TRecordWriter
{
public:
    QByteArray Bytes;
    TRecordWriter& F64(double v) { return Put(&v, 8); }
    TRecordWriter& F32(float v) { return Put(&v, 4); }
    TRecordWriter& I16(std::int16_t v) { return Put(&v, 2); }
    TRecordWriter& I32(std::int32_t v) { return Put(&v, 4); }
    TRecordWriter& Fill(int n, char c = '\x5a')
    {
        Bytes.append(QByteArray(n, c));
        return *this;
    }

private:
    TRecordWriter& Put(const void* p, int n)
    {
        Bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
};

TEST(BinaryRecordSize, SumsTheFieldWidthsAndCountsTheValues)
{
    struct TCase
    {
        QStringList Types;
        int Size, Values;
    };
    const std::vector<TCase> cases = {
        {{"1", "-4", "0"}, 16, 2}, {{"2", "3", "0", "1"}, 18, 4}, {{"-7"}, 7, 0}, {{" 2"}, 2, 1}, {{}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Types.join(u',').toStdString());
        TStringList types;
        kvtest::SetEntries(types, c.Types);
        std::vector<std::int32_t> codes;
        int values = -1;
        EXPECT_EQ(BinaryRecordSize(types, codes, values), c.Size);
        EXPECT_EQ(values, c.Values);
        EXPECT_EQ(codes.size(), static_cast<std::size_t>(c.Types.size()));
    }
}

TEST(BinaryRecordSize, RefusesLayoutsThatCannotBeRead)
{
    const std::vector<QStringList> cases = {
        {"1", "x"},                // no integer
        {"0", "4"},                // no such value type
        {"-2147483648"},           // a filler of 2 GiB
        {"-16777216", "-16777216"} // together too large
    };
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(u',').toStdString());
        TStringList types;
        kvtest::SetEntries(types, c);
        std::vector<std::int32_t> codes;
        int values = 0;
        EXPECT_THROW(BinaryRecordSize(types, codes, values), EReadError);
    }
}

TEST(DecodeBinaryRecord, ReadsEachKindLittleEndianAndSkipsFillers)
{
    const QByteArray record = TRecordWriter().F64(-2.5).Fill(4).F32(0.1f).I16(-1).I32(-100000).Bytes;
    const std::vector<std::int32_t> codes = {1, -4, 0, 2, 3};
    double values[5] = {M, M, M, M, M};
    EXPECT_TRUE(DecodeBinaryRecord(reinterpret_cast<const unsigned char*>(record.constData()),
                                   static_cast<int>(record.size()), codes.data(), values, 5, 4));
    EXPECT_EQ(values[0], -2.5);
    EXPECT_EQ(values[1], static_cast<double>(0.1f));
    EXPECT_EQ(values[2], -1.0); // FF FF
    EXPECT_EQ(values[3], -100000.0);
    EXPECT_EQ(values[4], M);

    // A layout that claims more than the record holds stops at the record's end.
    double few[2] = {M, M};
    const std::vector<std::int32_t> tooMany = {1, 1};
    DecodeBinaryRecord(reinterpret_cast<const unsigned char*>(record.constData()), 8, tooMany.data(), few, 2,
                       2);
    EXPECT_EQ(few[0], -2.5);
    EXPECT_EQ(few[1], M);
}

class BinaryReader : public ::testing::Test
{
protected:
    kvtest::TReaderScope Scope;
    kvtest::TReaderModel& Sel = Scope.Selection;
    kvtest::TFakeMainWindowModel& Main = Scope.MainWindow;
    TDataFileFormat& Format = Scope.Format;
    kvtest::TempDir Dir;

    void SetUp() override
    {
        Format.Type = DataFileTypes::Binary;
        Format.DummyLine = 0;
    }
    void Layout(const QStringList& types)
    {
        kvtest::SetEntries(*Format.valueType, types);
        Sel.SetSourceColumns(std::vector<int>(static_cast<std::size_t>(types.size()), 0));
    }
    // `count` records of a double counting 1, 2, ... and a 16-bit value.
    static QByteArray Records(int count, int header = 0)
    {
        TRecordWriter w;
        w.Fill(header, 'h');
        for (int i = 1; i <= count; ++i)
            w.F64(i).I16(static_cast<std::int16_t>(i * 10));
        return w.Bytes;
    }
    QString ReadBytes(const QByteArray& bytes) { return ReadBytes(Sel, bytes); }
    // A read into `model` instead of the scope's model.
    QString ReadBytes(SelectionServices& model, const QByteArray& bytes)
    {
        const QString path = Dir.Write(QStringLiteral("rec.bin"), bytes);
        ReadDataSource(Scope.Context(model), DataSources::File, nullptr, 0, path, QString());
        return QStringLiteral("rec");
    }
};

TEST_F(BinaryReader, EveryRecordBecomesARowAfterTheHeader)
{
    Layout({"1", "2"});
    Format.DummyLine = 128;
    Main.Limit = 25; // values of 30 and more are invalid, and still their records are rows
    ReadBytes(Records(4, 128));
    EXPECT_EQ(Sel.Column(QStringLiteral("rec"), 0), TValues({1, 2, 3, 4}));
    EXPECT_EQ(Sel.Column(QStringLiteral("rec"), 1), TValues({10, 20, M, M}));

    // A file that is all header, or ends inside its first record, gives no row: not a failure
    // (the file stays loaded), but the user learns why nothing is drawn.
    for (const int size : {128, 128 + 9}) {
        kvtest::TReaderModel fresh{&Main.Limit};
        fresh.SetSourceColumns({0, 0});
        DialogSeam::Reset();
        ReadBytes(fresh, QByteArray(size, 'h'));
        EXPECT_TRUE(fresh.Keys().isEmpty());
        EXPECT_EQ(
            DialogSeam::ShownTexts(),
            QStringList({"Read error!!  rec.bin\n\nNo row of data was read: the file holds no whole record "
                         "of 10 bytes after its first 128 bytes."}))
            << size;
        EXPECT_TRUE(!Main.Outcome.Failed);
    }
}

// A record's double equal to a mark of a cell without a number is a number of the file: no
// value, yet counted for its column, and the cell keeps the mark.
TEST_F(BinaryReader, DoublesEqualToAMarkAreCountedForTheirColumn)
{
    Layout({"1", "2"});
    TRecordWriter w;
    w.F64(1e308).I16(10).F64(2).I16(20).F64(-1.343348e40).I16(30).F64(4).I16(40);
    ReadBytes(w.Bytes);
    EXPECT_EQ(Sel.Column(QStringLiteral("rec"), 0), TValues({M, 2, M, 4}));
    const TDoubleTbl* table = Sel.Table(QStringLiteral("rec"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColumnCells(TDoubleTbl::CalcColumns)[0], 1e308);
    EXPECT_EQ(table->EqualToMark(TDoubleTbl::CalcColumns, SheetNoValue), 1);
    EXPECT_EQ(table->EqualToMark(TDoubleTbl::CalcColumns, MissingValue), 1);
    EXPECT_EQ(table->EqualToMark(TDoubleTbl::CalcColumns + 1, MissingValue), 0);
}

// LineMax asks for about that many rows per file; 0 or less leaves the line step in force.
TEST_F(BinaryReader, LineMaxChoosesTheStepFromTheRecordCount)
{
    struct TCase
    {
        int Records, LineMax, LineStep;
        int Rows;
        double Last;
        int Step;
    };
    const std::vector<TCase> cases = {
        {25, -5000, 1, 25, 25, 1},          {25, 10, 1, 9, 25, 3}, {25, 0, 4, 7, 25, 4},
        {100000, 5000, 1, 4762, 99982, 21}, {3, 10, 1, 3, 3, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Records << " " << c.LineMax);
        kvtest::TReaderModel fresh{&Main.Limit};
        Layout({"1", "2"});
        fresh.SetSourceColumns({0, 0});
        Format.LineMax = c.LineMax;
        Format.LineStep = c.LineStep;
        ReadBytes(fresh, Records(c.Records));
        const TValues first = fresh.Column(QStringLiteral("rec"), 0);
        ASSERT_EQ(static_cast<int>(first.size()), c.Rows);
        EXPECT_EQ(first[0], 1);
        EXPECT_EQ(first[1], 1 + c.Step);
        EXPECT_EQ(first.back(), c.Last);
    }
}

TEST_F(BinaryReader, BlockNamesComeFromValues)
{
    Layout({"1", "2"});
    kvtest::SetEntries(*Format.csvBlockCol, {"2"});
    TRecordWriter w;
    for (int i = 1; i <= 100; ++i)
        w.F64(i).I16(i <= 50 ? 1 : 2);
    const QByteArray bytes = w.Bytes;
    ReadBytes(bytes);
    EXPECT_EQ(Sel.Keys(), QStringList({QStringLiteral("rec(1)"), QStringLiteral("rec(2)")}));
    EXPECT_EQ(Sel.Column(QStringLiteral("rec(1)"), 0).size(), 50u);
    EXPECT_EQ(Sel.Column(QStringLiteral("rec(2)"), 0).front(), 51);

    // The step counts every record, kept or not, and is asked before the block changes; the
    // change restarts it, so the record after a block's first is kept as well.
    kvtest::TReaderModel fresh{&Main.Limit};
    fresh.SetSourceColumns({0, 0});
    Format.LineStep = 2;
    ReadBytes(fresh, bytes);
    const TValues a = fresh.Column(QStringLiteral("rec(1)"), 0);
    const TValues b = fresh.Column(QStringLiteral("rec(2)"), 0);
    ASSERT_EQ(a.size(), 26u);
    ASSERT_EQ(b.size(), 25u);
    EXPECT_EQ(TValues(a.begin(), a.begin() + 4), TValues({1, 2, 4, 6}));
    EXPECT_EQ(a.back(), 50);
    // Record 51 is passed over before its name is seen; 52 starts block 2.
    EXPECT_EQ(TValues(b.begin(), b.begin() + 3), TValues({52, 53, 55}));
}

TEST_F(BinaryReader, NamesUseSevenDigitsAndLetLargeNegativeValuesTakePart)
{
    Layout({"1", "1", "1", "1"});
    kvtest::SetEntries(*Format.csvBlockCol, {"1", "2", "3", "4"});
    ReadBytes(TRecordWriter().F64(1.0 / 3).F64(-1e30).F64(5e30).F64(2.5e-7).Bytes);
    EXPECT_EQ(Sel.Keys(), QStringList{QStringLiteral("rec(0.3333333,-1E30,2.5E-07)")});
}

TEST_F(BinaryReader, ATrailingPartialRecordIsNotRead)
{
    Layout({"1", "2"});
    QByteArray bytes = Records(3);
    bytes.append(TRecordWriter().F64(99).Bytes); // 8 of the record's 10 bytes
    ReadBytes(bytes);
    EXPECT_EQ(Sel.Column(QStringLiteral("rec"), 0), TValues({1, 2, 3}));
    EXPECT_EQ(Sel.Column(QStringLiteral("rec"), 1), TValues({10, 20, 30}));
}

// The axis table may not match the layout: every value of a record is kept, and columns the
// records lack are without value.
TEST_F(BinaryReader, RowsFitTheRecordWhateverTheAxisTableHolds)
{
    kvtest::SetEntries(*Format.valueType, {"1", "2", "3", "0"});
    Sel.SetSourceColumns({0});
    ReadBytes(TRecordWriter().F64(1).I16(2).I32(3).F32(4).Bytes);
    const TDoubleTbl* t = Sel.Table(QStringLiteral("rec"));
    ASSERT_EQ(t->GetRowCount(), 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t->GetValue(0, 5 + k), k + 1);

    kvtest::TReaderModel wide{&Main.Limit};
    wide.SetSourceColumns({0, 0, 0, 0, 0});
    kvtest::SetEntries(*Format.valueType, {"2"});
    ReadBytes(wide, TRecordWriter().I16(7).I16(8).Bytes);
    EXPECT_EQ(wide.Column(QStringLiteral("rec"), 0), TValues({7, 8}));
    EXPECT_EQ(wide.Column(QStringLiteral("rec"), 4), TValues({M, M}));
}

TEST_F(BinaryReader, LayoutsThatCannotBeReadSayWhyAndReadNoRows)
{
    struct TCase
    {
        QStringList Types;
        int LineMax;
        const char* Reason;
    };
    const std::vector<TCase> cases = {
        {{}, 10, "no fields"},
        {{}, -5000, "no fields"},
        {{"1", "abc"}, -5000, "\"abc\""},
        {{"9"}, -5000, "unknown value type 9"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Reason);
        DialogSeam::Reset();
        Main.Outcome = {};
        kvtest::SetEntries(*Format.valueType, c.Types);
        Sel.SetSourceColumns({0, 0});
        Format.LineMax = c.LineMax;
        ReadBytes(Records(5));
        EXPECT_TRUE(Sel.Keys().isEmpty());
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.startsWith(QStringLiteral("Read error!!  rec.bin\n\n")));
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QString::fromUtf8(c.Reason)))
            << DialogSeam::Shown()[0].Text.toStdString();
        EXPECT_TRUE(Main.Outcome.Failed);
    }
}

// A missing file, a folder and a named pipe cannot be read as records; the pipe must not
// keep the read waiting for a writer.
TEST_F(BinaryReader, WhatIsNoRegularFileIsAFailedRead)
{
    Layout({"1"});
    const QString pipe = Dir.File(QStringLiteral("pipe.bin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QStringList paths = {Dir.File(QStringLiteral("none.bin")), Dir.Path(), pipe};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        DialogSeam::Reset();
        Main.Outcome = {};
        ReadDataSource(Scope.Context(), DataSources::File, nullptr, 4, path, QString());
        ASSERT_EQ(DialogSeam::Shown().size(), 1u);
        EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("cannot be opened")));
        ASSERT_TRUE(Main.Outcome.Failed);
    }
}

// The clipboard carries text only: a paste never opens a file named after it, and says why it
// reads nothing.
TEST_F(BinaryReader, PastingNeverReadsAFileCalledClipboard)
{
    Layout({"1", "2"});
    Dir.Write(QStringLiteral("Clipboard"), Records(5));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.Path()));
    QApplication::clipboard()->setText(QStringLiteral("1,2\n"));
    ReadDataSource(Scope.Context(), DataSources::Clipboard, nullptr, -1, QString(), QString());
    QDir::setCurrent(before);
    EXPECT_TRUE(Sel.Keys().isEmpty());
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(DialogSeam::Shown()[0].Text.contains(QStringLiteral("the clipboard carries text only")));
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("Clipboard"))));
}

TEST_F(BinaryReader, SentBytesAreRecordsAfterTheHeader)
{
    Layout({"1", "2"});
    Format.DummyLine = 3;
    const QByteArray bytes = Records(2, 3);
    TMemoryStream stream;
    stream.Write(bytes.constData(), bytes.size());
    ReadDataSource(Scope.Context(), DataSources::Message, &stream, -1, QString(), QString());
    EXPECT_EQ(Sel.Column(QStringLiteral("COPYDATAmessage"), 1), TValues({10, 20}));
}

} // namespace
