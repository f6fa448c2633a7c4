#include "data/DataServices.h"

#include "data/ReadContext.h"

TDataFileFormat* TReadContext::Format() const
{
    return Main != nullptr ? Main->DataFileFormat() : nullptr;
}

double TReadContext::InvalidValueCheck() const
{
    return Main != nullptr ? Main->InvalidValueCheck() : DefaultInvalidValueCheck;
}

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

TDataFileFormat* ProjectDataFileFormat()
{
    return g_mainWindow != nullptr ? g_mainWindow->DataFileFormat() : nullptr;
}
