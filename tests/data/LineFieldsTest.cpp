#include "data/LineFields.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StringList.h"
#include "tests/data/DataFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <bit>
#include <cstdint>
#include <random>
#include <string>

namespace {

QStringList Fields(const TLineFields& f)
{
    QStringList out;
    for (int i = 0; i < f.Count(); ++i)
        out.append(f.Field(i).toString());
    return out;
}

QStringList ListFields(TDataFileType type, const QString& line)
{
    TDataFileFormat format;
    format.Type = type;
    TStringList list;
    SplitDataLine(format, line, list);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list.Strings(i));
    return out;
}

// The in-place cut must give exactly the cells of the list splitter.
TEST(LineFields, CutsLikeTheListSplitter)
{
    const std::vector<TDataFileType> types = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                              DataFileTypes::Book};
    const std::vector<QString> lines = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("1,2,3"),
        QStringLiteral("  1.5   2,3 "),
        QStringLiteral("1, 2"),
        QStringLiteral(",a,,b,"),
        QStringLiteral("a , ,b"),
        QStringLiteral("1\t2\t\t3"),
        QStringLiteral("x,"),
        QStringLiteral("\x01"
                       "a\x1f"
                       "b"),
        QString::fromUtf16(u"1 2\u00003 4"),
    };
    for (TDataFileType type : types) {
        for (const QString& line : lines) {
            SCOPED_TRACE(testing::Message() << type << " [" << line.toStdString() << "]");
            TLineFields f;
            ASSERT_TRUE(f.Split(line, type));
            EXPECT_EQ(Fields(f), ListFields(type, line));
            // The same line held as ASCII bytes.
            const QByteArray bytes = line.toLatin1();
            ASSERT_TRUE(f.Split(QLatin1StringView(bytes), type));
            EXPECT_EQ(Fields(f), ListFields(type, line));
        }
    }
}

TEST(LineFields, RandomLinesCutLikeTheListSplitter)
{
    const char16_t alphabet[] = {u'1', u'.', u',', u' ', u'\t', u'x', u'\r', 0, u'\u3042', u'"'};
    std::mt19937 random(20261212);
    const std::vector<TDataFileType> types = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                              DataFileTypes::Book};
    TLineFields f;
    TStringList list;
    int quoted = 0;
    for (int i = 0; i < 4000; ++i) {
        QString line;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k)
            line.append(QChar(alphabet[random() % std::size(alphabet)]));
        const TDataFileType type = types[static_cast<std::size_t>(i) % types.size()];
        SCOPED_TRACE(testing::Message() << type << " [" << line.toStdString() << "]");
        // ASCII lines are also cut as bytes, the way a plain ASCII file is held.
        const QByteArray bytes = line.toLatin1();
        const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii && f.Split(QLatin1StringView(bytes), type)) {
            ASSERT_EQ(Fields(f), ListFields(type, line));
        }
        if (!f.Split(line, type)) {
            // Only a line with a quote is left to the list splitter; adopted, it is the same.
            EXPECT_TRUE(line.contains(u'"'));
            TDataFileFormat format;
            format.Type = type;
            f.Adopt(SplitDataLine(format, line, list));
            ++quoted;
        }
        ASSERT_EQ(Fields(f), ListFields(type, line));
    }
    EXPECT_GT(quoted, 0);
}

