// A book whose data is not on its first sheet, opened as a new project: the format dialog shows
// the data, and the project's columns come from it however the user leaves the dialog.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "dialogs/FormatFileDlg.h"
#include "model/AxisTable.h"
#include "platform/ui/GridModel.h"
#include "tests/sheet/XlsxTestBooks.h"

#include <QTabBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using kvtest::ProgramRun;

// An empty first sheet, a sheet of notes, then the data with its names.
QString BookWithDataLast(const kvtest::TempDir& dir)
{
    const auto text = [](const char* cell, const char* t) {
        return QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
            .arg(QLatin1String(cell), QLatin1String(t));
    };
    QString data =
        QStringLiteral("<row r=\"1\">") + text("A1", "time") + text("B1", "volts") + QStringLiteral("</row>");
    for (int r = 2; r <= 5; ++r)
        data += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\"><v>%3</v></c></row>")
                    .arg(r)
                    .arg(r - 1)
                    .arg(10 * (r - 1));
    const QString notes =
        QStringLiteral("<row r=\"1\">") + text("A1", "measured on the bench") + QStringLiteral("</row>");
    return xlsxtest::MakeBook({{QStringLiteral("Empty"), xlsxtest::SheetXml(QString())},
                               {QStringLiteral("Notes"), xlsxtest::SheetXml(notes)},
                               {QStringLiteral("Data"), xlsxtest::SheetXml(data)}})
        .Save(dir, QStringLiteral("bench.xlsx"));
}

TEST_F(ProgramRun, ABookOpensOnItsDataAndTakesItsColumnsFromIt)
{
    const struct
    {
        const char* Name;
        // The sheet the user clicks before OK; none leaves the sheet the dialog opened on.
        const char* Clicked;
    } cases[] = {{"OK as the dialog opens", nullptr},
                 {"OK on the empty sheet", "Empty"},
                 {"OK on the notes", "Notes"}};
    Run([&](TFormMain& main) {
        const QString book = BookWithDataLast(Dir);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            QString opened;
            bool driven = false;
            FileChooserSeam::PushAnswer({book});
            if (main.Project.Modified())
                DialogSeam::PushAnswer(mrNo); // the project left is not saved
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            QTimer::singleShot(0, &main, [&] {
                auto* dialog = dynamic_cast<TFormatFileDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                QTabBar* tabs = dialog->TabControl1;
                opened = tabs->tabText(tabs->currentIndex());
                if (c.Clicked != nullptr) {
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->tabText(i) == QLatin1String(c.Clicked))
                            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QLatin1String(c.Clicked));
                }
                driven = true;
                dialog->OKBtn->click();
            });
            main.Actions.ActionNewKVX->trigger();
            ASSERT_TRUE(driven);
            EXPECT_EQ(opened, QStringLiteral("Data"));
            ASSERT_EQ(main.windowTitle(), QStringLiteral("Kurvex - bench.kvx"));
            const TStringGridModel& axes = *main.Project.Model().StrGridAxis;
            QStringList titles;
            for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
                titles.append(axes.Cells(TAxisRow::Title, r));
            EXPECT_EQ(titles, (QStringList{QStringLiteral("time"), QStringLiteral("volts")}));
            // The page is drawn from the data sheet's rows, with nothing to say against it.
            main.ActionDrawExecute(true);
            EXPECT_TRUE(main.View.GraphValid) << DialogSeam::ShownTexts().join(u'|').toStdString();
            for (const TShownDialog& shown : DialogSeam::Shown())
                EXPECT_NE(shown.Kind, mtError) << shown.Text.toStdString();
            DialogSeam::Reset();
        }
    });
}

} // namespace
