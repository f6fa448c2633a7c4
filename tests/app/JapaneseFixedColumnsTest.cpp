// A fixed-column file under a header of Japanese names, opened by the program as it starts: the
// columns are where an editor shows them (each Japanese character two columns wide) and the
// titles as written, whatever the locale's code page.
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Writes one UTF-8 text to disk and opens it twice, each time through a new main form under a
// different ANSI code page override. Each pass checks the format chosen, then the axis titles,
// then the numbers read. The override and the queued dialog answer are set outside the form, so
// both are in place before the form is made and shown.
TEST(JapaneseFixedColumns, OpenedInEveryLocaleTheyReadWhereTheyStand)
{
    kvtest::TempDir dir;
    kvtest::ProgramEnvironment program{dir};
    program.RegistrationOffered();
    program.LoadEquations();
    // "[ 時間 ]" is 6 characters but 8 columns wide, as is "       1" below it; cuts counted in
    // characters would fall at 6 and 12, inside the values.
    const QString path =
        dir.Write(QStringLiteral("logger.txt"), QStringLiteral("[ 時間 ][ 電圧 ][ 温度 ]\r\n"
                                                               "   s       V       C\r\n"
                                                               "       1     2.5   20.25\r\n"
                                                               "       2    2.75   20.5\r\n")
                                                    .toUtf8());
    for (const int codePage : {CodePages::Western, CodePages::ShiftJis}) {
        SCOPED_TRACE(codePage);
        SetAnsiCodePageOverride(codePage);
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrOk); // the format dialog
        auto form = program.NewForm();
        form->CommandLine = {path};
        form->FormShow();
        TGraphModel& model = form->Project.Model();
        EXPECT_EQ(form->Project.File.Format.Type, DataFileTypes::FixedColumns);
        QStringList titles;
        for (int r = TAxisRow::EquationRows; r < model.StrGridAxis->RowCount(); ++r)
            titles.append(model.StrGridAxis->Cells(TAxisRow::Title, r));
        // A title joins both header lines without brackets or blanks: "[ 時間 ]" over "s" gives
        // "時間s".
        EXPECT_EQ(titles, (QStringList{QStringLiteral("時間s"), QStringLiteral("電圧V"), QStringLiteral("温度C")}));
        ASSERT_EQ(model.BlockRowCount(), 2);
        const TDoubleTbl* table = model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < table->GetRowCount(); ++i)
            rows.push_back({table->GetValue(i, TDoubleTbl::CalcColumns), table->GetValue(i, TDoubleTbl::CalcColumns + 1),
                            table->GetValue(i, TDoubleTbl::CalcColumns + 2)});
        // Exact comparison works here because these fractions are all exact in binary.
        EXPECT_EQ(rows, (std::vector<std::vector<double>>{{1, 2.5, 20.25}, {2, 2.75, 20.5}}));
        // The form is destroyed while its own code page still holds.
        form.reset();
        SetAnsiCodePageOverride(CodePages::Western);
    }
}
