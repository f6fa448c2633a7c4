// What the program derives from a data file's name and keeps in the project (the file pattern,
// the project's name, the title taken from the file, the tab's titles, the loaded and recent
// files, the block's key and the record of its style) saves and reads back as it was, for names
// of characters beyond the BMP, combining marks and blanks at both ends of the name.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/ProjectTabs.h"
#include "common/MessageDlg.h"
#include "data/FileFormat.h"
#include "model/BlockTable.h"
#include "model/ProjectSections.h"
#include "platform/rtl/FileUtils.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "select/SettingHis.h"
#include "tests/app/MainFixture.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

using kvtest::ProgramRun;

const char Csv[] = "t,u,v\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n";

// The names, each with what the file pattern becomes.
struct TNamed
{
    QString File;
    QString WildCard;
};

const QString Kanji = QString::fromUtf16(u"\U00020BB7"); // 𠮷, a surrogate pair
const QString Smile = QString::fromUtf16(u"\U0001F600");

std::vector<TNamed> Names()
{
    return {
        {QStringLiteral("log") + Kanji + QStringLiteral(".csv"), QStringLiteral("log*.csv")},
        {Smile + QStringLiteral(".csv"), QStringLiteral("*.csv")},
        {QStringLiteral("cafe\u0301.csv"), QStringLiteral("cafe*.csv")},
        {QStringLiteral("  lead  .csv"), QStringLiteral("  lead *.csv")},
        {QStringLiteral("  lead.csv"), QStringLiteral("  lea*.csv")},
        {u' ' + Kanji + Smile + QStringLiteral(" .csv"), u' ' + Kanji + Smile + QStringLiteral("*.csv")},
        {QStringLiteral("\u0301") + Kanji + QStringLiteral(".csv"), QStringLiteral("\u0301*.csv")},
    };
}

// An escaped form of a text for a message: every character outside printable ASCII as its code.
std::string Shown(const QString& text)
{
    std::string out;
    for (QChar c : text)
        out += c.unicode() >= 0x20 && c.unicode() < 0x7f
                   ? std::string(1, char(c.unicode()))
                   : QStringLiteral("<%1>").arg(c.unicode(), 0, 16).toStdString();
    return out;
}

// The messages shown since the seam was last reset (other windows, as the format dialog, left out).
QStringList Messages()
{
    QStringList texts;
    for (const TShownDialog& shown : DialogSeam::Shown())
        if (shown.Kind >= 0)
            texts << shown.Text;
    return texts;
}

// Everything of the open project that was derived from the data file's name, named.
QStringList Derived(TFormMain& main)
{
    TProject& p = main.Project;
    QStringList d;
    d << QStringLiteral("wildcard=") + p.File.Format.WildCard
      << QStringLiteral("blocks=") + p.File.Format.iniBlockName
      << QStringLiteral("project=") + p.File.Format.ProjectName
      << QStringLiteral("title1=") + p.DrawOption.Title1;
    for (int i = 0; i < p.Tabs.Count(); ++i)
        if (const TSettingHis* his = p.Tabs.Setting(i))
            d << QStringLiteral("tab=") + p.Tabs.Name(i) + QStringLiteral(" upper=") + his->TitleU;
    for (int i = 0; i < p.File.DataFiles.Count(); ++i)
        d << QStringLiteral("file=") + p.File.DataFiles[i];
    for (int i = 0; i < p.File.DataFileHistory.Count(); ++i)
        d << QStringLiteral("recent=") + p.File.DataFileHistory[i];
    const TStringGridModel& blocks = *p.Model().StrGridBlock;
    for (int r = 1; r < blocks.RowCount(); ++r)
        d << QStringLiteral("block=") + blocks.RowCells(r).join(u'|');
    return d;
}

std::string FirstDifference(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return Shown(a[i]) + "\n  against " + Shown(b[i]);
    return a.size() == b.size() ? std::string()
                                : std::to_string(a.size()) + " entries against " + std::to_string(b.size());
}

