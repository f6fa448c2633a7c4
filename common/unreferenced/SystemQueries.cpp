/*
 * Answers questions about the machine, the user and the build from environment variables, Qt and
 * the compiler, and looks after the interface font and the help. The environment readers share two
 * helpers that treat an unset variable as empty text. The help file and its viewer are kept in two
 * file-level variables, so they have to be set before ShowHelpTopic is called. That call tries a
 * web address first, then the installed viewer, then the desktop.
 */
#include "common/unreferenced/SystemQueries.h"

#include "common/Process.h"
#include "common/SysFacts.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Streams.h"
#include "platform/sys/LibraryLoader.h"
#include "platform/sys/SysEnv.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

namespace {

QString g_helpFile;
THelpViewer g_helpViewer;

QString EnvFolder(const QString& name)
{
    return IncludeTrailingPathDelimiter(GetEnv(name).value_or(QString()));
}

QString EnvOr(const QString& name, const QString& fallbackName)
{
    QString value = GetEnv(name).value_or(QString());
    // A variable that is set but empty counts as missing, so the fallback is asked in that case
    // too.
    if (value.isEmpty())
        value = GetEnv(fallbackName).value_or(QString());
    return value;
}

const QString kModernFace = QStringLiteral("メイリオ");

} // namespace

QString GetWinDir()
{
    return EnvFolder(QStringLiteral("WINDIR"));
}

QString GetSystemRootDir()
{
    return EnvFolder(QStringLiteral("SYSTEMROOT"));
}

QString GetEnvComputerName()
{
    const QString name = EnvOr(QStringLiteral("COMPUTERNAME"), QStringLiteral("HOSTNAME"));
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString GetEnvUserName()
{
    return EnvOr(QStringLiteral("USERNAME"), QStringLiteral("USER"));
}

TDateTime GetBuildDate()
{
    // The compiler fixes this text when it compiles this source file, so the date moves only when
    // the file is built again.
    return BuildDateFromText(QStringLiteral(__DATE__));
}

TDateTime BuildDateFromText(const QString& text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The fields sit at fixed places: "Jul  5 2020" gives "2020" from index 7 and " 5" from index
    // 4, which is trimmed because a one-digit day is padded with a blank.
    const int year = StrToIntDef(text.mid(7, 4), 2009);
    const int day = StrToIntDef(text.mid(4, 2).trimmed(), 1);
    int month = 12;
    for (int m = 0; m < 12; ++m) {
        if (text.left(3) == QLatin1String(kMonths[m])) {
            month = m + 1;
            break;
        }
    }
    TDateTime value = 0;
    // A day the month does not have, as in "Feb 31 2020", falls back to the first of that month.
    if (!TryEncodeDate(year, month, day, value))
        TryEncodeDate(year, month, 1, value);
    return value;
}

void ApplyModernUIFont(QWidget* control)
{
    QFont font = control ? control->font() : QApplication::font();
    // Without this return each further call on the same font would make it one point larger.
    if (font.family().compare(kModernFace, Qt::CaseInsensitive) == 0)
        return;
    const qreal size = font.pointSizeF();
    font.setFamily(kModernFace);
    // QFont repeats whatever name was asked for; QFontInfo tells which face the system really
    // supplies. A font sized in pixels reports a point size of -1 and keeps its size.
    if (QFontInfo(font).family().compare(kModernFace, Qt::CaseInsensitive) == 0) {
        if (size > 0)
            font.setPointSizeF(size + 1);
    } else {
        font.setFamily(QStringLiteral("Tahoma"));
    }
    if (control)
        control->setFont(font);
    else
        QApplication::setFont(font);
}

void* LoadDll(const QString& fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    QString path = fileName;
    if (!path.contains(QLatin1Char('/')))
        path = ExtractFilePath(GetProgramPath()) + path;
    else
        path = ExpandFileName(path);
    return SystemLibraryLoader().Load(path);
}

bool IsExe64Bit(const QString& path)
{
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    const auto next = [&stream](unsigned char& byte) { return stream.Read(&byte, 1) == 1; };
    unsigned char b = 0;
    // Looks for the bytes 'P', 'E', 0, 0 from the start of the file, for at most 512 passes; a
    // pass may consume up to four bytes before it gives up. The end of the file gives false.
    for (int pass = 0; pass < 512; ++pass) {
        if (!next(b))
            return false;
        if (b != 'P')
            continue;
        if (!next(b) || b != 'E')
            continue;
        unsigned char z1 = 1;
        unsigned char z2 = 1;
        if (!next(z1) || !next(z2) || z1 != 0 || z2 != 0)
            continue;
        unsigned char m1 = 0;
        unsigned char m2 = 0;
        // The machine type is stored low byte first, so 0x64 followed by 0x86 is 0x8664. The first
        // signature found decides the answer.
        return next(m1) && next(m2) && m1 == 0x64 && m2 == 0x86;
    }
    return false;
}

bool IsHttpAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http"));
}

void SetApplicationHelpFile(const QString& helpFile)
{
    g_helpFile = helpFile;
}

QString ApplicationHelpFile()
{
    return g_helpFile;
}

void SetHelpViewer(THelpViewer viewer)
{
    g_helpViewer = std::move(viewer);
}

bool ShowHelpTopic(int context, const QString& topic, TMessageSink* messages)
{
    const QString help = ApplicationHelpFile();
    if (IsHttpAddress(help))
        return OpenUrl(help + topic, messages);
    if (g_helpViewer)
        return g_helpViewer(help, context);
    // A local help file has no topics of its own here: the desktop shows it whole.
    return !help.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}
