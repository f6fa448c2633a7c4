#include "zantor/ShapeCache.h"

#include <muParser.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>
#include <unordered_set>

namespace zantor {

namespace {

// Parameters are named "_z0", "_z1", ...; a text that writes such a name itself is refused,
// so a user's name can never be mistaken for one of ours.
constexpr char ParamPrefix[] = "_z";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c); }

// Reads an ASCII number text whatever the user's locale: the decimal separator of equation
// texts is always ".".
double ReadNumber(const char* first, const char* last)
{
    double value = 0;
    const auto r = std::from_chars(first, last, value);
    if (r.ec == std::errc() && r.ptr == last)
        return value;
    // Out of range (huge, or tiny and subnormal): let the C library give the nearest double,
    // infinity or zero, in the "C" locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(first, last);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Trunc(double x) { return std::trunc(x); }

// The remainder with the sign of the divisor, as spreadsheets have it: mod(-1, 24) is 23, and
// x - floor(x) is mod(x, 1), the time of day of a date-time number. mod(a, 0) is not a
// number, so the caller gets its fallback.
double Mod(double a, double b)
{
    double r = std::fmod(a, b);
    if (r != 0 && (r < 0) != (b < 0))
        r += b;
    return r;
}

// The characters an equation may hold besides names, numbers and blanks: the operators, the
// brackets, the argument separator and the decimal point. The parser has no operator of any
// other character, so a text with one (a cell of junk, say) is refused before it is parsed.
bool IsEquationMark(char c)
{
    switch (c) {
    case '<':
    case '>':
    case '=':
    case '!':
    case '+':
    case '-':
    case '*':
    case '/':
    case '^':
    case '&':
    case '|':
    case '(':
    case ')':
    case '?':
    case ':':
    case ',':
    case '.':
        return true;
    default:
        return static_cast<unsigned char>(c) <= ' ';
    }
}

bool IsParameterName(std::string_view name)
{
    if (name.size() <= 2 || name.substr(0, 2) != ParamPrefix)
        return false;
    for (const char c : name.substr(2))
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

void ConfigureParser(mu::Parser& p)
{
    p.DefineConst("pi", 3.141592653589793238462643);
    p.DefineConst("e", 2.718281828459045235360287);
    p.DefineFun("floor", Floor);
    p.DefineFun("ceil", Ceil);
    p.DefineFun("trunc", Trunc);
    p.DefineFun("mod", Mod);
}

namespace {

// Every name the parser knows: its functions and constants, ours among them.
const std::unordered_set<std::string>& KnownNames()
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> n;
        mu::Parser p;
        ConfigureParser(p);
        for (const auto& f : p.GetFunDef())
            n.insert(f.first);
        for (const auto& c : p.GetConst())
            n.insert(c.first);
        return n;
    }();
    return names;
}

} // namespace

bool CanBeEquation(const std::string& shape)
{
    const auto& known = KnownNames();
    for (std::size_t i = 0; i < shape.size();) {
        const char c = shape[i];
        if (IsNameStart(static_cast<unsigned char>(c))) {
            const std::size_t start = i;
            while (i < shape.size() && IsNameChar(static_cast<unsigned char>(shape[i])))
                ++i;
            const std::string_view name(shape.data() + start, i - start);
            if (!IsParameterName(name) && known.find(std::string(name)) == known.end())
                return false;
            continue;
        }
        if (!IsEquationMark(c))
            return false;
        ++i;
    }
    return true;
}

std::string ParameterName(std::size_t index)
{
    return ParamPrefix + std::to_string(index);
}

