#pragma once

#include "download/JobStatus.h"

// Exit statuses of tamble-get.
enum ExitStatus : int {
    EXIT_SAVED = 0,
    EXIT_FAILED = 1,
    EXIT_NOT_RECOGNISED = 2,
    EXIT_BAD_ARGUMENTS = 64,
};

// How a run ends: signal is the first signal that asked it to stop (0 for
// none). A saved file stays saved whenever the signal came; otherwise a
// signal gives 128 + its number (130 for SIGINT, 143 for SIGTERM).
int ExitStatusFor(int signal, bool searched, JobError jobError);

// How a run of several addresses ends: 0 when every one gave its AVI file
// (whenever a signal came), else 128 + the signal's number when one asked
// it to stop, else 1.
int QueueExitStatus(int signal, int saved, int addresses);
