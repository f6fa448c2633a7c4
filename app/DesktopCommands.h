#pragma once

class QWidget;
class TMessageSink;
class TProject;

// The program's ties to the desktop and the maker: registering ".kvx" so that the desktop opens
// project files with this program, and the version check from the Help menu. Owned by the main
// window, over which it asks; the project's settings file tells whether the question was seen.
class TDesktopCommands
{
public:
    TDesktopCommands(QWidget& window, TMessageSink& messages, TProject& project)
        : m_window(window), m_messages(messages), m_project(project)
    {
    }

    // Registers ".kvx" as this program's project file type for the user; says so when it fails.
    void associateEXT1Click();
    // At start, until a program of this version has ended once: offers the registration when
    // no program opens ".kvx" yet.
    void OfferFileAssociation();
    // Asks the home page's version file and reports the outcome whatever it is.
    void UpdateCheckClick();

private:
    QWidget& m_window;
    TMessageSink& m_messages;
    TProject& m_project;
    // The file-type question was asked in this run.
    bool m_associationOffered = false;
};
