// A project reads the same in every locale: each sample project, edited in the axis editor and
// saved by a program started in one locale, is reopened by programs started in each of the
// others, and a project saved in any locale draws the same page, pixel for pixel, as the one
// saved where it is drawn. Each program runs in a process of its own whose environment names
// its locale, as a user's program starts: the locale is the process's, read once at start.
#include "tests/app/ProgramRun.h"
#include "tests/support/Samples.h"
#include "tests/support/RemoteClient.h"

#include "app/Main.h"
#include "data/CellValue.h"
#include "dialogs/EditDlg.h"
#include "dialogs/EditWidgets.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/GridModel.h"
#include "select/GraphTables.h"
#include "select/Select.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <iostream>
#include <map>
#include <vector>

namespace {

using kvtest::ProgramRun;

// The locales the round trip runs in, as LC_ALL and LANG name them.
const char* const Locales[] = {"C", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"};

// What a step run in a process of its own is told by the test that starts it.
constexpr const char* StepVar = "KURVEX_LOCALE_STEP";       // "save" or "draw"
constexpr const char* SampleVar = "KURVEX_LOCALE_SAMPLE";   // the sample project's file name
constexpr const char* ProjectsVar = "KURVEX_LOCALE_PROJECTS"; // saved projects to draw, by lines
constexpr const char* OutVar = "KURVEX_LOCALE_OUT";         // the saved project, or the pictures' folder

// A decimal number as this process's locale writes it: the user types it so.
QString LocaleDecimal(double value)
{
    return QString::number(value).replace(u'.', FormatSettings.DecimalSeparator);
}

// Opens the axis editor on an axis and has `edit` change the dialog before OK.
void EditAxis(TFormMain& main, const QString& axisItem, const std::function<void(TEditDlg&)>& edit)
{
    QAction* item =
        kvtest::MenuItem(main.menuBar(), {QStringLiteral("&Graph"), QStringLiteral("Axis Pr&operties"), axisItem});
    ASSERT_NE(item, nullptr);
    DialogSeam::Reset();
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    bool driven = false;
    QTimer::singleShot(0, &main, [&] {
        TEditDlg& dialog = main.EditServices.Editor();
        if (!dialog.isVisible())
            return;
        driven = true;
        edit(dialog);
        dialog.OKBtn->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    item->trigger();
    ASSERT_TRUE(driven);
    EXPECT_EQ(DialogSeam::Shown().size(), 1u) << DialogSeam::ShownTexts().join(u'|').toStdString();
}

// One step of the round trip, run only as a process of its own that the test below starts.
class LocaleRoundTripStep : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        // The code page and the number and date conventions are this process's locale's, as
        // the program's start takes them.
        SetAnsiCodePageOverride(0);
        InitFormatSettingsFromLocale();
    }
    void TearDown() override
    {
        FormatSettings = m_settings;
        ProgramRun::TearDown();
    }

private:
    TFormatSettings m_settings = FormatSettings;
};

TEST_F(LocaleRoundTripStep, DISABLED_InTheLocaleOfThisProcess)
{
    const QString step = qEnvironmentVariable(StepVar);
    const QString out = qEnvironmentVariable(OutVar);
    if (step == QStringLiteral("save")) {
        ProjectName = qEnvironmentVariable(SampleVar);
        Run([&](TFormMain& main) {
            // Each tab keeps scales of its own: the axis table is what the project reads them
            // from.
            if (main.Actions.ActionScaleTab->isChecked())
                main.Actions.ActionScaleTab->trigger();
            // The X axis' limits fixed as the editor shows them in this locale (a time axis
            // shows dates), and a scale typed the way this locale writes numbers.
            EditAxis(main, QStringLiteral("&X Axis"), [](TEditDlg& dialog) {
                dialog.JvCheckBoxMin->setChecked(false);
                dialog.JvCheckBoxMax->setChecked(false);
                dialog.JvCheckBoxPitch->setChecked(false);
            });
            EditAxis(main, QStringLiteral("Y&1 Axis"), [&](TEditDlg& dialog) {
                dialog.EditScaleA->setText(LocaleDecimal(1.8));
                dialog.EditScaleB->setText(QStringLiteral("32"));
            });
            ASSERT_TRUE(main.Project.Modified());
            main.Actions.ActionSaveKVX->trigger();
            ASSERT_FALSE(main.Project.Modified());
        });
        QFile::remove(out);
        ASSERT_TRUE(QFile::copy(Dir.File(ProjectName), out));
        return;
    }
    ASSERT_EQ(step, QStringLiteral("draw"));
    for (const QString& project : qEnvironmentVariable(ProjectsVar).split(u'\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(project.toStdString());
        // Beside the sample's data, as it was saved.
        ProjectName = QFileInfo(project).fileName();
        QFile::remove(Dir.File(ProjectName));
        ASSERT_TRUE(QFile::copy(project, Dir.File(ProjectName)));
        Run([&](TFormMain& main) {
            // The scale typed in whatever locale reads as the number it was.
            const TGraphModel& model = main.Project.Model();
            const int y1 = model.RowY[0];
            ASSERT_GE(y1, 0);
            const QStringList row = model.StrGridAxis->RowCells(y1);
            EXPECT_DOUBLE_EQ(StrToValue(row.value(TAxisRow::Factor), 0, model.Evaluator()), 1.8) << row.join(u',').toStdString();
            EXPECT_DOUBLE_EQ(StrToValue(row.value(TAxisRow::Offset), 0, model.Evaluator()), 32) << row.join(u',').toStdString();
            const QString png = out + u'/' + QFileInfo(project).completeBaseName() + QStringLiteral(".png");
            QFile::remove(png);
            EXPECT_TRUE(main.Remote.HandleCopyData(1100, kvtest::Utf16(png)));
            EXPECT_FALSE(main.Project.Modified());
        });
    }
}

// A title typed in the axis editor and saved where the ANSI code page is one (1252 under a
// Western locale, 932 under a Japanese one) is the same title when the project is opened where
// it is the other, and saved again there it gives the same bytes. Text beyond ASCII is written
// as UTF-8 with its mark; a project of ASCII alone, the same in every code page, is written
// without one, as older readers and other tools know it.
TEST_F(ProgramRun, ATitleReadsTheSameUnderEveryCodePage)
{
    const struct
    {
        const char* Name;
        QString Title;
        int SavedUnder;
        int ReadUnder;
        bool Marked;
    } cases[] = {
        {"German under 1252, read under 932", QStringLiteral("Temperatur (\u00b0C) Gr\u00f6\u00dfe"),
         CodePages::Western, CodePages::ShiftJis, true},
        {"Japanese under 932, read under 1252", QStringLiteral("\u6e29 (C)"), CodePages::ShiftJis,
         CodePages::Western, true},
        {"ASCII under 1252, read under 932", QStringLiteral("Temperature (C)"), CodePages::Western,
         CodePages::ShiftJis, false},
    };
    const QByteArray sample = kvtest::FileBytes(Dir.File(ProjectName));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Dir.Write(ProjectName, sample).size() > 0);
        const auto title = [](TFormMain& main) {
            const TGraphModel& model = main.Project.Model();
            return model.StrGridAxis->Cells(TAxisRow::Title, model.RowY[0]);
        };
        QByteArray saved;
        SetAnsiCodePageOverride(c.SavedUnder);
        Run([&](TFormMain& main) {
            EditAxis(main, QStringLiteral("Y&1 Axis"),
                     [&](TEditDlg& dialog) { dialog.JvComboEditTitle->setText(c.Title); });
            ASSERT_EQ(title(main), c.Title);
            main.Actions.ActionSaveKVX->trigger();
            ASSERT_FALSE(main.Project.Modified());
            saved = kvtest::FileBytes(Dir.File(ProjectName));
        });
        EXPECT_EQ(saved.startsWith("\xEF\xBB\xBF"), c.Marked);
        EXPECT_TRUE(saved.contains(c.Title.toUtf8())) << "the title as UTF-8 (ASCII alone: the same bytes)";
        SetAnsiCodePageOverride(c.ReadUnder);
        Run([&](TFormMain& main) {
            EXPECT_EQ(title(main).toStdString(), c.Title.toStdString());
            ASSERT_TRUE(main.Project.Save());
            EXPECT_EQ(kvtest::FileBytes(Dir.File(ProjectName)), saved) << "saved again, the same bytes";
        });
    }
}

// A stored project written without a mark in the code page of one locale, opened and saved by
// the program started in that locale, then opened and saved by one started in a locale of
// another code page: the first save writes the title as UTF-8 behind the mark, and the second
// writes the very same bytes.
TEST(LocaleSaves, AProjectSavedInOneLocaleIsSavedAlikeInAnother)
{
    const struct
    {
        const char* Name;
        QString Title;
        int StoredIn;
        const char* First;
        const char* Second;
    } cases[] = {
        {"German", QStringLiteral("Temperatur (\u00b0C) Gr\u00f6\u00dfe"), CodePages::Western, "de_DE.UTF-8",
         "ja_JP.UTF-8"},
        {"Japanese", QStringLiteral("\u6e29 (C)"), CodePages::ShiftJis, "ja_JP.UTF-8", "de_DE.UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        kvtest::TempDir dir;
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                    dir.File(QString::fromLatin1(name))));
        const QString path = dir.File(QStringLiteral("sample.kvx"));
        // The title of the Y1 axis.
        QByteArray stored = kvtest::FileBytes(path);
        const QByteArray sampleTitle = "\"Temperature (deg C)\"";
        ASSERT_TRUE(stored.contains(sampleTitle));
        stored.replace(sampleTitle, '"' + EncodeText(c.Title, c.StoredIn) + '"');
        ASSERT_FALSE(stored.startsWith("\xEF\xBB\xBF"));
        dir.Write(QStringLiteral("sample.kvx"), stored);

        // The program started in the locale saves the project and opens it again.
        const auto savedIn = [&](const char* locale) {
            kvtest::TRunningKurvex program;
            const QString name = QString::fromLatin1(locale);
            EXPECT_TRUE(program.Start({path}, "offscreen", nullptr,
                                      {QStringLiteral("LC_ALL=") + name, QStringLiteral("LANG=") + name,
                                       QStringLiteral("QT_LOGGING_RULES=*.warning=false")}) &&
                        program.WaitForSocket())
                << program.Failure().toStdString();
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1002, kvtest::Utf16(path)), 1)
                << program.Stderr().toStdString();
            return kvtest::FileBytes(path);
        };
        const QByteArray first = savedIn(c.First);
        EXPECT_TRUE(first.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(first.contains(",Y1,\"" + c.Title.toUtf8() + "\","));
        const QByteArray second = savedIn(c.Second);
        EXPECT_EQ(second, first) << "saved again in " << c.Second;
    }
}

