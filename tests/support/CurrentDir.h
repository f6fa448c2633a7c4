#pragma once

#include <QDir>
#include <QString>

namespace kvtest {

// Makes `dir` the process's current folder for the life of the object, then the one before.
class ScopedCurrentDir
{
public:
    explicit ScopedCurrentDir(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~ScopedCurrentDir() { QDir::setCurrent(m_old); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    QString m_old;
};

} // namespace kvtest
