// Projects built at random, saved and opened again: each comes back as the document it was, or
// its save is refused with a reason and writes nothing. The texts hold every kind of character
// (control characters and code 0 among them, line breaks, quotes, commas, brackets, blanks at
// their ends, characters beyond the ANSI code page, surrogate pairs and halves of them), the
// format record lists up to and past the number of columns a project holds, and its file
// pattern is derived from a data-file name of such characters.

#include "app/Project.h"
#include "data/FileFormat.h"
#include "model/AxisTable.h"
#include "model/BlockTable.h"
#include "model/LegendTables.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/GridModel.h"
#include "tests/app/ProjectPage.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/ProjectDocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <random>

namespace {

// A host that keeps what the project said.
class TSaidHost : public TProjectHost
{
public:
    void ShowError(const QString& text) override { Said.append(text); }
    void ShowWarning(const QString& text) override { Said.append(text); }
    QStringList Said;
};

// A text of up to 12 characters of every kind a project line holds: letters, blanks, tabs and
// control characters, the characters the file's own syntax uses, characters beyond the ANSI
// code page and whole surrogate pairs. With `anything`, also line breaks, code 0 and halves of
// surrogate pairs, which no project line holds as they are.
QString RandomText(std::mt19937& rng, bool anything)
{
    static const char16_t held[] = {u' ', u',', u'"', u'\'', u'=', u';', u'[', u']', u'\\', u'|', u'%', u'\t',
                                    1, 0x1b, 0x1f, 0x7f, 0xe9, 0x65e5, 0xfffd, 0xfeff, 0x2028};
    static const char16_t unheld[] = {u'\r', u'\n', 0, 0xd83d /* half a pair */, 0xde00 /* the other half */};
    const int size = std::uniform_int_distribution<int>(0, 12)(rng);
    QString text;
    for (int i = 0; i < size; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
        if (kind < 9)
            text += QChar(u'a' + std::uniform_int_distribution<int>(0, 25)(rng));
        else if (kind == 9)
            text += QString::fromUtf16(u"\U0001F600"); // a whole surrogate pair
        else if (kind == 10)
            text += QStringLiteral("\\n");
        else if (kind == 11 && anything)
            text += QChar(unheld[std::uniform_int_distribution<size_t>(0, std::size(unheld) - 1)(rng)]);
        else
            text += QChar(held[std::uniform_int_distribution<size_t>(0, std::size(held) - 1)(rng)]);
    }
    return text;
}

// A text with every character outside printable ASCII as its code, for a message.
std::string Escaped(const QString& text)
{
    std::string out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            out += char(c.unicode());
        else
            out += QStringLiteral("<%1>").arg(c.unicode(), 0, 16).toStdString();
    }
    return out;
}

// The first entry in which two documents differ, or empty.
std::string FirstDifference(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return Escaped(a[i]) + "\n  against " + Escaped(b[i]);
    return a.size() == b.size() ? std::string() : "entries: " + std::to_string(a.size()) + " against " + std::to_string(b.size());
}

class RandomProjects : public apptest::HeadlessProjects
{
};

