#include "encoding/JisConverters.h"

#include "encoding/Analyzers.h"
#include "encoding/CodeTables.h"
#include "encoding/TextEncoding.h"

#include <string_view>

// All converters run in passes: a pass collects output in a chunk until a character needs
// another shift state, an escape sequence or shift byte changes the input's state, or the chunk
// is full; then the chunk goes to Output together with any switch sequence. A pass that stops on
// a character which is not complete yet leaves it, and everything after it, in Pending.

const std::uint16_t KanaWidthTable[63] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, // ｡｢｣､･ｦｧｨ
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C, // ｩｪｫｬｭｮｯｰ
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F, // ｱｲｳｴｵｶｷｸ
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, // ｹｺｻｼｽｾｿﾀ
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, // ﾁﾂﾃﾄﾅﾆﾇﾈ
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F, // ﾉﾊﾋﾌﾍﾎﾏﾐ
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A, // ﾑﾒﾓﾔﾕﾖﾗﾘ
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,         // ﾙﾚﾛﾜﾝﾞﾟ
};

namespace {

constexpr std::size_t kChunkLimit = 1000;

enum class Step
{
    Next,    // the rule consumed bytes; go on in this pass
    EndPass, // the pass ends here (a state change, a switch is due, or the character is incomplete)
};

// The bytes that put ISO-2022-JP output into mode `to`, judged by the mode being left.
void AppendSwitch(std::string& out, JisMode from, JisMode to)
{
    switch (to) {
    case ModeAscii:
        if (from == ModeShiftKatakana)
            out += ShiftOut;
        else
            out += EscAscii;
        break;
    case ModeJisX0208:
        out += EscJisX0208;
        break;
    case ModeKatakana:
        out += EscJisKana;
        break;
    case ModeJisX0212:
        out += EscJisX0212;
        break;
    case ModeShiftKatakana:
        out += ShiftIn;
        break;
    }
}

// One conversion call. `stop` tells at the start of a pass whether the bytes from pos on must
// wait for more input; `rule` converts the character at pos into the chunk. `state` is the
// output shift state that rules compare against (Mode for the converters that write JIS,
// OutputMode for the kana widening); rules that need another state set `target` and end the pass.
template <typename Stop, typename Rule>
void RunPasses(CodeConverter& cv, JisMode& state, Stop stop, Rule rule)
{
    const std::string input = std::move(cv.Pending);
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t size = input.size();
    std::size_t pos = 0;
    JisMode target = state;
    std::string chunk;
    chunk.reserve(1024);
    while (pos < size && !stop(bytes + pos, size - pos)) {
        chunk.clear();
        const std::size_t passStart = pos;
        while (pos < size && chunk.size() < kChunkLimit) {
            if (rule(bytes, size, pos, chunk, target) == Step::EndPass)
                break;
        }
        cv.Output += chunk;
        const bool switched = target != state;
        if (switched) {
            AppendSwitch(cv.Output, state, target);
            state = target;
        }
        // Every rule either consumes, asks for a switch or leaves an incomplete character that
        // the stop test catches; this only guards against a loop if that ever stops holding.
        if (pos == passStart && !switched && chunk.empty())
            break;
    }
    cv.Pending.assign(input, pos, std::string::npos);
}

// True when the output is in mode `m` already; otherwise asks for the switch to `m`, and the
// caller ends the pass so that the switch is written before the character.
bool Needs(JisMode current, JisMode m, JisMode& target)
{
    if (current == m)
        return true;
    target = m;
    return false;
}

void Put(std::string& chunk, std::uint32_t b)
{
    chunk += static_cast<char>(b & 0xFF);
}

} // namespace

void FlushPending(CodeConverter& cv)
{
    cv.Output.append(cv.Pending.size(), NarrowReplacement[0]);
    cv.Pending.clear();
}

void FinishJisOutput(CodeConverter& cv)
{
    if (cv.Mode == ModeJisX0208 || cv.Mode == ModeKatakana || cv.Mode == ModeJisX0212) {
        cv.Output += EscAscii;
        cv.Mode = ModeAscii;
    } else if (cv.Mode == ModeShiftKatakana) {
        cv.Output += ShiftOut;
        cv.Mode = ModeAscii;
    }
    FlushPending(cv);
}

