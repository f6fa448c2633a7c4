#include "encoding/CodeTables.h"

namespace {

bool g_kanaMapsFilled = false;

KanaCodeMap& MutableDakutenKanaMap()
{
    static KanaCodeMap map;
    return map;
}

KanaCodeMap& MutableHandakutenKanaMap()
{
    static KanaCodeMap map;
    return map;
}

} // namespace

const KanaCodeMap& DakutenKanaMap()
{
    return MutableDakutenKanaMap();
}

const KanaCodeMap& HandakutenKanaMap()
{
    return MutableHandakutenKanaMap();
}

void InitEncodingTables()
{
    if (g_kanaMapsFilled)
        return;
    g_kanaMapsFilled = true;

    KanaCodeMap& voiced = MutableDakutenKanaMap();
    voiced.emplace(0x33, 0x2574); // ｳ -> ヴ
    // ｶ..ﾄ -> ガ..ド. Each voiced form follows its plain form, but the small ッ sits before ツ,
    // so from ヅ on the codes are one further along.
    for (std::int32_t k = 0x36; k <= 0x44; ++k)
        voiced.emplace(k, 0x252C + 2 * (k - 0x36) + (k >= 0x42 ? 1 : 0));
    // ﾊ..ﾎ -> バ..ボ: here each plain form has a voiced and a semi-voiced form after it.
    for (std::int32_t k = 0x4A; k <= 0x4E; ++k)
        voiced.emplace(k, 0x2550 + 3 * (k - 0x4A));

    KanaCodeMap& semiVoiced = MutableHandakutenKanaMap();
    for (std::int32_t k = 0x4A; k <= 0x4E; ++k)
        semiVoiced.emplace(k, 0x2551 + 3 * (k - 0x4A));
}
