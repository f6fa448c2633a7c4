/*
 * Moves the drawing options between a TDrawOption record and the option sections of an INI file,
 * and supplies the fonts a record starts with. Read and Write each wrap the file in a small
 * adapter, TOptionReader or TOptionWriter, and pass it to the WalkOptions template, which calls
 * one adapter method per key. Check marks and the timer interval have no field in the record: they
 * go straight to or from the ProjectServices object, which may be null. Read resets the fonts
 * before the walk and enables the timer after it. The title and time format functions at the end
 * build single lines with the same key constants the walk uses.
 */
#include "select/DrawOption.h"

#include "common/IniFonts.h"
#include "common/IniLists.h"
#include "data/FileFormat.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "select/ProjectServices.h"

#include <algorithm>
#include <climits>

namespace {

const QString SecBlock = QLatin1String(ProjectSection::OptionBlock);
const QString SecGrid = QLatin1String(ProjectSection::OptionGrid);
const QString SecScale = QLatin1String(ProjectSection::OptionScale);
const QString SecAxis = QLatin1String(ProjectSection::OptionAxis);
const QString SecTitle1 = QLatin1String(ProjectSection::OptionTitle1);
const QString SecTitle2 = QLatin1String(ProjectSection::OptionTitle2);
const QString SecOption = QLatin1String(ProjectSection::Option);
// The keys of the option texts a user types.
const QString KeyTitle1 = QStringLiteral("Title1");
const QString KeyTitle2 = QStringLiteral("Title2");
const QString KeyTimeFormat = QStringLiteral("TimeFormat");

// Floats in the option sections always use "." so a file moves between locales.
const TFormatSettings& DotFormat()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // while options are read and written.
    static const TFormatSettings settings = InvariantFormatSettings();
    return settings;
}

// The timer interval is stored in whole seconds; a stored 0 or less would stop the timer from
// ever firing (or make it spin), and a huge one would overflow the milliseconds.
constexpr int MinIntervalSeconds = 1;
// Whole-number division gives 2147483 seconds, and 2147483 * 1000 = 2147483000 still fits an int;
// one second more would not.
constexpr int MaxIntervalSeconds = INT_MAX / 1000;

// Reads every key into the record and the main-window state.
class TOptionReader
{
public:
    // The file is held by reference and must outlive the reader. With a null main the check marks
    // and the interval are still read, but their values are dropped.
    TOptionReader(const TMemIniFile& ini, ProjectServices* main) : m_ini(ini), m_main(main) {}

    void Bool(const QString& section, const QString& key, bool& field, bool def)
    {
        field = m_ini.ReadBool(section, key, def);
    }
    void Int(const QString& section, const QString& key, std::int32_t& field, int def)
    {
        field = m_ini.ReadInteger(section, key, def);
    }
    void IntClamped(const QString& section, const QString& key, std::int32_t& field, int def, int lo, int hi)
    {
        // A stored number outside the range becomes the nearer bound, not the default: a
        // JPEGquality of 150 reads as 100, while a missing key gives 80.
        field = std::clamp(m_ini.ReadInteger(section, key, def), lo, hi);
    }
    void Double(const QString& section, const QString& key, double& field, double def)
    {
        const QString text = m_ini.ReadString(section, key, QString());
        double value = def;
        // A missing key, an empty text and a text that is no number all end at def. The result of
        // the conversion is tested before value is used, so nothing a failed conversion leaves
        // there can reach the field.
        field = !text.isEmpty() && TryStrToFloat(text, value, DotFormat()) ? value : def;
    }
    void String(const QString& section, const QString& key, QString& field)
    {
        // Texts carry no default in the key list; the fallback is always an empty text.
        field = ReadValueKey(m_ini, section, key, QString());
    }
    // No key is passed, only the section, so a section has room for one font stored this way. The
    // block section holds two fonts, which is why TagFont goes through FontText under a key of its
    // own.
    void FontKeys(const QString& section, TFont& font) { ReadFontKeys(m_ini, section, font, -1); }
    void FontText(const QString& section, const QString& key, TFont& font)
    {
        ReadFontText(m_ini, font, section, key);
    }
    // A check mark of the main window; inverted keys store "not checked".
    void Check(const QString& section, const QString& key, TMainCheck item, bool inverted, bool def)
    {
        // The default is that of the stored key, before inversion. For NoShow it is false, so a
        // file without the key checks BlockShow, and a stored true unchecks it.
        const bool value = m_ini.ReadBool(section, key, def);
        if (m_main != nullptr)
            m_main->SetChecked(item, inverted ? !value : value);
    }
    void Interval(const QString& section, const QString& key)
    {
        // Clamping comes before the multiplication, which therefore cannot overflow: a stored 0
        // becomes 1 second and is handed on as 1000 milliseconds.
        const int seconds =
            std::clamp(m_ini.ReadInteger(section, key, 1), MinIntervalSeconds, MaxIntervalSeconds);
        if (m_main != nullptr)
            m_main->SetTimerInterval(seconds * 1000);
    }

private:
    const TMemIniFile& m_ini;
    ProjectServices* m_main;
};

