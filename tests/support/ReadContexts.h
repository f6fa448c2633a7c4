#pragma once

#include "data/DataServices.h"
#include "data/ReadContext.h"
#include "tests/support/MessageSinks.h"

namespace kvtest {

// The context of a read a test starts over its own fakes of the project (`main`) and of the
// model the read fills (`selection`), with messages to `messages`: by default through the
// dialog seam, as the main window shows them.
inline TReadContext ReadContextOver(MainWindowServices* main, SelectionServices* selection,
                                    TMessageSink* messages = nullptr)
{
    static TSeamSink seam;
    TReadContext context;
    context.Main = main;
    context.Selection = selection;
    context.Messages = messages != nullptr ? messages : &seam;
    return context;
}

} // namespace kvtest
