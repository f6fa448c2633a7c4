// The project file's sections against their one list (model/ProjectSections.h): a sample
// project opened and saved by the program writes only listed sections, and every listed
// section it held is read back: saved from a document emptied first (so nothing passes
// through unread), the project writes each of them as it was.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/MainLegend.h"
#include "common/MessageDlg.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <map>
#include <memory>
#include <set>

namespace {

std::set<QString> ListedSections()
{
    std::set<QString> names;
    for (const TProjectSectionEntry& entry : ProjectSections)
        names.insert(QString::fromLatin1(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())));
    return names;
}

std::set<QString> SectionsOf(const TMemIniFile& ini)
{
    TStringList list;
    ini.ReadSections(list);
    std::set<QString> names;
    for (int i = 0; i < list.Count(); ++i)
        names.insert(list[i]);
    return names;
}

// The section's "key=value" lines in file order, one a line.
std::string ValuesOf(const TMemIniFile& ini, const QString& section)
{
    TStringList values;
    ini.ReadSectionValues(section, values);
    QStringList out;
    for (int i = 0; i < values.Count(); ++i)
        out.append(values[i]);
    return out.join(u'\n').toStdString();
}

class ProjectSectionList : public kvtest::ProjectRuns
{
protected:
    void SaveAs(const QString& path)
    {
        FileChooserSeam::PushAnswer({path});
        ASSERT_TRUE(Form->Files.ActionSaveAsKVXExecute())
            << DialogSeam::ShownTexts().join(u'|').toStdString();
    }
};

TEST(ProjectSectionTable, NamesAreUniqueAndEveryEntryNamesItsReaderAndWriter)
{
    EXPECT_EQ(ListedSections().size(), ProjectSections.size());
    for (const TProjectSectionEntry& entry : ProjectSections) {
        const QString name =
            QString::fromLatin1(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()));
        EXPECT_FALSE(entry.Reader.empty()) << name.toStdString();
        EXPECT_FALSE(entry.Writer.empty()) << name.toStdString();
    }
}

// Each unit the table names as a section's reader or writer is a source file of the program
// that uses the section's name from the table (not a copy of the text of its own).
TEST(ProjectSectionTable, ReadersAndWritersTakeTheNameFromTheTable)
{
    const std::map<QString, const char*> constants = {
        {QStringLiteral("Kurvex"), "Kurvex"},
        {QStringLiteral("main"), "Main"},
        {QStringLiteral("History"), "History"},
        {QStringLiteral("LastOpen"), "LastOpen"},
        {QStringLiteral("Option(Block)"), "OptionBlock"},
        {QStringLiteral("Option(Grid)"), "OptionGrid"},
        {QStringLiteral("Option(Scale)"), "OptionScale"},
        {QStringLiteral("Option(Axis)"), "OptionAxis"},
        {QStringLiteral("Option(Title1)"), "OptionTitle1"},
        {QStringLiteral("Option(Title2)"), "OptionTitle2"},
        {QStringLiteral("Option"), "Option"},
        {QStringLiteral("FormFile"), "FormFile"},
        {QStringLiteral("Block History"), "BlockHistory"},
        {QStringLiteral("Axis Setting"), "AxisSetting"},
        {QStringLiteral("Axis"), "Axis"},
        {QStringLiteral("Draw Format"), "DrawFormat"},
        {QStringLiteral("Legend Text"), "LegendText"},
        {QStringLiteral("Legend Text Font"), "LegendTextFont"},
        {QStringLiteral("Legend Arrow"), "LegendArrow"},
        {QStringLiteral("Legend File"), "LegendFile"},
        {QStringLiteral("Tabs"), "Tabs"},
        {QStringLiteral("Select Form"), "SelectForm"},
    };
    ASSERT_EQ(constants.size(), ProjectSections.size());
    for (const TProjectSectionEntry& entry : ProjectSections) {
        const QString name =
            QString::fromLatin1(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()));
        ASSERT_TRUE(constants.count(name)) << name.toStdString();
        const QString use = QStringLiteral("ProjectSection::") + QString::fromLatin1(constants.at(name));
        const QString units =
            QString::fromLatin1(entry.Reader.data(), static_cast<qsizetype>(entry.Reader.size())) + u' ' +
            QString::fromLatin1(entry.Writer.data(), static_cast<qsizetype>(entry.Writer.size()));
        for (const QString& unit : units.split(u' ', Qt::SkipEmptyParts)) {
            QFile file((kvtest::SourceDir() + QStringLiteral("/")) + unit);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << unit.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            EXPECT_TRUE(text.contains(use + u')') || text.contains(use + u';'))
                << unit.toStdString() << " does not use " << use.toStdString();
        }
    }
}

TEST_P(ProjectSectionList, EverySectionWrittenIsListedAndEveryListedSectionIsReadBack)
{
    const QString project = QString::fromLatin1(GetParam().first);
    const QString data = QString::fromLatin1(GetParam().second);
    const QString samples = kvtest::SamplesDir();
    for (const QString& name : {project, data})
        ASSERT_TRUE(QFile::copy(samples + u'/' + name, Dir.File(name)));
    const std::set<QString> listed = ListedSections();

    // Opened, and saved from an emptied document: what comes out was read in.
    Start(Dir.File(project));
    ASSERT_EQ(Form->Project.File.DataFiles.Count(), 1);
    Form->Project.File.Ini.Clear();
    const QString saved = Dir.File(QStringLiteral("saved.kvx"));
    SaveAs(saved);
    Stop();

    const TMemIniFile original(Dir.File(project));
    const TMemIniFile written(saved);
    for (const QString& section : SectionsOf(written))
        EXPECT_TRUE(listed.count(section))
            << "section \"" << section.toStdString() << "\" is not in the table";
    // The tab records are held against the second save only: a save adds the annotation switch
    // lists to a record that the sample's older save wrote without them.
    for (const QString& section : SectionsOf(original)) {
        if (!listed.count(section) || section == QLatin1String(ProjectSection::Tabs))
            continue;
        EXPECT_EQ(ValuesOf(written, section), ValuesOf(original, section)) << section.toStdString();
    }

    // Reopened and saved the same way once more: nothing written is lost in the reading.
    Start(saved);
    ASSERT_EQ(Form->Project.File.DataFiles.Count(), 1);
    Form->Project.File.Ini.Clear();
    const QString again = Dir.File(QStringLiteral("again.kvx"));
    SaveAs(again);
    Stop();

    const TMemIniFile rewritten(again);
    EXPECT_EQ(SectionsOf(rewritten), SectionsOf(written));
    for (const QString& section : SectionsOf(written))
        EXPECT_EQ(ValuesOf(rewritten, section), ValuesOf(written, section)) << section.toStdString();
    EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, ProjectSectionList,
                         ::testing::Values(std::make_pair("sample.kvx", "weather.csv"),
                                           std::make_pair("sensors.kvx", "sensors.csv")));

} // namespace
