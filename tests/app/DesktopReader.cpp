#include "tests/app/DesktopReader.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <utility>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace kvtest {

namespace {

int g_connections = 0;

// An accessible object: the bus name of its program and its path there.
struct TAccessible
{
    QString Service;
    QString Path;
};

QDBusMessage Call(const QDBusConnection& bus, const TAccessible& at, const QString& interface, const QString& method,
                  const QVariantList& args = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(at.Service, at.Path, interface, method);
    call.setArguments(args);
    return bus.call(call, QDBus::Block, CeilingMs);
}

std::vector<TAccessible> Children(const QDBusConnection& bus, const TAccessible& at)
{
    std::vector<TAccessible> children;
    const QDBusMessage reply = Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        TAccessible child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.Service >> path;
        list.endStructure();
        child.Path = path.path();
        children.push_back(std::move(child));
    }
    list.endArray();
    return children;
}

QString RoleName(const QDBusConnection& bus, const TAccessible& at)
{
    const QDBusMessage reply = Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

QString Name(const QDBusConnection& bus, const TAccessible& at)
{
    const QDBusMessage reply =
        Call(bus, at, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
    if (reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusVariant>().variant().toString();
}

// The program running as `pid` as the accessibility registry lists it (none while it has not
// shown itself there).
std::vector<TAccessible> Programs(const QDBusConnection& bus, pid_t pid)
{
    std::vector<TAccessible> programs;
    const TAccessible registry{QStringLiteral("org.a11y.atspi.Registry"),
                               QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const TAccessible& program : Children(bus, registry)) {
        const QDBusMessage owner =
            Call(bus, {QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                 {program.Service});
        if (!owner.arguments().isEmpty() && owner.arguments().first().toUInt() == static_cast<uint>(pid))
            programs.push_back(program);
    }
    return programs;
}

// Whether the part is on the screen now (a window the program made and hid is still listed).
bool Showing(const QDBusConnection& bus, const TAccessible& at)
{
    // The state set is two 32-bit words of bits; "showing" is bit 25.
    constexpr int ShowingBit = 25;
    const QDBusMessage reply =
        Call(bus, at, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QList<uint> words;
    const QDBusArgument set = reply.arguments().first().value<QDBusArgument>();
    set >> words;
    return !words.isEmpty() && (words.first() & (1u << ShowingBit)) != 0;
}

// The program's windows on the screen named `window` (every one when it is empty), of the
// role `role` (any when it is empty).
std::vector<TAccessible> Windows(const QDBusConnection& bus, pid_t pid, const QString& window,
                                 const QString& role = QString())
{
    std::vector<TAccessible> windows;
    for (const TAccessible& program : Programs(bus, pid))
        for (const TAccessible& top : Children(bus, program))
            if ((window.isEmpty() || Name(bus, top) == window) && (role.isEmpty() || RoleName(bus, top) == role) &&
                Showing(bus, top))
                windows.push_back(top);
    return windows;
}

// Every part of `role` under `at` (named `name` unless that is empty), depth first in the
// order the window holds them. The rows of tables, lists and trees are not gone through: the
// parts looked for are buttons, menu items, labels and fields, and a long list would take a
// call over the bus for each row.
void FindParts(const QDBusConnection& bus, const TAccessible& at, const QString& role, const QString& name,
               std::vector<TAccessible>& found, int depth = 0)
{
    if (depth > 16)
        return;
    for (const TAccessible& child : Children(bus, at)) {
        const QString childRole = RoleName(bus, child);
        if (childRole == role && (name.isEmpty() || Name(bus, child) == name))
            found.push_back(child);
        if (childRole == QLatin1String("table") || childRole == QLatin1String("tree table") ||
            childRole == QLatin1String("tree") || childRole == QLatin1String("list"))
            continue;
        FindParts(bus, child, role, name, found, depth + 1);
    }
}

std::vector<TAccessible> FindParts(const QDBusConnection& bus, pid_t pid, const QString& window,
                                   const QString& role, const QString& name)
{
    std::vector<TAccessible> found;
    for (const TAccessible& top : Windows(bus, pid, window))
        FindParts(bus, top, role, name, found);
    return found;
}

void OwnGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

// Starts `program` in a process group of its own and reads the first line it writes (a display
// number, a bus address); empty, with `failure` said, when it writes none.
QString StartAndReadLine(QProcess& process, const QString& program, const QStringList& args, const QString& what,
                         QString& failure)
{
    OwnGroup(process);
    process.start(program, args);
    if (!process.waitForStarted(CeilingMs)) {
        failure = what + QStringLiteral(" did not start");
        return QString();
    }
    QByteArray out;
    WaitUntil([&] {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        return out.contains('\n') || process.state() == QProcess::NotRunning;
    });
    if (!out.contains('\n')) {
        failure = what + QStringLiteral(" said nothing: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return QString();
    }
    return QString::fromLatin1(out.left(out.indexOf('\n')).trimmed());
}

} // namespace

// Ends a process and every process it started in its group (the bus starts the accessibility
// bus and its registry).
void EndGroup(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t pid = static_cast<pid_t>(process.processId());
    if (pid > 0)
        ::kill(-pid, SIGTERM);
    if (!process.waitForFinished(CeilingMs) && pid > 0)
        ::kill(-pid, SIGKILL);
    process.waitForFinished(CeilingMs);
}

TDesktopSession::TDesktopSession() = default;

TDesktopSession::~TDesktopSession()
{
    m_access.reset();
    m_session.reset();
    if (!m_accessName.isEmpty())
        QDBusConnection::disconnectFromBus(m_accessName);
    if (!m_sessionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionName);
    EndGroup(m_bus);
    EndGroup(m_display);
}

bool TDesktopSession::Start()
{
    return StartDisplay() && StartBus() && ConnectAccessibility();
}

bool StartOrSkip(TDesktopSession& desktop)
{
    if (desktop.Start())
        return true;
    // The test's own skip and failure, each ending only the lambda it stands in.
    if (!desktop.Missing().isEmpty())
        [&] { GTEST_SKIP() << "no " << desktop.Missing().toStdString() << " on this machine"; }();
    else
        [&] { FAIL() << desktop.Failure().toStdString(); }();
    return false;
}

bool TDesktopSession::StartDisplay()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        m_missing = m_failure = QStringLiteral("Xvfb");
        return false;
    }
    const QString number = StartAndReadLine(m_display, server,
                                            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1366x768x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                                            QStringLiteral("the display"), m_failure);
    if (number.isEmpty())
        return false;
    m_displayName = u':' + number;
    return true;
}

bool TDesktopSession::StartBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_missing = m_failure = QStringLiteral("dbus-daemon");
        return false;
    }
    // The accessibility bus is started by the session bus when first asked for; it puts its
    // socket in the runtime folder, which is this session's own.
    const QString runtime = m_dir.File(QStringLiteral("run"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        m_failure = QStringLiteral("cannot make ") + runtime;
        return false;
    }
    QDir().mkpath(m_dir.File(QStringLiteral("home")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), m_dir.File(QStringLiteral("home")));
    env.insert(QStringLiteral("DISPLAY"), m_displayName);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_bus.setProcessEnvironment(env);
    m_busAddress = StartAndReadLine(
        m_bus, daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
        QStringLiteral("the session bus"), m_failure);
    if (m_busAddress.isEmpty())
        return false;
    const int n = ++g_connections;
    m_sessionName = QStringLiteral("kvtest-session-%1").arg(n);
    m_session = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_busAddress, m_sessionName));
    if (!m_session->isConnected()) {
        m_failure = QStringLiteral("cannot reach the session bus: ") + m_session->lastError().message();
        return false;
    }
    return true;
}

