/*
 * Reports the user's locale, the system's version, the network source behind a path and the texts
 * of error numbers. Version and mount queries first fetch raw text and then hand it to a function
 * that only parses, so the parsing can also run on text supplied by a caller. Locale names come
 * through GetEnv and therefore follow a replaced environment. Input that is missing or not
 * understood leads to an empty text or a default, not to an error.
 */
#include "platform/sys/SysInfo.h"

#include "platform/sys/SysEnv.h"

#include <QFile>
#include <QStringList>

#include <cstring>
#include <sys/utsname.h>

namespace {

// The first locale variable that is set decides, as the C library decides for messages.
QString UserLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<QString> value = GetEnv(QString::fromLatin1(name));
        // A variable set to the empty text is passed over like an unset one, so LC_ALL="" with
        // LANG=de_DE gives de_DE.
        if (value && !value->isEmpty())
            return *value;
    }
    return QString();
}

// A file that cannot be opened and an empty one look the same to the caller. Text beyond the first
// 1 MiB is left out.
QString ReadSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.read(1024 * 1024));
}

// Mount points in mountinfo escape blanks and a few other bytes as \ooo.
QString UnescapeMountField(const QString& field)
{
    // Decoding works on UTF-8 bytes, since an escape stands for one byte and a character may need
    // several. For example, \040 is 4 * 8 = 32, a blank.
    QByteArray in = field.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Three characters must follow the backslash; with fewer, or with non-octal ones, it is
        // copied as it stands.
        if (in[i] == '\\' && i + 3 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

// The whole type name must match, so a FUSE file system counts only when its full name is listed.
bool IsNetworkFileSystem(const QString& type)
{
    static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                          "9p", "ceph", "glusterfs", "lustre", "davfs", "fuse.sshfs",
                                          "fuse.davfs2", "fuse.glusterfs", "fuse.rclone"};
    for (const char* t : kTypes)
        if (type == QLatin1String(t))
            return true;
    return false;
}

bool PathIsUnder(const QString& path, const QString& mountPoint)
{
    // The root needs its own case: adding a slash to it would give "//", which ordinary paths do
    // not start with.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash stops /mnt/data from claiming /mnt/database.
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace

bool IsJapaneseUI()
{
    return UserLocaleName().startsWith(QLatin1String("ja"));
}

// For example, en_GB.UTF-8 is cut to en and GB, which give (2 << 10) | 0x09 = 0x0809. Letter case
// does not matter, as both parts are normalised before the tables are searched.
quint16 LocaleIdFromName(const QString& localeName)
{
    // Language and territory as "ll_TT"; codeset and modifier do not matter here.
    const QString base = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString lang = base.section(QLatin1Char('_'), 0, 0).toLower();
    const QString territory = base.section(QLatin1Char('_'), 1, 1).toUpper();
    struct TLang { const char* Name; quint16 Primary; };
    static const TLang kLangs[] = {{"ja", 0x11}, {"en", 0x09}, {"de", 0x07}, {"fr", 0x0c},
                                   {"es", 0x0a}, {"it", 0x10}, {"zh", 0x04}, {"ko", 0x12},
                                   {"nl", 0x13}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1d}};
    struct TSub { const char* Lang; const char* Territory; quint16 Sub; };
    static const TSub kSubs[] = {{"en", "GB", 2}, {"en", "AU", 3}, {"en", "CA", 4},
                                 {"de", "CH", 2}, {"de", "AT", 3}, {"fr", "BE", 2},
                                 {"fr", "CA", 3}, {"fr", "CH", 4}, {"zh", "CN", 2},
                                 {"pt", "PT", 2}};
    for (const TLang& l : kLangs) {
        if (lang != QLatin1String(l.Name))
            continue;
        // Sub-language 1 stands for a known language whose territory is absent or not in kSubs:
        // ja_JP gives 0x0411.
        quint16 sub = 1;
        for (const TSub& s : kSubs)
            if (lang == QLatin1String(s.Lang) && territory == QLatin1String(s.Territory))
                sub = s.Sub;
        return quint16((sub << 10) | l.Primary);
    }
    // Names such as "C" and the empty name end here too.
    return 0x0409;
}

quint16 UserLocaleId()
{
    return LocaleIdFromName(UserLocaleName());
}

QString FormatOSVersionText(const QString& osReleaseText, const QString& kernelRelease,
                            const QString& machine)
{
    QString name;
    QString plainName;
    for (const QString& rawLine : osReleaseText.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips blank lines and lines without a key before the equals sign.
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1);
        // Quotes come off only as a matching pair; the size check keeps a lone quote from counting
        // as both ends.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QString key = line.left(eq);
        if (key == QLatin1String("PRETTY_NAME"))
            name = value;
        else if (key == QLatin1String("NAME"))
            plainName = value;
    }
    // PRETTY_NAME is preferred wherever it stands in the text, which is why NAME is kept aside
    // until all lines are read.
    if (name.isEmpty())
        name = plainName.isEmpty() ? QStringLiteral("Linux") : plainName;
    // "6.1.0-18-amd64": major, minor and the third number as the build.
    int numbers[3] = {0, 0, 0};
    const QStringList parts = kernelRelease.section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    // Parts that are absent stay 0, so "6.1" gives 6, 1 and 0.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString digits;
        // Only the leading digits count: "0rc1" gives 0, and a part without leading digits gives 0
        // as well.
        for (QChar c : parts[i]) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        numbers[i] = digits.toInt();
    }
    static const char* const k64[] = {"x86_64", "aarch64", "ppc64", "ppc64le", "s390x", "riscv64", "mips64", "loongarch64", "sparc64"};
    // A machine name not in the list, the empty one included, is reported as 32-bit.
    bool is64 = false;
    for (const char* m : k64)
        if (machine == QLatin1String(m))
            is64 = true;
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name)
        .arg(numbers[0])
        .arg(numbers[1])
        .arg(numbers[2])
        .arg(is64 ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
}