class LocaleRoundTrip : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }

    // The folder holding the locales this system lacks, made from the system's locale
    // sources; empty when it holds none.
    QString m_madeLocales;
    kvtest::TempDir Dir;

    // Whether a program can start in the locale: the system has it, or it is made here.
    // Otherwise the reason.
    QString MakeLocale(const QString& locale)
    {
        if (locale == QStringLiteral("C"))
            return QString();
        QProcess list;
        list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
        const auto plain = [](QString name) { return name.toLower().remove(u'-'); };
        if (list.waitForFinished(kvtest::CeilingMs) &&
            plain(QString::fromLocal8Bit(list.readAllStandardOutput())).split(u'\n').contains(plain(locale)))
            return QString();
        const QString folder = Dir.File(QStringLiteral("locales"));
        QDir().mkpath(folder);
        const QStringList parts = locale.split(u'.');
        QProcess make;
        make.start(QStringLiteral("localedef"),
                   {QStringLiteral("-i"), parts.value(0), QStringLiteral("-f"), parts.value(1),
                    folder + u'/' + locale});
        if (!make.waitForStarted(kvtest::CeilingMs))
            return QStringLiteral("the system lacks it, and localedef is not there to make it");
        make.waitForFinished(kvtest::CeilingMs);
        if (!QFileInfo(folder + u'/' + locale).isDir())
            return QStringLiteral("the system lacks it, and localedef could not make it: ") +
                   QString::fromLocal8Bit(make.readAllStandardError()).simplified();
        m_madeLocales = folder;
        return QString();
    }

    // Runs one step of the round trip in a program whose process is started in `locale`.
    void RunStep(const QString& locale, const std::map<const char*, QString>& step)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        env.remove(QStringLiteral("LANGUAGE"));
        if (!m_madeLocales.isEmpty())
            env.insert(QStringLiteral("LOCPATH"), m_madeLocales);
        for (const auto& [name, value] : step)
            env.insert(QString::fromLatin1(name), value);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LocaleRoundTripStep.DISABLED_InTheLocaleOfThisProcess"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForFinished(kvtest::CeilingMs)) << "the step did not end";
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
};

