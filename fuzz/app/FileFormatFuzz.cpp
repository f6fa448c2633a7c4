// Arbitrary bytes as a project file whose data-file format record is then used: the document is
// read under the project bounds, its counts and its format record are checked as opening a
// project checks them, and a record that passes reads a small fixed source (lines of numbers,
// then bytes of every value) as text or binary records, as the remote data command reads one.
// Nothing may crash, hang or allocate without bound.

#include "app/ProjectFile.h"
#include "data/DataReader.h"
#include "data/DataServices.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "data/ReadState.h"
#include "data/ReadContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Streams.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QString FilePath()
{
    static const QString path =
        QStringLiteral("%1/kurvex-fuzz-format-%2.kvx").arg(QDir::tempPath()).arg(getpid());
    return path;
}

// Four data columns taken from source columns 0 to 3 (characters 0 to 3 for fixed columns);
// every block gets a table of its own.
class TSelection : public SelectionServices
{
public:
    std::map<QString, std::unique_ptr<TDoubleTbl>> Tables;
    QString ExpandUserEquation(int) override { return QString(); }
    TDoubleTbl* RegisterBlock(const QString& fileText, const QString&, const QString&,
                              const QString& blockName, bool newToRead) override
    {
        auto& table = Tables[fileText + u'(' + blockName + u')'];
        if (!table || newToRead)
            table = std::make_unique<TDoubleTbl>(AxisRowCount());
        return table.get();
    }
    int AxisRowCount() const override { return TDoubleTbl::CalcColumns + 4; }
    QString AxisCell(int, int row) const override { return QString::number(row - TDoubleTbl::CalcColumns); }
};

class TMainWindow : public MainWindowServices
{
public:
    TDataFileFormat Format;
    double InvalidValueCheck() const override { return DefaultInvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &Format; }
};

TSelection* Selection = nullptr;
TMainWindow* Main = nullptr;

// Text lines first, then every byte value once: something for each type to read. Small, so
// that each input costs its format's reading, not a long read that reaches nothing new.
QByteArray SourceBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 12; ++i)
        bytes += QByteArray::number(i) + ",2.5,-3," + QByteArray::number(i * 7) + (i % 3 ? "\r\n" : "\n");
    for (int i = 0; i < 256; ++i)
        bytes += char(i * 37 & 0xFF);
    return bytes;
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "fuzz_file_format";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
    SetAnsiCodePageOverride(CodePages::Western);
    Selection = new TSelection();
    Main = new TMainWindow();
    // The path is made before the exit handler is registered, so that it outlives the handler.
    (void)FilePath();
    std::atexit([] { QFile::remove(FilePath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(FilePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TMemIniFile ini;
    ini.Rename(FilePath(), false);
    QString error;
    if (!ini.ReadFile(ProjectIniLimits(), &error) || !ProjectContentFault(ini).isEmpty())
        return 0;
    ReadFileFormat(Main->Format, ini, Selection);
    static const QByteArray source = SourceBytes();
    TBytesStream stream(source);
    // As another process's text is read: no box, the outcome kept.
    TReadOutcome outcome;
    TReadContext context{Main, Selection};
    context.Way = TReadWay::Sent;
    context.Outcome = &outcome;
    ReadDataSource(context, DataSources::Message, &stream, -1, QString(), QString());
    Selection->Tables.clear();
    return 0;
}
