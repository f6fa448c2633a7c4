#pragma once

class TFormMain;

// The program's ties to the desktop and the maker: registering ".kvx" so that the desktop opens
// project files with this program, and the version check from the Help menu. Owned by the main
// window, over which it asks.
class TDesktopCommands
{
public:
    explicit TDesktopCommands(TFormMain& main) : m_main(main) {}

    // Registers ".kvx" as this program's project file type for the user; says so when it fails.
    void associateEXT1Click();
    // At start, until a program of this version has ended once: offers the registration when
    // no program opens ".kvx" yet.
    void OfferFileAssociation();
    // Asks the home page's version file and reports the outcome whatever it is.
    void UpdateCheckClick();

private:
    TFormMain& m_main;
    // The file-type question was asked in this run.
    bool m_associationOffered = false;
};
