#pragma once

#include "convert/ConvertToAvi.h"
#include "keep/JobLock.h"
#include "keep/KeptRecord.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// What a later run must be asked for to go on from a kept job: the same
// address (or page video), folder and profile.
struct KeptJobKey {
    QString address;
    QString folder;
    ConvertProfile profile = ConvertProfile::Player;
    // A page's listed video, 1-based; 0 for the address itself.
    int position = 0;
};

// The folder of one job under the state folder ("jobs/<key>"): its stream
// files and the record that says how far each got. Locked while the object
// lives, so two programs never go on from the same job at once.
class KeptJob {
public:
    // Opens (makes) the job's folder and takes its lock. fresh: whatever an
    // earlier run kept is dropped first. Throws FileError when the folder
    // cannot be made.
    KeptJob(const QString& stateFolder, const KeptJobKey& key, bool fresh);
    // Removes the folder when nothing was recorded in it.
    ~KeptJob();
    KeptJob(const KeptJob&) = delete;
    KeptJob& operator=(const KeptJob&) = delete;

    // Another program holds the job: nothing may be read or written.
    bool Busy() const { return !m_lock->Held(); }
    // Why what an earlier run kept was dropped (a record that could not be
    // read); empty otherwise.
    const QString& Note() const { return m_note; }
    const QString& Folder() const { return m_folder; }
    // The bytes an earlier run kept.
    quint64 KeptBytes() const;

    // The stream of that role: what an earlier run kept of it when it came
    // from the same source (else nothing: bytes 0), and its file's path.
    KeptStream Stream(const QString& role, const QString& source) const;
    QString PathOf(const KeptStream& stream) const;
    // Says in the record how far the stream got; its bytes must be on the
    // disk already. From any thread. Throws FileError.
    void Record(const KeptStream& stream);
    // Nothing of the job stays.
    void Drop();

private:
    QString RecordPath() const;

    QString m_folder;
    std::unique_ptr<JobLock> m_lock;
    QString m_note;
    // What an earlier run kept, and what this one has recorded.
    std::optional<KeptRecord> m_earlier;
    KeptRecord m_record;
    bool m_recorded = false;
    mutable std::mutex m_mutex;
};

// The folder under the state folder where the job's files go.
QString KeptJobFolder(const QString& stateFolder, const KeptJobKey& key);
