#include "data/BookSource.h"

#include "common/MessageDlg.h"
#include "common/TempPaths.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "platform/rtl/FileUtils.h"

// Books are not read into blocks yet: every book counts as one that cannot be opened, which
// tells the user so instead of reading nothing in silence.
void ReadBookSource(TReadState& s)
{
    MainWindowServices* main = GetMainWindowServices();
    const QString text = QStringLiteral("Read error!!  ") + EscapeAmpersands(ExtractFileName(s.Path)) +
                         QStringLiteral("\n\nCan't read Excel book.\nIf the book is too big,\n"
                                        "Delete the unnecessary sheet, or Divide some books.");
    ShowMessageDlg(text, mtError, mbOKOnly, main != nullptr ? main->MessageOwner() : nullptr);
    if (main != nullptr)
        main->RemoveLoadedDataFile(s.FileIndex);
}
