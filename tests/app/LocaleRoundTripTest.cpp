// A project reads the same in every locale: each sample project, edited in the axis editor and
// saved where numbers are written with a decimal comma and dates day first, is reopened where
// they are written otherwise and draws the same page, pixel for pixel.
#include "tests/app/ProgramRun.h"
#include "tests/support/RemoteClient.h"

#include "app/Main.h"
#include "dialogs/EditDlg.h"
#include "platform/rtl/FormatSettings.h"
#include "select/Select.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <iterator>
#include <vector>

namespace {

using kvtest::ProgramRun;

class LocaleRoundTrip : public ProgramRun,
                        public ::testing::WithParamInterface<const char*>
{
protected:
    // The page as the export command writes it, of the project Run opens.
    QImage ExportedPage(TFormMain& main, const QString& name)
    {
        const QString png = Dir.File(name);
        QFile::remove(png);
        EXPECT_TRUE(main.Remote.HandleCopyData(1100, kvtest::Utf16(png))) << name.toStdString();
        return QImage(png);
    }
};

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

// The same edits typed where numbers have a point and dates are month first (C), where dates
// are day first (en_GB) and where numbers have a decimal comma (de_DE), each saved there: the
// files draw the same page in every locale. (A page's date labels follow the locale it is drawn in,
// so the pages of one locale are compared with each other.)
TEST_P(LocaleRoundTrip, AProjectSavedInOneLocaleDrawsTheSameInEvery)
{
    const QString sample = QString::fromLatin1(GetParam());
    const struct
    {
        const char* Locale;
        const char* Factor;
    } edits[] = {{"C", "1.8"}, {"en_GB", "1.8"}, {"de_DE", "1,8"}};
    for (const auto& e : edits) {
        SCOPED_TRACE(std::string("saved under ") + e.Locale);
        ProjectName = QString::fromLatin1(e.Locale) + u'-' + sample;
        ASSERT_TRUE(QFile::copy(Dir.File(sample), Dir.File(ProjectName)));
        TScopedFormatSettings settings(FormatSettingsForLocale(
            std::string(e.Locale) == "C" ? QLocale::c() : QLocale(QString::fromLatin1(e.Locale))));
        Run([&](TFormMain& main) {
            // Each tab keeps scales of its own: the axis table is what the project reads them
            // from.
            if (main.Actions.ActionScaleTab->isChecked())
                main.Actions.ActionScaleTab->trigger();
            // The X axis' limits fixed as the editor shows them in this locale, and a scale
            // typed the way this locale writes numbers.
            EditAxis(main, QStringLiteral("&X Axis"), [](TEditDlg& dialog) {
                dialog.JvCheckBoxMin->setChecked(false);
                dialog.JvCheckBoxMax->setChecked(false);
                dialog.JvCheckBoxPitch->setChecked(false);
            });
            EditAxis(main, QStringLiteral("Y&1 Axis"), [&](TEditDlg& dialog) {
                dialog.EditScaleA->setText(QString::fromLatin1(e.Factor));
                dialog.EditScaleB->setText(QStringLiteral("32"));
            });
            ASSERT_TRUE(main.Project.Modified());
            main.Actions.ActionSaveKVX->trigger();
            ASSERT_FALSE(main.Project.Modified());
        });
    }
    for (const char* locale : {"C", "en_US", "en_GB", "de_DE", "ja_JP"}) {
        SCOPED_TRACE(std::string("drawn under ") + locale);
        TScopedFormatSettings settings(FormatSettingsForLocale(
            std::string(locale) == "C" ? QLocale::c() : QLocale(QString::fromLatin1(locale))));
        SetAnsiCodePageOverride(std::string(locale) == "ja_JP" ? CodePages::ShiftJis : CodePages::Western);
        std::vector<QImage> pages;
        for (const auto& e : edits) {
            ProjectName = QString::fromLatin1(e.Locale) + u'-' + sample;
            Run([&](TFormMain& main) {
                pages.push_back(ExportedPage(main, QStringLiteral("%1 %2.png").arg(QString::fromLatin1(locale), ProjectName)));
                EXPECT_FALSE(main.Project.Modified());
            });
        }
        ASSERT_EQ(pages.size(), std::size(edits));
        ASSERT_FALSE(pages[0].isNull());
        for (size_t i = 1; i < pages.size(); ++i)
            EXPECT_TRUE(pages[0].convertToFormat(QImage::Format_ARGB32) ==
                        pages[i].convertToFormat(QImage::Format_ARGB32))
                << "the project saved under " << edits[i].Locale << " draws another page";
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LocaleRoundTrip, ::testing::Values("sample.kvx", "sensors.kvx"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
