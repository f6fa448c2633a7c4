#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace mu {
class Parser;
}

namespace zantor {

// The program hands us the same equation over and over with only the numbers changed (one
// call per data row), so parsing every text anew would dominate a recalculation. A text is cut
// into its shape, where each number is replaced by a parameter, and its numbers; the parsed
// form of a shape is kept and only the parameters change from call to call.

// Cuts `text` into `shape` and `numbers`. Answers false for a text that cannot be an equation
// (characters outside ASCII, string literals, names reserved for the parameters).
bool SplitShape(const char16_t* text, std::string& shape, std::vector<double>& numbers);

// Whether a shape may be an equation at all: its names are all known to the parser (its
// functions and constants, and the parameters) and it holds no character outside the
// operators, brackets, separators and blanks. False means the parser would refuse it.
bool CanBeEquation(const std::string& shape);

// Gives a parser the constants and functions the library adds to the parser's own.
void ConfigureParser(mu::Parser& parser);

// The name of parameter `index` inside a shape.
std::string ParameterName(std::size_t index);

class TShapeCache
{
public:
    TShapeCache();
    ~TShapeCache();
    TShapeCache(const TShapeCache&) = delete;
    TShapeCache& operator=(const TShapeCache&) = delete;

    // The value of `text`, or `fallback` when it cannot be computed.
    double Calc(const char16_t* text, double fallback);

    // Shapes kept at most; the least recently used one makes room for a new one.
    static constexpr std::size_t Capacity = 64;
    // Longer shapes are parsed for the call and not kept, so the cache stays small.
    static constexpr std::size_t LongestKeptShape = 4096;

    std::size_t Size() const { return m_entries.size(); }

private:
    struct TEntry;
    double Evaluate(TEntry& entry, double fallback);
    static std::unique_ptr<TEntry> MakeEntry(const std::string& shape, std::size_t parameters);

    std::list<std::unique_ptr<TEntry>> m_entries; // most recently used first
    std::unordered_map<std::string, std::list<std::unique_ptr<TEntry>>::iterator> m_index;
    std::string m_shape;           // scratch, reused from call to call
    std::vector<double> m_numbers; // scratch
};

} // namespace zantor
