#include "app/ProjectFile.h"

#include "common/IniLists.h"
#include "common/PathReferences.h"
#include "common/ProjectLines.h"
#include "common/SysFacts.h"
#include "common/TempPaths.h"
#include "common/TextHelpers.h"
#include "app/ProjectTabs.h"
#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "model/ProjectSections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

const QString SectionKurvex = QLatin1String(ProjectSection::Kurvex);
const QString SectionMain = QLatin1String(ProjectSection::Main);
const QString SectionHistory = QLatin1String(ProjectSection::History);
const QString SectionLastOpen = QLatin1String(ProjectSection::LastOpen);
const QString SectionTabs = QLatin1String(ProjectSection::Tabs);

bool IsEntryKey(const QString& key, int& number)
{
    bool ok = false;
    number = key.toInt(&ok);
    return ok && number >= 0 && key == QString::number(number);
}

// A count key written as a whole number past the bound; any other text reads as its default.
bool CountBeyond(const QString& text, qint64 bound)
{
    const QString t = text.trimmed();
    const qsizetype digits = t.startsWith(u'+') ? 1 : 0;
    if (digits == t.size())
        return false;
    qint64 value = 0;
    for (qsizetype i = digits; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return false;
        value = value * 10 + (t[i].unicode() - u'0');
        if (value > bound)
            return true;
    }
    return false;
}

// Whether a line of the document as it is written holds a character beyond ASCII.
bool HoldsNonAscii(const TMemIniFile& ini)
{
    TStringList lines;
    ini.GetStrings(lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines[i];
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() > 0x7F; }))
            return true;
    }
    return false;
}

// Why the document as it stands would make a file the open refuses or reads otherwise: a line
// holding a character no project line keeps, a line longer or more sections than a project may
// hold, or a list, tab count or format record past its bound.
QString ProjectWriteFault(const TMemIniFile& ini)
{
    TStringList lines;
    ini.GetStrings(lines);
    qsizetype sections = 0;
    QString section;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            if (++sections > MaxProjectSections)
                return QStringLiteral("it would hold %1 sections, more than the %2 a project may hold.")
                    .arg(sections)
                    .arg(MaxProjectSections);
        }
        const TLineFault fault = ProjectLineFault(line);
        if (fault == TLineFault::Unwritable)
            return QStringLiteral("the key \"%1\" of section [%2] holds a character of code 0 or half a "
                                  "surrogate pair, which no line of a project keeps.")
                .arg(LeftCharacters(line.section(u'=', 0, 0), 40).replace(QChar(0), QStringLiteral("\\0")),
                     LeftCharacters(section, 40));
        if (fault == TLineFault::LineBreak)
            return QStringLiteral("the key \"%1\" of section [%2] holds a line break in its value.")
                .arg(LeftCharacters(line.section(u'=', 0, 0), 40), LeftCharacters(section, 40));
        if (fault == TLineFault::TooLong)
            return QStringLiteral("the key \"%1\" of section [%2] would be a line of %3 characters, more "
                                  "than the %4 a line of a project may hold.")
                .arg(LeftCharacters(line.section(u'=', 0, 0), 40), LeftCharacters(section, 40))
                .arg(line.size())
                .arg(MaxProjectLineChars);
    }
    return ProjectContentFault(ini);
}

// The bytes of the document in `encoding` when they read back as the document holds it: no line
// loses a character to that encoding, and the open, deciding the encoding from the bytes, takes
// them for that encoding (a text in the ANSI code page may happen to be valid UTF-8). Empty
// otherwise.
QByteArray BytesReadingBack(TMemIniFile& ini, const TEncoding& encoding)
{
    const TEncoding held = ini.Encoding();
    ini.SetEncoding(encoding);
    const QByteArray bytes = ini.ToBytes();
    ini.SetEncoding(held);
    int mark = 0;
    if (bytes.isEmpty() || TMemIniFile::DetectEncoding(bytes, &mark).CodePage() != encoding.CodePage())
        return QByteArray();
    TStringList lines;
    ini.GetStrings(lines);
    lines.SetLineBreak(QStringLiteral("\r\n"));
    return encoding.GetString(bytes.mid(mark)) == lines.Text() ? bytes : QByteArray();
}

