#include "data/DataFiles.h"

#include "data/Archive.h"

#include "common/PathReferences.h"
#include "common/TempPaths.h"
#include "common/TextHelpers.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/FileFormat.h"
#include "data/ReadContext.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace {

constexpr int HistoryLength = 10;
const QString OpenFailedText = QStringLiteral("Open file failed.\n");

// The absolute form of a reference, the form two references are compared in: the same name in
// two folders, or the same member in two archives, are different files.
QString ComparedKey(const QString& path, const QString& archive)
{
    if (archive.isEmpty())
        return ExpandFileName(path);
    return ExpandFileName(archive) + u'|' + path;
}

// Splits a resolved reference into archive and path (the member name when there is an archive)
// and tells whether the file to open exists: the archive reader's own split.
bool SplitReference(const QString& reference, QString& archive, QString& path)
{
    path = reference;
    return SplitArchivePath(path, archive);
}

// What the unpacking of a member says, turned into the read's failure: the whole text for a
// box, the reason on one line, without the line that only names the member when a reason
// follows it, for the status bar and a sender (they name the file themselves).
class TUnpackFailure : public TMessageSink
{
public:
    TUnpackFailure(const TReadContext& context, const QString& member) : m_context(context), m_member(member) {}
    int Tell(const TUserMessage& message) override
    {
        QStringList lines = message.Text.split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() > 1 && lines.front() == ExtractFailedText(m_member))
            lines.removeFirst();
        m_context.FailRead(lines.isEmpty() ? ExtractFailedText(m_member) : lines.join(u' '), message.Text);
        return mrNone;
    }

private:
    const TReadContext& m_context;
    QString m_member;
};

} // namespace

void DataFileServices::ForgetDataFile(int index)
{
    if (index < 0 || index >= DataFiles().Count())
        return;
    ChangeDataFiles(QStringLiteral("data file forgotten"), [&] {
        LoadedFiles().Delete(index);
        std::vector<std::int32_t>& ages = LoadedAges();
        if (index < static_cast<int>(ages.size()))
            ages.erase(ages.begin() + index);
        return true;
    });
}

void DataFileServices::AddDataFile(const QString& reference, std::int32_t stamp)
{
    ChangeDataFiles(QStringLiteral("data file added"), [&] {
        TStringList& files = LoadedFiles();
        std::vector<std::int32_t>& ages = LoadedAges();
        files.Add(reference);
        ages.resize(static_cast<std::size_t>(files.Count()) - 1, 0);
        ages.push_back(stamp);
        return true;
    });
}

void DataFileServices::SetDataFileAge(int index, std::int32_t stamp)
{
    if (index < 0 || index >= DataFiles().Count())
        return;
    ChangeDataFiles(QStringLiteral("data file stamp"), [&] {
        std::vector<std::int32_t>& ages = LoadedAges();
        if (index >= static_cast<int>(ages.size()))
            ages.resize(static_cast<std::size_t>(index) + 1, 0);
        ages[static_cast<std::size_t>(index)] = stamp;
        return false;
    });
}

void DataFileServices::ReadSource(const TReadContext& context, int index, const QString& path,
                                  const QString& member)
{
    ReadDataSource(context, DataSources::File, nullptr, index, path, member);
}

QString ResolveDataPath(const TDataFileFormat* format, const QString& reference, bool pathOnly)
{
    const QStringList parts = ReferenceParts(reference);
    const QString dataDir = format != nullptr ? format->DataDir : QString();
    QString resolved = ResolveStoredPath(parts.front(), dataDir);
    if (parts.size() > 1 && !pathOnly)
        resolved += u'|' + parts[1];
    return resolved;
}

TFileSignature FileSignature(const QString& path)
{
    TFileSignature signature;
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return signature;
    signature.Exists = true;
    signature.Size = st.st_size;
    signature.Modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    signature.Changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return signature;
}

