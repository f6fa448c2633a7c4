/*
 * Takes a draw-option record back and forth between INI text and memory, and checks its defaults,
 * its limits and what survives a write followed by a read. The tests go through the fixture's Read
 * and Write, which hand the record a fake main window, because some keys belong to that window
 * (check marks, timer interval) and not to the record. A read therefore changes two objects, and a
 * write gathers from both. Window state carries over from call to call within one test, so the
 * order of reads and writes matters.
 */
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"
#include "tests/select/SelectFakes.h"

#include <gtest/gtest.h>

namespace {

using kvtest::IniFromText;
using kvtest::TModelMainWindow;

// A main window for the record's main-window keys, given to every read and write.
class DrawOptions : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each TEST_F, so window state left by one test does not reach
    // the next.
    TModelMainWindow Main;
    void Read(TDrawOption& o, const TMemIniFile& ini) { o.Read(ini, &Main, Main.DataFileFormat()); }
    void Write(const TDrawOption& o, TMemIniFile& ini) { o.Write(ini, &Main); }
};

TEST_F(DrawOptions, EmptyIniReadsEveryDefault)
{
    // A read that left missing keys alone would keep these old values, so the test sets them
    // first: Interval 7000 has to become 1000, Frame 99 has to become 2, and the old title has to
    // go.
    for (auto& [item, checked] : Main.Checks)
        checked = !checked;
    Main.Interval = 7000;
    TDrawOption o;
    o.Frame = 99;
    o.InvalidValueCheck = 5;
    o.Title1 = u"old"_qs;
    Read(o, TMemIniFile());
    EXPECT_TRUE(Main.Checks[TMainCheck::BlockShow]);
    EXPECT_TRUE(Main.Checks[TMainCheck::TagShow]);
    EXPECT_FALSE(Main.Checks[TMainCheck::ReverseDraw]);
    EXPECT_TRUE(Main.Checks[TMainCheck::ScaleEveryTab]);
    EXPECT_TRUE(Main.Checks[TMainCheck::ShowXAxis]);
    EXPECT_FALSE(Main.Checks[TMainCheck::SoftGrayScale]);
    EXPECT_EQ(Main.Interval, 1000);
    EXPECT_TRUE(Main.TimerEnabled);
    EXPECT_EQ(o.InvalidValueCheck, 1e20);
    EXPECT_EQ(o.Frame, 2);
    EXPECT_EQ(o.Title1, QString());
    EXPECT_EQ(o.AxisXdy, -1000);
    EXPECT_EQ(o.AxisYdx[4], -1800);
    EXPECT_EQ(o.AxisRdx[0], 1800);
    EXPECT_EQ(o.Title1dy, 500);
    EXPECT_EQ(o.Title2dy, -2000);
    EXPECT_EQ(o.GridColor, 8421504);
    // EXPECT_EQ on doubles asks for exact equality, so the default must be the very double that
    // the literal 0.12 gives, not one that went through a float.
    EXPECT_EQ(o.LFratio, 0.12);
    EXPECT_EQ(o.SmallRatio, 0.58);
    EXPECT_EQ(o.JPEGquality, 80);
    EXPECT_EQ(o.PNGcompress, 9);
    EXPECT_TRUE(o.BackClearTag);
}

