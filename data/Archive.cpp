#include "data/Archive.h"

#include "common/MessageSink.h"
#include "common/TempPaths.h"
#include "common/ZipFiles.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/StringList.h"
#include "platform/sys/LibraryLoader.h"
#include "unlha/Unlha.h"
#include "data/FileFormat.h"
#include "data/ReadYield.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <functional>
#include <cstring>
#include <map>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

QString LibraryDir;
TLibraryLoader* Loader = nullptr;
// Folders made by ExtractArchiveMember in this run and not yet removed, by their name; only
// these are ever removed, and only through the descriptors they hold.
std::map<QString, std::unique_ptr<TTempFolder>> ExtractionFolders;

TLibraryLoader& LoaderInUse()
{
    return Loader != nullptr ? *Loader : SystemLibraryLoader();
}

// Over the main window, as every message of data reading.
void ShowError(TMessageSink* messages, const QString& text)
{
    TellUser(messages, TUserMessage{text, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
}

// The archive library for one operation: loaded with every entry point checked, freed when
// the operation ends. A library that lacks any entry point counts as missing.
class TLhaLibrary
{
public:
    explicit TLhaLibrary(const QString& prefix)
    {
        FHandle = LoaderInUse().Load(ArchiveLibraryPath());
        if (FHandle == nullptr)
            return;
        OpenArchive = reinterpret_cast<TUnlhaOpenArchiveW>(Find(prefix + "OpenArchiveW"));
        FindFirst = reinterpret_cast<TUnlhaFindFirstW>(Find(prefix + "FindFirstW"));
        FindNext = reinterpret_cast<TUnlhaFindNextW>(Find(prefix + "FindNextW"));
        CloseArchive = reinterpret_cast<TUnlhaCloseArchive>(Find(prefix + "CloseArchive"));
        Command = reinterpret_cast<TUnlhaW>(Find(prefix + "W"));
        OpenMember = reinterpret_cast<TUnlhaOpenMemberW>(Find(prefix + "OpenMemberW"));
        ReadMember = reinterpret_cast<TUnlhaReadMember>(Find(prefix + "ReadMember"));
        CloseMember = reinterpret_cast<TUnlhaCloseMember>(Find(prefix + "CloseMember"));
        UpdateCrc16 = reinterpret_cast<TUnlhaUpdateCrc16>(Find(prefix + "UpdateCrc16"));
    }
    ~TLhaLibrary()
    {
        if (FHandle != nullptr)
            LoaderInUse().Free(FHandle);
    }
    TLhaLibrary(const TLhaLibrary&) = delete;
    TLhaLibrary& operator=(const TLhaLibrary&) = delete;

    bool Complete() const
    {
        return FHandle != nullptr && OpenArchive != nullptr && FindFirst != nullptr && FindNext != nullptr &&
               CloseArchive != nullptr && Command != nullptr;
    }
    // Whether it hands out a member's bytes in pieces; a library without is used by extracting.
    bool ReadsMembers() const
    {
        return OpenMember != nullptr && ReadMember != nullptr && CloseMember != nullptr && UpdateCrc16 != nullptr;
    }

    TUnlhaOpenArchiveW OpenArchive = nullptr;
    TUnlhaFindFirstW FindFirst = nullptr;
    TUnlhaFindNextW FindNext = nullptr;
    TUnlhaCloseArchive CloseArchive = nullptr;
    TUnlhaW Command = nullptr;
    TUnlhaOpenMemberW OpenMember = nullptr;
    TUnlhaReadMember ReadMember = nullptr;
    TUnlhaCloseMember CloseMember = nullptr;
    TUnlhaUpdateCrc16 UpdateCrc16 = nullptr;

private:
    void* Find(const QString& name) { return LoaderInUse().Symbol(FHandle, name.toLatin1().constData()); }
    void* FHandle = nullptr;
};

// One argument of the library's command line: always in double quotes, inner ones doubled,
// so blanks, quotes and leading "-" all arrive as part of the text.
QString QuotedArgument(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The name the member's file gets in its extraction folder, as the archive's own route writes
// it: the zip helpers take "\" for a folder separator too (archivers on Windows write folders
// so), the archive library only "/". The readers are given the file under this name, so it must
// be the one the extraction writes.
QString BareName(const QString& member, const TArchiver& archiver)
{
    if (archiver.IsZip())
        return ZipMemberFileName(member);
    return member.mid(member.lastIndexOf(QLatin1Char('/')) + 1);
}

// A fresh folder of its own for one extraction, inside base (empty: the temporary folder, or
// the user's private folder where others can change that one); null with why in `problem` when
// none can be made where only the user can change it.
TTempFolder* MakeExtractionFolder(const QString& base, QString& problem)
{
    auto folder = std::make_unique<TTempFolder>(QStringLiteral("kv-member-"), base);
    if (!folder->Made()) {
        problem = folder->Problem();
        return nullptr;
    }
    TTempFolder* const made = folder.get();
    ExtractionFolders[made->Path()] = std::move(folder);
    return made;
}

TTempFolder* ExtractionFolderOf(const QString& path)
{
    const auto it = ExtractionFolders.find(QFileInfo(path).path());
    return it != ExtractionFolders.end() ? it->second.get() : nullptr;
}

// Whatever a failed extraction left inside is ours; the folder holds nothing else. All of it
// goes through the folder's descriptor, so a link put under the folder's name in the meantime
// leads the removal nowhere.
void RemoveExtractionFolder(const QString& folder)
{
    const auto it = ExtractionFolders.find(folder);
    if (it == ExtractionFolders.end())
        return;
    it->second->Remove();
    ExtractionFolders.erase(it);
}

// Why an extraction is not read although it went well: its folder lost its name meanwhile.
QString MovedFolderText(const QString& folder)
{
    return QStringLiteral("%1, the folder it was unpacked into, was moved or replaced meanwhile.")
        .arg(folder);
}

// Why the archive library refused an extraction, from its result code.
QString LhaFailureText(int result)
{
    switch (result) {
    case UNLHA_ERROR_ARCHIVE:
        return QStringLiteral("The archive is missing, unreadable or damaged.");
    case UNLHA_ERROR_NOT_FOUND:
        return QStringLiteral("The archive holds no member of that name.");
    case UNLHA_ERROR_MEMBER_NAME:
        return QStringLiteral("The member's name gives no file name to unpack it under.");
    case UNLHA_ERROR_DATA:
        return QStringLiteral(
            "The member's data is damaged: it does not agree with the size or the checksum the "
            "archive stores for it.");
    case UNLHA_ERROR_TOO_LARGE:
        return QStringLiteral("The member is larger than %1 MiB; it is not unpacked.")
            .arg(UNLHA_MAX_MEMBER_SIZE >> 20);
    case UNLHA_ERROR_WRITE:
        return QStringLiteral("The unpacked file cannot be written (is the disk full?).");
    default:
        return QString();
    }
}

} // namespace

TArchiver SelectArchiver(const QString& archivePath)
{
    if (ExtractFileExt(archivePath).compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0)
        return {QString::fromLatin1(ZipLibraryName), QStringLiteral("UnZip")};
    return {QString::fromLatin1(LhaLibraryName), QStringLiteral("Unlha")};
}

QString MemberFileName(const QString& member, const QString& archive)
{
    return BareName(member, SelectArchiver(archive));
}

void SetArchiveLibrarySite(const QString& programDir, TLibraryLoader* loader)
{
    LibraryDir = programDir;
    Loader = loader;
}

QString ArchiveLibraryPath()
{
    const QString dir = LibraryDir.isEmpty() ? QCoreApplication::applicationDirPath() : LibraryDir;
    return QDir(dir).absoluteFilePath(QString::fromLatin1(LhaLibraryName));
}

QString LibraryNotFoundText(const TArchiver& archiver)
{
    return archiver.LibraryName + QStringLiteral(" is not found.");
}

QString ExtractFailedText(const QString& member)
{
    return member + QStringLiteral(" fail expand.");
}

QString ExtractFailedText(const QString& member, const QString& reason)
{
    return ExtractFailedText(member) + (reason.isEmpty() ? QString() : u'\n' + reason);
}

QString ArchiveUnreadableText(const QString& archive)
{
    return archive + QStringLiteral(" cannot be opened as an archive.");
}

QStringList ReferenceParts(const QString& reference)
{
    return reference.split(u'|');
}

bool SplitArchivePath(QString& reference, QString& archive)
{
    const QStringList parts = ReferenceParts(reference);
    QString tested;
    if (parts.size() < 2) {
        archive.clear();
        tested = reference;
    } else {
        archive = parts[0];
        reference = parts[1];
        tested = archive;
    }
    return QFileInfo(tested).isFile();
}

namespace {

// Members smaller than this are inflated whole before they are read: the read would hardly
// wait less.
constexpr qint64 StreamedFromBytes = qint64(8) << 20;

} // namespace

// The extractions under way, by the path of their file. At the end of the program none is left
// running.
struct TExtractionRegistry
{
    std::mutex Mutex;
    std::map<QString, std::shared_ptr<TMemberExtraction>> UnderWay;
    ~TExtractionRegistry()
    {
        for (auto& [path, extraction] : UnderWay)
            if (extraction->Thread.joinable())
                extraction->Thread.join();
    }
};

namespace {

TExtractionRegistry& Extractions()
{
    static TExtractionRegistry registry;
    return registry;
}

// Opens the file an extraction writes, once it is there: the member's own name, or while the
// library writes it under a private name of its making in the fresh folder (only this
// extraction writes there), that one. An extraction that ends without either leaves no file
// open, and its failure to say why.
void OpenWrittenFile(TMemberExtraction& state, const TTempFolder& fresh, const QString& bare)
{
    const QByteArray target = QFile::encodeName(bare);
    std::unique_lock lock(state.Mutex);
    for (;;) {
        int fd = ::openat(fresh.Fd(), target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        std::vector<std::string> written;
        if (fd < 0 && ListFolderAt(fresh.Fd(), written)) {
            for (const std::string& name : written) {
                if (name.rfind(".unlha-", 0) != 0)
                    continue;
                fd = ::openat(fresh.Fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                struct stat st = {};
                if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                    ::close(fd);
                    fd = -1;
                }
                break;
            }
        }
        if (fd >= 0) {
            state.Fd = fd;
            return;
        }
        if (state.Done)
            return;
        state.Changed.wait_for(lock, std::chrono::milliseconds(1));
    }
}

// The library's command that extracts `member` of `archive` into the folder `fresh`.
QString LhaExtractCommand(const QString& archive, const QString& member, const QString& fresh)
{
    return QStringLiteral("e -mny ") + QuotedArgument(archive) + QLatin1Char(' ') +
           QuotedArgument(fresh + QLatin1Char('/')) + QLatin1Char(' ') + QuotedArgument(member);
}

// A member inflated while it is read comes in pieces of this size; the read's blocks are a
// megabyte, and its threads run no more than a few blocks ahead of the block joined last.
constexpr qint64 PieceBytes = qint64(1) << 20;
// The pieces not yet released that the inflating may run ahead with before it waits for the
// read; it goes on beyond them only while a reading thread waits for a byte not come yet (a
// line longer than this, say).
constexpr qint64 AheadBytes = qint64(16) << 20;
// The head of the member that goes to the file: a little more than the format dialog's preview
// reads, so that the file tells by its size that the member goes on.
constexpr qint64 HeadBytes = FormatPreviewBytes + PieceBytes;

qint64 HeldBytes(const TMemberExtraction& state)
{
    return state.Held.empty() ? 0 : state.Produced - state.Held.front()->At;
}

QString WriteFailureText(const QString& path, int error)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Where the bytes of a member read into memory come from: a .zip member inflated here, or an
// .lzh member the archive library hands out in pieces. Both leave their checksum to the caller.
class TMemberSource
{
public:
    virtual ~TMemberSource() = default;
    // Up to count bytes, fewer only at the end; 0 at the end; -1 when the data is damaged
    // (Error then says why).
    virtual qint64 Read(char* buffer, qint64 count) = 0;
    virtual QString Error() const = 0;
    // Whether the checksum is the caller's to take (else Read checks it itself).
    virtual bool LeaveChecksum() = 0;
    virtual quint32 UpdateChecksum(quint32 checksum, const char* bytes, qint64 size) const = 0;
    virtual quint32 StoredChecksum() const = 0;
    virtual QString ChecksumText() const = 0;
};

class TZipSource final : public TMemberSource
{
public:
    explicit TZipSource(std::unique_ptr<TZipMemberStream> stream) : FStream(std::move(stream)) {}
    qint64 Read(char* buffer, qint64 count) override { return FStream->Read(buffer, count); }
    QString Error() const override { return FStream->Error(); }
    bool LeaveChecksum() override
    {
        if (!FStream->IsDirect())
            return false;
        FStream->LeaveChecksum();
        return true;
    }
    quint32 UpdateChecksum(quint32 checksum, const char* bytes, qint64 size) const override
    {
        return TZipMemberStream::UpdateChecksum(checksum, bytes, size);
    }
    quint32 StoredChecksum() const override { return FStream->StoredChecksum(); }
    QString ChecksumText() const override { return TZipMemberStream::ChecksumText(); }

private:
    std::unique_ptr<TZipMemberStream> FStream;
};

// An .lzh member through the library's member functions; the library stays loaded as long as
// the member is open.
class TLhaSource final : public TMemberSource
{
public:
    TLhaSource(std::shared_ptr<TLhaLibrary> library, UNLHA_HMEMBER handle, quint16 crc)
        : FLibrary(std::move(library)), FHandle(handle), FCrc(crc)
    {
    }
    ~TLhaSource() override { FLibrary->CloseMember(FHandle); }
    qint64 Read(char* buffer, qint64 count) override
    {
        const int64_t n = FLibrary->ReadMember(FHandle, buffer, uint64_t(count));
        if (n < 0) {
            FError = LhaFailureText(int(-n));
            return -1;
        }
        return qint64(n);
    }
    QString Error() const override { return FError; }
    bool LeaveChecksum() override { return true; }
    quint32 UpdateChecksum(quint32 checksum, const char* bytes, qint64 size) const override
    {
        return FLibrary->UpdateCrc16(quint16(checksum), bytes, uint64_t(size));
    }
    quint32 StoredChecksum() const override { return FCrc; }
    QString ChecksumText() const override { return LhaFailureText(UNLHA_ERROR_DATA); }

private:
    std::shared_ptr<TLhaLibrary> FLibrary;
    UNLHA_HMEMBER FHandle;
    quint16 FCrc;
    QString FError;
};

// One member inflated into memory (ReadIntoMemory): the pieces whose checksum is not taken
// yet, and the checksum so far.
struct TInflation
{
    using TPiece = TMemberExtraction::TPiece;
    // Pieces inflated whose checksum is not taken yet: they stay out of the spare pieces.
    static constexpr std::size_t MostUnchecked = 16;

    TMemberExtraction& State;
    TMemberSource& Stream;
    std::vector<std::shared_ptr<TPiece>> Unchecked;
    bool Inflated = false;
    bool Checking = false;
    quint32 Checksum = 0;

    // The checksum thread: takes the checksum of each piece in turn until the inflating ends or
    // the member is abandoned.
    void CheckPieces()
    {
        for (;;) {
            std::shared_ptr<TPiece> piece;
            {
                std::unique_lock lock(State.Mutex);
                State.Changed.wait(lock, [&] { return State.Abandoned || Inflated || !Unchecked.empty(); });
                if (State.Abandoned || Unchecked.empty())
                    return;
                piece = std::move(Unchecked.front());
                Unchecked.erase(Unchecked.begin());
            }
            Checksum = Stream.UpdateChecksum(Checksum, piece->Bytes.get(), piece->Size);
            {
                std::lock_guard lock(State.Mutex);
                piece.reset(); // under the lock: whether a piece is free is judged under it
            }
            State.Changed.notify_all();
        }
    }

    // Waits until a piece may be inflated and answers one no other thread still holds (a fresh
    // one when none is spare); null when the member is abandoned meanwhile.
    std::shared_ptr<TPiece> NextPiece()
    {
        std::shared_ptr<TPiece> piece;
        {
            std::unique_lock lock(State.Mutex);
            State.Changed.wait(lock, [&] {
                return State.Abandoned ||
                       (Unchecked.size() < MostUnchecked &&
                        (State.Finishing || State.Waiting > 0 || HeldBytes(State) < AheadBytes));
            });
            if (State.Abandoned)
                return nullptr;
            // Every copy of a piece is made and dropped under the lock.
            for (std::shared_ptr<TPiece>& free : State.Spare) {
                if (free.use_count() == 1) {
                    piece = std::move(free);
                    free = std::move(State.Spare.back());
                    State.Spare.pop_back();
                    break;
                }
            }
        }
        if (!piece) {
            piece = std::make_shared<TPiece>();
            piece->Bytes.reset(new char[std::size_t(PieceBytes)]);
        }
        return piece;
    }

    // Hands a piece of `got` bytes inflated at `produced` to the read (and to the checksum).
    void HandOver(std::shared_ptr<TPiece> piece, qint64 got, qint64& produced)
    {
        {
            std::lock_guard lock(State.Mutex);
            piece->At = produced;
            piece->Size = got;
            if (Checking)
                Unchecked.push_back(piece);
            if (State.Finishing)
                State.Spare.push_back(std::move(piece));
            else
                State.Held.push_back(std::move(piece));
            produced += got;
            State.Produced = produced;
            State.InFile = std::min(produced, HeadBytes);
        }
        State.Changed.notify_all();
    }

    // Inflates the whole member; why it failed, empty when it came whole or was abandoned.
    QString InflatePieces(int fd, const QString& path)
    {
        for (qint64 produced = 0;;) {
            std::shared_ptr<TPiece> piece = NextPiece();
            if (!piece)
                return QString();
            const qint64 got = Stream.Read(piece->Bytes.get(), PieceBytes);
            if (got < 0)
                return Stream.Error();
            const QString failure = WriteHead(fd, piece->Bytes.get(), std::min(got, HeadBytes - produced), produced, path);
            if (!failure.isEmpty())
                return failure;
            if (got > 0)
                HandOver(std::move(piece), got, produced);
            if (got < PieceBytes)
                return QString();
        }
    }

    // Writes the first `count` bytes of a piece at `at` of the file of the member's head.
    static QString WriteHead(int fd, const char* bytes, qint64 count, qint64 at, const QString& path)
    {
        for (qint64 done = 0; done < count;) {
            const ssize_t n = ::pwrite(fd, bytes + done, std::size_t(count - done), at + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return WriteFailureText(path, errno);
            done += n;
        }
        return QString();
    }
};

// Inflates the member into pieces that the read in place takes from memory; the head of the
// member also goes to fd. Answers why the extraction failed, empty when the whole member came
// and agreed with its checksum, or when it was abandoned. A member read straight from the
// archive has its checksum taken on a thread of its own, so that the inflating, which the read
// waits for, does nothing else.
QString ReadIntoMemory(TMemberExtraction& state, TMemberSource& stream, int fd, const QString& path)
{
    TInflation inflation{state, stream, {}};
    std::thread checker;
    if (stream.LeaveChecksum()) {
        inflation.Checking = true;
        checker = std::thread([&] { inflation.CheckPieces(); });
    }
    QString failure = inflation.InflatePieces(fd, path);
    {
        std::lock_guard lock(state.Mutex);
        inflation.Inflated = true;
        // Nobody wants the judgement of a member that failed or was abandoned.
        if (!failure.isEmpty())
            state.Abandoned = true;
    }
    state.Changed.notify_all();
    if (checker.joinable()) {
        checker.join();
        bool abandoned = false;
        {
            std::lock_guard lock(state.Mutex);
            abandoned = state.Abandoned;
        }
        if (failure.isEmpty() && !abandoned && inflation.Checksum != stream.StoredChecksum())
            failure = stream.ChecksumText();
    }
    return failure;
}

// Starts reading a member into memory on a thread of its own, its head into fresh/bare, and
// answers it; null when its file cannot be made. writeWhole writes the whole member to the file
// for a read that needs it after all. `path` names the file in messages.
std::shared_ptr<TMemberExtraction> StartInMemory(std::shared_ptr<TMemberSource> source, qint64 size,
                                                 const QString& member, const TTempFolder& fresh,
                                                 const QString& bare, const QString& path,
                                                 std::function<bool(QString& why)> writeWhole)
{
    const QByteArray file = QFile::encodeName(bare);
    const int out = fresh.CreateFile(bare);
    if (out < 0)
        return nullptr;
    auto extraction = std::make_shared<TMemberExtraction>();
    extraction->Size = size;
    extraction->Counted = true;
    extraction->WholeInFile = size <= HeadBytes;
    extraction->Member = member;
    extraction->WriteWhole = std::move(writeWhole);
    extraction->Fd = ::openat(fresh.Fd(), file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The thread takes away a member that failed through a descriptor of its own of the folder:
    // it may end after the folder's object has gone.
    const int folder = ::fcntl(fresh.Fd(), F_DUPFD_CLOEXEC, 0);
    if (extraction->Fd < 0 || folder < 0) {
        if (extraction->Fd >= 0)
            ::close(extraction->Fd);
        if (folder >= 0)
            ::close(folder);
        ::close(out);
        fresh.RemoveFile(bare);
        return nullptr;
    }
    TMemberExtraction* const state = extraction.get();
    state->Thread = std::thread([state, source, out, path, member, folder, file] {
        QString reason = ReadIntoMemory(*state, *source, out, path);
        if (::close(out) != 0 && reason.isEmpty())
            reason = WriteFailureText(path, errno);
        // A member refused part way leaves no file: a half member would read as a shorter file.
        if (!reason.isEmpty())
            RemoveFileAt(folder, file.constData());
        ::close(folder);
        {
            std::lock_guard lock(state->Mutex);
            state->Done = true;
            if (!reason.isEmpty())
                state->Failure = ExtractFailedText(member, reason);
        }
        state->Changed.notify_all();
    });
    return extraction;
}

// Starts inflating a .zip member into memory; null when the member is not one to read while it
// is inflated (small, not found, refused by its bounds: the whole extraction then says why).
std::shared_ptr<TMemberExtraction> StartZipExtraction(const QString& archive, const QString& member,
                                                      const TTempFolder& fresh, const QString& bare,
                                                      const QString& path)
{
    std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(archive, member);
    if (!stream || stream->Size() < StreamedFromBytes)
        return nullptr;
    const qint64 size = stream->Size();
    return StartInMemory(
        std::make_shared<TZipSource>(std::move(stream)), size, member, fresh, bare, path,
        [archive, member, path](QString& why) { return ExtractZipMemberAs(archive, member, path, &why); });
}

// Starts reading an .lzh member into memory through the library's member functions; null when
// the library has none, or takes the member only by extracting it (another method, a header not
// where it should lie), or the member is small or not found: it is then extracted, which says
// why it failed.
std::shared_ptr<TMemberExtraction> StartLhaInMemory(const TArchiver& archiver, const QString& archive,
                                                    const QString& member, const TTempFolder& fresh,
                                                    const QString& bare, const QString& writeFolder,
                                                    const QString& path)
{
    auto library = std::make_shared<TLhaLibrary>(archiver.EntryPrefix);
    if (!library->Complete() || !library->ReadsMembers())
        return nullptr;
    const std::u16string archiveName = archive.toStdU16String();
    const std::u16string memberName = member.toStdU16String();
    uint64_t size = 0;
    uint16_t crc = 0;
    int result = 0;
    UNLHA_HMEMBER handle = library->OpenMember(archiveName.c_str(), memberName.c_str(), &size, &crc, &result);
    if (handle == nullptr)
        return nullptr;
    auto source = std::make_shared<TLhaSource>(library, handle, crc);
    if (qint64(size) < StreamedFromBytes)
        return nullptr;
    const QString line = LhaExtractCommand(archive, member, writeFolder);
    return StartInMemory(source, qint64(size), member, fresh, bare, path, [archiver, line](QString& why) {
        TLhaLibrary whole(archiver.EntryPrefix);
        if (!whole.Complete()) {
            why = LibraryNotFoundText(archiver);
            return false;
        }
        const std::u16string text = line.toStdU16String();
        const int code = whole.Command(nullptr, text.c_str(), nullptr, 0);
        why = LhaFailureText(code);
        return code == 0;
    });
}

// Starts extracting an .lzh member into fresh/bare on a thread of its own, the library loaded
// for as long as it runs, and answers it once its file is there; null when the member is not
// one to read while it is extracted (small, not listed, no library: the whole extraction then
// says why).
std::shared_ptr<TMemberExtraction> StartLhaExtraction(const TArchiver& archiver, const QString& archive,
                                                      const QString& member, const TTempFolder& fresh,
                                                      const QString& bare, const QString& writeFolder)
{
    auto library = std::make_shared<TLhaLibrary>(archiver.EntryPrefix);
    if (!library->Complete())
        return nullptr;
    qint64 size = -1;
    {
        const std::u16string name = archive.toStdU16String();
        UNLHA_HARC handle = library->OpenArchive(nullptr, name.c_str(), UNLHA_MODE_LIST);
        if (handle == nullptr)
            return nullptr;
        TUnlhaMemberRecord record;
        for (int rc = library->FindFirst(handle, u"*.*", &record); rc == 0;
             rc = library->FindNext(handle, &record)) {
            record.FileName[sizeof record.FileName / sizeof(char16_t) - 1] = 0;
            if (QString::fromUtf16(record.FileName) == member) {
                size = record.OriginalSize;
                break;
            }
        }
        library->CloseArchive(handle);
    }
    if (size < StreamedFromBytes)
        return nullptr;
    auto extraction = std::make_shared<TMemberExtraction>();
    extraction->Size = size;
    TMemberExtraction* const state = extraction.get();
    const QString line = LhaExtractCommand(archive, member, writeFolder);
    state->Thread = std::thread([state, library, line, member]() mutable {
        const std::u16string text = line.toStdU16String();
        const int result = library->Command(nullptr, text.c_str(), nullptr, 0);
        library.reset();
        {
            std::lock_guard lock(state->Mutex);
            state->Done = true;
            if (result != 0) {
                const QString reason = LhaFailureText(result);
                state->Failure = ExtractFailedText(member, reason);
            }
        }
        state->Changed.notify_all();
    });
    OpenWrittenFile(*state, fresh, bare);
    return extraction;
}

} // namespace

bool TMemberExtraction::Wait(QString& reason, qint64 at)
{
    std::unique_lock lock(Mutex);
    if (Counted && at >= 0) {
        // A waiting thread lets the inflating run past its bound: the byte it waits for may
        // lie beyond it.
        ++Waiting;
        Changed.notify_all();
        Changed.wait(lock, [&] { return Done || Produced > at; });
        --Waiting;
    } else if (!Done) {
        Changed.wait_for(lock, std::chrono::milliseconds(2));
    }
    reason = Failure;
    return !Done;
}

void TMemberExtraction::Release(qint64 before)
{
    {
        std::lock_guard lock(Mutex);
        ReleasedBefore = std::max(ReleasedBefore, before);
        while (!Held.empty() && Held.front()->At + Held.front()->Size <= ReleasedBefore) {
            Spare.push_back(std::move(Held.front()));
            Held.erase(Held.begin());
        }
    }
    Changed.notify_all();
}

bool TMemberExtraction::Gone(qint64 at)
{
    std::lock_guard lock(Mutex);
    if (!Counted || at >= Produced || at < InFile)
        return false;
    return Held.empty() || at < Held.front()->At;
}

qint64 TMemberExtraction::CopyHeld(qint64 from, qint64 count, char* to)
{
    std::vector<std::shared_ptr<TPiece>> pieces;
    {
        std::lock_guard lock(Mutex);
        if (Held.empty() || from < Held.front()->At || from >= Produced)
            return 0;
        const qint64 end = std::min(from + count, Produced);
        for (const std::shared_ptr<TPiece>& piece : Held)
            if (piece->At + piece->Size > from && piece->At < end)
                pieces.push_back(piece);
    }
    qint64 copied = 0;
    for (const std::shared_ptr<TPiece>& piece : pieces) {
        const qint64 at = from + copied - piece->At;
        const qint64 n = std::min(piece->Size - at, count - copied);
        std::memcpy(to + copied, piece->Bytes.get() + at, std::size_t(n));
        copied += n;
    }
    // Dropped under the lock, where the inflating thread judges whether a piece is free.
    std::lock_guard lock(Mutex);
    pieces.clear();
    return copied;
}

std::shared_ptr<TMemberExtraction> MemberUnderExtraction(const QString& path)
{
    TExtractionRegistry& registry = Extractions();
    std::lock_guard lock(registry.Mutex);
    const auto it = registry.UnderWay.find(path);
    return it != registry.UnderWay.end() ? it->second : nullptr;
}

namespace {

// Ends the extraction of the file at path: the read is over, so nothing is held for it any
// more; `abandon` stops the inflating where it is (nobody wants its judgement of the rest).
// Then, with wholeFile, the whole member is written when only its head was.
bool EndMemberExtraction(const QString& path, QString* reason, bool wholeFile, bool abandon)
{
    std::shared_ptr<TMemberExtraction> extraction;
    {
        TExtractionRegistry& registry = Extractions();
        std::lock_guard lock(registry.Mutex);
        const auto it = registry.UnderWay.find(path);
        if (it == registry.UnderWay.end())
            return true;
        extraction = it->second;
        registry.UnderWay.erase(it);
    }
    {
        std::lock_guard lock(extraction->Mutex);
        extraction->Finishing = true;
        extraction->Abandoned = extraction->Abandoned || abandon;
        extraction->Held.clear();
        extraction->Spare.clear();
    }
    extraction->Changed.notify_all();
    if (extraction->Thread.joinable())
        RunYielding([&] { extraction->Thread.join(); });
    if (extraction->Fd >= 0) {
        ::close(extraction->Fd);
        extraction->Fd = -1;
    }
    QString failure = extraction->Failure;
    if (failure.isEmpty() && wholeFile && !extraction->WholeInFile) {
        QString why;
        bool written = false;
        RunYielding([&] {
            written = extraction->WriteWhole && extraction->WriteWhole(why);
        });
        if (!written)
            failure = ExtractFailedText(extraction->Member, why);
    }
    if (reason != nullptr)
        *reason = failure;
    return failure.isEmpty();
}

} // namespace

bool FinishMemberExtraction(const QString& path, QString* reason, bool wholeFile)
{
    // The whole file is written anew, so the rest of the inflating here would be for nothing.
    return EndMemberExtraction(path, reason, wholeFile, wholeFile);
}

bool ExtractArchiveMember(QString& member, const QString& archive, const QString& folder,
                          TMessageSink* messages, bool whileRead)
{
    const TArchiver archiver = SelectArchiver(archive);
    const QString bare = BareName(member, archiver);
    // A name whose last level is no file name could only land on the folder itself or above.
    if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String("..")) {
        ShowError(messages, ExtractFailedText(member, QStringLiteral("The member's name ends in no file name.")));
        return false;
    }
    QString problem;
    TTempFolder* const made = MakeExtractionFolder(folder, problem);
    if (made == nullptr) {
        ShowError(messages,
                  ExtractFailedText(member, QStringLiteral("There is no folder to unpack it into that "
                                                           "only you can change: ") +
                                                problem));
        return false;
    }
    const QString fresh = made->Path();
    // The name the readers are given.
    const QString path = fresh + QLatin1Char('/') + bare;
    // What the writing is given instead: the folder's name through its descriptor, which leads
    // into this folder whatever is done to its name meanwhile. Where the system has no such name
    // it is the folder's own, in a folder where nobody but root and the user can rename or
    // replace an entry of the user's (the base was judged so before the folder was made).
    const QString writeFolder = made->Through();
    const QString writePath = writeFolder + QLatin1Char('/') + bare;
    // A reason that names the file says it by the name the user knows.
    const auto shown = [&](QString reason) { return reason.replace(writeFolder, fresh); };

    bool extracted = false;
    // A text member of a project's own type is never read, so never streamed.
    if (whileRead && ExtractFileExt(bare).compare(QLatin1String(".kvx"), Qt::CaseInsensitive) != 0) {
        std::shared_ptr<TMemberExtraction> extraction =
            archiver.IsZip()
                ? StartZipExtraction(archive, member, *made, bare, writePath)
                : StartLhaInMemory(archiver, archive, member, *made, bare, writeFolder, writePath);
        if (extraction == nullptr && !archiver.IsZip())
            extraction = StartLhaExtraction(archiver, archive, member, *made, bare, writeFolder);
        if (extraction != nullptr) {
            {
                TExtractionRegistry& registry = Extractions();
                std::lock_guard lock(registry.Mutex);
                registry.UnderWay[path] = extraction;
            }
            // A member that failed before its file came is said as the whole extraction says it.
            bool failedEarly = false;
            {
                std::lock_guard lock(extraction->Mutex);
                failedEarly = extraction->Fd < 0;
            }
            // The readers find the file by the folder's name: it must still name this folder.
            const bool moved = !failedEarly && !made->StillNamed();
            if (!failedEarly && !moved) {
                member = path;
                return true;
            }
            QString reason;
            EndMemberExtraction(path, &reason, false, moved);
            if (moved)
                reason = ExtractFailedText(member, MovedFolderText(fresh));
            ShowError(messages, reason.isEmpty() ? ExtractFailedText(member) : shown(reason));
            RemoveExtractionFolder(fresh);
            return false;
        }
    }
    if (archiver.IsZip()) {
        QString reason;
        {
            // A big member takes a while to inflate: the window paints and takes in commands
            // meanwhile, and what would touch the project waits.
            TReadUnderWay reading;
            RunYielding([&] { extracted = ExtractZipEntries(archive, writeFolder, member, &reason); });
        }
        // Said like the .lzh route, with the reason: a member the bounds refuse would otherwise
        // leave the view empty and the user guessing.
        if (!extracted)
            ShowError(messages, ExtractFailedText(member, shown(reason)));
    } else {
        const QString line = LhaExtractCommand(archive, member, writeFolder);
        int result = -1;
        {
            TLhaLibrary library(archiver.EntryPrefix);
            if (!library.Complete()) {
                RemoveExtractionFolder(fresh);
                ShowError(messages, LibraryNotFoundText(archiver));
                return false;
            }
            const std::u16string text = line.toStdU16String();
            TReadUnderWay reading;
            RunYielding([&] { result = library.Command(nullptr, text.c_str(), nullptr, 0); });
        }
        extracted = result == 0;
        if (!extracted) {
            const QString reason = LhaFailureText(result);
            ShowError(messages, ExtractFailedText(member, reason));
        }
    }
    // Success also means the file is there, and that the readers find it under the folder's
    // name: a library that answers 0 without writing it, or a folder that was moved away from
    // its name meanwhile, is no success.
    if (extracted && !made->HasFile(bare)) {
        extracted = false;
        ShowError(messages, ExtractFailedText(member, QStringLiteral("The archive holds no member of that name.")));
    } else if (extracted && !made->StillNamed()) {
        extracted = false;
        ShowError(messages, ExtractFailedText(member, MovedFolderText(fresh)));
    }
    if (!extracted) {
        RemoveExtractionFolder(fresh);
        return false;
    }
    member = path;
    return true;
}

void DeleteExtractedMember(const QString& path)
{
    if (path.isEmpty())
        return;
    EndMemberExtraction(path, nullptr, false, true);
    // The member and whatever else is in its folder (a library's unfinished file) go through the
    // folder's descriptor, then the folder itself: never anything that a link put under their
    // names leads to.
    if (const TTempFolder* folder = ExtractionFolderOf(path)) {
        folder->RemoveFile(QFileInfo(path).fileName());
        RemoveExtractionFolder(QString(folder->Path()));
        return;
    }
    DeleteFile(path);
}

TListResult ListArchiveMembers(const QString& archive, QStringList& members)
{
    members.clear();
    const TArchiver archiver = SelectArchiver(archive);
    if (archiver.IsZip()) {
        TZipReader zip;
        if (!zip.Open(archive))
            return TListResult::Unreadable;
        members = zip.Names();
        return TListResult::Listed;
    }
    TLhaLibrary library(archiver.EntryPrefix);
    if (!library.Complete())
        return TListResult::NoLibrary;
    const std::u16string path = archive.toStdU16String();
    UNLHA_HARC handle = library.OpenArchive(nullptr, path.c_str(), UNLHA_MODE_LIST);
    if (handle == nullptr)
        return TListResult::Unreadable;
    TUnlhaMemberRecord record;
    for (int rc = library.FindFirst(handle, u"*.*", &record); rc == 0;
         rc = library.FindNext(handle, &record)) {
        record.FileName[sizeof record.FileName / sizeof(char16_t) - 1] = 0; // never read past the record
        members << QString::fromUtf16(record.FileName);
    }
    library.CloseArchive(handle);
    return TListResult::Listed;
}