bool TDesktopSession::ConnectAccessibility()
{
    const TAccessible launcher{QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")};
    // The desktop's switch, as a screen reader throws it: programs started from now on offer
    // their windows on the accessibility bus.
    const QDBusMessage enabled =
        Call(*m_session, launcher, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        if (enabled.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            m_missing = QStringLiteral("the accessibility bus (at-spi2-core)");
        m_failure = QStringLiteral("cannot switch accessibility on: ") + enabled.errorMessage();
        return false;
    }
    const QDBusMessage reply = Call(*m_session, launcher, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_failure = QStringLiteral("the accessibility bus gave no address: ") + reply.errorMessage();
        return false;
    }
    m_accessName = m_sessionName + QStringLiteral("-access");
    m_access = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(reply.arguments().first().toString(), m_accessName));
    if (!m_access->isConnected()) {
        m_failure = QStringLiteral("cannot reach the accessibility bus: ") + m_access->lastError().message();
        return false;
    }
    return true;
}

QStringList TDesktopSession::Environment() const
{
    return {QStringLiteral("DISPLAY=") + m_displayName, QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_busAddress};
}

QStringList TDesktopSession::StatusBarTexts(pid_t pid)
{
    QStringList texts;
    if (!m_access)
        return texts;
    const QDBusConnection& bus = *m_access;
    for (const TAccessible& program : Programs(bus, pid)) {
        // The status bar is a part of the main window; menus and tool windows hold none.
        std::vector<TAccessible> open{program};
        while (!open.empty()) {
            const TAccessible at = open.back();
            open.pop_back();
            const QString role = RoleName(bus, at);
            if (role == QLatin1String("status bar")) {
                for (const TAccessible& panel : Children(bus, at))
                    texts << Name(bus, panel);
                return texts;
            }
            if (role == QLatin1String("menu bar") || role == QLatin1String("tool bar") ||
                role == QLatin1String("page tab list") || role == QLatin1String("tree"))
                continue;
            for (const TAccessible& child : Children(bus, at))
                open.push_back(child);
        }
    }
    return texts;
}

QStringList TDesktopSession::WindowNames(pid_t pid)
{
    QStringList names;
    if (m_access)
        for (const TAccessible& window : Windows(*m_access, pid, QString()))
            names << Name(*m_access, window);
    return names;
}

QStringList TDesktopSession::BoxNames(pid_t pid)
{
    // A message box is an alert, whatever its caption: one that came up before the program's
    // own windows were seen is told from them all the same.
    QStringList names;
    if (m_access)
        for (const TAccessible& box : Windows(*m_access, pid, QString(), QStringLiteral("alert message")))
            names << Name(*m_access, box);
    return names;
}

bool TDesktopSession::AnswerBoxesUntil(pid_t pid, const QStringList& buttons, const std::function<bool()>& done,
                                       QStringList* said)
{
    return WaitUntil([&] {
        if (done())
            return true;
        const QStringList boxes = BoxNames(pid);
        for (const QString& box : boxes) {
            const QStringList texts = WindowTexts(pid, box);
            for (const QString& button : buttons) {
                if (!Press(pid, box, QStringLiteral("push button"), button))
                    continue;
                if (said != nullptr)
                    *said << texts.join(u' ');
                // A pressed button clicks a moment later, and another press before that starts
                // the moment anew (pressed again and again, it would never click): the box is
                // left to close first.
                const qsizetype open = boxes.count(box);
                WaitUntil([&] { return BoxNames(pid).count(box) < open; });
                return done();
            }
        }
        return done();
    });
}

QStringList TDesktopSession::WindowTexts(pid_t pid, const QString& window)
{
    QStringList texts;
    if (m_access)
        for (const TAccessible& label : FindParts(*m_access, pid, window, QStringLiteral("label"), QString()))
            texts << Name(*m_access, label);
    return texts;
}

bool TDesktopSession::Press(pid_t pid, const QString& window, const QString& role, const QString& name)
{
    if (!m_access)
        return false;
    const QDBusConnection& bus = *m_access;
    const std::vector<TAccessible> parts = FindParts(bus, pid, window, role, name);
    if (parts.empty())
        return false;
    const TAccessible& part = parts.front();
    const QString actions = QStringLiteral("org.a11y.atspi.Action");
    for (int index = 0; index < 8; ++index) {
        const QDBusMessage action = Call(bus, part, actions, QStringLiteral("GetName"), {index});
        if (action.type() != QDBusMessage::ReplyMessage || action.arguments().isEmpty())
            return false;
        if (action.arguments().first().toString().compare(QLatin1String("Press"), Qt::CaseInsensitive) != 0)
            continue;
        QDBusMessage press =
            QDBusMessage::createMethodCall(part.Service, part.Path, actions, QStringLiteral("DoAction"));
        press.setArguments({index});
        return bus.send(press);
    }
    return false;
}

bool TDesktopSession::SetText(pid_t pid, const QString& window, const QString& name, const QString& text)
{
    if (!m_access)
        return false;
    const QDBusConnection& bus = *m_access;
    const std::vector<TAccessible> fields = FindParts(bus, pid, window, QStringLiteral("text"), name);
    if (fields.empty())
        return false;
    const QDBusMessage reply = Call(bus, fields.front(), QStringLiteral("org.a11y.atspi.EditableText"),
                                    QStringLiteral("SetTextContents"), {text});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

} // namespace kvtest
