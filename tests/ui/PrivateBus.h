#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <optional>
#include <vector>

// A session bus of the test's own: a dbus-daemon child process that knows
// no services, and named connections to it. Gone with the object: the
// connections first, then the daemon.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The daemon runs and gave its address.
    bool Started() const { return !m_address.isEmpty(); }
    // A new connection to the bus under this name.
    QDBusConnection Connect(const QString& name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// The desktop's notification service as far as the program uses it: it
// records every Notify call and answers with ids from 41 on.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Takes the service's name and path on bus; false when it cannot.
    bool Register(QDBusConnection bus);
    // Sends the service's signals, as when the user clicks or closes.
    void InvokeAction(uint id, const QString& action);
    void Close(uint id);

    const std::vector<Call>& Calls() const { return m_calls; }

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    std::vector<Call> m_calls;
    std::optional<QDBusConnection> m_bus;
    uint m_nextId = 41;
};
