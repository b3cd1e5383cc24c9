#pragma once

#include "convert/ConvertToAvi.h"
#include "download/GrowingFile.h"
#include "inputs/ContainerSniffer.h"

#include <QByteArray>

#include <atomic>
#include <thread>

// Converts a stream on a thread of its own while it still downloads, when
// its first bytes show a container that reads front to back; anything else
// waits for the download, as no conversion is started for it. The job's
// download reports how the temp file grows; a download that starts again
// from zero stops the conversion and decides again on the new bytes. A
// conversion stopped early leaves no AVI file (the converter writes under a
// name of its own until the end).
class EarlyConversion {
public:
    // progress and abort are the job's and outlive this object.
    EarlyConversion(QByteArray inputPath, QByteArray outputPath, ConvertOptions options,
                    std::atomic<int>* progress, const std::atomic<bool>* abort);
    // Stops a conversion still running and waits for its thread, so the
    // temp file can go.
    ~EarlyConversion();
    EarlyConversion(const EarlyConversion&) = delete;
    EarlyConversion& operator=(const EarlyConversion&) = delete;

    // The download side, on the job's thread: the temp file holds `bytes`
    // bytes; 0 comes just before the file is emptied to start again.
    void OnDisk(quint64 bytes);
    // The download ended well and the file is whole.
    void Finish();

    // Whether a conversion of the current download's bytes has started.
    bool Started() const { return m_thread.joinable(); }
    // After Finish(): waits for the conversion and returns how it ended.
    ConvertOutcome Result();

private:
    // Reads the file's first bytes and starts the conversion when they
    // read front to back.
    void Decide(quint64 onDisk);
    void Stop();

    const QByteArray m_inputPath;
    const QByteArray m_outputPath;
    ConvertOptions m_options;
    std::atomic<int>* m_progress;
    const std::atomic<bool>* m_abort;

    GrowingFile m_growing;
    ReadOrder m_order = ReadOrder::Undecided;
    // Bytes reported to m_growing, and when to look at the head again.
    quint64 m_reported = 0;
    quint64 m_nextLook = 0;
    std::thread m_thread;
    // Written by the thread; read once it has been joined.
    ConvertOutcome m_outcome;
};