void ConvertSjisToJis(CodeConverter& cv)
{
    auto stop = [](const unsigned char* p, std::size_t rem) { return rem == 1 && IsSjisLeadByte(p[0]); };
    auto rule = [&cv](const unsigned char* p, std::size_t size, std::size_t& pos, std::string& chunk,
                      JisMode& target) {
        const std::uint32_t c = p[pos];
        if (!IsSjisLeadByte(c)) {
            if (c >= 0xA1 && c <= 0xDF) {
                if (!Needs(cv.Mode, ModeKatakana, target))
                    return Step::EndPass;
                Put(chunk, c - 0x80);
            } else {
                // ASCII, control bytes, and the unused 0x80, 0xA0, 0xFD..0xFF pass through.
                if (!Needs(cv.Mode, ModeAscii, target))
                    return Step::EndPass;
                Put(chunk, c);
            }
            pos += 1;
            return Step::Next;
        }
        if (pos + 1 >= size)
            return Step::EndPass;
        const std::uint32_t t = p[pos + 1];
        if (IsSjisTrailByte(t)) {
            if (c >= 0xFA) {
                // IBM extensions have no place in the Shift_JIS arithmetic; they go to the JIS
                // position of the same character where it has one.
                const std::int32_t v = CodeTableLookup(SjisIbmToEucTable, std::int32_t(c * 256 + t));
                if (v != 0) {
                    if (!Needs(cv.Mode, ModeJisX0208, target))
                        return Step::EndPass;
                    Put(chunk, (std::uint32_t(v) >> 8) & 0x7F);
                    Put(chunk, std::uint32_t(v) & 0x7F);
                } else {
                    // A well-formed pair in an empty cell is one unknown character: both bytes
                    // go, or its trail byte would be read as the start of the next character.
                    if (!Needs(cv.Mode, ModeAscii, target))
                        return Step::EndPass;
                    chunk += NarrowReplacement;
                }
                pos += 2;
                return Step::Next;
            } else {
                if (!Needs(cv.Mode, ModeJisX0208, target))
                    return Step::EndPass;
                std::uint32_t j1 = c < 0xA0 ? c - 0x70 : c - 0xB0;
                const std::uint32_t u = t >= 0x80 ? t - 1 : t;
                std::uint32_t j2;
                j1 = 2 * j1;
                if (u >= 0x9E) {
                    j2 = u - 0x7D;
                } else {
                    j1 -= 1;
                    j2 = u - 0x1F;
                }
                Put(chunk, j1);
                Put(chunk, j2);
                pos += 2;
                return Step::Next;
            }
        }
        // A bad pair: only the lead byte goes; the second byte starts the next character.
        if (!Needs(cv.Mode, ModeAscii, target))
            return Step::EndPass;
        chunk += NarrowReplacement;
        pos += 1;
        return Step::Next;
    };
    RunPasses(cv, cv.Mode, stop, rule);
}