TEST_F(DrawOptions, TitleAutoDefaultFollowsTheFormatType)
{
    // Without an Auto key the data-file type decides: FixedColumns gives true, Comma gives false.
    // A stored key wins over the type, so Auto=0 turns FixedColumns off.
    const struct
    {
        TDataFileType type;
        const char* ini;
        bool automatic;
    } cases[] = {
        {DataFileTypes::FixedColumns, "", true},
        {DataFileTypes::Comma, "", false},
        {DataFileTypes::FixedColumns, "[Option(Title1)]\nAuto=0\n", false},
        {DataFileTypes::Book, "[Option(Title1)]\nAuto=1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // Must come before Read, because the fixture asks Main for its format at the moment of the
        // call.
        Main.Format.Type = c.type;
        TDrawOption o;
        Read(o, *IniFromText(QString::fromLatin1(c.ini)));
        EXPECT_EQ(o.Title1Auto, c.automatic);
    }
}

TEST_F(DrawOptions, MainWindowKeysMoveTheWindowsState)
{
    TDrawOption o;
    // NoShow is the inverse of the window's mark, so 1 switches BlockShow off, while Reverse and
    // bMonotone set their marks directly.
    Read(o, *IniFromText(u"[Option(Block)]\nNoShow=1\nReverse=1\n[Option]\ninterval=5\nbMonotone=1\n"_qs));
    EXPECT_FALSE(Main.Checks[TMainCheck::BlockShow]);
    EXPECT_TRUE(Main.Checks[TMainCheck::ReverseDraw]);
    EXPECT_TRUE(Main.Checks[TMainCheck::SoftGrayScale]);
    // The file counts seconds and the window milliseconds: 5 becomes 5000.
    EXPECT_EQ(Main.Interval, 5000);
    TMemIniFile out;
    Write(o, out);
    EXPECT_EQ(out.ReadString(u"Option(Block)"_qs, u"NoShow"_qs, QString()), u"1"_qs);
    // The text had no NoShowTag, so the read set TagShow to its default of true, which is written
    // as 0.
    EXPECT_EQ(out.ReadString(u"Option(Block)"_qs, u"NoShowTag"_qs, QString()), u"0"_qs);
    EXPECT_EQ(out.ReadString(u"Option"_qs, u"interval"_qs, QString()), u"5"_qs);
    // The write takes the interval from the window at that moment, not from the record. Only whole
    // seconds are stored: 2500 ms is written as 2, and would come back as 2000.
    Main.Interval = 2500;
    Write(o, out);
    EXPECT_EQ(out.ReadString(u"Option"_qs, u"interval"_qs, QString()), u"2"_qs);
}

TEST_F(DrawOptions, OutOfRangeValuesAreClamped)
{
    // Zero and negative intervals become one second, and a text that is no number gives the
    // default. 99999999 seconds would be 99999999000 ms, too much for an int, so the result stops
    // at 2147483000, the last whole second below 2147483647. JPEG quality is held to 1..100 and
    // PNG compression to 0..9.
    const struct
    {
        const char* ini;
        int interval;
        int jpeg;
        int png;
    } cases[] = {
        {"[Option]\ninterval=0\nJPEGquality=0\nPNGcompress=-1\n", 1000, 1, 0},
        {"[Option]\ninterval=-3\nJPEGquality=500\nPNGcompress=12\n", 1000, 100, 9},
        {"[Option]\ninterval=99999999\nJPEGquality=100\nPNGcompress=0\n", 2147483000, 100, 0},
        {"[Option]\ninterval=x\nJPEGquality=55\nPNGcompress=3\n", 1000, 55, 3},
    };
    // Main is shared by the cases, so the last one starts from 2147483000 and its 1000 shows that
    // an unreadable interval does not keep the old value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TDrawOption o;
        Read(o, *IniFromText(QString::fromLatin1(c.ini)));
        EXPECT_EQ(Main.Interval, c.interval);
        EXPECT_EQ(o.JPEGquality, c.jpeg);
        EXPECT_EQ(o.PNGcompress, c.png);
    }
}

TEST_F(DrawOptions, EachReadStartsTheFontsFromTheDefaults)
{
    TDrawOption o;
    const TFont defaultTag = o.TagFont;
    EXPECT_EQ(o.Title1Font.Size(), 18);
    EXPECT_EQ(o.TagFont.Size(), 10);
    EXPECT_EQ(o.ScaleFont.Style(), fsBold);
    // The title font is spread over a key per property, while the tag font is one comma list whose
    // third item is the size, here 22.
    Read(o, *IniFromText(u"[Option(Title1)]\nFontSize=30\nFontStyle=Italic\n"
                         "[Option(Block)]\nTagFont=Serif,1,22,clRed,Bold\n"_qs));
    EXPECT_EQ(o.Title1Font.Size(), 30);
    EXPECT_EQ(o.TagFont.Size(), 22);
    // The next project states no fonts: it gets the defaults, not the previous project's.
    Read(o, TMemIniFile());
    EXPECT_EQ(o.Title1Font.Size(), 18);
    EXPECT_EQ(o.Title1Font.Style(), fsBold);
    EXPECT_EQ(o.TagFont, defaultTag);
    // A tag font of two items is no font.
    Read(o, *IniFromText(u"[Option(Block)]\nTagFont=Serif,1\n"_qs));
    EXPECT_EQ(o.TagFont, defaultTag);
}

// A new project that has no option keys yet draws with a fresh record: its values must be the
// ones an empty project file reads, or titles land on the axes before the first save.
TEST_F(DrawOptions, ANewRecordHoldsWhatAnEmptyProjectReads)
{
    // Comparing the written lines covers each key without naming the fields, so a constructor
    // default that differs from Read's default fails here. The first write also uses the window's
    // starting state and the second the state set by the read, so the fake window has to start
    // with the same defaults.
    TMemIniFile fresh;
    Write(TDrawOption(), fresh);
    TDrawOption read;
    Read(read, TMemIniFile());
    TMemIniFile readBack;
    Write(read, readBack);
    TStringList a, b;
    fresh.GetStrings(a);
    readBack.GetStrings(b);
    // Fatal on purpose: the loop indexes b by a's count.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        // The upper title's automatic switch follows the project's data-file format instead.
        if (a[i].startsWith(u"Auto="_qs))
            continue;
        EXPECT_EQ(a[i].toStdString(), b[i].toStdString());
    }
}

