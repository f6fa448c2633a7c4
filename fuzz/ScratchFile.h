// The file a fuzz target writes each input to before its reader opens it: in a folder of this
// process's own (made with mode 0700 under the temporary folder, so no other user can put a
// link or a file in its place), removed with what it holds when the run ends.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace kvfuzz {

inline QString ScratchFile(const QString& name)
{
    static QString folder;
    if (folder.isEmpty()) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kurvex-fuzz-XXXXXX"));
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            std::abort();
        folder = QFile::decodeName(made);
        std::atexit([] { QDir(folder).removeRecursively(); });
    }
    return folder + QLatin1Char('/') + name;
}

} // namespace kvfuzz
