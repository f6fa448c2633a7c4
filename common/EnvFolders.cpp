#include "common/EnvFolders.h"

#include "platform/sys/SysEnv.h"

#include "KvVersion.h"

#include <array>
#include <optional>

namespace {

// The Windows-style tokens that stored command lines and paths use, with the folder that plays
// the same role here. Replacement runs in this order, so a longer folder is folded before a
// shorter one that contains it (the configuration folder before the home folder).
enum class TSource {
    ConfigHome,   // $XDG_CONFIG_HOME, else ~/.config
    TempFolder,   // $TMPDIR, else /tmp
    DataHome,     // $XDG_DATA_HOME, else ~/.local/share
    CommonFiles,  // the install prefix's lib folder
    InstallPrefix,
    MachineData,
    SystemFolder,
    SharedData,
    Home,
};

struct TEnvFolder
{
    const char* Token;
    TSource Source;
};

constexpr std::array<TEnvFolder, 13> kFolders = {{
    {"%APPDATA%", TSource::ConfigHome},
    {"%TEMP%", TSource::TempFolder},
    {"%TMP%", TSource::TempFolder},
    {"%LOCALAPPDATA%", TSource::DataHome},
    {"%COMMONPROGRAMFILES(x86)%", TSource::CommonFiles},
    {"%COMMONPROGRAMFILES%", TSource::CommonFiles},
    {"%PROGRAMFILES(X86)%", TSource::InstallPrefix},
    {"%PROGRAMFILES%", TSource::InstallPrefix},
    {"%PROGRAMDATA%", TSource::MachineData},
    {"%SystemRoot%", TSource::SystemFolder},
    {"%windir%", TSource::SystemFolder},
    {"%PUBLIC%", TSource::SharedData},
    {"%USERPROFILE%", TSource::Home},
}};

QString NonEmptyEnv(const char* name)
{
    const std::optional<QString> v = GetEnv(QString::fromLatin1(name));
    return v ? *v : QString();
}

QString HomeBased(const char* variable, const char* belowHome)
{
    const QString direct = NonEmptyEnv(variable);
    if (!direct.isEmpty())
        return direct;
    const QString home = NonEmptyEnv("HOME");
    return home.isEmpty() ? QString() : home + QLatin1String(belowHome);
}

QString FolderOf(TSource source)
{
    switch (source) {
    case TSource::ConfigHome: return HomeBased("XDG_CONFIG_HOME", "/.config");
    case TSource::TempFolder: {
        const QString tmp = NonEmptyEnv("TMPDIR");
        return tmp.isEmpty() ? QStringLiteral("/tmp") : tmp;
    }
    case TSource::DataHome: return HomeBased("XDG_DATA_HOME", "/.local/share");
    case TSource::CommonFiles: return QStringLiteral(KURVEX_INSTALL_PREFIX "/lib");
    case TSource::InstallPrefix: return QStringLiteral(KURVEX_INSTALL_PREFIX);
    case TSource::MachineData: return QStringLiteral("/var/lib");
    case TSource::SystemFolder: return QStringLiteral("/usr");
    case TSource::SharedData: return QStringLiteral("/usr/share");
    case TSource::Home: return NonEmptyEnv("HOME");
    }
    return QString();
}

// Filled on first use from the user-interface thread; never refreshed during a run.
std::optional<std::array<QString, kFolders.size()>> g_values;

const std::array<QString, kFolders.size()>& Values()
{
    if (!g_values) {
        std::array<QString, kFolders.size()> values;
        for (std::size_t i = 0; i < kFolders.size(); ++i)
            values[i] = FolderOf(kFolders[i].Source);
        g_values = values;
    }
    return *g_values;
}

} // namespace

QString ReplaceEnvFolders(const QString& path, bool expand)
{
    const auto& values = Values();
    QString text = path;
    for (std::size_t i = 0; i < kFolders.size(); ++i) {
        const QString token = QString::fromLatin1(kFolders[i].Token);
        if (expand) {
            text.replace(token, values[i], Qt::CaseInsensitive);
        } else if (!values[i].isEmpty()) {
            text.replace(values[i], token, Qt::CaseInsensitive);
        }
    }
    return text;
}

QString ExpandEnvFolders(const QString& path)
{
    return ReplaceEnvFolders(path, true);
}

void ResetEnvFolderCache()
{
    g_values.reset();
}
