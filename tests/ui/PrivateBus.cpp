/*
 * Runs a private D-Bus session daemon for tests and puts a fake notification service on it. The
 * constructor writes a bus configuration into m_folder, starts dbus-daemon with it and reads the
 * address the daemon prints; Connect opens named connections to that address and records the names
 * so the destructor can drop them before stopping the daemon. FakeNotifications records each
 * Notify call and, once Register has stored its connection, sends the signals a notification
 * server would.
 */
#include "ui/PrivateBus.h"

#include <QDBusMessage>
#include <QFile>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

PrivateBus::PrivateBus()
{
    // No service files: nothing is started on demand.
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    // If the file cannot be written, no daemon is started.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The policy lets any sender reach any destination, own any name and eavesdrop, so tests can
    // both serve and watch on this bus.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               QFile::encodeName(m_folder.path()) +
               "</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n");
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(10000))
        return;
    // --print-address writes the address as one line on standard output; waits until a whole line
    // is there or a 10-second wait brings nothing.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_names)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
}

QDBusConnection PrivateBus::Connect(const QString& name)
{
    m_names << name;
    return QDBusConnection::connectToBus(m_address, name);
}

bool FakeNotifications::Register(QDBusConnection bus)
{
    m_bus = bus;
    return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(kInterface);
}

uint FakeNotifications::Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                               const QString& body, const QStringList& actions, const QVariantMap& hints,
                               int timeout)
{
    m_calls.push_back({app, replaces, icon, summary, body, actions, hints, timeout});
    // Ids count up from m_nextId, one per call, and are returned as the reply to Notify.
    return m_nextId++;
}

void FakeNotifications::InvokeAction(uint id, const QString& action)
{
    m_bus->send(QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked")) << id << action);
}

void FakeNotifications::Close(uint id)
{
    // Reason 2: dismissed by the user.
    m_bus->send(QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed")) << id << 2u);
}