TEST_F(RandomProjects, ComeBackAsTheyWereOrAreRefusedAtTheSave)
{
    int saved = 0, refused = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // One document in three may hold what no project line holds.
        const bool anything = seed % 3 == 0;
        const auto text = [&rng, anything] { return RandomText(rng, anything); };
        const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
        TSaidHost host;
        project->SetHost(&host);
        project->SetLastOpen(false);
        project->DrawOption.Title1 = text();
        project->DrawOption.Title2 = text();
        // What the program derives from a data file's name: its pattern, and the name itself as
        // the title taken from the file.
        const QString dataName = text() + u'.' + text();
        TDataFileFormat named;
        InitFileFormatFromPath(named, Dir.File(dataName));
        project->File.Format.WildCard = named.WildCard;
        if (seed % 2 == 0)
            project->DrawOption.Title1 = QFileInfo(dataName).completeBaseName();
        project->File.Format.iniBlockName = text() + QStringLiteral("%FILE%") + text();
        project->Tabs.Rename(0, text());
        ASSERT_TRUE(project->AddTab(1, text()));
        for (int i = 0; i < 3; ++i)
            project->File.DataFileHistory.Add(text());
        // Columns: a few, or as many as a project holds, or more.
        static const int columnCounts[] = {3, 40, 16384, 16385, 20003};
        const int columns = columnCounts[std::uniform_int_distribution<int>(0, 4)(rng)];
        project->File.Format.valueType->Clear();
        for (int c = 0; c < columns; ++c)
            project->File.Format.valueType->Add(QStringLiteral("0"));
        project->File.Format.csvBlockCol->SetCommaText(QStringLiteral("1"));
        TStringGridModel& axes = kvtest::Writable(project->Model(), TGraphTable::Axis);
        for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
            axes.SetCells(TAxisRow::Title, r, text());
        TStringGridModel& texts = kvtest::Writable(project->Annotations(), TLegendKind::Text);
        for (int r = 1; r < texts.RowCount(); ++r)
            texts.SetCells(TLegendTextRow::Text, r, text());
        ASSERT_TRUE(project->Annotations().AddLegendFile(100, 100, text()));
        // Some documents hold a title near the bound of a line, on either side of it.
        if (seed % 4 == 1) {
            static const qsizetype lengths[] = {MaxColumnTitleChars, MaxProjectLineChars - 400,
                                                MaxProjectLineChars + 1};
            const qsizetype length = lengths[std::uniform_int_distribution<size_t>(0, std::size(lengths) - 1)(rng)];
            axes.SetCells(TAxisRow::Title, TAxisRow::EquationRows, text() + QString(length, u'\u00e9'));
        }
        // Some hold accented text of more bytes as UTF-8 than a project file may hold, fewer in
        // the ANSI code page.
        QStringList notes;
        if (seed % 15 == 7) {
            for (int i = 0; i < 160; ++i)
                notes.append(QString(60000, u'\u00e9'));
            for (int i = 0; i < notes.size(); ++i)
                project->File.Ini.WriteString(QStringLiteral("Notes"), QString::number(i), notes[i]);
        }
        const QStringList before = kvtest::ProjectDocument(*project);

        const QString path = Dir.File(QStringLiteral("random%1.kvx").arg(seed));
        if (!project->SaveAs(path)) {
            ++refused;
            EXPECT_FALSE(QFile::exists(path));
            ASSERT_FALSE(host.Said.isEmpty()) << "a refused save says why";
            EXPECT_TRUE(host.Said.back().contains(QStringLiteral(" is not written: "))) << host.Said.back().toStdString();
            continue;
        }
        ++saved;
        const std::unique_ptr<TProject> reopened = std::make_unique<TProject>();
        reopened->SetEvaluator(&Evaluate);
        ASSERT_TRUE(reopened->Open(path, true, false)) << "a saved project opens";
        const QStringList after = kvtest::ProjectDocument(*reopened);
        EXPECT_EQ(FirstDifference(before, after), std::string());
        for (int i = 0; i < notes.size(); ++i)
            EXPECT_TRUE(reopened->File.Ini.ReadString(QStringLiteral("Notes"), QString::number(i), QString()) ==
                        notes[i]);
    }
    // Both outcomes came up.
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
}

// Blocks named at random, each beside its names in other letter case and with "=" put in, each
// given a style of its own: saved and opened again, every block registered anew takes its own
// style back, and a block no record names takes the template's.
TEST_F(RandomProjects, BlockRecordsComeBackOnePerBlock)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        const std::unique_ptr<TProject> project = Open(QStringLiteral("sample.kvx"));
        TSaidHost host;
        project->SetHost(&host);
        QStringList names;
        const auto add = [&names](const QString& name) {
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        };
        for (int i = 0; i < 6; ++i) {
            // Names come from file names and data: no line breaks or code 0 in them.
            QString name = RandomText(rng, false);
            add(name);
            add(name.toUpper());
            add(name.toLower());
            // Between two characters, not inside a surrogate pair.
            qsizetype middle = name.size() / 2;
            if (middle < name.size() && name[middle].isLowSurrogate())
                ++middle;
            add(QString(name).insert(middle, u'='));
            add(QString(name).remove(u'='));
        }
        TGraphModel& model = project->Model();
        TStringGridModel& blocks = kvtest::Writable(model, TGraphTable::Block);
        std::map<QString, QString> marks;
        for (int i = 0; i < names.size(); ++i) {
            // A name the block key holds otherwise (a control character at its front) may
            // name a block registered before: that block is not a new one.
            const int rows = blocks.RowCount();
            model.RegisterBlock(names[i], names[i], QString(), QString(), true);
            if (blocks.RowCount() == rows)
                continue;
            const int row = rows;
            // Half the blocks keep the template's style and have no record.
            const QString mark = i % 2 == 0 ? QString::number(100 + i) : blocks.Cells(TBlockRow::LnP, 0);
            blocks.SetCells(TBlockRow::LnP, row, mark);
            marks[blocks.Cells(TBlockRow::defaultName, row)] = mark;
        }
        ASSERT_GT(marks.size(), 10u);
        const QString path = Dir.File(QStringLiteral("blocks%1.kvx").arg(seed));
        ASSERT_TRUE(project->SaveAs(path)) << host.Said.join(u'\n').toStdString();

        const std::unique_ptr<TProject> reopened = std::make_unique<TProject>();
        reopened->SetEvaluator(&Evaluate);
        ASSERT_TRUE(reopened->Open(path, true, false));
        TGraphModel& again = reopened->Model();
        // Registered the other way round: no block finds the record of one registered before it.
        for (qsizetype i = names.size() - 1; i >= 0; --i)
            again.RegisterBlock(names[i], names[i], QString(), QString(), true);
        const TStringGridModel& back = *again.StrGridBlock;
        size_t found = 0;
        for (int r = 1; r < back.RowCount(); ++r) {
            const QString& key = back.Cells(TBlockRow::defaultName, r);
            if (!marks.count(key))
                continue;
            ++found;
            EXPECT_EQ(back.Cells(TBlockRow::LnP, r), marks[key]) << Escaped(key);
        }
        EXPECT_EQ(found, marks.size());
    }
}

} // namespace
