#pragma once

// Where a download job is.
enum class JobStage : int {
    Idle = 0,
    GettingInfo = 1,
    Downloading = 2,
    Converting = 3,
    Searching = 4,
    Done = 5,
};

// How a job ended.
enum class JobError : int {
    None = 0,
    ShortStream = 1,
    Internet = 2,
    Other = 3,
    Convert = 4,
};

// The same codes as plain numbers, as the job keeps them in its atomics.
inline constexpr int STATUS_IDLE = static_cast<int>(JobStage::Idle);
inline constexpr int STATUS_GETTING_INFO = static_cast<int>(JobStage::GettingInfo);
inline constexpr int STATUS_DOWNLOADING = static_cast<int>(JobStage::Downloading);
inline constexpr int STATUS_CONVERTING = static_cast<int>(JobStage::Converting);
inline constexpr int STATUS_SEARCHING = static_cast<int>(JobStage::Searching);
inline constexpr int STATUS_DONE = static_cast<int>(JobStage::Done);

inline constexpr int JOB_ERROR_NONE = static_cast<int>(JobError::None);
inline constexpr int JOB_ERROR_SHORT_STREAM = static_cast<int>(JobError::ShortStream);
inline constexpr int JOB_ERROR_INTERNET = static_cast<int>(JobError::Internet);
inline constexpr int JOB_ERROR_OTHER = static_cast<int>(JobError::Other);
inline constexpr int JOB_ERROR_CONVERT = static_cast<int>(JobError::Convert);
