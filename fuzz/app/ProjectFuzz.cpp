// Arbitrary bytes as a project file, opened as the program opens one: the main window with
// its graph model and annotations on the offscreen platform, the project read through
// OpenProject (the ini document, the frame, the data-file format, the drawing options, the
// selection tables, the annotations and the tabs). Nothing may crash, hang or allocate without
// bound. Messages go through the dialog seam, which answers nothing on the offscreen platform.
// A project that opened is saved under another name, and the saved file must read back with
// the sections and keys the project held: no name or value it read (data files named with any
// control character among them) may turn into lines of their own, and the saved file must
// open again as the document that was saved: its titles, tabs, lists, axis titles,
// annotations and block records; saved again, it is written byte for byte the same.

#include "app/Main.h"
#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "data/DataServices.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "model/AxisTable.h"
#include "model/LegendTables.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/support/ProjectDocument.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace {

QString Folder()
{
    static const QString folder =
        QStringLiteral("%1/kurvex-fuzz-project-%2").arg(QDir::tempPath()).arg(getpid());
    return folder;
}

TFormMain* Form = nullptr;

// The names of the document's sections, or of one section's keys, as a reader compares them.
QStringList Names(const TStringList& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list[i].trimmed().toCaseFolded());
    return names;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves the open project under another name; a save that was made must read back with the
// sections and keys the project holds (a save refused for its reason is no finding), and the
// file it wrote, opened and saved again, is written the same.
void ExpectSavedAsHeld()
{
    const QString saved = Folder() + QStringLiteral("/saved.kvx");
    const QString again = Folder() + QStringLiteral("/saved again.kvx");
    QFile::remove(saved);
    QFile::remove(again);
    if (!Form->Project.Save(saved, true))
        return;
    // What was saved: the project read, with the records the save added for its blocks and the
    // block template.
    const QStringList document = kvtest::ProjectDocument(Form->Project);
    const TMemIniFile& held = Form->Project.File.Ini;
    const TMemIniFile back(saved);
    TStringList heldSections, backSections;
    held.ReadSections(heldSections);
    back.ReadSections(backSections);
    if (Names(heldSections) != Names(backSections))
        std::abort();
    for (int i = 0; i < heldSections.Count(); ++i) {
        TStringList heldKeys, backKeys;
        held.ReadSection(heldSections[i], heldKeys);
        back.ReadSection(heldSections[i], backKeys);
        if (Names(heldKeys) != Names(backKeys))
            std::abort();
    }
    // Opened again, the saved file is the document that was saved.
    if (!Form->Project.Open(saved, true, false, TSaveQuestion::Refuse))
        std::abort();
    if (kvtest::ProjectDocument(Form->Project) != document)
        std::abort();
    if (!Form->Project.Save(again, true) || Bytes(again) != Bytes(saved))
        std::abort();
}

} // namespace

// The toolkit's font configuration is loaded on the first text drawn and kept for the life of
// the process: no leak of the program, and a run must end only on real findings.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "fuzz_project";
    static char* argv[] = {arg0, nullptr};
    // Left alive, as the program's own objects are until the process ends.
    new QApplication(argc, argv);
    SetAnsiCodePageOverride(CodePages::Western);
    QDir().mkpath(Folder());
    // The data files of the sample projects, so that a project's files are read and drawn.
    for (const char* name : {"weather.csv", "sensors.csv", "absorbance.txt", "growth.xlsx"})
        QFile::copy(QStringLiteral(KURVEX_SAMPLES "/") + QLatin1String(name),
                    Folder() + u'/' + QLatin1String(name));
    // The weather data under names that hold a control character inside and at both ends, a
    // backslash, or a name that looks like a Windows drive path, as the seeds name them.
    const QString weather = QStringLiteral(KURVEX_SAMPLES "/weather.csv");
    for (char16_t c = 1; c < 0x80; c = c == 0x1f ? 0x7f : c + 1) {
        QFile::copy(weather, Folder() + QStringLiteral("/w") + QChar(c) + QStringLiteral(".csv"));
        QFile::copy(weather, Folder() + u'/' + QChar(c) + u'w' + QChar(c) + QStringLiteral(".csv"));
    }
    for (const char* name : {"x\\y.csv", " w .csv", "C:w.csv"})
        QFile::copy(weather, Folder() + u'/' + QLatin1String(name));
    // Names beyond the BMP, with a combining mark or with blanks at their ends, whose pattern,
    // title and block keys the project derives from them.
    for (const char16_t* name : {u"log\U00020BB7.csv", u"  lead.csv", u"\U00020BB7 .csv", u"cafe\u0301.csv"})
        QFile::copy(weather, Folder() + u'/' + QString::fromUtf16(name));
    std::atexit([] { QDir(Folder()).removeRecursively(); });
    auto* settings = new TMemIniFile(Folder() + QStringLiteral("/Kurvex.ini"));
    settings->WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"), GetVersionInfoText());
    Form = new TFormMain(settings);
    Form->CommandLine.clear();
    Form->FormShow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Folder() + QStringLiteral("/fuzz.kvx");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    // The project before is left unasked, as a new one replaces it.
    Form->Project.DiscardChanges();
    if (Form->Project.Open(path, true, false, TSaveQuestion::Refuse))
        ExpectSavedAsHeld();
    DialogSeam::Reset();
    return 0;
}
