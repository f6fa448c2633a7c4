// Arbitrary bytes as an .lzh archive: listed through the library's entry points, then every
// listed member (up to a few) extracted with the program's command, into a private folder
// that is emptied again after each input and removed when the run ends, and read again in
// pieces, which must agree with the extraction. A run that ended
// without its clean-up (a finding, a kill) leaves its folder, named with its process id, for
// the next run to remove.
#include "unlha/Unlha.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "kv-unlha-fuzz-";

std::string TempBase()
{
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base ? base : "/tmp";
}

// Removes a folder and everything below it, without following links.
void RemoveTree(const std::string& path)
{
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    if (DIR* d = opendir(path.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
        for (const std::string& name : names)
            RemoveTree(path + "/" + name);
    }
    rmdir(path.c_str());
}

// The folders of earlier runs of this user whose process is gone.
void RemoveStaleFolders(const std::string& base)
{
    DIR* d = opendir(base.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(sizeof kPrefix - 1);
        char* end = nullptr;
        const long pid = std::strtol(rest.c_str(), &end, 10);
        struct stat st = {};
        const std::string path = base + "/" + name;
        if (pid <= 0 || end == nullptr || *end != '-' || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(path);
    }
    closedir(d);
    for (const std::string& path : stale)
        RemoveTree(path);
}

std::string g_workDir;

void RemoveWorkDir()
{
    if (!g_workDir.empty())
        RemoveTree(g_workDir);
}

std::string WorkDir()
{
    static std::string dir = [] {
        const std::string base = TempBase();
        RemoveStaleFolders(base);
        std::string pattern = base + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mkdir((pattern + "/out").c_str(), 0700);
        g_workDir = pattern;
        std::atexit(RemoveWorkDir);
        return pattern;
    }();
    return dir;
}

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

void EmptyFolder(const std::string& folder)
{
    DIR* d = opendir(folder.c_str());
    if (d == nullptr)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    for (const std::string& name : names)
        RemoveTree(folder + "/" + name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string dir = WorkDir();
    const std::string archive = dir + "/input.lzh";
    if (std::FILE* f = std::fopen(archive.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        std::abort();
    }

    const std::u16string archiveW = Widen(archive);
    std::vector<std::u16string> names;
    if (UNLHA_HARC harc = UnlhaOpenArchiveW(nullptr, archiveW.c_str(), UNLHA_MODE_LIST)) {
        TUnlhaMemberRecord record;
        for (int rc = UnlhaFindFirstW(harc, u"*.*", &record); rc == 0 && names.size() < 64;
             rc = UnlhaFindNextW(harc, &record))
            names.emplace_back(record.FileName);
        UnlhaCloseArchive(harc);
    }

    const std::string out = dir + "/out";
    for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
        std::u16string member;
        for (char16_t c : names[i])
            member += c == u'"' ? std::u16string(u"\"\"") : std::u16string(1, c);
        const std::u16string line =
            u"e -mny \"" + archiveW + u"\" \"" + Widen(out) + u"/\" \"" + member + u"\"";
        const int extracted = UnlhaW(nullptr, line.c_str(), nullptr, 0);

        // The same member read in pieces must agree with its extraction: whole with its checksum
        // exactly when the extraction succeeded, and then the same bytes.
        uint64_t memberSize = 0;
        uint16_t storedCrc = 0;
        int opened = 0;
        UNLHA_HMEMBER handle = UnlhaOpenMemberW(archiveW.c_str(), names[i].c_str(), &memberSize, &storedCrc, &opened);
        if (handle == nullptr) {
            if (opened == UNLHA_OK)
                std::abort();
            continue;
        }
        std::string bytes;
        std::vector<char> piece(4093); // odd, so pieces end inside codes and matches
        bool damaged = false;
        for (;;) {
            const int64_t n = UnlhaReadMember(handle, piece.data(), piece.size());
            if (n < 0) {
                damaged = true;
                break;
            }
            if (n > int64_t(piece.size()))
                std::abort();
            bytes.append(piece.data(), std::size_t(n));
            if (n < int64_t(piece.size()) || bytes.size() > (std::size_t(64) << 20))
                break;
        }
        // After the end, only the end again.
        if (!damaged && bytes.size() <= (std::size_t(64) << 20) && UnlhaReadMember(handle, piece.data(), 1) != 0)
            std::abort();
        UnlhaCloseMember(handle);
        if (bytes.size() > (std::size_t(64) << 20))
            continue;
        const bool whole = !damaged && bytes.size() == memberSize &&
                           UnlhaUpdateCrc16(0, bytes.data(), bytes.size()) == storedCrc;
        // A file the system would not write (a name too long, say) tells nothing of the data.
        if (extracted == UNLHA_ERROR_WRITE)
            continue;
        if (whole != (extracted == UNLHA_OK))
            std::abort();
        const bool asciiName = std::all_of(names[i].begin(), names[i].end(), [](char16_t c) { return c < 0x80; });
        if (whole && asciiName) {
            const std::string name = out + "/" + std::string(names[i].begin() + names[i].rfind(u'/') + 1, names[i].end());
            std::string file;
            if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
                char chunk[65536];
                for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
                    file.append(chunk, n);
                std::fclose(f);
            }
            if (file != bytes)
                std::abort();
        }
    }
    EmptyFolder(out);
    return 0;
}
