// The sample project opened as a user opens it, over a station file of its own format (the
// station's name first) grown past the size that is parsed on several threads and written with
// lone CRs: every row lands in its station's block, in file order.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QByteArray>

namespace {

using kvtest::ProgramRun;

constexpr int RowsPerStation = 30000;

// Temperature of row i of a station (0 North, 1 South): a tenth of a degree a row.
double Temperature(int station, int i)
{
    return (station * 100000 + i % 1000) / 10.0;
}

TEST_F(ProgramRun, AStationFileOfLoneCRsReadsIntoItsBlocks)
{
    QByteArray text = "Station,Time,Temperature (deg C),Humidity (%),Pressure\r";
    for (int station = 0; station < 2; ++station) {
        for (int i = 0; i < RowsPerStation; ++i) {
            text += (station == 0 ? "North," : "South,") + QByteArray("2024-05-01 00:00,") +
                    QByteArray::number(Temperature(station, i), 'f', 1) + "," + QByteArray::number(i % 90) +
                    ",1010.5\r";
        }
    }
    ASSERT_GT(text.size(), 1 << 20) << "big enough to be cut for several threads";
    Dir.Write(QStringLiteral("weather.csv"), text);

    Run([&](TFormMain& main) {
        const TGraphModel& model = main.Project.Model();
        const TStringGridModel& blocks = *model.StrGridBlock;
        ASSERT_EQ(blocks.RowCount(), 3) << "the title row and one row a station";
        // Read straight from its bytes: no lines were loaded for it.
        EXPECT_EQ(main.Project.DataFileFormat()->Lines, nullptr);
        for (int station = 0; station < 2; ++station) {
            const QString key = station == 0 ? QStringLiteral("weather(North)") : QStringLiteral("weather(South)");
            const int row = model.FindBlock(key);
            ASSERT_GT(row, 0) << key.toStdString();
            const TDoubleTbl* table = model.BlockTable(row);
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->GetRowCount(), RowsPerStation) << key.toStdString();
            for (const int i : {0, 1, 12345, RowsPerStation - 1}) {
                EXPECT_EQ(table->GetValue(i, TDoubleTbl::CalcColumns + 2), Temperature(station, i))
                    << key.toStdString() << " row " << i;
                EXPECT_EQ(table->GetValue(i, TDoubleTbl::CalcColumns + 3), i % 90) << key.toStdString();
            }
        }
    });
}

} // namespace
