// The graph model's tables are written only by the model's own edits, which run as the
// project's command. The compiler holds the rest (the builds of tests/app/closed must fail);
// this holds the few ways past a read-only table: where they may stand in the product.
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

struct TPassage
{
    const char* Name;
    QRegularExpression Pattern;
    // The product files that may hold it, and must: a passage that moved is looked at again.
    QSet<QString> Allowed;
};

} // namespace

TEST(ClosedTables, TheWaysPastAReadOnlyTableStandWhereTheCommandIs)
{
    const std::vector<TPassage> passages = {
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
    };
    const QString root = kvtest::SourceDir();
    const QStringList sources = kvtest::ProductSources();
    ASSERT_GT(sources.size(), 300) << root.toStdString();
    QMap<QString, QSet<QString>> found;
    for (const QString& relative : sources) {
        QFile file(root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const TPassage& p : passages) {
            if (text.contains(p.Pattern))
                found[QString::fromUtf8(p.Name)].insert(relative);
        }
    }
    for (const TPassage& p : passages) {
        const QSet<QString> at = found.value(QString::fromUtf8(p.Name));
        for (const QString& file : at)
            EXPECT_TRUE(p.Allowed.contains(file)) << p.Name << " in " << file.toStdString();
        for (const QString& file : p.Allowed)
            EXPECT_TRUE(at.contains(file)) << p.Name << " no longer in " << file.toStdString();
    }
}