// Cut short, both cuts keep exactly the leading fields of the full cut; a quote after the
// kept fields no longer sends the line to the list splitter.
TEST(LineFields, ACutShortKeepsTheLeadingFieldsOfTheFullCut)
{
    const char16_t alphabet[] = {u'1', u',', u',', u' ', u'\t', u'x', 0, u'"', u'\u3042'};
    std::mt19937 random(20261213);
    const std::vector<TDataFileType> types = {DataFileTypes::Comma, DataFileTypes::Tab, DataFileTypes::Space,
                                              DataFileTypes::Book};
    TLineFields f;
    TStringList list;
    int quotedLate = 0;
    for (int i = 0; i < 4000; ++i) {
        QString line;
        const int length = static_cast<int>(random() % 16);
        for (int k = 0; k < length; ++k)
            line.append(QChar(alphabet[random() % std::size(alphabet)]));
        const TDataFileType type = types[static_cast<std::size_t>(i) % types.size()];
        const int most = static_cast<int>(random() % 5);
        SCOPED_TRACE(testing::Message() << type << " most " << most << " [" << line.toStdString() << "]");
        TDataFileFormat format;
        format.Type = type;
        const QStringList full = ListFields(type, line);
        const QStringList lead = full.mid(0, most);

        SplitDataLine(format, line, list, most);
        QStringList cut;
        for (int k = 0; k < list.Count(); ++k)
            cut.append(list.Strings(k));
        ASSERT_EQ(cut, lead);

        const QByteArray bytes = line.toLatin1();
        const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii && f.Split(QLatin1StringView(bytes), type, most)) {
            ASSERT_EQ(Fields(f), lead);
        }
        if (f.Split(line, type, most)) {
            ASSERT_EQ(Fields(f), lead);
            quotedLate += line.contains(u'"') ? 1 : 0;
        } else {
            EXPECT_TRUE(line.contains(u'"'));
        }
    }
    EXPECT_GT(quotedLate, 0);
}

// A line's bytes are searched several at a time: longer lines with delimiters and quotes at
// every place within and across those steps, cut whole and short, give the list splitter's
// fields, and a quote sends the line there only when it lies within the fields asked for.
TEST(LineFields, LongByteLinesCutLikeTheListSplitter)
{
    const char alphabet[] = {'1', '.', ',', ',', '\t', '\t', 'x', ' ', '"'};
    std::mt19937 random(20261214);
    TLineFields f;
    for (int i = 0; i < 6000; ++i) {
        std::string line;
        const int length = static_cast<int>(random() % 48);
        // Most lines without a quote, so that long runs of fields are cut to their end.
        const std::size_t letters = random() % 4 == 0 ? std::size(alphabet) : std::size(alphabet) - 1;
        for (int k = 0; k < length; ++k)
            line.push_back(alphabet[random() % letters]);
        const TDataFileType type = i % 2 == 0 ? DataFileTypes::Comma : DataFileTypes::Tab;
        const int most = random() % 3 == 0 ? static_cast<int>(random() % 8) : INT_MAX;
        SCOPED_TRACE(testing::Message() << type << " most " << most << " [" << line << "]");
        const QString text = QString::fromLatin1(line);
        const QStringList full = ListFields(type, text);
        const QStringList lead = full.mid(0, most == INT_MAX ? -1 : most);
        const QLatin1StringView bytes(line.data(), static_cast<qsizetype>(line.size()));
        // The fields asked for end at the most-th delimiter (or the line's end).
        const char delimiter = type == DataFileTypes::Comma ? ',' : '\t';
        std::size_t end = most == 0 ? 0 : line.size();
        for (std::size_t k = 0, seen = 0; k < end; ++k) {
            if (line[k] == delimiter && static_cast<int>(++seen) == most)
                end = k;
        }
        const bool quoteWithin = line.find('"') < end;
        ASSERT_EQ(f.Split(bytes, type, most), !quoteWithin);
        if (!quoteWithin) {
            ASSERT_EQ(Fields(f), lead);
        }
    }
}

