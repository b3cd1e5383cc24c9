#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGHUP and SIGINT (a logout, `kill`, a shutdown, Ctrl-C)
// into a Qt signal on the thread that owns the notifier, so the program ends
// the way it does when the user closes it. The handler only writes the
// signal's number into a pipe; a QSocketNotifier reads it. A second signal
// while the first is being handled ends the program at once (exit 128 + the
// first signal's number). One notifier at a time.
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    // Puts the default handlers back and closes the pipe.
    ~StopSignalNotifier() override;

signals:
    void stopRequested(int signal);

private:
    void OnReadable();

    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