bool SplitShape(const char16_t* text, std::string& shape, std::vector<double>& numbers)
{
    shape.clear();
    numbers.clear();
    char digits[64];
    std::size_t i = 0;
    while (text[i] != u'\0') {
        const char16_t c = text[i];
        if (c >= 0x80 || c == u'"')
            return false;
        if (IsNameStart(c)) {
            const std::size_t start = i;
            while (IsNameChar(text[i]))
                ++i;
            if (i - start >= 2 && text[start] == u'_' && text[start + 1] == u'z')
                return false;
            for (std::size_t k = start; k < i; ++k)
                shape.push_back(static_cast<char>(text[k]));
            continue;
        }
        if (IsDigit(c) || (c == u'.' && IsDigit(text[i + 1]))) {
            const std::size_t start = i;
            while (IsDigit(text[i]))
                ++i;
            if (text[i] == u'.') {
                ++i;
                while (IsDigit(text[i]))
                    ++i;
            }
            // An exponent only when digits follow, so "2e" stays a number next to a name.
            if (text[i] == u'e' || text[i] == u'E') {
                std::size_t j = i + 1;
                if (text[j] == u'+' || text[j] == u'-')
                    ++j;
                if (IsDigit(text[j])) {
                    i = j;
                    while (IsDigit(text[i]))
                        ++i;
                }
            }
            const std::size_t length = i - start;
            if (length < sizeof digits) {
                for (std::size_t k = 0; k < length; ++k)
                    digits[k] = static_cast<char>(text[start + k]);
                numbers.push_back(ReadNumber(digits, digits + length));
            } else {
                std::string longDigits;
                for (std::size_t k = start; k < i; ++k)
                    longDigits.push_back(static_cast<char>(text[k]));
                numbers.push_back(ReadNumber(longDigits.data(), longDigits.data() + length));
            }
            // Spaces keep the parameter apart from its neighbours: "2pi" must stay an error
            // and not become one long name.
            shape.push_back(' ');
            shape += ParamPrefix;
            shape += std::to_string(numbers.size() - 1);
            shape.push_back(' ');
            continue;
        }
        shape.push_back(static_cast<char>(c));
        ++i;
    }
    return true;
}

struct TShapeCache::TEntry
{
    std::string Shape;
    std::unique_ptr<double[]> Parameters; // the parser holds their addresses
    std::size_t ParameterCount = 0;
    std::unique_ptr<mu::Parser> Parser;
    bool Parsed = false; // the first evaluation parsed the shape
    bool Usable = true;  // false: the shape does not parse or gives several results
};

TShapeCache::TShapeCache() = default;
TShapeCache::~TShapeCache() = default;

std::unique_ptr<TShapeCache::TEntry> TShapeCache::MakeEntry(const std::string& shape,
                                                            std::size_t parameters)
{
    auto entry = std::make_unique<TEntry>();
    entry->Shape = shape;
    entry->ParameterCount = parameters;
    entry->Parameters = std::make_unique<double[]>(parameters == 0 ? 1 : parameters);
    entry->Parser = std::make_unique<mu::Parser>();
    mu::Parser& p = *entry->Parser;
    ConfigureParser(p);
    for (std::size_t k = 0; k < parameters; ++k)
        p.DefineVar(ParameterName(k), &entry->Parameters[k]);
    p.SetExpr(shape);
    return entry;
}

double TShapeCache::Evaluate(TEntry& entry, double fallback)
{
    if (!entry.Usable)
        return fallback;
    for (std::size_t k = 0; k < entry.ParameterCount; ++k)
        entry.Parameters[k] = m_numbers[k];
    double value;
    try {
        value = entry.Parser->Eval();
    } catch (const mu::Parser::exception_type&) {
        // Errors come from parsing the shape; the numbers play no part in them, so the shape
        // stays refused for every later text of the same form.
        if (!entry.Parsed)
            entry.Usable = false;
        return fallback;
    }
    if (!entry.Parsed) {
        entry.Parsed = true;
        // "1,5" would give two results and answer the last; a comma list is no single value.
        if (entry.Parser->GetNumResults() != 1) {
            entry.Usable = false;
            return fallback;
        }
    }
    return std::isfinite(value) ? value : fallback;
}

double TShapeCache::Calc(const char16_t* text, double fallback)
{
    if (!SplitShape(text, m_shape, m_numbers))
        return fallback;

    // The usual case: the same shape as the call before.
    if (!m_entries.empty() && m_entries.front()->Shape == m_shape)
        return Evaluate(*m_entries.front(), fallback);

    // A text with a name or a character no equation has cannot parse: it gets its fallback
    // without a parser made and an error thrown for it, which a file of junk would pay for
    // every cell.
    if (!CanBeEquation(m_shape))
        return fallback;

    if (m_shape.size() > LongestKeptShape) {
        auto entry = MakeEntry(m_shape, m_numbers.size());
        return Evaluate(*entry, fallback);
    }

    auto found = m_index.find(m_shape);
    if (found != m_index.end()) {
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return Evaluate(*m_entries.front(), fallback);
    }

    if (m_entries.size() >= Capacity) {
        m_index.erase(m_entries.back()->Shape);
        m_entries.pop_back();
    }
    m_entries.push_front(MakeEntry(m_shape, m_numbers.size()));
    m_index.emplace(m_shape, m_entries.begin());
    return Evaluate(*m_entries.front(), fallback);
}

} // namespace zantor