void ConvertEucToJis(CodeConverter& cv)
{
    auto stop = [](const unsigned char* p, std::size_t rem) {
        return (rem == 1 && IsEucLeadByte(p[0])) || (rem < 3 && IsEucSs3(p[0]));
    };
    auto rule = [&cv](const unsigned char* p, std::size_t size, std::size_t& pos, std::string& chunk,
                      JisMode& target) {
        const std::uint32_t c = p[pos];
        if (IsEucLeadByte(c)) {
            if (pos + 1 >= size)
                return Step::EndPass;
            const std::uint32_t t = p[pos + 1];
            if (c == 0x8E && t >= 0xA1 && t <= 0xDF) {
                if (!Needs(cv.Mode, ModeKatakana, target))
                    return Step::EndPass;
                Put(chunk, t - 0x80);
            } else if (t >= 0x80) {
                if (!Needs(cv.Mode, ModeJisX0208, target))
                    return Step::EndPass;
                Put(chunk, c & 0x7F);
                Put(chunk, t & 0x7F);
            } else {
                if (!Needs(cv.Mode, ModeAscii, target))
                    return Step::EndPass;
                chunk += NarrowReplacement;
                pos += 1;
                return Step::Next;
            }
            pos += 2;
            return Step::Next;
        }
        if (IsEucSs3(c)) {
            if (size - pos < 3)
                return Step::EndPass;
            const std::uint32_t t1 = p[pos + 1];
            const std::uint32_t t2 = p[pos + 2];
            if (t1 >= 0x80 && t2 >= 0x80) {
                if (!Needs(cv.Mode, ModeJisX0212, target))
                    return Step::EndPass;
                Put(chunk, t1 & 0x7F);
                Put(chunk, t2 & 0x7F);
            } else {
                if (!Needs(cv.Mode, ModeAscii, target))
                    return Step::EndPass;
                chunk += NarrowReplacement;
            }
            pos += 3;
            return Step::Next;
        }
        if (!Needs(cv.Mode, ModeAscii, target))
            return Step::EndPass;
        Put(chunk, c);
        pos += 1;
        return Step::Next;
    };
    RunPasses(cv, cv.Mode, stop, rule);
}

namespace {

bool StartsWith(const unsigned char* p, std::size_t rem, std::string_view what)
{
    return rem >= what.size() && std::string_view(reinterpret_cast<const char*>(p), what.size()) == what;
}

constexpr std::string_view kEscX0212Start{"\x1B$(", 3};

// Reading ISO-2022-JP. The input's shift state lives in Mode; the output needs no switches, so
// the rules never ask for one. A character is complete as soon as its bytes are there: a pair in
// the two-byte modes, one byte in the katakana modes.
template <typename WritePair, typename WriteX0212, typename WriteKana>
void ReadJis(CodeConverter& cv, WritePair writePair, WriteX0212 writeX0212, WriteKana writeKana)
{
    // Only a truly unfinished tail waits: the first byte of a pair, or part of an escape
    // sequence. A lone shift byte or katakana byte is complete and is converted now, so that the
    // result does not depend on where the input was cut.
    auto stop = [&cv](const unsigned char* p, std::size_t rem) {
        const bool shiftByte = p[0] == std::uint8_t(ShiftIn) || p[0] == std::uint8_t(ShiftOut);
        return (rem == 1 && (cv.Mode == ModeJisX0208 || cv.Mode == ModeJisX0212) && !shiftByte) ||
               (rem < 3 && p[0] == 0x1B) || (rem < 4 && StartsWith(p, rem, kEscX0212Start));
    };
    auto rule = [&](const unsigned char* p, std::size_t size, std::size_t& pos, std::string& chunk,
                    JisMode&) {
        const std::uint32_t c = p[pos];
        const std::size_t rem = size - pos;
        if (c == 0x1B) {
            if (rem < 3)
                return Step::EndPass;
            const unsigned char* q = p + pos;
            // ESC ( J (JIS X 0201 Roman) differs from ASCII in two symbols only; both readers take
            // it as the return to one-byte text, so the text after it is not read as kanji pairs.
            if (StartsWith(q, rem, EscAscii) || StartsWith(q, rem, EscJisRoman)) {
                cv.Mode = ModeAscii;
                pos += 3;
            } else if (StartsWith(q, rem, EscJisX0208)) {
                cv.Mode = ModeJisX0208;
                pos += 3;
            } else if (StartsWith(q, rem, EscJisKana)) {
                cv.Mode = ModeKatakana;
                pos += 3;
            } else if (StartsWith(q, rem, kEscX0212Start) && rem < 4) {
                return Step::EndPass;
            } else if (StartsWith(q, rem, EscJisX0212)) {
                cv.Mode = ModeJisX0212;
                pos += 4;
            } else {
                pos += 3; // an unknown sequence is dropped; the mode stays
            }
            return Step::EndPass;
        }
        if (c == std::uint32_t(ShiftOut)) {
            cv.Mode = ModeAscii;
            pos += 1;
            return Step::EndPass;
        }
        if (c == std::uint32_t(ShiftIn)) {
            cv.Mode = ModeShiftKatakana;
            pos += 1;
            return Step::EndPass;
        }
        switch (cv.Mode) {
        case ModeJisX0208:
            // Inside a two-byte mode any two bytes form a pair, line breaks included.
            if (rem < 2)
                return Step::EndPass;
            pos += writePair(chunk, c, std::uint32_t(p[pos + 1]));
            return Step::Next;
        case ModeJisX0212:
            if (rem < 2)
                return Step::EndPass;
            writeX0212(chunk, c, std::uint32_t(p[pos + 1]));
            pos += 2;
            return Step::Next;
        case ModeKatakana:
        case ModeShiftKatakana:
            writeKana(chunk, c);
            pos += 1;
            return Step::Next;
        case ModeAscii:
        default:
            Put(chunk, c);
            pos += 1;
            return Step::Next;
        }
    };
    JisMode noSwitch = cv.Mode;
    RunPasses(cv, noSwitch, stop, rule);
}

} // namespace

