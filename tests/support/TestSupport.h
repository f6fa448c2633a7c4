#pragma once

#include <QString>

class QApplication;

namespace kvtest {

// The one application object of a test program, made on first use.
QApplication& EnsureApp();

// Folder of the built program and its run-time libraries.
QString BinDir();

// Path of a fixture file: tests/fixtures/<folder>/<name>.
QString FixturePath(const QString& folder, const QString& name);

// A fresh folder under the temporary folder, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const QString& Path() const { return m_path; }
    // Path of a name inside the folder.
    QString File(const QString& name) const;
    // Writes bytes to a name inside the folder and returns its path.
    QString Write(const QString& name, const QByteArray& bytes) const;

private:
    QString m_path;
};

} // namespace kvtest
