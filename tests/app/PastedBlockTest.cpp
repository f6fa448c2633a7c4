// A block deleted on the block page and brought back by Copy Grid and Paste Grid, in the program
// started as `main` starts it, on the sample project re-reading its file on the timer: the block
// comes back switched as it was copied, with its own data (never another block's), and when the
// logger writes on, the file's next read gives it every line of the file that is its, not only
// the new ones.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "data/DoubleTbl.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temperatures (third column) of the station's lines in the file, in their order.
std::vector<double> FileTemperatures(const QByteArray& text, const char* station)
{
    std::vector<double> values;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split(',');
        if (cells.size() > 2 && cells[0] == station)
            values.push_back(cells[2].toDouble());
    }
    return values;
}

// The temperatures the block of the station holds; empty without a table.
std::vector<double> BlockTemperatures(const TGraphModel& model, const char* station)
{
    std::vector<double> values;
    const int row = model.FindBlock(QStringLiteral("weather(%1)").arg(QLatin1String(station)));
    if (const TDoubleTbl* table = row > 0 ? model.BlockTable(row) : nullptr)
        for (int i = 0; i < table->GetRowCount(); ++i)
            values.push_back(table->GetValue(i, TDoubleTbl::CalcColumns + 2));
    return values;
}

class PastedBlock : public kvtest::ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        // The sample, its two stations' blocks named in its first column, re-read on change.
        QByteArray project = ReadFile(Dir.File(QStringLiteral("sample.kvx")));
        project.replace("bAutoRead=0", "bAutoRead=1");
        Dir.Write(QStringLiteral("sample.kvx"), project);
    }
};

TEST_F(PastedBlock, ComesBackSwitchedAsCopiedAndGrowsWhole)
{
    const QString data = Dir.File(QStringLiteral("weather.csv"));
    const QByteArray original = ReadFile(data);
    for (const char* deleted : {"North", "South"}) {
        SCOPED_TRACE(deleted);
        Dir.Write(QStringLiteral("weather.csv"), original);
        Run([&](TFormMain& main) {
            TGraphModel& model = main.Project.Model();
            const TStringGridModel& blocks = *model.StrGridBlock;
            ASSERT_EQ(blocks.RowCount(), 3);
            const int north = model.FindBlock(QStringLiteral("weather(North)"));
            const int south = model.FindBlock(QStringLiteral("weather(South)"));
            ASSERT_GT(north, 0);
            ASSERT_GT(south, 0);
            ASSERT_EQ(BlockTemperatures(model, "North"), FileTemperatures(original, "North"));
            // South is switched off by its check box, North stays on.
            SelectWindow->PageControl1->setCurrentIndex(1); // the block page
            QCoreApplication::processEvents();
            ASSERT_EQ(SelectWindow->CurrentGrid(), SelectWindow->StrGridBlock);
            model.SetBlockSwitch(south, false);
            ASSERT_EQ(blocks.Cells(TBlockRow::sw, north), QStringLiteral("on"));
            ASSERT_EQ(blocks.Cells(TBlockRow::sw, south), QStringLiteral("off"));
            // A row's cells as Copy Grid gives them: trimmed.
            const auto rowTexts = [&blocks](int r) {
                QStringList cells = blocks.RowCells(r);
                for (QString& cell : cells)
                    cell = cell.trimmed();
                return cells;
            };
            std::vector<QStringList> copied;
            for (int r = 1; r < blocks.RowCount(); ++r)
                copied.push_back(rowTexts(r));

            SelectWindow->CopyGrid->trigger();
            model.SetCurrentRow(TGraphTable::Block,
                                model.FindBlock(QStringLiteral("weather(%1)").arg(QLatin1String(deleted))));
            SelectWindow->KDelete->trigger();
            ASSERT_EQ(blocks.RowCount(), 2);
            SelectWindow->PasteGrid->trigger();

            // The rows as they were copied, the switches too, each with its own data or none.
            ASSERT_EQ(blocks.RowCount(), 3);
            for (int r = 1; r < blocks.RowCount(); ++r)
                EXPECT_EQ(rowTexts(r), copied[static_cast<size_t>(r - 1)]) << "row " << r;
            const char* kept = std::strcmp(deleted, "North") == 0 ? "South" : "North";
            EXPECT_EQ(BlockTemperatures(model, kept), FileTemperatures(original, kept));
            EXPECT_TRUE(BlockTemperatures(model, deleted).empty());

            // The logger writes a line of each station; the timer's read finds the file grown.
            QByteArray grown = original;
            grown += "North,2024-05-03 02:00,9.25,70,1006.0\nSouth,2024-05-03 02:00,9.75,75,1006.4\n";
            QFile file(data);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
            ASSERT_EQ(file.write(grown.mid(original.size())), grown.size() - original.size());
            file.close();
            const qint64 later = QDateTime::currentSecsSinceEpoch() + 60;
            const timespec times[2] = {{static_cast<time_t>(later), 0}, {static_cast<time_t>(later), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(data).constData(), times, 0), 0);
            const std::vector<double> north26 = FileTemperatures(grown, "North");
            const std::vector<double> south26 = FileTemperatures(grown, "South");
            EXPECT_TRUE(kvtest::WaitUntil([&] {
                return BlockTemperatures(model, "North").size() == north26.size() &&
                       BlockTemperatures(model, "South").size() == south26.size();
            })) << BlockTemperatures(model, "North").size() << " and " << BlockTemperatures(model, "South").size();
            EXPECT_EQ(BlockTemperatures(model, "North"), north26);
            EXPECT_EQ(BlockTemperatures(model, "South"), south26);
            // The switches stand as the paste left them.
            EXPECT_EQ(blocks.Cells(TBlockRow::sw, model.FindBlock(QStringLiteral("weather(North)"))),
                      QStringLiteral("on"));
            EXPECT_EQ(blocks.Cells(TBlockRow::sw, model.FindBlock(QStringLiteral("weather(South)"))),
                      QStringLiteral("off"));
        });
    }
}

} // namespace