// Why the document would make a file larger than the open takes, or empty. A document the save
// has just switched from `before` to UTF-8 for its text beyond ASCII goes back to `before` when
// only that keeps the file inside the bound and the text reads back the same in it: a file the
// open took in the ANSI code page is so written as it was read, instead of as a UTF-8 file of
// up to twice its size that no open would take.
QString ProjectSizeFault(TMemIniFile& ini, const TEncoding& before)
{
    const qint64 size = ini.ToBytes().size();
    if (size <= MaxProjectFileBytes)
        return QString();
    if (ini.Encoding() != before) {
        const QByteArray kept = BytesReadingBack(ini, before);
        if (!kept.isEmpty() && kept.size() <= MaxProjectFileBytes) {
            ini.SetEncoding(before);
            return QString();
        }
    }
    return QStringLiteral("it would be a file of %L1 bytes, more than the %L2 bytes (%3 MB) a project file may hold.")
        .arg(size)
        .arg(MaxProjectFileBytes)
        .arg(MaxProjectFileBytes >> 20);
}

} // namespace

TIniLimits ProjectIniLimits()
{
    TIniLimits limits;
    limits.MaxLineChars = MaxProjectLineChars;
    limits.MaxSections = MaxProjectSections;
    return limits;
}

QString ProjectContentFault(const TMemIniFile& ini)
{
    const QString count = QStringLiteral("Count");
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const QString value = ini.ReadString(sections[i], count, QString());
        if (CountBeyond(value, MaxProjectListCount))
            return QStringLiteral(
                       "The key \"Count\" of section [%1] holds %2; a list holds at most %3 entries.")
                .arg(sections[i], LeftCharacters(value.trimmed(), 24))
                .arg(MaxProjectListCount);
    }
    const QString tabs = ini.ReadString(SectionTabs, QStringLiteral("HistoryCount"), QString());
    if (CountBeyond(tabs, TProjectTabs::Limit))
        return QStringLiteral(
                   "The key \"HistoryCount\" of section [%1] holds %2; a project holds at most %3 tabs.")
            .arg(SectionTabs, LeftCharacters(tabs.trimmed(), 24))
            .arg(TProjectTabs::Limit);
    return FileFormatRecordFault(ini);
}