namespace {

// The compared keys of the loaded entries, kept from one look-up to the next: a project that
// lists thousands of files looks each of them up among all those loaded before it, and working
// out every entry's key anew (a path expansion and a file query each) made such a list
// quadratic. An entry's key depends on its text, the data folder, whether that folder exists
// and the current folder; an entry whose text is no longer the very text kept (the list's
// strings are shared with the copies kept here, so an edit or a new list shows as a text not
// shared) has its key worked out again, with those after it.
class TLoadedKeys
{
public:
    int Find(const TDataFileFormat& format, const TStringList& files, const QString& key)
    {
        const QString current = QDir::currentPath();
        const bool folder = !format.DataDir.isEmpty() && DirectoryExists(format.DataDir);
        if (&files != m_files || format.DataDir != m_dataDir || current != m_current || folder != m_folder) {
            m_files = &files;
            m_dataDir = format.DataDir;
            m_current = current;
            m_folder = folder;
            m_texts.clear();
            m_keys.clear();
            m_first.clear();
        }
        const std::size_t count = static_cast<std::size_t>(files.Count());
        std::size_t same = 0;
        while (same < count && same < m_texts.size() &&
               files[static_cast<int>(same)].isSharedWith(m_texts[same]))
            ++same;
        if (same < m_texts.size()) {
            m_texts.resize(same);
            m_keys.resize(same);
            m_first.clear();
            for (std::size_t i = 0; i < same; ++i)
                Note(i);
        }
        for (std::size_t i = same; i < count; ++i) {
            const QString& text = files[static_cast<int>(i)];
            QString storedArchive, storedPath;
            SplitReference(ResolveDataPath(&format, text, false), storedArchive, storedPath);
            m_texts.push_back(text);
            m_keys.push_back(ComparedKey(storedPath, storedArchive));
            Note(i);
        }
        return m_first.value(key, -1);
    }

private:
    // The first entry of a key is the one found.
    void Note(std::size_t i)
    {
        if (!m_first.contains(m_keys[i]))
            m_first.insert(m_keys[i], static_cast<int>(i));
    }

    const TStringList* m_files = nullptr;
    QString m_dataDir, m_current;
    bool m_folder = false;
    std::vector<QString> m_texts, m_keys;
    QHash<QString, int> m_first;
};


// Whether the file begins as a book does: a zip container or a compound document. A file that
// cannot be opened says nothing either way (the read says why it cannot be read).
bool BeginsAsBook(const QString& path, bool unreadable)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return unreadable;
    const QByteArray head = file.read(4);
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("\xD0\xCF\x11\xE0");
}

// Whether the file is a spreadsheet book by its name and its first bytes: a ".xls" that holds
// text, as some exports write, is text.
bool IsSpreadsheetBook(const QString& path)
{
    const QString ext = ExtractFileExt(path).toLower();
    if (ext != QStringLiteral(".xls") && ext != QStringLiteral(".xlsx") && ext != QStringLiteral(".xlsm") &&
        ext != QStringLiteral(".ods"))
        return false;
    return BeginsAsBook(path, false);
}

QString FormatTypeText(TDataFileType type)
{
    switch (type) {
    case DataFileTypes::FixedColumns:
        return QStringLiteral("text in fixed columns");
    case DataFileTypes::Comma:
        return QStringLiteral("comma-separated text");
    case DataFileTypes::Tab:
        return QStringLiteral("tab-separated text");
    case DataFileTypes::Space:
        return QStringLiteral("space-separated text");
    case DataFileTypes::Binary:
        return QStringLiteral("binary records");
    default:
        return QStringLiteral("another format");
    }
}

} // namespace

// The compared keys are kept from one look-up to the next, for this project's lists alone.
struct DataFileServices::TLoadedKeysHolder
{
    TLoadedKeys Keys;
};

DataFileServices::DataFileServices() = default;
DataFileServices::~DataFileServices() = default;

int DataFileServices::FindLoadedEntry(const TDataFileFormat& format, const QString& path,
                                      const QString& archive) const
{
    if (!m_loadedKeys)
        m_loadedKeys = std::make_unique<TLoadedKeysHolder>();
    return m_loadedKeys->Keys.Find(format, DataFiles(), ComparedKey(path, archive));
}

