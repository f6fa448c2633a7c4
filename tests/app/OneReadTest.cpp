// Every route into data (a new project's file, a file read into the project, a drop, another
// process's open or text, the timer's re-read) goes through one read, TDataRead: it alone calls
// the source reader and the unpacking of a member, so every route meets the same checks, the
// same rollback and the same failure path. The read's own files keep no state of the program
// between reads: what one read is (its way, its outcome, the member it unpacked) lives in it.
#include "tests/support/ProductScan.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString ProductFile(const QString& relative)
{
    QFile file(kvtest::SourceDir() + u'/' + relative);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(OneRead, TheReaderAndTheUnpackingAreCalledByTheOneReadAlone)
{
    kvtest::ExpectPassagesWhereAllowed({
        {"the source reader", QRegularExpression(QStringLiteral(R"(\bReadDataSource\s*\()")),
         {QStringLiteral("data/DataReader.h"), QStringLiteral("data/DataReader.cpp"),
          QStringLiteral("data/DataFiles.cpp")}},
        {"the unpacking of a member", QRegularExpression(QStringLiteral(R"(\bExtractArchiveMember\s*\()")),
         {QStringLiteral("data/Archive.h"), QStringLiteral("data/Archive.cpp"), QStringLiteral("data/DataFiles.cpp")}},
        // The read puts the loaded-file lists back itself; no reader drops an entry on its own.
        {"a reader's own rollback", QRegularExpression(QStringLiteral(R"(\bRemoveLoadedDataFile\s*\()")),
         {QStringLiteral("data/DataServices.h"), QStringLiteral("app/Project.h"), QStringLiteral("app/Project.cpp"),
          QStringLiteral("select/SelectBlocks.cpp")}},
    });
}

// A variable of the program that outlives one read (a global, a static inside a function) in the
// files of the read would carry one read's state into the next, or into a read of another
// project: the way a re-read is watched, the member kept from a look, the entries' keys.
TEST(OneRead, TheReadsFilesHoldNoStateOfTheProgram)
{
    // At the start of a line (namespace scope): a declaration of a variable that is no constant.
    const QRegularExpression global(
        QStringLiteral(R"(^(?!const\b|constexpr\b|using\b|namespace\b|class\b|struct\b|enum\b|template\b|typedef\b|return\b)(?:static[ \t]+|thread_local[ \t]+)*[A-Za-z_][\w:<>, \t\*&]*[ \t\*&]\w+[ \t]*(?:=[^;(\n]*|\{[^}\n]*\})?;[ \t]*$)"),
        QRegularExpression::MultilineOption);
    // Indented: a static of a function or a class that is no constant.
    const QRegularExpression local(
        QStringLiteral(R"(^[ \t]+(?:static|thread_local)[ \t]+(?!const\b|constexpr\b|inline[ \t]+constexpr\b)[\w:<>, \t\*&]+[ \t\*&]\w+[ \t]*(?:;|=|\{))"),
        QRegularExpression::MultilineOption);
    for (const char* relative : {"data/DataFiles.h", "data/DataFiles.cpp", "data/DataReader.h", "data/DataReader.cpp",
                                 "data/ReadContext.h", "data/DataServices.cpp", "data/BookSource.cpp"}) {
        const QString text = ProductFile(QString::fromLatin1(relative));
        ASSERT_FALSE(text.isEmpty()) << relative;
        for (const QRegularExpression& pattern : {global, local}) {
            const QRegularExpressionMatch match = pattern.match(text);
            EXPECT_FALSE(match.hasMatch()) << relative << ": " << match.captured(0).toStdString();
        }
    }
}