// Writes every key from the record and the main-window state.
class TOptionWriter
{
public:
    // The methods mirror the names and argument order of TOptionReader, because WalkOptions is
    // compiled against both. That is why several take a default or bounds they ignore; a new kind
    // of key needs a method in both classes.
    TOptionWriter(TMemIniFile& ini, const ProjectServices* main) : m_ini(ini), m_main(main) {}

    void Bool(const QString& section, const QString& key, bool field, bool)
    {
        m_ini.WriteBool(section, key, field);
    }
    void Int(const QString& section, const QString& key, std::int32_t field, int)
    {
        m_ini.WriteInteger(section, key, field);
    }
    void IntClamped(const QString& section, const QString& key, std::int32_t field, int, int, int)
    {
        // The bounds act on reading only: the field is stored as it stands and clamped when it is
        // next read.
        m_ini.WriteInteger(section, key, field);
    }
    void Double(const QString& section, const QString& key, double field, double)
    {
        // Written so the value reads back as itself: the largest double in 15 digits would lie
        // beyond every double and read as no number.
        m_ini.WriteString(section, key, FloatToStrExact(field, DotFormat()));
    }
    // Titles and formats keep blanks at their ends.
    void String(const QString& section, const QString& key, const QString& field)
    {
        WriteValueKey(m_ini, section, key, field);
    }
    void FontKeys(const QString& section, const TFont& font) { WriteFontKeys(m_ini, section, font, -1); }
    void FontText(const QString& section, const QString& key, const TFont& font)
    {
        WriteFontText(m_ini, font, section, key);
    }
    void Check(const QString& section, const QString& key, TMainCheck item, bool inverted, bool def)
    {
        // Without a main window the key gets its default. For NoShow, DefaultChecked turns the
        // stored default false into a checked mark, and the next line inverts that back to false.
        const bool checked = m_main != nullptr ? m_main->Checked(item) : DefaultChecked(item, inverted, def);
        m_ini.WriteBool(section, key, inverted ? !checked : checked);
    }
    void Interval(const QString& section, const QString& key)
    {
        // Milliseconds are cut to whole seconds, so 1500 is stored as 1. Anything below 1000 is
        // stored as 0, which the reader raises to 1. Without a main window the result is 1, the
        // same as the reader's default.
        const int ms = m_main != nullptr ? m_main->TimerInterval() : 1000;
        m_ini.WriteInteger(section, key, ms / 1000);
    }

private:
    static bool DefaultChecked(TMainCheck, bool inverted, bool def) { return inverted ? !def : def; }
    TMemIniFile& m_ini;
    const ProjectServices* m_main;
};