DataFileServices::TEntryBefore DataFileServices::EntryBefore(const TDataFileFormat& format, const QString& path,
                                                             const QString& archive) const
{
    TEntryBefore before;
    before.Entry = FindLoadedEntry(format, path, archive);
    if (before.Entry >= 0) {
        before.Reference = DataFiles()[before.Entry];
        if (before.Entry < static_cast<int>(DataFileAges().size()))
            before.Age = DataFileAges()[static_cast<std::size_t>(before.Entry)];
    }
    before.Modified = ProjectModified();
    return before;
}

void DataFileServices::PutBackFailedRead(const TDataFileFormat& format, const QString& path, const QString& archive,
                                         const TEntryBefore& before)
{
    const int entry = FindLoadedEntry(format, path, archive);
    if (before.Entry < 0) {
        ForgetDataFile(entry);
    } else {
        ChangeDataFiles(QStringLiteral("failed read put back"), [&] {
            TStringList& files = LoadedFiles();
            std::vector<std::int32_t>& ages = LoadedAges();
            int at = entry;
            bool changed = false;
            if (at < 0) {
                at = std::min(before.Entry, files.Count());
                files.Insert(at, before.Reference);
                if (at <= static_cast<int>(ages.size()))
                    ages.insert(ages.begin() + at, before.Age);
                changed = true;
            }
            if (at < static_cast<int>(ages.size()))
                ages[static_cast<std::size_t>(at)] = before.Age;
            return changed;
        });
    }
    if (!before.Modified)
        LetGoChanges();
}

int RegisterDataFile(const TReadContext& context, const QString& path, const QString& archive)
{
    TDataFileFormat* project = context.Format();
    if (context.Files == nullptr || project == nullptr)
        return -1;
    TDataFileFormat& format = *project;
    const TStringList& files = context.Files->DataFiles();
    const std::vector<std::int32_t>& ages = context.Files->DataFileAges();

    const QString measured = archive.isEmpty() ? path : archive;
    std::int32_t stamp = FileAge(measured);
    if (stamp == -1)
        stamp = 0;

    if (const int i = context.Files->FindLoadedEntry(format, path, archive); i >= 0) {
        const std::int32_t age = i < static_cast<int>(ages.size()) ? ages[static_cast<std::size_t>(i)] : 0;
        if (age < stamp) {
            ClearFormatLines(format);
            context.Files->SetDataFileAge(i, stamp);
            return i;
        }
        return -1;
    }

    QString reference = StoredPathReference(format.DataDir, measured);
    if (!archive.isEmpty())
        reference += u'|' + path;
    context.Files->AddDataFile(reference, stamp);
    return files.Count() - 1;
}


TDataRead::TDataRead(const TReadContext& context, TReadWay way) : m_context(context)
{
    m_context.Way = way;
    m_context.Outcome = &m_outcome;
}

TDataRead::~TDataRead()
{
    // A member unpacked for a look that no read took goes with its private folder.
    if (!m_unpacked.isEmpty())
        DeleteExtractedMember(m_unpacked);
}

void TDataRead::Fail(const QString& reason, const QString& shown)
{
    m_context.FailRead(reason, shown, TMessageOwner::Active);
}

bool TDataRead::Check(const QString& resolved, const QString& archive, const QString& path, bool exists,
                      std::uint16_t& flags, bool severalFollow)
{
    // A name the project's lists could not keep as one line is not read.
    if (const QString refusal = LineBreakRefusal(resolved); !refusal.isEmpty()) {
        Fail(refusal.trimmed(), OpenFailedText + ShownPath(resolved) + refusal);
        return false;
    }
    // A folder or a device at the name is said to be one, not missing.
    const QString file = archive.isEmpty() ? path : archive;
    if (!exists) {
        const QString reason = file + NotAFileReason(file);
        if (flags & ReadFlags::NoMissingReport) {
            m_outcome.Failed = true;
            m_outcome.Reason = reason;
            return false;
        }
        if (m_context.Way != TReadWay::Asked || !severalFollow) {
            Fail(reason, OpenFailedText + reason);
            return false;
        }
        const int answer = m_context.Tell(OpenFailedText + reason, mtError, MsgDlgButtons({mbYes, mbYesToAll}),
                                          TMessageOwner::Active);
        if (answer == mrYesToAll)
            flags |= ReadFlags::NoMissingReport;
        m_outcome.Failed = true;
        m_outcome.Reason = reason;
        return false;
    }
    // A file that opens but cannot be read (a broken disk, a file of the system that refuses
    // reads) says so with the system's reason, not as a file that holds no data.
    if (const QString why = ReadFailureReason(file); !why.isEmpty()) {
        Fail(file + why, OpenFailedText + file + why);
        return false;
    }
    // A project file too big or too odd to be opened as one is no data either: reading it would
    // hold it whole in memory, several times over, before it failed.
    if (archive.isEmpty() && m_context.Files != nullptr &&
        ExtractFileExt(path).compare(QStringLiteral(".kvx"), Qt::CaseInsensitive) == 0) {
        if (const QString refusal = m_context.Files->ProjectRefusal(path); !refusal.isEmpty()) {
            Fail(path + refusal, OpenFailedText + path + refusal);
            return false;
        }
    }
    return true;
}

