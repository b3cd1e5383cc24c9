/*
 * Maps how a run ended to an exit status: a saved file outranks a signal, and a signal outranks a
 * failed search or a failed job.
 */
#include "cli/ExitStatus.h"

#include "download/JobStatus.h"

int ExitStatusFor(int signal, bool searched, JobError jobError)
{
    if (!searched && jobError == JobError::None)
        return EXIT_SAVED;
    if (signal != 0)
        return 128 + signal;
    if (searched)
        return EXIT_NOT_RECOGNISED;
    return EXIT_FAILED;
}

int QueueExitStatus(int signal, int saved, int addresses)
{
    if (saved == addresses)
        return EXIT_SAVED;
    if (signal != 0)
        return 128 + signal;
    return EXIT_FAILED;
}