QString CurrentOSVersionText()
{
    QString release = ReadSmallFile(QStringLiteral("/etc/os-release"));
    // The second path is tried when the first file is missing, unreadable or empty.
    if (release.isEmpty())
        release = ReadSmallFile(QStringLiteral("/usr/lib/os-release"));
    utsname u{};
    if (uname(&u) != 0)
        return FormatOSVersionText(release, QString(), QString());
    return FormatOSVersionText(release, QString::fromLocal8Bit(u.release), QString::fromLocal8Bit(u.machine));
}

QString NetworkSourceOfPath(const QString& path, const QString& mountInfoText)
{
    // The mount with the longest mount point that holds the path decides; later lines win a
    // tie, as a later mount hides an earlier one on the same point.
    qsizetype bestLength = -1;
    QString source;
    for (const QString& line : mountInfoText.split(QLatin1Char('\n'))) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The number of optional fields varies, so the type and source are located from the
        // separator. It cannot come before index 5, as five fixed fields up to the mount point are
        // needed.
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        const QString mountPoint = UnescapeMountField(fields[4]);
        if (!PathIsUnder(path, mountPoint) || mountPoint.size() < bestLength)
            continue;
        bestLength = mountPoint.size();
        const QString type = fields[dash + 1];
        // A local mount clears the source found so far. With nfs on /mnt and ext4 on /mnt/local,
        // the path /mnt/local/a gives an empty text, whichever line comes first.
        source = IsNetworkFileSystem(type) ? UnescapeMountField(fields[dash + 2]) : QString();
    }
    return source;
}

namespace {
std::function<QString()> g_mountInfoSource;
}

void SetMountInfoSource(std::function<QString()> source)
{
    g_mountInfoSource = std::move(source);
}

// The path is compared as text, without resolving links, and a relative path is not matched to the
// root mount. The table is fetched anew at each call, so later mounts are seen.
QString NetworkSourceOfPath(const QString& path)
{
    const QString table = g_mountInfoSource ? g_mountInfoSource() : ReadSmallFile(QStringLiteral("/proc/self/mountinfo"));
    return NetworkSourceOfPath(path, table);
}

QString SystemErrorText(int code)
{
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may or may not live in our buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || !*text)
        return QString();
    // Copies the text, which may sit in the local buffer, before this function returns.
    return QString::fromLocal8Bit(text);
}
