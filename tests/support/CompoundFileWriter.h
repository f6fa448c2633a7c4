#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace kvtest {

// Writes a minimal compound document (512-byte sectors) holding the given streams under the
// root storage. Streams shorter than the mini-stream cutoff (4096 bytes) go into the mini
// stream, as the format demands. Large documents get allocation-table extension sectors.
// Tests use it to wrap synthetic record streams, and corrupt the result by offset to check
// that damaged documents are refused.
struct CompoundStreamSpec
{
    QString name;
    QByteArray data;
};

QByteArray WriteCompoundFile(const std::vector<CompoundStreamSpec>& streams);

// Layout facts of a document written by WriteCompoundFile, for tests that corrupt it.
constexpr int CompoundSectorSize = 512;
inline int CompoundSectorOffset(int sector)
{
    return (sector + 1) * CompoundSectorSize;
}

} // namespace kvtest