// Each name starts a project from its data file in a window of its own; the block gets a style
// of its own, so its record is kept under its key; the save goes through and writes the
// pattern whole, and the project opened in a new window holds what the first held.
TEST(DerivedNames, EveryValueDerivedFromAFileNameSavesAndReadsBackEqual)
{
    kvtest::TempDir dir;
    kvtest::ProgramEnvironment program{dir};
    program.RegistrationOffered();
    program.LoadEquations();
    // The title is taken from the last data file read.
    program.Settings->WriteBool(QLatin1String(ProjectSection::OptionTitle1), QStringLiteral("Auto"), true);
    int n = 0;
    for (const TNamed& named : Names()) {
        SCOPED_TRACE(Shown(named.File));
        const QString folder = QStringLiteral("case%1").arg(++n);
        ASSERT_TRUE(QDir(dir.Path()).mkpath(folder));
        const QString data = dir.Write(folder + u'/' + named.File, Csv);
        QStringList before;
        QString project;
        {
            auto form = program.NewForm();
            form->FormShow();
            DialogSeam::Reset();
            DialogSeam::PushAnswer(mrOk); // the format dialog
            ASSERT_TRUE(form->Project.OpenData(data));
            TGraphModel& model = form->Project.Model();
            ASSERT_EQ(model.BlockRowCount(), 2);
            EXPECT_EQ(form->Project.File.Format.WildCard, named.WildCard);
            EXPECT_EQ(form->Project.DrawOption.Title1, QFileInfo(named.File).completeBaseName());
            // A style of its own: the block is kept in the block records under its key.
            kvtest::Writable(model, TGraphTable::Block).SetCells(TBlockRow::Mk, 1, QStringLiteral("5"));
            kvtest::Writable(model, TGraphTable::Block)
                .SetCells(TBlockRow::TagName, 1, QStringLiteral(" tag "));
            project = form->Project.File.Path();
            ASSERT_TRUE(form->Project.Save()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            before = Derived(*form);
            const QString saved = QString::fromUtf8(kvtest::FileBytes(project));
            EXPECT_TRUE(
                saved.contains(QStringLiteral("WildCard=") + named.WildCard + QStringLiteral("\r\n")) ||
                saved.contains(QStringLiteral("WildCard=\"") + named.WildCard + QStringLiteral("\"\r\n")))
                << Shown(saved.section(QStringLiteral("WildCard="), 1).section(u'\r', 0, 0));
        }
        ASSERT_TRUE(QFile::exists(project));
        auto form = program.NewForm();
        DialogSeam::Reset();
        form->CommandLine = QStringList{project};
        form->FormShow();
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList());
        EXPECT_EQ(FirstDifference(before, Derived(*form)), std::string());
        ASSERT_EQ(form->Project.Model().BlockRowCount(), 2);
        EXPECT_EQ(form->Project.Model().StrGridBlock->Cells(TBlockRow::Mk, 1), QStringLiteral("5"));
        // Saved again, what was derived is written as it was the first time.
        const QString first = QString::fromUtf8(kvtest::FileBytes(project));
        ASSERT_TRUE(form->Project.Save());
        const QString second = QString::fromUtf8(kvtest::FileBytes(project));
        for (const QString& key :
             {QStringLiteral("\r\nWildCard="), QStringLiteral("\r\nTitle1="), QStringLiteral("\r\nTitleU0=")})
            EXPECT_EQ(Shown(second.section(key, 1).section(u'\r', 0, 0)),
                      Shown(first.section(key, 1).section(u'\r', 0, 0)));
    }
}

// The program as the user starts it: File > New Project on a data file named with a character
// beyond the BMP before its dot (and others with blanks at the start or a dot inside the name)
// makes the project named after it, File > Save, Edit Project Properties confirmed as shown
// keeps that name, and the project opened again through File > Open Project holds what was saved.
TEST_F(ProgramRun, AProjectOfADataFileNamedBeyondTheBmpSavesAndOpensEqual)
{
    Run(
        [&](TFormMain& main) {
            for (const QString& name :
                 {QStringLiteral("log") + Kanji + QStringLiteral(".csv"), QStringLiteral("  lead.csv"),
                  QStringLiteral("run.2024.csv")}) {
                SCOPED_TRACE(Shown(name));
                const QString data = Dir.Write(name, Csv);
                QAction* newProject = kvtest::MenuItem(
                    main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&New Project(KVX)...")});
                ASSERT_NE(newProject, nullptr);
                DialogSeam::Reset();
                FileChooserSeam::PushAnswer({data});
                DialogSeam::PushAnswer(mrOk); // the format dialog
                newProject->trigger();
                ASSERT_EQ(main.Project.File.DataFiles.Count(), 1)
                    << DialogSeam::ShownTexts().join(u'|').toStdString();
                kvtest::Writable(main.Project.Model(), TGraphTable::Block)
                    .SetCells(TBlockRow::Mk, 1, QStringLiteral("5"));
                const QString project = main.Project.File.Path();
                EXPECT_EQ(Shown(QFileInfo(project).fileName()), Shown(ChangeFileExt(name, QStringLiteral(".kvx"))));
                main.Actions.ActionSaveKVX->trigger();
                EXPECT_EQ(Messages(), QStringList());
                ASSERT_TRUE(QFile::exists(project));
                EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << "the save went through";
                // Edit Project Properties confirmed as shown leaves the project where it is.
                QAction* properties = kvtest::MenuItem(
                    main.menuBar(), {QStringLiteral("&File"), QStringLiteral("&Edit Project Properties...")});
                ASSERT_NE(properties, nullptr);
                DialogSeam::PushAnswer(mrOk);
                properties->trigger();
                EXPECT_EQ(Shown(main.Project.File.Path()), Shown(project));
                EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled()) << "nothing changed";
                const QStringList before = Derived(main);

                // Another project in between, then this one again through the menu.
                ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, project, 2));
                EXPECT_EQ(FirstDifference(before, Derived(main)), std::string());
                EXPECT_EQ(Messages(), QStringList());
            }
        },
        false);
}

} // namespace
