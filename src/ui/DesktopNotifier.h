#pragma once

#include "platform/OpenUrl.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// Tells the desktop that the downloads have ended: a notification from the
// session bus's notification service, whose "Open folder" action opens the
// output folder. Every call is asynchronous; without a bus or a service
// nothing happens and nothing is said.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 5000;

    explicit DesktopNotifier(QObject* parent = nullptr);
    // Stops listening to the service's signals.
    ~DesktopNotifier() override;

    // The bus to use instead of the session bus; before the first Notify.
    void SetBus(const QDBusConnection& bus);
    // How the folder is opened; QDesktopServices by default.
    void SetOpenUrl(OpenUrlFunction openUrl) { m_openUrl = std::move(openUrl); }

    // Sends "Tamble Downloader" with body; its action opens folder.
    void Notify(const QString& body, const QString& folder);

    // "3 videos saved", "1 video saved", "2 of 3 saved, 1 failed".
    static QString Body(int saved, int failed);

signals:
    // The service shows the notification under this id.
    void shown(uint id);
    // No bus, no service, or an error answer.
    void notShown();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    QDBusConnection& Bus();
    // Subscribes to the service's two signals, once.
    void Listen();
    void Unlisten();

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    // The folder each shown notification opens.
    QHash<uint, QString> m_folders;
    OpenUrlFunction m_openUrl;
};
