// Arbitrary bytes as a data file opened without a project: the format detection looks at them
// (binary or text despite zeros, the encoding, the delimiter, fixed columns, a book by its name)
// and builds the axis table, the format dialog answered as it stands. The first byte picks the
// file's name, so the book and binary routes are met too. Nothing may crash, hang or allocate
// without bound, and whatever the detection takes, its table is one the reader can use.

#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "data/ReadContext.h"
#include "data/TextFile.h"
#include "platform/rtl/CodePage.h"
#include "tests/data/DetectHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

const char* const Names[] = {"data.csv", "data.txt", "data.dat", "data.tsv", "data.prn", "book.xls", "book.xlsx",
                             "data.log"};

QString FilePath(std::uint8_t pick)
{
    return QStringLiteral("%1/kurvex-fuzz-detect-%2-%3")
        .arg(QDir::tempPath())
        .arg(getpid())
        .arg(QString::fromLatin1(Names[pick % std::size(Names)]));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char arg0[] = "fuzz_format_detect";
    static char* argv[] = {arg0, nullptr};
    new QCoreApplication(argc, argv);
    SetAnsiCodePageOverride(CodePages::Western);
    std::atexit([] {
        for (std::size_t i = 0; i < std::size(Names); ++i)
            QFile::remove(FilePath(static_cast<std::uint8_t>(i)));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    const QString path = FilePath(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    bool hasBom = false;
    qsizetype markLength = 0;
    const std::int32_t encoding = ClassifyTextBytes(bytes, hasBom, markLength);
    if (markLength < 0 || markLength > static_cast<qsizetype>(bytes.size()) || (encoding == 0) != bytes.empty())
        __builtin_trap();
    (void)TestBinaryFile(path);
    (void)IsTextDespiteZeros(path);

    kvtest::TDetectHost host;
    TReadContext context;
    context.AxisTable = &host;
    context.FormatDialog = &host;
    TDataFileFormat format;
    if (OpenDataFileAuto(context, format, path)) {
        // A format taken has its five calculated rows, and every data row its cells.
        if (host.Rows.size() < 5)
            __builtin_trap();
        for (std::size_t r = 5; r < host.Rows.size(); ++r) {
            if (host.Rows[r].size() < 13)
                __builtin_trap();
        }
    }
    return 0;
}
