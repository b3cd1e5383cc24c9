/*
 * Sends a desktop notification through the freedesktop Notifications service on D-Bus, and opens a
 * folder when its action is invoked. Notify subscribes once to the service's ActionInvoked and
 * NotificationClosed signals, then calls Notify asynchronously. A successful reply's id is stored
 * with its folder in m_folders; OnActionInvoked reads that map and OnClosed removes entries from
 * it. The bus is the session bus unless SetBus replaced it, and SetBus and the destructor drop the
 * subscriptions.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The program's name, as application name and as summary.
const QString kSummary = QStringLiteral("Tamble Downloader");
// The icon and desktop entry installed with the program.
const QString kIconName = QStringLiteral("tamble");
const QString kOpenFolder = QStringLiteral("open-folder");

void OpenWithDesktop(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent), m_openUrl(OpenWithDesktop) {}

DesktopNotifier::~DesktopNotifier()
{
    Unlisten();
}

void DesktopNotifier::SetBus(const QDBusConnection& bus)
{
    // Subscriptions on the old bus are dropped first; the next Notify listens on the new one.
    Unlisten();
    m_bus = bus;
}

QDBusConnection& DesktopNotifier::Bus()
{
    // Connected on first use, not at start-up.
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

QString DesktopNotifier::Body(int saved, int failed)
{
    // Only exactly one saved video takes the singular, so 0 saved gives "0 videos saved".
    if (failed == 0)
        return saved == 1 ? QStringLiteral("1 video saved") : QStringLiteral("%1 videos saved").arg(saved);
    return QStringLiteral("%1 of %2 saved, %3 failed").arg(saved).arg(saved + failed).arg(failed);
}

void DesktopNotifier::Notify(const QString& body, const QString& folder)
{
    if (!Bus().isConnected()) {
        emit notShown();
        return;
    }
    Listen();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kIconName}};
    // These are the spec's arguments in order: app name, replaces id 0 for a new notification,
    // icon, summary, body, actions as key and label pairs, hints, and an expiry of -1 for the
    // server's default.
    call << kSummary << 0u << kIconName << kSummary << body
         << QStringList{kOpenFolder, QStringLiteral("Open folder")} << hints << -1;
    // The window never waits for the answer.
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        // The watcher is the sender of this signal, so it is deleted later rather than here.
        done->deleteLater();
        if (reply.isError()) {
            emit notShown();
            return;
        }
        // Each id keeps its own folder, so several notifications can be open at once.
        m_folders.insert(reply.value(), folder);
        emit shown(reply.value());
    });
}

void DesktopNotifier::Listen()
{
    if (m_listening)
        return;
    // Any sender: asking the bus who owns the service would be a blocking call.
    const bool invoked = Bus().connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                       SLOT(OnActionInvoked(uint, QString)));
    const bool closed = Bus().connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                      SLOT(OnClosed(uint, uint)));
    // Listening counts as on when either connection succeeded; Unlisten disconnects both.
    m_listening = invoked || closed;
}

void DesktopNotifier::Unlisten()
{
    // Without m_bus, Listen never ran, so there is nothing to disconnect.
    if (!m_listening || !m_bus)
        return;
    m_bus->disconnect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
    m_bus->disconnect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(OnClosed(uint, uint)));
    m_listening = false;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action)
{
    const auto folder = m_folders.constFind(id);
    // Signals from any sender arrive here, so actions on ids this object never stored are ignored.
    if (action != kOpenFolder || folder == m_folders.constEnd())
        return;
    // SetOpenUrl may have installed an empty function.
    if (m_openUrl)
        m_openUrl(QUrl::fromLocalFile(*folder).toString());
}

void DesktopNotifier::OnClosed(uint id, uint)
{
    // The closing reason is not used.
    m_folders.remove(id);
}
