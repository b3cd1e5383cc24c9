#pragma once

#include <QString>

// An advisory lock on a file, held while the object lives: two programs
// never work on the same kept job at once. The system drops it when the
// holder dies, so a crash leaves nothing locked.
class JobLock {
public:
    // Tries once, without waiting; Held() says whether it was taken.
    explicit JobLock(const QString& path);
    ~JobLock();
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
