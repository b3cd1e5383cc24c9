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
    // Stopped on request: by the user, a signal or the program's end.
    Stopped = 5,
};

