// Zero bytes in a text data file are no sign of a wide encoding or of binary data: the sample's
// weather file with one stray zero byte, and a logger's file laid out ahead of its rows, read
// through the program as it starts, both through the sample project and opened directly.
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

namespace {

// Every cell of every block the program read, block by block.
using TBlocks = std::vector<std::vector<std::vector<double>>>;

class ZeroBytesInText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Program.RegistrationOffered();
        Program.LoadEquations();
        QFile sample(kvtest::SamplesDir() + QStringLiteral("/weather.csv"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        Weather = sample.readAll();
    }
    void TearDown() override
    {
        Models.reset();
        Form.reset();
    }

    // The program started on `target` (the project or the data file) in a folder holding the
    // sample project and `data` as its weather file; the format dialog, when shown, confirmed.
    TBlocks Run(const QByteArray& data, bool project)
    {
        kvtest::TempDir dir;
        EXPECT_TRUE(QFile::copy(kvtest::SamplesDir() + QStringLiteral("/sample.kvx"),
                                dir.File(QStringLiteral("sample.kvx"))));
        const QString weather = dir.Write(QStringLiteral("weather.csv"), data);
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk);
        Models.reset();
        Form.reset();
        Form = Program.NewForm();
        Models = std::make_unique<kvtest::ProgramModels>(*Form);
        Form->CommandLine = {project ? dir.File(QStringLiteral("sample.kvx")) : weather};
        Form->FormShow();
        Type = Form->Project.File.Format.Type;
        Said.clear();
        for (const auto& shown : DialogSeam::Shown()) {
            if (!shown.Text.isEmpty()) // the format dialog says nothing
                Said.append(shown.Text);
        }
        TBlocks blocks;
        for (int r = 1; r < Models->Model.BlockRowCount(); ++r) {
            const TDoubleTbl* table = Models->Model.BlockTable(r);
            if (table == nullptr)
                continue;
            auto& rows = blocks.emplace_back();
            for (int i = 0; i < table->GetRowCount(); ++i) {
                auto& row = rows.emplace_back();
                for (int c = TAxisRow::EquationRows; c < table->ColCount; ++c)
                    row.push_back(table->GetValue(i, c));
            }
        }
        Models.reset();
        Form.reset();
        return blocks;
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    std::unique_ptr<TFormMain> Form;
    std::unique_ptr<kvtest::ProgramModels> Models;
    QByteArray Weather;
    TDataFileType Type = -1;
    QStringList Said;
};

} // namespace

// One zero byte at the end of the sample's eleventh line: every row reads as without it, on both
// ways into the program (the cell holding it is no number and goes to the equation library,
// which reads it up to the zero).
TEST_F(ZeroBytesInText, AStrayZeroByteLosesNoRow)
{
    QByteArray spoilt = Weather;
    qsizetype at = -1;
    for (int line = 0; line < 11; ++line)
        at = spoilt.indexOf("\r\n", at + 1);
    ASSERT_GT(at, 0);
    spoilt.insert(at, '\0');

    for (const bool project : {true, false}) {
        SCOPED_TRACE(project ? "through the project" : "opened directly");
        const TBlocks clean = Run(Weather, project);
        const TDataFileType cleanType = Type;
        ASSERT_FALSE(clean.empty());
        const TBlocks got = Run(spoilt, project);
        EXPECT_EQ(Type, cleanType) << "the file is read as the text it is";
        EXPECT_EQ(Said, QStringList());
        EXPECT_EQ(got, clean);
    }
}

// Zero bytes together before the second line, as a faulty copy leaves them: wherever they fall
// in a 4-byte unit, they are no UTF-16 or UTF-32 and every row reads as without them.
TEST_F(ZeroBytesInText, ZerosTogetherLoseNoRow)
{
    const qsizetype firstBreak = Weather.indexOf("\r\n");
    ASSERT_GT(firstBreak, 0);
    TBlocks clean[2];
    TDataFileType cleanType[2];
    for (const bool project : {true, false}) {
        clean[project] = Run(Weather, project);
        cleanType[project] = Type;
        ASSERT_FALSE(clean[project].empty());
    }
    for (int shift = 0; shift < 4; ++shift) {
        for (const int run : {2, 3}) {
            SCOPED_TRACE(testing::Message() << run << " zeros at " << firstBreak - shift);
            QByteArray spoilt = Weather;
            spoilt.insert(firstBreak - shift, QByteArray(run, '\0'));
            for (const bool project : {true, false}) {
                SCOPED_TRACE(project ? "through the project" : "opened directly");
                const TBlocks got = Run(spoilt, project);
                EXPECT_EQ(Type, cleanType[project]) << "the file is read as the text it is";
                EXPECT_EQ(Said, QStringList());
                EXPECT_EQ(got, clean[project]);
            }
        }
    }
}

// A logger that sets its file's size ahead: five rows, then 4 KiB of zero bytes. The rows are
// read, through the project and opened directly.
TEST_F(ZeroBytesInText, RowsBeforeTheZerosOfAFileLaidOutAheadAreRead)
{
    const qsizetype sixthLine = [&] {
        qsizetype at = -1;
        for (int line = 0; line < 6; ++line)
            at = Weather.indexOf("\r\n", at + 1);
        return at + 2;
    }();
    const QByteArray ahead = Weather.left(sixthLine) + QByteArray(4096, '\0');
    for (const bool project : {true, false}) {
        SCOPED_TRACE(project ? "through the project" : "opened directly");
        const TBlocks got = Run(ahead, project);
        EXPECT_EQ(Type, DataFileTypes::Comma);
        EXPECT_EQ(Said, QStringList());
        std::size_t rows = 0;
        for (const auto& block : got)
            rows += block.size();
        EXPECT_EQ(rows, 5u);
        ASSERT_FALSE(got.empty());
        ASSERT_FALSE(got.front().empty());
        EXPECT_EQ(got.front().front()[2], 7.8) << "the first row's temperature";
    }
}