TEST_P(LocaleRoundTrip, AProjectSavedInOneLocaleDrawsTheSameInEvery)
{
    const QString sample = QString::fromLatin1(GetParam());
    std::vector<QString> locales;
    for (const char* name : Locales) {
        const QString locale = QString::fromLatin1(name);
        const QString missing = MakeLocale(locale);
        if (missing.isEmpty())
            locales.push_back(locale);
        else
            std::cout << "[ SKIPPED  ] locale " << name << ": " << missing.toStdString() << '\n';
    }
    if (locales.size() < 2)
        GTEST_SKIP() << "fewer than two locales to go between";

    QStringList saved;
    for (const QString& locale : locales) {
        SCOPED_TRACE("saved under " + locale.toStdString());
        const QString path = Dir.File(locale + u'-' + sample);
        RunStep(locale, {{StepVar, QStringLiteral("save")}, {SampleVar, sample}, {OutVar, path}});
        ASSERT_TRUE(QFileInfo::exists(path));
        saved.append(path);
    }
    for (const QString& locale : locales) {
        SCOPED_TRACE("drawn under " + locale.toStdString());
        const QString pictures = Dir.File(QStringLiteral("drawn under ") + locale);
        ASSERT_TRUE(QDir().mkpath(pictures));
        RunStep(locale, {{StepVar, QStringLiteral("draw")}, {ProjectsVar, saved.join(u'\n')}, {OutVar, pictures}});
        // The project saved where it is drawn is the page every other one must draw.
        const auto page = [&](const QString& savedUnder) {
            return QImage(pictures + u'/' + QFileInfo(Dir.File(savedUnder + u'-' + sample)).completeBaseName() +
                          QStringLiteral(".png"))
                .convertToFormat(QImage::Format_ARGB32);
        };
        const QImage own = page(locale);
        ASSERT_FALSE(own.isNull());
        for (const QString& other : locales)
            EXPECT_TRUE(page(other) == own) << "the project saved under " << other.toStdString()
                                            << " draws another page";
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LocaleRoundTrip, ::testing::Values("sample.kvx", "sensors.kvx"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
