// One JIS converter on any bytes, from any starting shift state, fed in two pieces: it never
// fails or hangs, a finished conversion leaves nothing pending, and (for the converters whose
// result must not depend on how the input arrives) two pieces give the same text as one.

#include "encoding/CodeTables.h"
#include "encoding/JisConverters.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

#if defined(KV_FUZZ_SJIS_TO_JIS)
constexpr auto kConvert = ConvertSjisToJis;
constexpr auto kFinish = FinishJisOutput;
constexpr bool kSplitInvariant = true;
#elif defined(KV_FUZZ_EUC_TO_JIS)
constexpr auto kConvert = ConvertEucToJis;
constexpr auto kFinish = FinishJisOutput;
constexpr bool kSplitInvariant = true;
#elif defined(KV_FUZZ_JIS_TO_SJIS)
constexpr auto kConvert = ConvertJisToSjis;
constexpr auto kFinish = FlushPending;
constexpr bool kSplitInvariant = true;
#elif defined(KV_FUZZ_JIS_TO_EUC)
constexpr auto kConvert = ConvertJisToEuc;
constexpr auto kFinish = FlushPending;
constexpr bool kSplitInvariant = true;
#elif defined(KV_FUZZ_WIDEN_JIS_KANA)
constexpr auto kConvert = WidenJisKana;
constexpr auto kFinish = FinishWidenJisKana;
constexpr bool kSplitInvariant = true;
#else
#error "define the converter to fuzz"
#endif

CodeConverter Run(JisMode mode, JisMode outputMode, const std::string& first, const std::string& second)
{
    CodeConverter cv;
    cv.Mode = mode;
    cv.OutputMode = outputMode;
    cv.Pending = first;
    kConvert(cv);
    cv.Pending += second;
    kConvert(cv);
    kFinish(cv);
    return cv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InitEncodingTables();
    if (size < 2)
        return 0;
    const auto mode = static_cast<JisMode>(data[0] % 5);
    const auto outputMode = static_cast<JisMode>((data[0] / 5) % 5);
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t cut = input.empty() ? 0 : data[1] % (input.size() + 1);

    const CodeConverter whole = Run(mode, outputMode, input, "");
    const CodeConverter split = Run(mode, outputMode, input.substr(0, cut), input.substr(cut));
    if (!whole.Pending.empty() || !split.Pending.empty())
        std::abort();
    if (kSplitInvariant && whole.Output != split.Output)
        std::abort();
    return 0;
}
