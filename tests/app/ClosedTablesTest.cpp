// The graph model's tables are written only by the model's own edits, which run as the
// project's command. The compiler holds the rest (the builds of tests/app/closed must fail);
// this holds the few ways past a read-only table: where they may stand in the product.
#include "tests/support/ProductScan.h"

TEST(ClosedTables, TheWaysPastAReadOnlyTableStandWhereTheCommandIs)
{
    kvtest::ExpectPassagesWhereAllowed({
        // The suite's fixtures: a friend of the model, named nowhere else in the product.
        {"the suite's fixtures", QRegularExpression(QStringLiteral(R"(TGraphModelFixtures|ModelFixture\.h)")),
         {QStringLiteral("select/Select.h"), QStringLiteral("select/Legend.h")}},
        // A read-only table made writable: the model's own tables at its birth, and the command's
        // one write of a cell.
        {"a read-only table made writable", QRegularExpression(QStringLiteral(R"(const_cast\s*<\s*TStringGridModel)")),
         {QStringLiteral("select/Select.cpp"), QStringLiteral("select/Legend.cpp"),
          QStringLiteral("select/DocumentEdit.cpp")}},
        // The command's write itself: the project, and the model, annotations and edit dialog
        // of no project, which make a change without a mark to set.
        {"the command's write", QRegularExpression(QStringLiteral(R"(\bApplyDocumentEdit\s*\()")),
         {QStringLiteral("app/Project.cpp"), QStringLiteral("select/Select.cpp"),
          QStringLiteral("select/LegendCommands.cpp"), QStringLiteral("select/ProjectServices.h"),
          QStringLiteral("select/DocumentEdit.h"), QStringLiteral("select/DocumentEdit.cpp"),
          QStringLiteral("dialogs/EditDlg.cpp")}},
    });
}
