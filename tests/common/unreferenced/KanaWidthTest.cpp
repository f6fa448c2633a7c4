/*
 * Compares Japanese and Latin text before and after conversion between full and half width and
 * between the two kana scripts. The table drives the flag-based mapping directly, and the other
 * tests cover the wrappers that leave chosen characters or strings as they are.
 */
#include "common/unreferenced/KanaWidth.h"

#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

TEST(KanaWidth, EmptyTextStaysEmpty)
{
    EXPECT_EQ(ToFullWidth(QString()), QString());
    EXPECT_EQ(ToKatakana(QString()), QString());
    EXPECT_EQ(ToHiragana(QString()), QString());
    EXPECT_EQ(ToHalfWidthExcept(QString(), nullptr, u"a"_qs), QString());
    EXPECT_EQ(ToHalfWidthKeepKana(QString()), QString());
    EXPECT_EQ(HalfKanaToFullWidth(QString()), QString());
}

TEST(KanaWidth, MapsBetweenWidthsAndKanas)
{
    // Voiced kana change length: a half-width base and its mark join into one full-width letter,
    // and split again on the way back. Opposite flags together, unknown flags and no flags all
    // give an empty text.
    const struct
    {
        unsigned flags;
        QString text;
        QString expected;
    } cases[] = {
        {LCMAP_FULLWIDTH, u"Ab1 ~\\"_qs, u"Ａｂ１　～＼"_qs},
        {LCMAP_FULLWIDTH, u"ｶﾞｷﾞｸ ﾊﾟｳﾞ"_qs, u"ガギク　パヴ"_qs},
        {LCMAP_FULLWIDTH, u"ｱﾞﾞ｡｢｣､･ｰ"_qs, u"ア゛゛。「」、・ー"_qs}, // a mark without a voiced form
        {LCMAP_FULLWIDTH, u"¥¢"_qs, u"￥￠"_qs},
        {LCMAP_HALFWIDTH, u"Ａｂ１　～"_qs, u"Ab1 ~"_qs},
        {LCMAP_HALFWIDTH, u"ガパアー。「」ヴ"_qs, u"ｶﾞﾊﾟｱｰ｡｢｣ｳﾞ"_qs},
        {LCMAP_HALFWIDTH, u"ひらがな漢字"_qs, u"ひらがな漢字"_qs},
        {LCMAP_KATAKANA, u"ひらがなゝ abc"_qs, u"ヒラガナヽ abc"_qs},
        {LCMAP_HIRAGANA, u"カタカナヴヷ"_qs, u"かたかなゔヷ"_qs},
        {LCMAP_KATAKANA | LCMAP_HALFWIDTH, u"がっこう"_qs, u"ｶﾞｯｺｳ"_qs},
        {LCMAP_HALFWIDTH | LCMAP_FULLWIDTH, u"a"_qs, u""_qs},
        {LCMAP_HIRAGANA | LCMAP_KATAKANA, u"a"_qs, u""_qs},
        {0x1, u"a"_qs, u""_qs},
        {0, u"a"_qs, u""_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapString(c.text, c.flags), c.expected) << c.text.toStdString() << " " << c.flags;
}

TEST(KanaWidth, HalfWidthKeepsKanaAndJapanesePunctuation)
{
    // The wide tilde stays here, although the plain half-width mapping turns it into "~".
    EXPECT_EQ(ToHalfWidthKeepKana(u"ＡＢＣ１２３ガー～、。「」＠"_qs), u"ABC123ガー～、。「」@"_qs);
}

TEST(KanaWidth, ProtectedStringsAndCharactersSurvive)
{
    TStringList list;
    // Twelve entries are needed to reach the two-digit indexes 10 and 11, which start with the
    // digit of entry 1.
    for (int i = 0; i < 12; ++i)
        list.Add(QString(QChar(char16_t(0xFF21 + i))) + u"１"_qs); // Ａ１, Ｂ１, ...
    // The unprotected letter after each entry must become narrow while the entry itself stays
    // wide.
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        text += list[i] + u"Ｚ"_qs;
    QString expected;
    for (int i = 0; i < list.Count(); ++i)
        expected += list[i] + u"Z"_qs;
    // Entry 1 and entry 10 must not be mixed up by their stand-ins.
    EXPECT_EQ(ToHalfWidthExcept(text, &list, QString()).toStdString(), expected.toStdString());
    EXPECT_EQ(ToHalfWidthExcept(u"ＡＢＣ"_qs, nullptr, u"Ｂ"_qs), u"AＢC"_qs);
}

TEST(KanaWidth, OnlyHalfWidthKanaRunsAreWidened)
{
    // Blanks, "!" and the Latin letters keep their width, which a full-width mapping of the whole
    // text would not allow.
    EXPECT_EQ(HalfKanaToFullWidth(u"abc ｶﾞｯｺｳ Ａｂ ひら ﾊﾟ!"_qs), u"abc ガッコウ Ａｂ ひら パ!"_qs);
}

} // namespace