bool TDataRead::Unpack(QString& path, const QString& archive, bool whileRead)
{
    // The copy this read unpacked for a look is the member's copy for the read too: a member of
    // a gigabyte is not unpacked twice in a row.
    if (!m_unpacked.isEmpty() && m_unpackedArchive == QFileInfo(archive).absoluteFilePath() &&
        m_unpackedMember == path) {
        path = m_unpacked;
        m_unpacked.clear();
        return true;
    }
    if (!m_unpacked.isEmpty()) {
        DeleteExtractedMember(m_unpacked);
        m_unpacked.clear();
    }
    const QString member = path;
    TUnpackFailure failure(m_context, member);
    if (ExtractArchiveMember(path, archive, QString(), &failure, whileRead))
        return true;
    if (!m_outcome.Failed)
        Fail(ExtractFailedText(member), ExtractFailedText(member));
    return false;
}

bool TDataRead::Open(const QString& reference)
{
    QString archive;
    QString path = reference;
    const bool exists = SplitArchivePath(path, archive);
    std::uint16_t flags = 0;
    if (!Check(reference, archive, path, exists, flags, false))
        return false;
    if (!archive.isEmpty()) {
        const QString member = path;
        if (!Unpack(path, archive, false))
            return false;
        m_unpacked = path;
        m_unpackedArchive = QFileInfo(archive).absoluteFilePath();
        m_unpackedMember = member;
    }
    m_path = path;
    return true;
}

TReadResult TDataRead::Result(std::uint16_t flags) const
{
    TReadResult result;
    result.End = m_outcome.Failed ? TReadEnd::Failed : m_outcome.NoRow ? TReadEnd::NoRow : TReadEnd::Read;
    result.Reason = m_outcome.Reason;
    result.Flags = flags;
    return result;
}