void ConvertJisToSjis(CodeConverter& cv)
{
    auto writePair = [](std::string& chunk, std::uint32_t c, std::uint32_t t) -> std::size_t {
        const std::uint32_t e = ((c << 8) | t) | 0x8080;
        if (e >= 0xF9A1 && e <= 0xFCFE) {
            // Rows 89..92 hold the NEC-selected IBM extensions; code page 932 writes them with
            // the IBM codes.
            const std::int32_t v = CodeTableLookup(EucToSjisIbmTable, std::int32_t(e));
            if (v != 0) {
                Put(chunk, std::uint32_t(v) >> 8);
                Put(chunk, std::uint32_t(v));
                return 2;
            }
            // ￢ (row 92, 7C7B) has no IBM code of its own, since the IBM ￢ is the row 2 one;
            // its NEC-selected code EEF9, which the arithmetic below gives, is in code page 932
            // all the same. The other pairs without an IBM code are empty cells: the pair is
            // one unknown character, and consuming it whole keeps the pairs after it aligned.
            if (e != 0xFCFB) {
                chunk += NarrowReplacement;
                return 2;
            }
        }
        std::uint32_t s2;
        if (c & 1) {
            s2 = t + 0x1F;
            if (s2 >= 0x7F)
                s2 += 1;
        } else {
            s2 = t + 0x7E;
        }
        std::uint32_t s1 = ((c - 0x21) >> 1) + 0x81;
        if (s1 >= 0xA0)
            s1 += 0x40;
        Put(chunk, s1);
        Put(chunk, s2);
        return 2;
    };
    auto writeX0212 = [](std::string& chunk, std::uint32_t, std::uint32_t) { chunk += NarrowReplacement; };
    auto writeKana = [](std::string& chunk, std::uint32_t c) { Put(chunk, c + 0x80); };
    ReadJis(cv, writePair, writeX0212, writeKana);
}

void ConvertJisToEuc(CodeConverter& cv)
{
    auto writePair = [](std::string& chunk, std::uint32_t c, std::uint32_t t) -> std::size_t {
        Put(chunk, c | 0x80);
        Put(chunk, t | 0x80);
        return 2;
    };
    auto writeX0212 = [](std::string& chunk, std::uint32_t c, std::uint32_t t) {
        Put(chunk, 0x8F);
        Put(chunk, c | 0x80);
        Put(chunk, t | 0x80);
    };
    auto writeKana = [](std::string& chunk, std::uint32_t c) {
        Put(chunk, 0x8E);
        Put(chunk, c + 0x80);
    };
    ReadJis(cv, writePair, writeX0212, writeKana);
}

namespace {

std::int32_t KanaMapEntry(const KanaCodeMap& map, std::uint32_t k)
{
    const auto it = map.find(std::int32_t(k));
    return it == map.end() ? 0 : it->second;
}

} // namespace

