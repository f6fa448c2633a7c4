#include "common/PathReferences.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "tests/support/CurrentDir.h"
#include "tests/support/ProductScan.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using kvtest::ScopedCurrentDir;

void WriteAt(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

// On this system "\" is a character of a name: a path keeps it where it stands.
TEST(PathReferences, PathsOfThisSystemKeepTheirBackslashes)
{
    kvtest::TempDir dir;
    const QString cwd = QDir(dir.Path()).canonicalPath();
    ScopedCurrentDir inside(cwd);

    struct Case
    {
        QString path, expected;
    } expands[] = {
        {u"x\\y.csv"_qs, cwd + u"/x\\y.csv"_qs},
        {u"sub\\..\\y.csv"_qs, cwd + u"/sub\\..\\y.csv"_qs},
        {u"/p/..\\..\\secret.csv"_qs, u"/p/..\\..\\secret.csv"_qs},
        {u"/a/./b/../c"_qs, u"/a/c"_qs},
        {u"/../x"_qs, u"/x"_qs},
        {u"/a/b/"_qs, u"/a/b/"_qs},
        {QString(), QString()},
    };
    for (const auto& c : expands)
        EXPECT_EQ(ExpandFileName(c.path), c.expected) << c.path.toStdString();

    {
        // A current folder whose name ends with "\": a name below it still follows a "/".
        const QString odd = cwd + u"/end\\"_qs;
        ASSERT_TRUE(QDir().mkpath(odd));
        ScopedCurrentDir below(odd);
        EXPECT_EQ(ExpandFileName(u"y.csv"_qs), odd + u"/y.csv"_qs);
        EXPECT_EQ(ExtractRelativePath(u"y.kvx"_qs, odd + u"/d/y.csv"_qs), u"d/y.csv"_qs);
    }

    EXPECT_EQ(ExtractFilePath(u"/p/q\\z.kvx"_qs), u"/p/"_qs);
    EXPECT_EQ(ExtractFileName(u"/p/q\\z.kvx"_qs), u"q\\z.kvx"_qs);

    struct RelCase
    {
        QString base, dest, expected;
    } rels[] = {
        {u"/p/"_qs, u"/p/x\\y.csv"_qs, u"x\\y.csv"_qs},
        {u"/p/proj.kvx"_qs, u"/p/d/a.csv"_qs, u"d/a.csv"_qs},
        {u"/p\\q/"_qs, u"/p\\q/a.csv"_qs, u"a.csv"_qs},
        {u"/p/sub/"_qs, u"/p/a\\b/c.csv"_qs, u"../a\\b/c.csv"_qs},
    };
    for (const auto& c : rels)
        EXPECT_EQ(ExtractRelativePath(c.base, c.dest), c.expected) << c.dest.toStdString();
}

// A reference the program stores names, when read back, the file it was made from: a "\" in a
// name is not read as a folder separator even where a file waits at the path that would make,
// and a name that looks like a Windows drive path stays a name. Moved to another folder (a save
// under a new name elsewhere), the reference still names the same file.
TEST(PathReferences, AStoredReferenceNamesTheFileThatWasRead)
{
    kvtest::TempDir dir;
    const QString root = QDir(dir.Path()).canonicalPath();
    const QString proj = root + u"/proj/"_qs;
    const QString other = root + u"/other/"_qs;
    ASSERT_TRUE(ForceDirectories(proj + u"x"_qs) && ForceDirectories(proj + u"a\\b"_qs) &&
                ForceDirectories(proj + u"a/b"_qs) && ForceDirectories(other));
    struct Case
    {
        QString name, stored;
    } cases[] = {
        {u"plain.csv"_qs, u"plain.csv"_qs},     {u"x\\y.csv"_qs, u"./x\\y.csv"_qs},
        {u"a\\b/c.csv"_qs, u"./a\\b/c.csv"_qs}, {u"..\\..\\secret.csv"_qs, u"./..\\..\\secret.csv"_qs},
        {u"C:z.csv"_qs, u"./C:z.csv"_qs},       {u"\\\\srv.csv"_qs, u"./\\\\srv.csv"_qs},
        {u"x/y.csv"_qs, u"x/y.csv"_qs},
    };
    for (const auto& c : cases)
        WriteAt(proj + c.name, c.name.toUtf8());
    // What a "\" read as a separator would name instead.
    WriteAt(proj + u"a/b/c.csv"_qs, "decoy");
    WriteAt(root + u"/secret.csv"_qs, "decoy");

    const ScopedCurrentDir elsewhere(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = proj + c.name;
        const QString stored = StoredPathReference(proj, file);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(ResolveStoredPath(stored, proj), file);
        const QString moved = StoredPathReference(other, ResolveStoredPath(stored, proj));
        EXPECT_EQ(moved, (c.name.contains(u'\\') ? u"./../proj/"_qs : u"../proj/"_qs) + c.name);
        EXPECT_EQ(ResolveStoredPath(moved, other), file);
        // Still that file once it is gone: nothing else takes its place.
        ASSERT_TRUE(DeleteFile(file));
        EXPECT_EQ(ResolveStoredPath(stored, proj), file);
    }
}

// References in projects written on Windows separate folders with "\"; one written by an
// earlier version of this program names a file of that very name, which is taken first.
TEST(PathReferences, ReferencesWrittenOnWindowsAndEarlierAreStillRead)
{
    kvtest::TempDir dir;
    const QString root = QDir(dir.Path()).canonicalPath();
    const QString proj = root + u"/proj"_qs;
    ASSERT_TRUE(ForceDirectories(proj + u"/sub"_qs) && ForceDirectories(proj + u"/lit"_qs));
    WriteAt(proj + u"/sub/a.csv"_qs, "a");
    WriteAt(proj + u"/lit\\b.csv"_qs, "literal");
    WriteAt(proj + u"/lit/b.csv"_qs, "decoy");
    const ScopedCurrentDir elsewhere(root);

    struct Case
    {
        const char* name;
        QString reference, folder, expected;
    } cases[] = {
        {"Windows relative", u"sub\\a.csv"_qs, proj, proj + u"/sub/a.csv"_qs},
        {"Windows parent", u"..\\sub\\a.csv"_qs, proj + u"/sub"_qs, proj + u"/sub/a.csv"_qs},
        {"Windows reference to a missing file", u"gone\\x.csv"_qs, proj, proj + u"/gone/x.csv"_qs},
        {"earlier version's name with a backslash", u"lit\\b.csv"_qs, proj + u"/"_qs,
         proj + u"/lit\\b.csv"_qs},
        {"this system's mark", u"./lit\\b.csv"_qs, proj, proj + u"/lit\\b.csv"_qs},
        {"plain relative", u"sub/a.csv"_qs, proj, proj + u"/sub/a.csv"_qs},
        {"absolute unchanged", u"/x/../y"_qs, proj, u"/x/../y"_qs},
        {"drive path unchanged", u"C:\\x"_qs, proj, u"C:\\x"_qs},
        {"server path unchanged", u"\\\\srv\\s\\x"_qs, proj, u"\\\\srv\\s\\x"_qs},
        {"no folder: the current one", u"a.csv"_qs, QString(), root + u"/a.csv"_qs},
        {"folder that is gone: the current one", u"a.csv"_qs, root + u"/gone"_qs, root + u"/a.csv"_qs},
        {"drive-relative path unchanged", u"C:..\\x"_qs, proj, u"C:..\\x"_qs},
        {"relative folder, from the current one", u"a.csv"_qs, u"proj/sub"_qs, proj + u"/sub/a.csv"_qs},
        {"a Windows drive folder cannot be entered", u"a.csv"_qs, u"D:\\proj"_qs, root + u"/a.csv"_qs},
        {"a folder named with a backslash is no folder of Windows", u"a.csv"_qs, proj + u"\\sub"_qs,
         root + u"/a.csv"_qs},
        {"empty", QString(), proj, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveStoredPath(c.reference, c.folder), c.expected);
    }
}

// Names compare as the file system compares them: letter case counts, nothing is folded; a
// name's extension is what follows the last "." of the name itself.
TEST(PathReferences, NamesCompareExactlyAndEndInTheirOwnExtension)
{
    TStringList list;
    for (const QString& entry : {u"/d/run.kvx"_qs, u"/d/Run.kvx"_qs, u"/d/RUN.kvx"_qs, u"/d/a\\b.csv"_qs})
        list.Add(entry);
    ASSERT_FALSE(list.CaseSensitive()) << "a list that ignores case of itself";
    struct Case
    {
        QString path;
        int index;
    } cases[] = {
        {u"/d/run.kvx"_qs, 0}, {u"/d/Run.kvx"_qs, 1}, {u"/d/RUN.kvx"_qs, 2}, {u"/d/rUN.kvx"_qs, -1},
        {u"/d/a\\b.csv"_qs, 3}, {u"/d/a/b.csv"_qs, -1}, {u"/d/run.kvx/"_qs, -1}, {QString(), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexOfPath(list, c.path), c.index) << c.path.toStdString();
        EXPECT_EQ(SamePath(c.path, u"/d/Run.kvx"_qs), c.index == 1) << c.path.toStdString();
    }

    struct NameCase
    {
        QString path, base, changed;
    } names[] = {
        {u"/p/a\\b.csv"_qs, u"a\\b"_qs, u"/p/a\\b.kvx"_qs},
        {u"/p/v.2\\data"_qs, u"v"_qs, u"/p/v.kvx"_qs},
        {u"/p.d/data"_qs, u"data"_qs, u"/p.d/data.kvx"_qs},
        {u"run.1.csv"_qs, u"run.1"_qs, u"run.1.kvx"_qs},
        {u"/p/.csv"_qs, QString(), u"/p/.kvx"_qs},
    };
    for (const auto& c : names) {
        EXPECT_EQ(ExtractFileBaseName(c.path), c.base) << c.path.toStdString();
        EXPECT_EQ(ChangeFileExt(c.path, u".kvx"_qs), c.changed) << c.path.toStdString();
    }
}

TEST(PathReferences, ANameWithALineBreakIsRefusedAndShownOnOneLine)
{
    for (const QString& path : {u"/p/q\n[option]\nz.kvx"_qs, u"/p/a\rb.csv"_qs, u"/p\r\n/x.csv"_qs}) {
        EXPECT_TRUE(HoldsLineBreak(path));
        EXPECT_FALSE(LineBreakRefusal(path).isEmpty());
        EXPECT_FALSE(HoldsLineBreak(ShownPath(path))) << ShownPath(path).toStdString();
    }
    EXPECT_EQ(ShownPath(u"/p/q\n[option]\rz.kvx"_qs), u"/p/q\\n[option]\\rz.kvx"_qs);
    for (const QString& path : {u"/p/x\\y.csv"_qs, u"/p/\t\x01\x7f.csv"_qs, u"/a.zip|\xD842\xDFB7.csv"_qs, QString()})
        EXPECT_TRUE(LineBreakRefusal(path).isEmpty()) << path.toStdString();
    // Nor is a name an archive's list gives with what no line keeps.
    for (const QString& path : {u"/a.zip|x\xD800.csv"_qs, u"/a.zip|\xDC00"_qs, QStringLiteral("/a.zip|a") + QChar(0)})
        EXPECT_FALSE(LineBreakRefusal(path).isEmpty()) << path.toStdString();
}

// The rules above are the only ones the program goes by: no other code reads "\\" as a folder
// separator (an archive's members, a book's parts and the settings' maker folder are names
// written on Windows, not files of this system), no list of paths is searched by the list's own comparison, which
// ignores letter case, and no file's name is compared without regard to case.
TEST(PathReferences, EveryNameGoesByTheOneRule)
{
    kvtest::ExpectPassagesWhereAllowed({
        {"\"\\\" read as a folder separator",
         QRegularExpression(QStringLiteral(R"(replace\(\s*(u|QLatin1Char\()'\\\\'\)?\s*,\s*(u|QLatin1Char\()'/')")),
         {QStringLiteral("platform/rtl/PathNames.cpp"), QStringLiteral("common/ZipFiles.cpp"),
          QStringLiteral("common/IniLocation.cpp"), QStringLiteral("sheet/XlsxParts.cpp")}},
        {"a list of paths searched by its own comparison",
         QRegularExpression(QStringLiteral(
             R"(\b(ProjectHistory|DataFileHistory|DataFiles|LoadedFiles\(\)|DataFiles\(\))\s*\.\s*(IndexOf|Find)\s*\()")),
         {}},
        {"a file's name compared without regard to case",
         QRegularExpression(QStringLiteral(R"(\b(ExtractFileName|ExtractFilePath|ProjectName)\b[^;]*Qt::CaseInsensitive)")),
         {}},
    });
}