TReadResult TDataRead::File(const QString& reference, std::uint16_t flags, bool severalFollow)
{
    // Every way out that reads nothing says so: only the read itself answers Read or NoRow.
    const auto notRead = [&flags](TReadEnd end) {
        TReadResult result;
        result.End = end;
        result.Flags = flags;
        return result;
    };
    TDataFileFormat* project = m_context.Format();
    DataFileServices* const services = m_context.Files;
    if (services == nullptr || project == nullptr)
        return notRead(TReadEnd::Failed);
    TDataFileFormat& format = *project;
    const QString resolved = ResolveDataPath(&format, reference, false);

    QString archive, path;
    const bool exists = SplitReference(resolved, archive, path);
    if (!Check(resolved, archive, path, exists, flags, severalFollow))
        return Result(flags);
    const QString historyName = archive.isEmpty()
                                    ? StoredPathReference(format.DataDir, path)
                                    : StoredPathReference(format.DataDir, archive) + u'|' + path;
    // The project reads one format; a book read as text would give nothing and say nothing.
    if (archive.isEmpty() && format.Type != DataFileTypes::Book && IsSpreadsheetBook(path)) {
        const QString reason = QStringLiteral("The file is a spreadsheet book, and this project reads ") +
                               FormatTypeText(format.Type) +
                               QStringLiteral(".\nOpen the book with \"New Project(KVX)...\" to make a project of "
                                              "its own for it.");
        Fail(reason, ReadErrorText(ExtractFileName(path), reason));
        return Result(flags);
    }
    // Nor is text read as a book, which would be said to be a damaged book.
    if (archive.isEmpty() && format.Type == DataFileTypes::Book && !BeginsAsBook(path, true)) {
        const QString reason = QStringLiteral("The file is no spreadsheet book, and this project reads spreadsheet "
                                              "books.\nOpen the file with \"New Project(KVX)...\" to make a "
                                              "project of its own for it.");
        Fail(reason, ReadErrorText(ExtractFileName(path), reason));
        return Result(flags);
    }
    // Taken before the read: whatever the file gains while it is read makes it newer than this.
    const TFileSignature signature = FileSignature(archive.isEmpty() ? path : archive);
    // What a read that fails puts back: the file's entry and stamp as they were (none when it
    // had none) and the project's modified mark.
    const DataFileServices::TEntryBefore before = services->EntryBefore(format, path, archive);
    // The extraction puts the extracted copy's path in `path`; the entry goes by the member.
    const QString entryName = path;
    const int index = RegisterDataFile(m_context, path, archive);
    if (index == -1 && !(flags & ReadFlags::Force)) {
        if (!(flags & ReadFlags::AskReopen) || m_context.Way != TReadWay::Asked)
            return notRead(TReadEnd::Unchanged);
        const TMsgDlgButtons buttons =
            severalFollow ? MsgDlgButtons({mbYes, mbYesToAll, mbNo}) : MsgDlgButtons({mbYes, mbNo});
        const int answer = m_context.Tell(ExtractFileName(path) + QStringLiteral(" is already opened.\nRe-Open?"),
                                          mtConfirmation, buttons, TMessageOwner::Active);
        if (answer == mrYesToAll)
            flags |= ReadFlags::Force;
        else if (answer != mrYes)
            return notRead(TReadEnd::Unchanged);
    }
    if (const int entry = services->FindLoadedEntry(format, path, archive); entry >= 0)
        services->DataFileReading(services->DataFiles()[entry], signature);
    // A file another program is writing may end in half a line. The timer's re-read leaves it
    // for the next re-read, which the line's end brings: a writer that flushes mid-line and
    // then pauses never shows half a line (or a block named by half a name) as data. A read
    // the user asks for takes the file as it stands, and an archive is read whole.
    TReadContext read = m_context;
    read.HoldUnfinishedLine = archive.isEmpty() && m_context.Way == TReadWay::Watched;
    read.NoRowFails = (flags & ReadFlags::NoRowFails) != 0;
    // A read asked for although the stamp did not grow shows the file as it is now, not the
    // lines kept from its last read: a file put back from a copy keeps its older time.
    if (index == -1)
        ClearFormatLines(format);

    const QString member = archive.isEmpty() ? QString() : path;
    if (!archive.isEmpty()) {
        if (!Unpack(path, archive, IsTextFileType(format.Type))) {
            services->PutBackFailedRead(format, entryName, archive, before);
            return Result(flags);
        }
    } else {
        format.DataFileName = path;
    }

    if (services->IsProjectFile(path, true)) {
        // The extracted copy goes together with the private folder it was extracted into.
        if (!archive.isEmpty())
            DeleteExtractedMember(path);
        return notRead(TReadEnd::Skipped);
    }

    services->ReadSource(read, index, path, member);
    if (m_outcome.Failed) {
        services->PutBackFailedRead(format, entryName, archive, before);
        return Result(flags);
    }
    // Only a file that was read is offered again: one that failed has left the loaded files.
    if (services->FindLoadedEntry(format, member.isEmpty() ? path : member, archive) >= 0) {
        AddRecentItem(services->DataFileHistory(), historyName, HistoryLength);
        services->DataFileRead();
    }
    return Result(flags);
}

TReadResult TDataRead::Text(int source, TStream* stream)
{
    ReadDataSource(m_context, source, stream, -1, QString(), QString());
    return Result(0);
}

std::uint16_t ReadDataFiles(const TReadContext& context, const TStringList& references, std::uint16_t flags)
{
    if (context.Files == nullptr)
        return flags;
    for (int i = 0; i < references.Count(); ++i)
        flags = TDataRead(context, TReadWay::Asked).File(references[i], flags, i + 1 < references.Count()).Flags;
    return flags;
}
