// What data reading has to say reaches the user of the program started as `main` starts it:
// the reader tells its context's sink, and the window shows it in a box (on a screen nobody
// sees, the box's caption and text go to the error output).

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ReaderMessages, ReachTheUserFromStartUp)
{
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const char* Says; // what the box says, after its caption
    } cases[] = {
        // The format detection asks: a single column is neither delimited nor fixed-column text.
        {"one.txt", "1\n2\n3\n", "Warning: Can't create Project file.\nBinary file?"},
        // The reader tells why a file gave nothing, naming the file.
        {"names.csv", "t,volts\r\n", "Error: Read error!!  names.csv\n\nNo row of data"},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        const QString path = dir.Write(QString::fromLatin1(c.Name), c.Bytes);
        kvtest::TRunningKurvex program;
        kvtest::ExpectSaidAtStart(program, dir, path, c.Says);
    }
}
