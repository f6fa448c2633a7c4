#pragma once

#include <array>
#include <string_view>

// The sections of a project file (.kvx), in the order a save writes them, with the unit that
// reads each and the unit that writes it. Every reader and writer sits beside the model it
// stores and takes its section's name from here; this table is the one list of them all, and
// the project tests hold a saved project against it (every section written is listed here,
// every listed section is read back).
//
// The drawing options' sections are also the user's defaults in the settings file, which
// keeps window places of its own besides (not listed here).
namespace ProjectSection {
inline constexpr char Kurvex[] = "Kurvex";     // the program version that saved the file
inline constexpr char Main[] = "main";         // block-list place, split ratio
inline constexpr char History[] = "History";   // the data files opened before
inline constexpr char LastOpen[] = "LastOpen"; // the loaded data files, re-open switch
inline constexpr char OptionBlock[] = "Option(Block)";
inline constexpr char OptionGrid[] = "Option(Grid)";
inline constexpr char OptionScale[] = "Option(Scale)";
inline constexpr char OptionAxis[] = "Option(Axis)";
inline constexpr char OptionTitle1[] = "Option(Title1)";
inline constexpr char OptionTitle2[] = "Option(Title2)";
inline constexpr char Option[] = "Option";
inline constexpr char FormFile[] = "FormFile"; // the data-file format
inline constexpr char BlockHistory[] = "Block History";
inline constexpr char AxisSetting[] = "Axis Setting";
inline constexpr char Axis[] = "Axis";
inline constexpr char DrawFormat[] = "Draw Format";
inline constexpr char LegendText[] = "Legend Text";
inline constexpr char LegendTextFont[] = "Legend Text Font";
inline constexpr char LegendArrow[] = "Legend Arrow";
inline constexpr char LegendFile[] = "Legend File";
inline constexpr char Tabs[] = "Tabs";
// The selection window's page; before "Tabs" existed it also held the tab snapshots, which are
// still read from here in older files.
inline constexpr char SelectForm[] = "Select Form";
} // namespace ProjectSection

struct TProjectSectionEntry
{
    std::string_view Name;
    // The source files whose code reads and writes the section, separated by spaces.
    std::string_view Reader;
    std::string_view Writer;
};

inline constexpr std::array<TProjectSectionEntry, 22> ProjectSections = {{
    {ProjectSection::Kurvex, "app/ProjectFile.cpp", "app/ProjectFile.cpp"},
    {ProjectSection::Main, "app/ProjectFile.cpp", "app/ProjectFile.cpp"},
    {ProjectSection::History, "app/ProjectFile.cpp", "app/ProjectFile.cpp"},
    {ProjectSection::LastOpen, "app/ProjectFile.cpp", "app/ProjectFile.cpp"},
    {ProjectSection::OptionBlock, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::OptionGrid, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::OptionScale, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::OptionAxis, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::OptionTitle1, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::OptionTitle2, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::Option, "select/DrawOption.cpp", "select/DrawOption.cpp"},
    {ProjectSection::FormFile, "data/FileFormat.cpp", "data/FileFormat.cpp"},
    {ProjectSection::BlockHistory, "select/SelectBlocks.cpp",
     "select/SelectSections.cpp select/SelectBlocks.cpp"},
    {ProjectSection::AxisSetting, "select/SelectSections.cpp", "select/SelectSections.cpp"},
    {ProjectSection::Axis, "select/SelectSections.cpp", "select/SelectSections.cpp"},
    {ProjectSection::DrawFormat, "select/SelectSections.cpp", "select/SelectSections.cpp"},
    {ProjectSection::LegendText, "select/Legend.cpp", "select/Legend.cpp"},
    {ProjectSection::LegendTextFont, "select/Legend.cpp", "select/Legend.cpp"},
    {ProjectSection::LegendArrow, "select/Legend.cpp", "select/Legend.cpp"},
    {ProjectSection::LegendFile, "select/Legend.cpp", "select/Legend.cpp"},
    {ProjectSection::Tabs, "app/ProjectTabs.cpp", "app/ProjectTabs.cpp app/ProjectFile.cpp"},
    {ProjectSection::SelectForm, "select/SelectSections.cpp app/ProjectTabs.cpp",
     "select/SelectSections.cpp"},
}};
