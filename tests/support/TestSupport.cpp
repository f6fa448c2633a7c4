#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace kvtest {

QApplication& EnsureApp()
{
    static int argc = 1;
    static char arg0[] = "kurvex-test";
    static char* argv[] = {arg0, nullptr};
    // Left alive on purpose: destroyed from the exit handlers, after Qt's own globals have
    // gone, the application object crashes the test program on its way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QString BinDir()
{
    const QByteArray env = qgetenv("KURVEX_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(KURVEX_DEFAULT_BIN_DIR) : QString::fromLocal8Bit(env);
}

QString FixturePath(const QString& folder, const QString& name)
{
    const QByteArray env = qgetenv("KURVEX_FIXTURES");
    const QString root = env.isEmpty() ? QStringLiteral(KURVEX_DEFAULT_FIXTURES) : QString::fromLocal8Bit(env);
    return root + QLatin1Char('/') + folder + QLatin1Char('/') + name;
}

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kurvex-test-XXXXXX"));
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    dir.setAutoRemove(false);
    m_path = dir.path();
}

TempDir::~TempDir()
{
    QDir(m_path).removeRecursively();
}

QString TempDir::File(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString TempDir::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = File(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
    return path;
}

} // namespace kvtest
