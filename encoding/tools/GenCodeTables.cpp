// Writes encoding/CodeTablesData.cpp: the constant character tables of the encoding unit.
//
// The conversion tables come from glibc iconv (CP932 for Shift_JIS with the NEC and IBM
// extensions, EUC-JP for the JIS X 0212 plane); the weight tables come from weights.txt.
// The output is committed so that the build needs neither iconv's tables nor this program.
// To regenerate:
//   cmake --build build --target kv_gen_code_tables
//   build/bin/kv_gen_code_tables encoding/tools/weights.txt encoding/CodeTablesData.cpp
//
// Every count below is checked; the generator refuses to write tables that come out different,
// since another iconv build could quietly change a mapping.

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CodeMap = std::map<std::int32_t, std::int32_t>;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "kv_gen_code_tables: %s\n", message.c_str());
    std::exit(1);
}

// Decodes bytes in the given encoding to exactly one code point, or nothing.
std::optional<std::int32_t> DecodeOne(const char* encoding, const std::string& bytes)
{
    iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        Fail(std::string("iconv cannot convert from ") + encoding);
    std::string in = bytes;
    char out[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4)
        return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(out);
    return std::int32_t(u[0] | (u[1] << 8) | (u[2] << 16) | (u[3] << 24));
}

bool IsPrivateUse(std::int32_t u)
{
    return u >= 0xE000 && u <= 0xF8FF;
}

// The standard Shift_JIS arrangement of JIS X 0208 rows; half-width katakana go behind SS2.
std::int32_t SjisToEucCode(std::int32_t sjis)
{
    if (sjis < 0x100)
        return 0x8E00 | sjis;
    int lead = sjis >> 8;
    const int trail = sjis & 0xFF;
    if (lead >= 0xE0)
        lead -= 0x40;
    int j1 = (lead - 0x81) * 2 + 0x21;
    int j2;
    if (trail >= 0x9F) {
        ++j1;
        j2 = trail - 0x9F + 0x21;
    } else {
        j2 = trail - 0x40 + 0x21 - (trail >= 0x80 ? 1 : 0);
    }
    return ((j1 | 0x80) << 8) | (j2 | 0x80);
}

void Expect(const char* what, size_t got, size_t want)
{
    if (got != want)
        Fail(std::string(what) + ": " + std::to_string(got) + " entries, expected " + std::to_string(want));
}

// Adds key -> value unless the key is there already; walking keys in rising order makes the
// lowest code win.
void AddLowest(CodeMap& map, std::int32_t key, std::int32_t value)
{
    map.emplace(key, value);
}

struct Weight
{
    std::int32_t Unicode;
    std::int32_t Value;
};

std::vector<Weight> ReadWeights(const char* path)
{
    std::ifstream in(path);
    if (!in)
        Fail(std::string("cannot read ") + path);
    std::vector<Weight> weights;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string hex;
        std::int32_t value = 0;
        if (!(fields >> hex >> value))
            Fail("bad weight line: " + line);
        weights.push_back({std::int32_t(std::stol(hex, nullptr, 16)), value});
    }
    return weights;
}

