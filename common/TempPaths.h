#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Path helpers shared by the whole program: the temporary folder, temporary file names and
// copying or moving a file that may be missing. Names and paths themselves are PathNames'.

// $TMPDIR (or /tmp when it is unset or empty) with a trailing "/".
QString GetTempDir();

// The folder the program writes its temporary files and folders into, with a trailing "/":
// GetTempDir() when no other user can change it (judged as TrustedPathProblem judges a file the
// program creates there itself: every folder on the way belongs to root or to the user, and a
// sticky folder others may add to, as /tmp, is fine, since nobody else can rename or remove what
// the user put there; another user's folder is not, even a sticky one, nor one open to all
// without the sticky bit). Where it fails, or is not there to be opened as a folder, the user's
// own private folder takes its place:
// $XDG_RUNTIME_DIR when it is a folder of the user's alone (mode 0700 or closer, no link, on a
// trusted way), else "Kurvex" in the user's cache folder ($XDG_CACHE_HOME or ~/.cache), made
// with mode 0700 when missing and judged the same way. Empty, with the reasons in *problem
// (each folder named with why it does not serve), when none of them passes.
QString SafeTempDir(QString* problem = nullptr);
// The same folder, held open by the walk that judged it: every file the program makes, lists or
// removes in its temporary folder goes through this descriptor, never through the folder's name
// again. -1 (with the reasons in *problem) when there is none; the chosen folder's name, with a
// trailing "/", goes to *folder. The caller closes the descriptor.
int OpenSafeTempDir(QString* folder = nullptr, QString* problem = nullptr);

// A fresh folder of the program's own for temporary files, made exclusively with mode 0700 in
// SafeTempDir() (or a given folder) and held open from then on. What is removed in it, and at the
// end the folder itself, goes through its descriptor and the descriptor of the folder it lies
// in, never by its name: another user who renamed it aside and put a link or a folder of their
// choice under its name would find nothing of theirs, or of the user's elsewhere, touched.
class TTempFolder
{
public:
    // Makes <base>/<prefix> followed by six random letters and digits; an empty base is
    // SafeTempDir(). A base that is given is used only when no other user can change it.
    explicit TTempFolder(const QString& prefix, const QString& base = QString());
    // Remove().
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    bool Made() const { return FFd >= 0; }
    // Why the folder was not made, as a sentence that names the folder.
    const QString& Problem() const { return FProblem; }
    // The folder's name as it was made, without a trailing "/".
    const QString& Path() const { return FPath; }
    // A name of the folder that leads through its descriptor (/proc/self/fd/N), for code that
    // takes a path: whatever is done to the folder's own name afterwards, it reaches this folder.
    // Path() where the system offers no such name; that lies in a base no other user can change.
    QString Through() const;
    // The folder's descriptor (-1 once removed).
    int Fd() const { return FFd; }
    // Whether the folder holds a regular file of that name (a link there is none).
    bool HasFile(const QString& name) const;
    // Whether Path() still names this folder.
    bool StillNamed() const;
    // Removes the entry of that name in the folder (a link as a link).
    bool RemoveFile(const QString& name) const;
    // Creates a file of that name in the folder for writing, exclusively (nothing there under
    // the name, not even a link); its descriptor, or -1 with errno set.
    int CreateFile(const QString& name) const;
    // Removes everything in the folder (folders in it with their content; links as links, never
    // followed), then the folder itself where Path() still names it, and lets both descriptors
    // go. The folder is left alone where another folder now has its name.
    void Remove();

private:
    QString FPath;
    QString FName;
    QString FProblem;
    QString FThrough;
    int FBaseFd = -1;
    int FFd = -1;
};

// Where MakeTempFileName takes its two varying parts from; tests put fixed ones in.
struct TTempNameSources {
    std::function<quint32()> TickCount; // milliseconds since the system started, 32 bits
    std::function<int()> Random;        // 0..32767
};
TTempNameSources DefaultTempNameSources();

// SafeTempDir + prefix + the tick count as 8 upper-case hex digits + a random byte as 2
// upper-case hex digits + extension (with its dot). The file is created, empty and readable
// by its owner only, so a name that is already taken is never handed out: on a clash the
// next random byte is tried. "" when no file could be created (or no temporary folder that
// only the user can change is to be had).
QString MakeTempFileName(const QString& prefix, const QString& extension);
QString MakeTempFileName(const QString& prefix, const QString& extension, const TTempNameSources& sources);

// Copies (overwriting destination) or moves (failing when destination exists) an existing
// file; false without touching anything when source is not a file.
bool CopyOrMoveFile(const QString& source, const QString& destination, bool move);

// The long form of a path. This system has no short names, so the path comes back as given.
QString GetLongPathText(const QString& path);

// Every "&" doubled, so a menu or button caption shows the character instead of an accelerator
// mark. Message boxes show their text as it stands and take it undoubled.
QString EscapeAmpersands(const QString& text);
