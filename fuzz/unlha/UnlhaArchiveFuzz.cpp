// Arbitrary bytes as an .lzh archive: listed through the library's entry points, then every
// listed member (up to a few) extracted with the program's command, into a private folder
// that is emptied again after each input.
#include "unlha/Unlha.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WorkDir()
{
    static std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/kv-unlha-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mkdir((pattern + "/out").c_str(), 0700);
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
        unlink((folder + "/" + name).c_str());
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
        UnlhaW(nullptr, line.c_str(), nullptr, 0);
    }
    EmptyFolder(out);
    return 0;
}