// The seven sections, their keys in order, and the default of each key. Read and Write both
// walk this one list, so the two can never disagree about a key or its place.
template <class Io, class Option> void WalkOptions(Io& io, Option& o, bool title1AutoDefault)
{
    io.Check(SecBlock, QStringLiteral("NoShow"), TMainCheck::BlockShow, true, false);
    io.Bool(SecBlock, QStringLiteral("AutoColor"), o.AutoColor, true);
    io.Check(SecBlock, QStringLiteral("Reverse"), TMainCheck::ReverseDraw, false, false);
    io.Int(SecBlock, QStringLiteral("Frame"), o.Frame, 2);
    io.Int(SecBlock, QStringLiteral("Shadow"), o.Shadow, 200);
    io.Int(SecBlock, QStringLiteral("FrameW"), o.FrameW, 40);
    io.Int(SecBlock, QStringLiteral("LineLen"), o.LineLen, 1800);
    io.Int(SecBlock, QStringLiteral("ShadowC"), o.ShadowC, 0);
    io.Int(SecBlock, QStringLiteral("Space"), o.Space, 200);
    io.Int(SecBlock, QStringLiteral("Space2"), o.Space2, 40);
    io.Int(SecBlock, QStringLiteral("BackColorB"), o.BackColorB, 16777215);
    io.FontKeys(SecBlock, o.BlockFont);
    io.Check(SecBlock, QStringLiteral("NoShowTag"), TMainCheck::TagShow, true, false);
    io.Bool(SecBlock, QStringLiteral("AutoColorTag"), o.AutoColorTag, true);
    io.Bool(SecBlock, QStringLiteral("FrameTag"), o.FrameTag, false);
    io.Int(SecBlock, QStringLiteral("ShiftTag"), o.ShiftTag, 50);
    io.Int(SecBlock, QStringLiteral("FrameWTag"), o.FrameWTag, 10);
    io.Int(SecBlock, QStringLiteral("FrameSpaceTag"), o.FrameSpaceTag, 50);
    io.Bool(SecBlock, QStringLiteral("BackClearTag"), o.BackClearTag, true);
    io.Int(SecBlock, QStringLiteral("BackColorT"), o.BackColorT, 16777215);
    io.FontText(SecBlock, QStringLiteral("TagFont"), o.TagFont);

    io.Int(SecGrid, QStringLiteral("Type"), o.GridType, 1);
    io.Int(SecGrid, QStringLiteral("Color"), o.GridColor, 8421504);
    io.Int(SecGrid, QStringLiteral("FrameColor"), o.FrameColor, 0);
    io.Int(SecGrid, QStringLiteral("GridW"), o.GridW, 20);
    io.Int(SecGrid, QStringLiteral("SubGridW"), o.SubGridW, 16);
    io.Int(SecGrid, QStringLiteral("GridP"), o.GridP, 100);
    // The key FrameW also appears in the block section, where it belongs to another field. Keys
    // need to be distinct only within their section.
    io.Int(SecGrid, QStringLiteral("FrameW"), o.GridFrameW, 60);
    io.Int(SecGrid, QStringLiteral("ScaleW"), o.ScaleW, 60);
    io.Int(SecGrid, QStringLiteral("ScaleLL"), o.ScaleLL, 300);
    io.Int(SecGrid, QStringLiteral("ScaleSL"), o.ScaleSL, 150);

    io.Int(SecScale, QStringLiteral("ScaleXdy"), o.ScaleXdy, -100);
    io.Int(SecScale, QStringLiteral("ScaleY0dx"), o.ScaleY0dx, -100);
    io.Int(SecScale, QStringLiteral("ScaleR0dx"), o.ScaleR0dx, 100);
    io.Check(SecScale, QStringLiteral("ScaleEveryTab"), TMainCheck::ScaleEveryTab, false, true);
    io.FontKeys(SecScale, o.ScaleFont);
    io.String(SecScale, KeyTimeFormat, o.TimeFormat);

    io.Check(SecAxis, QStringLiteral("drawTitleX"), TMainCheck::ShowXAxis, false, true);
    io.Int(SecAxis, QStringLiteral("AxisXdx"), o.AxisXdx, 0);
    io.Int(SecAxis, QStringLiteral("AxisXdy"), o.AxisXdy, -1000);
    // The length of AxisYdx governs all four arrays, so the other three must be at least as long.
    // The index is part of the key: i = 0 gives AxisY0dx, AxisY0dy, AxisR0dx and AxisR0dy.
    // Reordering the elements would therefore give stored offsets to other axes.
    for (std::size_t i = 0; i < o.AxisYdx.size(); ++i) {
        const QString n = QString::number(i);
        io.Int(SecAxis, QStringLiteral("AxisY") + n + QStringLiteral("dx"), o.AxisYdx[i], -1800);
        io.Int(SecAxis, QStringLiteral("AxisY") + n + QStringLiteral("dy"), o.AxisYdy[i], 0);
        io.Int(SecAxis, QStringLiteral("AxisR") + n + QStringLiteral("dx"), o.AxisRdx[i], 1800);
        io.Int(SecAxis, QStringLiteral("AxisR") + n + QStringLiteral("dy"), o.AxisRdy[i], 0);
    }
    io.FontKeys(SecAxis, o.AxisFont);

    io.Bool(SecTitle1, QStringLiteral("Enabled"), o.Title1Enabled, true);
    io.String(SecTitle1, KeyTitle1, o.Title1);
    io.Int(SecTitle1, QStringLiteral("Title1dx"), o.Title1dx, 0);
    io.Int(SecTitle1, QStringLiteral("Title1dy"), o.Title1dy, 500);
    // The one default that depends on the caller; it matters only when a file without this key is
    // read.
    io.Bool(SecTitle1, QStringLiteral("Auto"), o.Title1Auto, title1AutoDefault);
    io.FontKeys(SecTitle1, o.Title1Font);

    io.Bool(SecTitle2, QStringLiteral("Enabled"), o.Title2Enabled, true);
    io.String(SecTitle2, KeyTitle2, o.Title2);
    io.Int(SecTitle2, QStringLiteral("Title2dx"), o.Title2dx, 0);
    io.Int(SecTitle2, QStringLiteral("Title2dy"), o.Title2dy, -2000);
    io.FontKeys(SecTitle2, o.Title2Font);

    io.Check(SecOption, QStringLiteral("bMonotone"), TMainCheck::SoftGrayScale, false, false);
    io.Bool(SecOption, QStringLiteral("bBackClear"), o.bBackClear, false);
    io.Int(SecOption, QStringLiteral("delta"), o.delta, 10);
    io.Double(SecOption, QStringLiteral("LFratio"), o.LFratio, 0.12);
    io.Double(SecOption, QStringLiteral("SmallRatio"), o.SmallRatio, 0.58);
    io.Double(SecOption, QStringLiteral("ShiftRatio"), o.ShiftRatio, 0.5);
    io.IntClamped(SecOption, QStringLiteral("JPEGquality"), o.JPEGquality, 80, 1, 100);
    io.IntClamped(SecOption, QStringLiteral("PNGcompress"), o.PNGcompress, 9, 0, 9);
    io.Int(SecOption, QStringLiteral("LSQcrv"), o.LSQcrv, 0);
    io.Int(SecOption, QStringLiteral("BackColor"), o.BackColor, 16777215);
    io.Bool(SecOption, QStringLiteral("bAutoRead"), o.bAutoRead, false);
    // No field is passed, since the interval lives in the main window and not in the record.
    io.Interval(SecOption, QStringLiteral("interval"));
    io.Double(SecOption, QStringLiteral("InvalidValueCheck"), o.InvalidValueCheck, 1e20);
}

} // namespace