// Writes one table as leaves of 32 values, nodes of 8 leaves and a root of 256 nodes, keeping
// only the runs and blocks that hold an entry.
void WriteTable(std::ostream& out, const std::string& name, const CodeMap& map)
{
    std::map<int, std::map<int, std::vector<std::int32_t>>> blocks;
    for (const auto& [key, value] : map) {
        if (key < 0 || key > 0xFFFF)
            Fail(name + ": key out of range");
        auto& leaf = blocks[key >> 8][(key >> 5) & 7];
        if (leaf.empty())
            leaf.assign(32, 0);
        leaf[key & 31] = value;
    }
    const std::string leaves = "k" + name + "Leaves";
    const std::string nodes = "k" + name + "Nodes";
    out << "// " << name << ": " << map.size() << " entries\n";
    out << "constexpr SparseCodeLeaf " << leaves << "[] = {\n";
    std::map<std::pair<int, int>, int> leafIndex;
    int leafCount = 0;
    for (const auto& [block, runs] : blocks) {
        for (const auto& [run, values] : runs) {
            out << "    {{";
            for (size_t i = 0; i < values.size(); ++i) {
                if (i)
                    out << ",";
                if (values[i] == 0) {
                    out << "0";
                } else {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "0x%X", unsigned(values[i]));
                    out << buf;
                }
            }
            out << "}},\n";
            leafIndex[{block, run}] = leafCount++;
        }
    }
    out << "};\n";
    out << "constexpr SparseCodeNode " << nodes << "[] = {\n";
    std::map<int, int> nodeIndex;
    int nodeCount = 0;
    for (const auto& [block, runs] : blocks) {
        out << "    {{";
        for (int run = 0; run < 8; ++run) {
            if (run)
                out << ", ";
            auto it = leafIndex.find({block, run});
            if (it == leafIndex.end())
                out << "nullptr";
            else
                out << "&" << leaves << "[" << it->second << "]";
        }
        out << "}},\n";
        nodeIndex[block] = nodeCount++;
    }
    out << "};\n";
    out << "} // namespace\n\n";
    out << "const SparseCodeTable " << name << " = {{\n";
    for (int block = 0; block < 256; ++block) {
        auto it = nodeIndex.find(block);
        out << "    ";
        if (it == nodeIndex.end())
            out << "nullptr";
        else
            out << "&" << nodes << "[" << it->second << "]";
        out << ",\n";
    }
    out << "}};\n\nnamespace {\n\n";
    std::fprintf(stderr, "%s: %zu entries, %d nodes, %d leaves\n", name.c_str(), map.size(), nodeCount,
                 leafCount);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_gen_code_tables weights.txt CodeTablesData.cpp\n");
        return 2;
    }

    // Shift_JIS (code page 932) to Unicode: the half-width katakana bytes and every two-byte
    // code outside the user-defined area.
    CodeMap sjisToUnicode;
    for (int b = 0xA1; b <= 0xDF; ++b)
        if (auto u = DecodeOne("CP932", std::string(1, char(b))))
            sjisToUnicode[b] = *u;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            auto u = DecodeOne("CP932", std::string{char(lead), char(trail)});
            if (u && !IsPrivateUse(*u))
                sjisToUnicode[(lead << 8) | trail] = *u;
        }
    }
    Expect("SjisToUnicodeTable", sjisToUnicode.size(), 7787);

    CodeMap unicodeToSjis;
    for (const auto& [sjis, u] : sjisToUnicode)
        AddLowest(unicodeToSjis, u, sjis);
    // Characters that other converters produce for the code page 932 symbols.
    const std::pair<std::int32_t, std::int32_t> sjisExtras[] = {
        {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
        {0x2016, 0x8161}, {0x2212, 0x817C}, {0x301C, 0x8160}};
    for (const auto& [u, sjis] : sjisExtras)
        if (!unicodeToSjis.emplace(u, sjis).second)
            Fail("extra Shift_JIS key already mapped");
    Expect("UnicodeToSjisTable", unicodeToSjis.size(), 7396);

    // EUC-JP: the same characters at their JIS positions, without the IBM extensions (they
    // have no JIS row) and without the NEC row 13 copies of row 2 symbols.
    auto absentFromEuc = [](std::int32_t euc) {
        return (euc >= 0xADF0 && euc <= 0xADF2) || (euc >= 0xADF5 && euc <= 0xADF7) ||
               (euc >= 0xADFA && euc <= 0xADFC) || euc == 0xFCFB;
    };
    CodeMap eucToUnicode;
    for (const auto& [sjis, u] : sjisToUnicode) {
        if (sjis >= 0xFA40 && sjis <= 0xFC4B)
            continue;
        const std::int32_t euc = SjisToEucCode(sjis);
        if (absentFromEuc(euc))
            continue;
        if (!eucToUnicode.emplace(euc, u).second)
            Fail("two Shift_JIS codes on one EUC-JP code");
    }
    Expect("EucToUnicodeTable", eucToUnicode.size(), 7389);

    CodeMap jisX0212ToUnicode;
    for (int row = 0xA1; row <= 0xFE; ++row)
        for (int cell = 0xA1; cell <= 0xFE; ++cell)
            if (auto u = DecodeOne("EUC-JP", std::string{char(0x8F), char(row), char(cell)}))
                jisX0212ToUnicode[(row << 8) | cell] = *u;
    // The published JIS X 0212 mapping gives the tilde here; iconv may give another form.
    jisX0212ToUnicode[0xA2B7] = 0x007E;
    Expect("JisX0212ToUnicodeTable", jisX0212ToUnicode.size(), 6067);

    CodeMap unicodeToEuc;
    {
        std::map<std::int32_t, std::int32_t> lowest; // unicode -> lowest code
        for (const auto& [euc, u] : eucToUnicode)
            AddLowest(lowest, u, euc);
        for (const auto& [key, u] : jisX0212ToUnicode)
            AddLowest(lowest, u, 0x8F0000 | key);
        unicodeToEuc = lowest;
    }
    Expect("UnicodeToEucTable", unicodeToEuc.size(), 13176);

    CodeMap sjisIbmToEuc;
    CodeMap eucToSjisIbm;
    for (std::int32_t sjis = 0xFA40; sjis <= 0xFC4B; ++sjis) {
        auto u = sjisToUnicode.find(sjis);
        if (u == sjisToUnicode.end())
            continue;
        auto euc = unicodeToEuc.find(u->second);
        if (euc == unicodeToEuc.end() || euc->second > 0xFFFF)
            Fail("IBM extension without a JIS X 0208 position");
        sjisIbmToEuc[sjis] = euc->second;
        if (!eucToSjisIbm.emplace(euc->second, sjis).second)
            Fail("two IBM extensions on one EUC-JP code");
    }
    Expect("SjisIbmToEucTable", sjisIbmToEuc.size(), 388);

    CodeMap sjisWeights;
    CodeMap eucWeights;
    CodeMap unicodeWeights;
    for (const Weight& w : ReadWeights(argv[1])) {
        auto sjis = unicodeToSjis.find(w.Unicode);
        auto euc = unicodeToEuc.find(w.Unicode);
        if (sjis == unicodeToSjis.end() || euc == unicodeToEuc.end() || euc->second > 0xFFFF)
            Fail("weighted character outside Shift_JIS or JIS X 0208: " + std::to_string(w.Unicode));
        if (sjisToUnicode.at(sjis->second) != w.Unicode)
            Fail("weighted character is not a code page 932 character: " + std::to_string(w.Unicode));
        if (w.Value < 100 || w.Value > 395578)
            Fail("weight out of range");
        sjisWeights[sjis->second] = w.Value;
        eucWeights[euc->second] = w.Value;
        unicodeWeights[w.Unicode] = w.Value;
    }
    if (sjisWeights.size() != unicodeWeights.size() || eucWeights.size() != unicodeWeights.size())
        Fail("weighted characters collide");

    std::ostringstream out;
    out << "// Generated by encoding/tools/GenCodeTables.cpp from glibc iconv (CP932, EUC-JP) and\n"
           "// encoding/tools/weights.txt. Do not edit; regenerate instead.\n\n"
           "#include \"encoding/CodeTables.h\"\n\n"
           "namespace {\n\n";
    WriteTable(out, "SjisWeightTable", sjisWeights);
    WriteTable(out, "EucWeightTable", eucWeights);
    WriteTable(out, "UnicodeWeightTable", unicodeWeights);
    WriteTable(out, "SjisIbmToEucTable", sjisIbmToEuc);
    WriteTable(out, "EucToSjisIbmTable", eucToSjisIbm);
    WriteTable(out, "SjisToUnicodeTable", sjisToUnicode);
    WriteTable(out, "UnicodeToSjisTable", unicodeToSjis);
    WriteTable(out, "EucToUnicodeTable", eucToUnicode);
    WriteTable(out, "JisX0212ToUnicodeTable", jisX0212ToUnicode);
    WriteTable(out, "UnicodeToEucTable", unicodeToEuc);
    out << "} // namespace\n";

    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file)
        Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
