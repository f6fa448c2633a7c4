#include "sheet/XlsxReader.h"

#include "common/TempPaths.h"
#include "common/ZipFiles.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/JudgedFolder.h"
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxParts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

namespace {

constexpr int kDefColWidth = 2000;

// Forgets what an earlier reading left in the book-level tables.
void ResetReadingState(TWorkbook& book)
{
    book.SetCurrentSheet(nullptr);
    book.ClearSharedStrings();
    book.NumberFormats().clear();
    book.XfFormats().clear();
}

// Where the part readers get their parts from: the package itself or an extracted folder.
class TPartStore
{
public:
    virtual ~TPartStore() = default;
    // Reads the named part with reader; missing is set (and false returned) when the part is
    // not there.
    virtual bool Read(const QString& name, const std::function<bool(const TXlsxSource&)>& reader,
                      bool& missing) = 0;
};

class TPackageStore : public TPartStore
{
public:
    TPackageStore(TZipReader& zip, TWorkbook& book) : FZip(zip), FBook(book) {}
    bool Read(const QString& name, const std::function<bool(const TXlsxSource&)>& reader,
              bool& missing) override
    {
        const int index = FZip.FindPart(name);
        missing = index < 0;
        if (missing)
            return false;
        QString refused;
        std::unique_ptr<TZipEntryReader> entry = FZip.OpenEntry(index, &refused);
        if (!entry) {
            Refuse(name, refused);
            return false;
        }
        const TXlsxSource source = [&entry](char* buffer, qint64 count) {
            return entry->Read(buffer, count);
        };
        bool read = reader(source);
        // A reader that has all it needs (the root element closed) leaves the part's last bytes
        // unread, and with them the checksum test at its end: the rest is read, so a part whose
        // bytes were changed gives no values from them.
        if (read) {
            char rest[4096];
            qint64 got = 0;
            while ((got = entry->Read(rest, sizeof rest)) > 0) {
            }
            read = got == 0;
        }
        // A part the bounds stopped half way is said as that, not as a damaged part.
        if (!read && !entry->Error().isEmpty())
            Refuse(name, entry->Error());
        return read;
    }

private:
    void Refuse(const QString& name, const QString& why)
    {
        if (FBook.FailReason().isEmpty())
            FBook.SetFailReason(QStringLiteral("The part \"%1\" of the book: %2").arg(name, why));
    }
    TZipReader& FZip;
    TWorkbook& FBook;
};

// The file under folder for a part name, letter case ignored level by level: a package's names
// need not match the case its relationships use, and this file system tells them apart, so
// one name may have been extracted under several spellings of its folders.
QString FindPartFile(const QString& folder, const QStringList& levels, int from = 0)
{
    if (from == levels.size())
        return QFileInfo(folder).isFile() ? folder : QString();
    QStringList entries;
    ListJudgedFolder(folder, TPathTrust::Named, entries);
    entries.sort();
    QStringList candidates;
    if (entries.contains(levels[from]))
        candidates << levels[from];
    for (const QString& entry : entries)
        if (entry != levels[from] && entry.compare(levels[from], Qt::CaseInsensitive) == 0)
            candidates << entry;
    for (const QString& candidate : candidates) {
        const QString found = FindPartFile(folder + u'/' + candidate, levels, from + 1);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

class TFolderStore : public TPartStore
{
public:
    explicit TFolderStore(const QString& folder) : FFolder(folder) {}
    bool Read(const QString& name, const std::function<bool(const TXlsxSource&)>& reader,
              bool& missing) override
    {
        const QString path = FindPartFile(FFolder, name.split(u'/', Qt::SkipEmptyParts));
        missing = path.isEmpty();
        if (missing)
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const TXlsxSource source = [&file](char* buffer, qint64 count) { return file.read(buffer, count); };
        return reader(source);
    }

private:
    QString FFolder;
};

bool ReadPartsUnsaid(TWorkbook& book, TPartStore& store, bool optionalTables);

// The reading proper, the same whichever store serves the parts. optionalTables says whether
// a book without its shared strings or styles part is still a book (an empty table then). A
// failure leaves its reason in the book, naming the part, unless the store gave a closer one.
bool ReadParts(TWorkbook& book, TPartStore& store, bool optionalTables)
{
    QString part;
    // Whether the part that failed last is not in the package at all. A part read inside
    // another one's reading (the relationships within the workbook part) is the one that failed
    // when it is missing, not the part around it.
    bool partMissing = false;
    const auto named = [&part, &partMissing, &store](const QString& name,
                                                     const std::function<bool(const TXlsxSource&)>& reader,
                                                     bool& missing) {
        part = name;
        partMissing = false;
        const bool read = store.Read(name, reader, missing);
        if (missing && part == name)
            partMissing = true;
        return read;
    };
    struct TNaming : TPartStore
    {
        decltype(named)& Inner;
        explicit TNaming(decltype(named)& inner) : Inner(inner) {}
        bool Read(const QString& name, const std::function<bool(const TXlsxSource&)>& reader,
                  bool& missing) override
        {
            return Inner(name, reader, missing);
        }
    } naming(named);
    const bool ok = ReadPartsUnsaid(book, naming, optionalTables);
    const QString cause = book.TakePartFailCause();
    if (!ok && book.FailReason().isEmpty() && !part.isEmpty()) {
        if (partMissing)
            book.SetFailReason(
                QStringLiteral("The part \"%1\" the book needs is missing from it: the book is damaged, "
                               "or was not written whole.")
                    .arg(part));
        else if (!cause.isEmpty())
            book.SetFailReason(
                QStringLiteral("The part \"%1\" of the book cannot be read: %2.").arg(part, cause));
        else
            book.SetFailReason(
                QStringLiteral("The part \"%1\" of the book cannot be read: it is missing, or no "
                               "well-formed XML, or nested too deeply.")
                    .arg(part));
    }
    return ok;
}

bool ReadPartsUnsaid(TWorkbook& book, TPartStore& store, bool optionalTables)
{
    ResetReadingState(book);
    bool missing = false;
    TXlsxSheetList list;
    bool relsRead = false;
    // The relationships part is read inside the workbook part's reading, so both streams are
    // open at once.
    const bool listed = store.Read(
        QStringLiteral("xl/workbook.xml"),
        [&](const TXlsxSource& workbookPart) {
            bool relsMissing = false;
            bool ok = false;
            // The sheet list holds only when the relationships part read whole and sound: read
            // from damaged bytes it may name another sheet's part under a sheet's name.
            const bool relsSound = store.Read(
                QStringLiteral("xl/_rels/workbook.xml.rels"),
                [&](const TXlsxSource& relsPart) {
                    relsRead = true;
                    ok = ReadXlsxWorkbook(book, workbookPart, relsPart, list);
                    return ok;
                },
                relsMissing);
            return ok && relsSound;
        },
        missing);
    if (!listed || !relsRead)
        return false;
    if (list.Names.isEmpty())
        return true;

    const auto readStrings = [&] {
        return store.Read(
            QStringLiteral("xl/sharedStrings.xml"),
            [&](const TXlsxSource& part) { return ReadXlsxSharedStrings(book, part); }, missing);
    };
    if (!readStrings() && !(missing && optionalTables))
        return false;
    if (book.CountsFirst()) {
        // The same for a string table that said a count it may not fit in.
        book.BeginCount(false);
        const bool counted = readStrings();
        book.EndCount();
        if (!counted || !readStrings())
            return false;
    }
    if (!store.Read(
            QStringLiteral("xl/styles.xml"),
            [&](const TXlsxSource& part) { return ReadXlsxStyles(book, part); }, missing) &&
        !(missing && optionalTables))
        return false;

    for (int i = 0; i < list.Names.size(); ++i) {
        if (TWorksheet* previous = book.GetCurrentSheet())
            previous->BuildCellIndex();
        TWorksheet* sheet = book.SetCurrentSheet(book.AddSheet(list.Names[i]));
        sheet->SetDefColWidth(kDefColWidth);
        book.SetSheetTakesCells(true);
        const auto readSheet = [&] {
            return store.Read(
                list.Parts[i], [&](const TXlsxSource& part) { return ReadXlsxSheet(book, part); }, missing);
        };
        if (!readSheet())
            return false;
        if (book.CountsFirst()) {
            // The sheet said a size it may not fit in: its cells are counted before one is kept,
            // and a sheet that fits is read again.
            book.BeginCount();
            const bool counted = readSheet();
            book.EndCount();
            if (!counted || !readSheet())
                return false;
        }
        if (book.GetVisibleOnlyMode())
            sheet->DropZeroWidths();
    }
    if (TWorksheet* last = book.GetCurrentSheet())
        last->BuildCellIndex();
    return true;
}

} // namespace

bool ReadXlsxBook(TWorkbook& book)
{
    try {
        TZipReader zip;
        QString refused;
        if (!zip.Open(book.GetFileName(), &refused)) {
            book.SetFailReason(refused);
            return false;
        }
        if (zip.Count() == 0) {
            book.SetFailReason(QStringLiteral("The file is a zip archive of no part: it holds no book."));
            return false;
        }
        TPackageStore store(zip, book);
        return ReadParts(book, store, true);
    } catch (const std::bad_alloc&) {
        // Memory ran out: said as that by whoever opened the book, apart from a damaged book.
        throw;
    } catch (...) {
        // A failure deep in a library: the book is unreadable, the program goes on.
        if (book.FailReason().isEmpty())
            book.SetFailReason(QStringLiteral("The book cannot be read: it is damaged."));
        return false;
    }
}

bool ReadXlsxBookViaFolder(TWorkbook& book)
{
    QString copy;
    bool ok = false;
    // A folder of our own, made exclusively where no other user can change it and held by its
    // descriptor: the parts are written and read through it and removed through it at the end,
    // so a link put under its name leads nowhere.
    TTempFolder parts(QStringLiteral("~$xlsx_"));
    try {
        const QString folder = parts.Made() ? parts.Through() : QString();
        if (!folder.isEmpty()) {
            QString source = book.GetFileName();
            QStringList names;
            if (GetZipEntryNames(source, names) < 1) {
                copy = MakeTempFileName(QStringLiteral("~$xlsx_tmp"), QStringLiteral(".xlsx"));
                if (!copy.isEmpty()) {
                    CopyFile(source, copy, true);
                    source = copy;
                    GetZipEntryNames(source, names);
                }
            }
            if (!names.isEmpty()) {
                QStringList wanted;
                for (const QString& name : names)
                    if (name.toLower().startsWith(u"xl/worksheets/sheet"))
                        wanted << name;
                wanted << QStringLiteral("xl/sharedStrings.xml") << QStringLiteral("xl/styles.xml")
                       << QStringLiteral("xl/workbook.xml") << QStringLiteral("xl/_rels/workbook.xml.rels");
                if (ExtractZipFiles(source, folder, &wanted)) {
                    TFolderStore store(folder);
                    ok = ReadParts(book, store, false);
                }
            }
        }
    } catch (...) {
        ok = false;
    }
    parts.Remove();
    if (!copy.isEmpty())
        DeleteFile(copy);
    return ok;
}