TDrawOption::TDrawOption()
{
    ResetFonts();
}

void TDrawOption::ResetFonts()
{
    const auto reset = [](TFont& font, int points) {
        // Starting from a fresh TFont drops every attribute left from an earlier font. It has to
        // come before the style and size, which it would otherwise wipe out.
        font = TFont();
        font.SetStyle(fsBold);
        font.SetSize(points);
    };
    reset(Title1Font, 18);
    reset(Title2Font, 18);
    reset(BlockFont, 14);
    reset(TagFont, 10);
    reset(AxisFont, 18);
    reset(ScaleFont, 14);
}

void TDrawOption::Read(const TMemIniFile& ini, ProjectServices* project, const TDataFileFormat* format)
{
    // Without a stored Auto key, the first title is automatic only for a fixed-column data format;
    // a null format counts as not fixed-column.
    const bool autoDefault = format != nullptr && format->Type == DataFileTypes::FixedColumns;
    // The key list has no defaults for fonts, so they are reset first. Whatever the font readers
    // leave untouched then comes from the built-in fonts and not from options read earlier.
    ResetFonts();
    TOptionReader reader(ini, project);
    WalkOptions(reader, *this, autoDefault);
    // Enabled after the walk, so the interval from the file is already set when the timer starts.
    // This happens whatever bAutoRead holds.
    if (project != nullptr)
        project->SetTimerEnabled(true);
}

void TDrawOption::Write(TMemIniFile& ini, const ProjectServices* project) const
{
    TOptionWriter writer(ini, project);
    // The last argument only fills the parameter: the writer's Bool ignores defaults, so false
    // never reaches the file.
    WalkOptions(writer, *this, false);
}

TColor TDrawOption::BackgroundColor() const
{
    // The override leaves BackColor itself unchanged, so the chosen colour returns once bBackClear
    // is switched off.
    return bBackClear ? 16777215 : BackColor;
}

QString DrawOptionTitleLine(bool upper, const QString& title)
{
    // Takes the key from the constants WalkOptions stores the titles under, so a renamed key
    // changes in both places at once.
    return ValueKeyLine(upper ? KeyTitle1 : KeyTitle2, title);
}

QString DrawOptionTimeFormatLine(const QString& format)
{
    return ValueKeyLine(KeyTimeFormat, format);
}