TEST(LineFields, AVeryLongLineIsCutOnlyAsFarAsAsked)
{
    // A million fields with a quote at the very end: the short cut neither refuses the line
    // nor keeps more than it was asked for.
    QByteArray line;
    for (int i = 0; i < 1'000'000; ++i)
        line.append(i % 2 == 0 ? "1," : "2,");
    line.append("\"end\"");
    for (TDataFileType type : {DataFileTypes::Comma, DataFileTypes::Space}) {
        SCOPED_TRACE(type);
        TLineFields f;
        ASSERT_TRUE(f.Split(QLatin1StringView(line), type, 3));
        EXPECT_EQ(Fields(f), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")}));
        EXPECT_FALSE(f.Split(QLatin1StringView(line), type));
    }
}

TEST(LineFields, OtherTypesAreNotCut)
{
    TLineFields f;
    EXPECT_FALSE(f.Split(QStringView(u"1 2"), DataFileTypes::FixedColumns));
    EXPECT_FALSE(f.Split(QStringView(u"1 2"), DataFileTypes::Binary));
    // UTF-8 views are left to the list splitter.
    EXPECT_FALSE(f.Split(QUtf8StringView("1,2"), DataFileTypes::Comma));
}

// The quick number conversion must agree with the full one on every kind of cell.
TEST(CellValue, AgreesWithTheFullConversion)
{
    kvtest::TDataFakesScope scope;
    ASSERT_NE(scope.Evaluate, nullptr);
    const std::vector<QString> cells = {
        QStringLiteral("12345.678"),
        QStringLiteral("-0.5"),
        QStringLiteral(" 7 "),
        QStringLiteral("1e3"),
        QStringLiteral("1E+400"),
        QStringLiteral("2*3"),
        QString(),
        QStringLiteral("12:30"),
        QStringLiteral("1/2"),
        QStringLiteral("abc"),
        QStringLiteral("1.2.3"),
        QStringLiteral("+4"),
    };
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.toStdString());
        const std::uint64_t expected =
            std::bit_cast<std::uint64_t>(StrToValue(cell, MissingValue, kvtest::LoadEquationLibrary()));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(CellValue(QStringView(cell), kvtest::LoadEquationLibrary())),
                  expected);
        const QByteArray bytes = cell.toLatin1();
        EXPECT_EQ(
            std::bit_cast<std::uint64_t>(CellValue(QLatin1StringView(bytes), kvtest::LoadEquationLibrary())),
            expected);
    }

    // Also under a comma as the decimal separator.
    const QChar saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(CellValue(QStringView(u"2,5"), kvtest::LoadEquationLibrary()), 2.5);
    EXPECT_EQ(CellValue(QLatin1StringView("2,5"), kvtest::LoadEquationLibrary()), 2.5);
    EXPECT_EQ(CellValue(QLatin1StringView("2.5"), kvtest::LoadEquationLibrary()),
              StrToValue(u"2.5", MissingValue, kvtest::LoadEquationLibrary()));
    FormatSettings.DecimalSeparator = saved;
}

namespace {

double AnswersSeven(const char16_t*, double)
{
    return 7;
}

} // namespace

// The quick path hands the evaluator it is given to every cell that is no plain number, in
// the line's bytes, in UTF-16 and in a list adopted from the splitter alike.
TEST(ParseFieldRow, ExpressionCellsGoToTheEvaluatorHandedIn)
{
    TScopedFormatSettings settings(InvariantFormatSettings());
    const int picks[3] = {0, 1, 2};
    TLineFields latin, wide, adopted;
    ASSERT_TRUE(latin.Split(QLatin1StringView("1,2*3,x"), DataFileTypes::Comma));
    ASSERT_TRUE(wide.Split(QStringView(u"1,2*3,x"), DataFileTypes::Comma));
    TStringList list;
    list.SetCommaText(QStringLiteral("1,2*3,x"));
    adopted.Adopt(list);
    for (const TLineFields* fields : {&latin, &wide, &adopted}) {
        double target[3];
        EXPECT_TRUE(ParseFieldRow(*fields, target, 3, picks, DefaultInvalidValueCheck, AnswersSeven));
        EXPECT_EQ(target[0], 1);
        EXPECT_EQ(target[1], 7);
        EXPECT_EQ(target[2], 7);
        EXPECT_FALSE(ParseFieldRow(*fields, target, 3, picks, DefaultInvalidValueCheck, nullptr));
        EXPECT_EQ(target[1], MissingValue);
    }
}

TEST(ParseFieldRow, PicksCellsAndNeedsTwoValidValues)
{
    kvtest::TDataFakesScope scope;
    TLineFields f;
    ASSERT_TRUE(f.Split(QLatin1StringView("1,x,3"), DataFileTypes::Comma));
    double target[3];
    const int picks[3] = {0, 2, 5};
    EXPECT_TRUE(ParseFieldRow(f, target, 3, picks, DefaultInvalidValueCheck, kvtest::LoadEquationLibrary()));
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[1], 3);
    EXPECT_EQ(target[2], MissingValue);
    const int onePick[2] = {0, 1};
    EXPECT_FALSE(
        ParseFieldRow(f, target, 2, onePick, DefaultInvalidValueCheck, kvtest::LoadEquationLibrary()));
}

} // namespace
