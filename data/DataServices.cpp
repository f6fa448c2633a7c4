#include "data/DataServices.h"

#include "data/ReadContext.h"

namespace {
SelectionServices* g_selection = nullptr;
MainWindowServices* g_mainWindow = nullptr;
} // namespace

void SetSelectionServices(SelectionServices* services)
{
    g_selection = services;
}
SelectionServices* GetSelectionServices()
{
    return g_selection;
}
void SetMainWindowServices(MainWindowServices* services)
{
    g_mainWindow = services;
}
MainWindowServices* GetMainWindowServices()
{
    return g_mainWindow;
}

double InvalidValueCheck()
{
    return g_mainWindow != nullptr ? g_mainWindow->InvalidValueCheck() : DefaultInvalidValueCheck;
}

QString ExpandUserEquation(int index)
{
    return g_selection != nullptr ? g_selection->ExpandUserEquation(index) : QString();
}

TDataFileFormat* ProjectDataFileFormat()
{
    return g_mainWindow != nullptr ? g_mainWindow->DataFileFormat() : nullptr;
}

void WriteBlockTemplate(TMemIniFile& ini)
{
    if (g_selection != nullptr)
        g_selection->WriteBlockTemplate(ini);
}

void ResetBlockTemplate(TMemIniFile& ini)
{
    if (g_selection != nullptr)
        g_selection->ResetBlockTemplate(ini);
}

TDataFileFormat* TReadContext::Format() const
{
    return Main != nullptr ? Main->DataFileFormat() : nullptr;
}