TProjectTest TestProjectFile(const QString& path, QString* reason)
{
    const auto refuse = [reason](TProjectTest test, const QString& why) {
        if (reason != nullptr)
            *reason = why;
        return test;
    };
    if (path.isEmpty())
        return TProjectTest::Missing;
    const QFileInfo info(path);
    if (!info.exists()) {
        // A loop of links is no missing file: the user is told what the system found.
        const QString why = NotAFileReason(path);
        return why == QStringLiteral(" is not exist.") ? TProjectTest::Missing
                                                       : refuse(TProjectTest::Unreadable, why);
    }
    // A folder, a device or a named pipe that bears the name is said to be what it is.
    if (const QString notFile = NotAFileReason(path); !notFile.isEmpty())
        return refuse(TProjectTest::Unreadable, notFile);
    if (ExtractFileExt(path).compare(QStringLiteral(".kvx"), Qt::CaseInsensitive) != 0)
        return TProjectTest::NotProject;
    // A project document is held whole in memory; a larger file is neither read as one nor,
    // bearing the project's name, taken for data.
    if (info.size() > MaxProjectFileBytes)
        return refuse(
            TProjectTest::TooBig,
            QStringLiteral(" is too big for a project file (%1 MB; a project file holds at most %2 MB).")
                .arg(info.size() >> 20)
                .arg(MaxProjectFileBytes >> 20));
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return refuse(TProjectTest::Unreadable,
                      QStringLiteral(" cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    if (TestBinaryFile(path) != TBinaryTest::Text)
        return TProjectTest::NotProject;
    TMemIniFile ini;
    ini.Rename(path, false);
    QString fault;
    if (!ini.ReadFile(ProjectIniLimits(), nullptr, &fault)) {
        // A file that breaks the bounds is not held long enough to see its "Version": it bears
        // the project's name, and is refused as a project rather than taken for data.
        if (!fault.isEmpty())
            return refuse(TProjectTest::OverLimit,
                          QStringLiteral(" cannot be opened as a project: ") + fault);
        return TProjectTest::NotProject;
    }
    if (!ini.ValueExists(SectionKurvex, QStringLiteral("Version")))
        return TProjectTest::NotProject;
    fault = ProjectContentFault(ini);
    if (!fault.isEmpty())
        return refuse(TProjectTest::OverLimit, QStringLiteral(" cannot be opened as a project: ") + fault);
    return TProjectTest::Project;
}

TProjectFile::TProjectFile() = default;

QString TProjectFile::Path() const
{
    return IsBound() ? Format.DataDir + Format.ProjectName : QString();
}

void TProjectFile::SetPath(const QString& path)
{
    const QString full = ExpandFileName(path);
    Format.DataDir = ExtractFilePath(full);
    Format.ProjectName = ExtractFileName(full);
}

bool TProjectFile::Bind(const QString& source, QString* error)
{
    DataFiles.Clear();
    DataFileAges.clear();
    Watched.clear();
    FilesRead = false;
    Ini.Clear();
    if (source.isEmpty()) {
        Ini.Rename(Path(), false);
        return true;
    }
    Ini.Rename(source, false);
    // The file may have changed since it was tested: the bounds hold for what is read now.
    QString reason;
    const bool read =
        Ini.ReadFile(ProjectIniLimits(), &reason) && (reason = ProjectContentFault(Ini)).isEmpty();
    if (!read)
        Ini.Clear();
    Ini.Rename(Path(), false);
    if (!read && error != nullptr)
        *error = reason;
    return read;
}

bool ProjectIsForData(const TMemIniFile& ini, const QString& data)
{
    const QString folder = ExtractFilePath(ExpandFileName(ini.FileName()));
    int named = 0;
    for (const QString& section : {SectionLastOpen, SectionHistory}) {
        TStringList files;
        LoadStringList(ini, files, section);
        for (int i = 0; i < files.Count(); ++i) {
            const QString& entry = files[i];
            if (entry.trimmed().isEmpty())
                continue;
            ++named;
            // Entries are stored relative to the project's folder; a member keeps its name.
            const qsizetype bar = entry.indexOf(u'|');
            const QString file = ResolveStoredPath(bar < 0 ? entry : entry.left(bar), folder);
            if ((bar < 0 ? file : file + entry.mid(bar)) == data)
                return true;
        }
    }
    return named == 0;
}

void TProjectFile::ReadFrame()
{
    BlockLeft = Ini.ReadInteger(SectionMain, QStringLiteral("BlockLeft"), 1500);
    BlockTop = Ini.ReadInteger(SectionMain, QStringLiteral("BlockTop"), 1500);
    SplitRatio = std::clamp(Ini.ReadInteger(SectionMain, QStringLiteral("splitRatio"), 0), 0, 100);
    LoadStringList(Ini, DataFileHistory, SectionHistory);
    LastOpen = Ini.ReadBool(SectionLastOpen, QStringLiteral("bool"), true);
}

TStringList TProjectFile::LastOpenFiles() const
{
    TStringList files;
    LoadStringList(Ini, files, SectionLastOpen);
    return files;
}

void SaveListWhole(TMemIniFile& ini, const TStringList& list, const QString& section)
{
    SaveStringList(ini, &list, section, false);
    TStringList keys;
    ini.ReadSection(section, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        int number = 0;
        if (IsEntryKey(keys[i], number) && number >= list.Count())
            ini.DeleteKey(section, keys[i]);
    }
}

bool TProjectFile::Save(TProjectSections& sections, int lastTab, bool writeFileList, QString* error)
{
    // The save is made on a copy of the document and taken only when the file is written: a
    // refused or failed save leaves the document, its encoding and every key as they were, so
    // the next save starts from the project as it was read or last saved, not from what the
    // refused one left behind.
    TMemIniFile next = Ini;
    next.WriteString(SectionKurvex, QStringLiteral("Version"), GetVersionInfoText());
    next.WriteInteger(SectionMain, QStringLiteral("BlockLeft"), BlockLeft);
    next.WriteInteger(SectionMain, QStringLiteral("BlockTop"), BlockTop);
    next.WriteInteger(SectionMain, QStringLiteral("splitRatio"), SplitRatio);
    SaveListWhole(next, DataFileHistory, SectionHistory);
    next.WriteBool(SectionLastOpen, QStringLiteral("bool"), LastOpen);
    next.WriteInteger(SectionTabs, QStringLiteral("lastTab"), lastTab);
    sections.WriteTabs(next);
    // A project opened without its data (the re-open switch off, or its files not there) and
    // saved keeps the files it lists: the session's empty list is no choice of the user's.
    if (writeFileList && DataTaken())
        SaveListWhole(next, DataFiles, SectionLastOpen);
    sections.WriteOptions(next);
    WriteFileFormat(Format, next, sections.Blocks());
    sections.WriteSelection(next);
    sections.WriteLegends(next);
    // A file without a mark is read in the reader's ANSI code page, which differs from one
    // locale to the next (1252 here, 932 under a Japanese one): text beyond ASCII is written as
    // UTF-8 with its mark, so the project reads the same wherever it is opened. ASCII alone
    // reads the same in each of those code pages and is written without a mark, as before, for
    // older readers and other tools. Once a project is UTF-8 it stays so for the run: a later
    // save of ASCII alone does not flip the file's encoding back and forth.
    const TEncoding before = next.Encoding();
    if (next.Encoding().CodePage() != CodePages::Utf8 && HoldsNonAscii(next))
        next.SetEncoding(TEncoding::UTF8());
    // A file the open would refuse is not written: the project it replaced stays, and the
    // user learns why while the work is still in the window.
    QString fault = ProjectWriteFault(next);
    if (fault.isEmpty())
        fault = ProjectSizeFault(next, before);
    if (!fault.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("\"%1\" is not written: %2").arg(next.FileName(), fault);
        return false;
    }
    if (!next.UpdateFile(error))
        return false;
    Ini = std::move(next);
    return true;
}

QString RebaseDataReference(const QString& reference, const QString& oldDir, const QString& newDir)
{
    const int bar = reference.indexOf(u'|');
    const QString file = bar < 0 ? reference : reference.left(bar);
    const QString member = bar < 0 ? QString() : reference.mid(bar);
    if (file.isEmpty())
        return reference;
    const QString absolute = ResolveStoredPath(file, oldDir);
    return StoredPathReference(newDir, absolute) + member;
}

bool TProjectFile::SaveAs(const QString& path, TProjectSections& sections, int lastTab, QString* error)
{
    const QString oldDir = Format.DataDir;
    const QString oldName = Format.ProjectName;
    const TMemIniFile oldIni = Ini;
    const TStringList oldFiles = DataFiles;
    const TStringList oldHistory = DataFileHistory;
    const std::map<QString, TWatch> oldWatched = Watched;

    SetPath(path);
    Ini.Rename(Path(), false);
    if (Format.DataDir != oldDir) {
        Watched.clear();
        for (int i = 0; i < DataFiles.Count(); ++i) {
            const QString rebased = RebaseDataReference(DataFiles[i], oldDir, Format.DataDir);
            if (const auto watch = oldWatched.find(DataFiles[i]); watch != oldWatched.end())
                Watched[rebased] = watch->second;
            DataFiles.SetStrings(i, rebased);
        }
        for (int i = 0; i < DataFileHistory.Count(); ++i)
            DataFileHistory.SetStrings(i, RebaseDataReference(DataFileHistory[i], oldDir, Format.DataDir));
        // The stored list the save keeps finds its files from the new folder too.
        if (!DataTaken()) {
            TStringList stored = LastOpenFiles();
            for (int i = 0; i < stored.Count(); ++i)
                stored.SetStrings(i, RebaseDataReference(stored[i], oldDir, Format.DataDir));
            SaveListWhole(Ini, stored, SectionLastOpen);
        }
    }
    if (Save(sections, lastTab, true, error))
        return true;

    Format.DataDir = oldDir;
    Format.ProjectName = oldName;
    Ini = oldIni;
    DataFiles = oldFiles;
    DataFileHistory = oldHistory;
    Watched = oldWatched;
    return false;
}
