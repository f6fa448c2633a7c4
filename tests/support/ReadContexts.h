#pragma once

#include "data/DataServices.h"
#include "data/ReadContext.h"
#include "tests/support/MessageSinks.h"

namespace kvtest {

// The context of a read a test starts over the fakes it installed as the program-wide project
// and model (SetMainWindowServices, SetSelectionServices), with messages to `messages`: by
// default through the dialog seam, as the main window shows them.
inline TReadContext InstalledReadContext(TMessageSink* messages = nullptr)
{
    static TSeamSink seam;
    TReadContext context;
    context.Main = GetMainWindowServices();
    context.Selection = GetSelectionServices();
    context.Messages = messages != nullptr ? messages : &seam;
    return context;
}

} // namespace kvtest
