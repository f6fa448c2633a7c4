#include "common/MessageDlg.h"
#include "data/DataReader.h"
#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/data/DataFakes.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<double> Column(const TDoubleTbl& table, int col)
{
    std::vector<double> values;
    for (int r = 0; r < table.GetRowCount(); ++r)
        values.push_back(table.GetValue(r, col));
    return values;
}

// Comma-separated lines after `dummyLines` of title; the second column names each line's block.
void FormatWithBlockNamesInColumnTwo(TDataFileFormat& format, int dummyLines)
{
    format.Type = DataFileTypes::Comma;
    format.DummyLine = dummyLines;
    format.valueType->Clear();
    format.csvBlockCol->Clear();
    format.csvBlockCol->Add(u"2"_qs);
    format.iniBlockName = u"%FILE%"_qs;
}

// A comma-separated file with a title line and two named blocks read through the data
// reader into the model, as a user would see the tables afterwards.
TEST(ReadIntoModel, CsvWithTwoNamedBlocks)
{
    kvtest::TModelScope s;
    const TEvaluateEquation calc = kvtest::LoadEquationLibrary();
    ASSERT_NE(calc, nullptr);
    s.Model.SetEvaluator(&calc);
    kvtest::TempDir dir;
    const QString path = dir.Write(u"run.csv"_qs, "time,name,volt\n"
                                                  "1,alpha,10\n"
                                                  "2,alpha,20\n"
                                                  "3,beta,30\n"
                                                  "4,beta,40\n"
                                                  "5,alpha,50\n");
    FormatWithBlockNamesInColumnTwo(s.Main.Format, 1);

    TGraphModel& m = s.Model;
    m.InitAxisGrid();
    m.AddAxisColumn(u"time"_qs, 0, 0);
    m.AddAxisColumn(u"volt"_qs, 2, 0);
    m.AssignAxis(5, TAxisId::X);
    m.AssignAxis(6, TAxisId::Y1);
    m.UserEqu[0] = u"%2/10"_qs;
    // beta has a stored style in the project.
    s.Main.Project = kvtest::IniFromText(
        u"[Block History]\nrun(beta)=on,\"Beta run\",,0,7,1,150,40,40,150,7,255,run(beta)\n"_qs);

    ReadDataSource(s.Context(), DataSources::File, nullptr, 0, path, QString());
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();

    const TStringGridModel& g = *m.StrGridBlock;
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(kvtest::RowCells(g, 1, 0, 12),
              QStringList({u"on"_qs, u"run(alpha)"_qs, u"run(alpha)"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"120"_qs,
                           u"40"_qs, u"40"_qs, u"150"_qs, u"7"_qs, u"0"_qs, u"run(alpha)"_qs}));
    EXPECT_EQ(g.Cells(TBlockRow::FileName, 1), u"run"_qs);
    EXPECT_EQ(g.Cells(TBlockRow::SourceName, 1), u"alpha"_qs);
    // The stored row keeps its own name and style; its empty tag name takes the display name.
    EXPECT_EQ(kvtest::RowCells(g, 2, 0, 12),
              QStringList({u"on"_qs, u"Beta run"_qs, u"run(beta)"_qs, u"0"_qs, u"7"_qs, u"1"_qs, u"150"_qs,
                           u"40"_qs, u"40"_qs, u"150"_qs, u"7"_qs, u"255"_qs, u"run(beta)"_qs}));

    const TDoubleTbl* alpha = m.BlockTable(1);
    const TDoubleTbl* beta = m.BlockTable(2);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(alpha->ColCount, 7);
    EXPECT_EQ(Column(*alpha, 5), std::vector<double>({1, 2, 5}));
    EXPECT_EQ(Column(*alpha, 6), std::vector<double>({10, 20, 50}));
    EXPECT_EQ(Column(*beta, 6), std::vector<double>({30, 40}));
    // Equation A is volt / 10, computed through the model's expansion.
    EXPECT_EQ(Column(*beta, 0), std::vector<double>({3, 4}));
    EXPECT_EQ(alpha->GetMax(6), 50);
    EXPECT_EQ(beta->GetMin(5), 3);

    // The axis table as the user sees it.
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::AxisMark, 5), u"X"_qs);
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::Title, 6), u"volt"_qs);
    EXPECT_EQ(m.StrGridAxis->Cells(TAxisRow::SourceCol, 6), u"2"_qs);

    // Reading the file again keeps the rows and their places, with fresh tables.
    ReadDataSource(s.Context(), DataSources::File, nullptr, 0, path, QString());
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(m.FindBlock(u"run(alpha)"_qs), 1);
    EXPECT_EQ(Column(*m.BlockTable(1), 6), std::vector<double>({10, 20, 50}));
}

// A file that names a new block on every line: each line looks its block up among all those
// read before, which must not cost a walk over them (this size took minutes that way). A
// name met again goes back to its own block, and a second read finds every row in place.
TEST(ReadIntoModel, BlockOnEveryLine)
{
    kvtest::TModelScope s;
    constexpr int Blocks = 200000;
    kvtest::TempDir dir;
    QByteArray text;
    text.reserve(Blocks * 16);
    for (int i = 0; i < Blocks; ++i)
        text += QByteArray::number(i) + ",b" + QByteArray::number(i) + ',' + QByteArray::number(i * 2) + '\n';
    text += "-1,b7,5\n";
    const QString path = dir.Write(u"many.csv"_qs, text);
    FormatWithBlockNamesInColumnTwo(s.Main.Format, 0);

    TGraphModel& m = s.Model;
    m.InitAxisGrid();
    m.AddAxisColumn(u"n"_qs, 0, 0);
    m.AddAxisColumn(u"v"_qs, 2, 0);

    for (int read = 0; read < 2; ++read) {
        ReadDataSource(s.Context(), DataSources::File, nullptr, 0, path, QString());
        ASSERT_EQ(m.BlockRowCount(), Blocks + 1) << read;
        for (const int i : {0, 1, 7, 123456, Blocks - 1}) {
            const int row = m.FindBlock(QStringLiteral("many(b%1)").arg(i));
            ASSERT_EQ(row, i + 1) << i;
            EXPECT_EQ(m.StrGridBlock->Cells(TBlockRow::SourceName, row), QStringLiteral("b%1").arg(i));
            const TDoubleTbl* table = m.BlockTable(row);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(Column(*table, 6),
                      i == 7 ? std::vector<double>({14, 5}) : std::vector<double>({i * 2.0}));
        }
    }
    EXPECT_EQ(m.FindBlock(u"many(b200000)"_qs), -1);
}

} // namespace