namespace {

// `final`: no more input follows, so a katakana that could still take a mark is taken alone.
void WidenJisKana(CodeConverter& cv, bool final)
{
    const KanaCodeMap& voiced = DakutenKanaMap();
    const KanaCodeMap& semiVoiced = HandakutenKanaMap();
    // Only a truly unfinished tail waits, as in ReadJis: the first byte of a pair or part of an
    // escape sequence. A shift byte is complete whatever the mode, so the result does not
    // depend on where the input was cut.
    auto stop = [&](const unsigned char* p, std::size_t rem) {
        const bool shiftByte = p[0] == std::uint8_t(ShiftIn) || p[0] == std::uint8_t(ShiftOut);
        if (rem == 1 && cv.Mode == ModeJisX0208 && !shiftByte)
            return true;
        // A katakana that can take a mark waits: the mark may come with the next input.
        if (!final && rem == 1 && cv.Mode != ModeAscii && cv.Mode != ModeJisX0208 &&
            KanaMapEntry(voiced, p[0]) != 0)
            return true;
        return rem < 3 && p[0] == 0x1B;
    };
    auto rule = [&](const unsigned char* p, std::size_t size, std::size_t& pos, std::string& chunk,
                    JisMode& target) {
        const std::uint32_t c = p[pos];
        const std::size_t rem = size - pos;
        if (c == 0x1B) {
            if (rem < 3)
                return Step::EndPass;
            const unsigned char* q = p + pos;
            // Only the three designations this text can carry are known here; anything else
            // (JIS X 0212 included) loses its first three bytes.
            if (StartsWith(q, rem, EscAscii))
                cv.Mode = ModeAscii;
            else if (StartsWith(q, rem, EscJisX0208))
                cv.Mode = ModeJisX0208;
            else if (StartsWith(q, rem, EscJisKana))
                cv.Mode = ModeKatakana;
            pos += 3;
            return Step::EndPass;
        }
        if (c == std::uint32_t(ShiftOut)) {
            cv.Mode = ModeAscii;
            pos += 1;
            return Step::EndPass;
        }
        if (c == std::uint32_t(ShiftIn)) {
            cv.Mode = ModeShiftKatakana;
            pos += 1;
            return Step::EndPass;
        }
        if (cv.Mode == ModeJisX0208) {
            if (rem < 2)
                return Step::EndPass;
            if (!Needs(cv.OutputMode, ModeJisX0208, target))
                return Step::EndPass;
            Put(chunk, c);
            Put(chunk, p[pos + 1]);
            pos += 2;
            return Step::Next;
        }
        if (cv.Mode == ModeAscii) {
            if (!Needs(cv.OutputMode, ModeAscii, target))
                return Step::EndPass;
            Put(chunk, c);
            pos += 1;
            return Step::Next;
        }
        // A katakana mode.
        if (c < 0x21 || c > 0x5F) {
            if (!Needs(cv.OutputMode, ModeAscii, target))
                return Step::EndPass;
            chunk += NarrowReplacement;
            pos += 1;
            return Step::Next;
        }
        std::int32_t w = KanaMapEntry(voiced, c);
        std::size_t length = 1;
        if (w != 0 && rem < 2 && final) {
            w = 0;
        } else if (w != 0) {
            if (rem < 2)
                return Step::EndPass;
            const std::uint32_t next = p[pos + 1];
            if (next == 0x5E) {
                length = 2;
            } else if (next == 0x5F && KanaMapEntry(semiVoiced, c) != 0) {
                w = KanaMapEntry(semiVoiced, c);
                length = 2;
            } else {
                w = 0;
            }
        }
        if (w == 0)
            w = KanaWidthTable[c - 0x21];
        if (!Needs(cv.OutputMode, ModeJisX0208, target))
            return Step::EndPass;
        Put(chunk, std::uint32_t(w) >> 8);
        Put(chunk, std::uint32_t(w));
        pos += length;
        return Step::Next;
    };
    RunPasses(cv, cv.OutputMode, stop, rule);
}

} // namespace

void WidenJisKana(CodeConverter& cv)
{
    WidenJisKana(cv, false);
}

void FinishWidenJisKana(CodeConverter& cv)
{
    WidenJisKana(cv, true);
    if (cv.OutputMode != ModeAscii) {
        AppendSwitch(cv.Output, cv.OutputMode, ModeAscii);
        cv.OutputMode = ModeAscii;
    }
    FlushPending(cv);
}
