#pragma once

#include "common/ProjectBounds.h"
#include "data/DataFiles.h"
#include "data/FileFormat.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// The sections the other windows keep in a project: the graph tabs, the drawing options, the
// selection tables and the annotations. The project implements it over its own options and
// tabs and its host's windows; tests use a fake that records the calls.
class TProjectSections
{
public:
    virtual ~TProjectSections() = default;
    // Section "Tabs": the tab count and one record per tab (the header key lastTab is the
    // project's own).
    virtual void WriteTabs(TMemIniFile& ini) = 0;
    virtual void WriteOptions(TMemIniFile& ini) = 0;
    virtual void WriteSelection(TMemIniFile& ini) = 0;
    virtual void WriteLegends(TMemIniFile& ini) = 0;
    // The graph model whose block template row is stored with the data-file format; none
    // stores no template.
    virtual SelectionServices* Blocks() { return nullptr; }
};

// What a file is to the project opener.
enum class TProjectTest
{
    Project,
    Missing,
    NotProject,
    TooBig,
    Unreadable,
    OverLimit
};

// The bounds of common/ProjectBounds.h as the reading of a project document keeps them.
TIniLimits ProjectIniLimits();

// Why a project document that was read whole cannot be opened, naming the key: a list or tab
// count past what the program ever keeps, or a data-file format record that cannot be used.
// Empty when nothing is wrong.
QString ProjectContentFault(const TMemIniFile& ini);

// A file is a project when it exists, its extension is ".kvx" in any letter case, none of its
// first 1000 bytes is zero and its section "Kurvex" holds the key "Version" (any value).
// Something at the path that is no file (a folder, a named pipe), or a file that cannot be
// opened, is Unreadable; a ".kvx" file larger than a project document may be is TooBig; one
// that breaks the bounds above is OverLimit. For those three `reason` receives the text to show
// after the path.
TProjectTest TestProjectFile(const QString& path, QString* reason = nullptr);

// The open project: its in-memory document bound to the project file, the data-file format,
// the loaded data files with their file-age stamps, the data-file history, and the frame keys
// the main window keeps (block-list position, split ratio, the re-open flag). One per main
// window for the whole run; opening another project replaces the content, never the object.
class TProjectFile
{
public:
    TProjectFile();

    TMemIniFile Ini;
    TDataFileFormat Format;
    // References relative to Format.DataDir and their packed file dates, entry for entry.
    TStringList DataFiles;
    std::vector<std::int32_t> DataFileAges;
    // What automatic re-reading last saw of each loaded file, by its reference: the file as it
    // was at its last read or look, and whether that look found it unfit to read.
    struct TWatch
    {
        TFileSignature Signature;
        bool Failed = false;
    };
    std::map<QString, TWatch> Watched;
    // Recent data files of the project, newest first.
    TStringList DataFileHistory;
    int BlockLeft = 1500;
    int BlockTop = 1500;
    int SplitRatio = 0;
    // Re-read the files of section "LastOpen" when the project is opened.
    bool LastOpen = true;
    // A data file was read since the project was bound. Until then the loaded files say nothing
    // of the project's data: the stored "LastOpen" list and the tabs' block switches stay.
    bool FilesRead = false;
    bool DataTaken() const { return FilesRead || DataFiles.Count() > 0; }

    // The project file: data folder followed by project name; empty while none is bound.
    QString Path() const;
    bool IsBound() const { return !Format.ProjectName.isEmpty(); }

    // Points the format record at the path (folder with trailing separator, file name).
    void SetPath(const QString& path);

    // Empties the document, binds it to the project path and reads the file when one exists
    // there; empties the loaded-file lists. False (with the reason) when a file exists but
    // cannot be read or breaks the project bounds; the document is then empty and bound.
    bool Bind(QString* error = nullptr) { return Bind(Path(), error); }
    // The same, with the document read from the file at `source` instead (none when empty:
    // the document stays empty, whatever lies at the project path).
    bool Bind(const QString& source, QString* error);

    // Reads the frame sections: "main" (BlockLeft, BlockTop, splitRatio), the list "History"
    // and the flag of "LastOpen". The split ratio is clamped to 0..100.
    void ReadFrame();
    // The data files listed in "LastOpen", as stored.
    TStringList LastOpenFiles() const;

    // Writes the whole project to its path: the frame ("Kurvex"/"Version", "main", "History",
    // "LastOpen"/"bool", "Tabs"/"lastTab"), the tabs, with writeFileList the "LastOpen" list
    // (unless no data file was taken since the binding: the stored list stays), then the drawing
    // options, the data-file format, the selection and the annotations. The document switches to
    // UTF-8 when a line holds a character beyond ASCII, unless only the encoding it had keeps the
    // file within its size bound and reads back the same. Lists are
    // written whole: keys of a longer earlier list go. The file is replaced in one piece, so a
    // failed write leaves the previous file as it was. A document the open would refuse (a line,
    // section count, list, format record or file size past the project's bounds, a line that
    // would not read back, a character of code 0 or half a surrogate pair) is not written.
    // False (with the reason) on failure; the document is then exactly as it was before the
    // call, its encoding included: only a written file changes it.
    bool Save(TProjectSections& sections, int lastTab, bool writeFileList, QString* error = nullptr);

    // Save under another path. The data-file references are rewritten relative to the new
    // folder, so the saved project finds its data. When the write fails everything (path,
    // references) is as before and false is returned.
    bool SaveAs(const QString& path, TProjectSections& sections, int lastTab, QString* error = nullptr);
};

// Whether a project document was made for the data file `data` (its full path, or an archive's
// full path, "|" and the member): its loaded or recent data files name that file, or it names
// no data file at all, as a graph description kept for data of its name does. A project made
// from another file is not this one's, even when its name is.
bool ProjectIsForData(const TMemIniFile& ini, const QString& data);

// Rewrites a data reference (a path, or archive path "|" member) that is relative to oldDir so
// that it is relative to newDir; absolute references stay absolute.
QString RebaseDataReference(const QString& reference, const QString& oldDir, const QString& newDir);

// Writes a list section whole: Count and the entries, then drops entry keys at and beyond
// Count that an earlier, longer list left. Other keys of the section stay in place.
void SaveListWhole(TMemIniFile& ini, const TStringList& list, const QString& section);