TEST_F(DrawOptions, WriteThenReadGivesTheSameRecord)
{
    TDrawOption o;
    // A backslash followed by the letter n, not a line break; it has to come back as those two
    // characters.
    o.Title1 = u"Upper\\ntitle"_qs;
    o.Title2 = u"x^2"_qs;
    o.AutoColor = false;
    o.bAutoRead = true;
    o.ShiftTag = 75;
    o.BackColorT = 255;
    o.GridType = 5;
    o.AxisYdx[3] = -1234;
    o.AxisRdy[4] = 77;
    o.delta = 3;
    o.LFratio = 0.3;
    o.ShiftRatio = 0.125;
    o.InvalidValueCheck = 1.5e12;
    o.TimeFormat = u"hh:nn"_qs;
    o.BlockFont.SetSize(9);
    o.AxisFont.SetStyle(fsItalic);
    TMemIniFile ini;
    Write(o, ini);
    Write(o, ini); // a second write leaves each key once
    TStringList keys;
    ini.ReadSection(u"Option"_qs, keys);
    // A duplicate from the second write would raise this count. A key added to [Option] changes it
    // as well, and the index of the last key with it.
    EXPECT_EQ(keys.Count(), 13);
    EXPECT_EQ(keys[0], u"bMonotone"_qs);
    EXPECT_EQ(keys[12], u"InvalidValueCheck"_qs);

    TDrawOption back;
    Read(back, ini);
    EXPECT_EQ(back.Title1, o.Title1);
    EXPECT_EQ(back.Title2, o.Title2);
    EXPECT_EQ(back.AutoColor, o.AutoColor);
    EXPECT_EQ(back.bAutoRead, o.bAutoRead);
    EXPECT_EQ(back.ShiftTag, o.ShiftTag);
    EXPECT_EQ(back.BackColorT, o.BackColorT);
    EXPECT_EQ(back.GridType, o.GridType);
    EXPECT_EQ(back.AxisYdx, o.AxisYdx);
    EXPECT_EQ(back.AxisRdy, o.AxisRdy);
    EXPECT_EQ(back.delta, o.delta);
    EXPECT_EQ(back.LFratio, o.LFratio);
    EXPECT_EQ(back.ShiftRatio, o.ShiftRatio);
    EXPECT_EQ(back.InvalidValueCheck, o.InvalidValueCheck);
    EXPECT_EQ(back.TimeFormat, o.TimeFormat);
    EXPECT_EQ(back.BlockFont.Size(), 9);
    EXPECT_EQ(back.AxisFont.Style(), fsItalic);
}

// The titles (one taken from a data file's name among them) and the time format come back from
// the file's text with the blanks at their ends, which a project without tabs keeps nowhere else.
TEST_F(DrawOptions, TextsKeepBlanksAtTheirEndsThroughTheFile)
{
    // This character takes two UTF-16 units, and the accent below is a separate combining
    // character, so cutting or normalising the text would show.
    const QString kanji = QString::fromUtf16(u"\U00020BB7");
    // The quoted texts own their quotes: these must not be mistaken for quotes that only protect
    // blanks in the file.
    for (const QString& text : {u"  lead  "_qs, u"lead\t"_qs, u" "_qs + kanji + u"cafe\u0301 "_qs, u"\" quoted \""_qs,
                                u"\"Run 5\""_qs, u"plain"_qs}) {
        SCOPED_TRACE(text.toStdString());
        TDrawOption o;
        o.Title1 = text;
        o.Title2 = text;
        o.TimeFormat = text;
        TMemIniFile ini;
        Write(o, ini);
        // Passing the lines to a second INI object makes the values go through line parsing, where
        // blanks at the ends could be lost.
        TStringList lines;
        ini.GetStrings(lines);
        TMemIniFile read;
        read.SetStrings(lines);
        TDrawOption back;
        Read(back, read);
        EXPECT_EQ(back.Title1, text);
        EXPECT_EQ(back.Title2, text);
        EXPECT_EQ(back.TimeFormat, text);
    }
}

TEST_F(DrawOptions, FloatsUseAPointInEveryLocale)
{
    TFormatSettings comma = InvariantFormatSettings();
    // With these separators a writer that followed the current settings would give 0,75.
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    TScopedFormatSettings scope(comma);
    TDrawOption o;
    o.SmallRatio = 0.75;
    TMemIniFile ini;
    Write(o, ini);
    EXPECT_EQ(ini.ReadString(u"Option"_qs, u"SmallRatio"_qs, QString()), u"0.75"_qs);
    TDrawOption back;
    Read(back, *IniFromText(u"[Option]\nSmallRatio=0.25\nLFratio=0,3\n"_qs));
    EXPECT_EQ(back.SmallRatio, 0.25);
    EXPECT_EQ(back.LFratio, 0.12); // not a number in the file's form: the default
}

TEST_F(DrawOptions, BackgroundColor)
{
    TDrawOption o;
    o.BackColor = 123;
    EXPECT_EQ(o.BackgroundColor(), 123);
    // The flag overrules the stored colour: BackColor is still 123 here, yet the result no longer
    // depends on it.
    o.bBackClear = true;
    EXPECT_EQ(o.BackgroundColor(), 16777215);
}

} // namespace
