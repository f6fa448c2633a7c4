// Arbitrary bytes as a .zip archive whose first member is read through its stream, the way a
// big member is inflated while it is read: the directory and the member's own header are read
// by our code when the library accepts the archive, so they must hold against any bytes. Every
// listed name must pick the last entry stored under exactly that name, and the file a member is
// extracted alone as must be a plain name inside the folder, whatever the name holds.

#include "common/ZipFiles.h"
#include "fuzz/ScratchFile.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = kvfuzz::ScratchFile(QStringLiteral("archive.zip"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QStringList names;
    if (GetZipEntryNames(path, names) == 0)
        return 0;
    {
        TZipReader reader;
        if (reader.Open(path) && reader.Names() == names) {
            for (int i = 0; i < names.size() && i < 64; ++i) {
                const int picked = reader.Find(names[i]);
                if (picked < i || names[picked] != names[i] || names.lastIndexOf(names[i]) != picked)
                    std::abort();
                const QString file = ZipMemberFileName(names[i]);
                if (file == u"." || file == u".." || file.contains(u'/') || file.contains(u'\\'))
                    std::abort();
            }
        }
    }
    const std::unique_ptr<TZipMemberStream> stream = TZipMemberStream::Open(path, names.first());
    if (!stream)
        return 0;
    char buffer[4096];
    qint64 total = 0;
    for (;;) {
        const qint64 n = stream->Read(buffer, sizeof buffer);
        if (n < 0)
            break;
        total += n;
        // Never more than the directory declares.
        if (total > stream->Size())
            std::abort();
        if (n < qint64(sizeof buffer))
            break;
    }
    return 0;
}
