#pragma once

class DownloadJob;

// SIGINT, SIGTERM and SIGHUP stop the running job: the first one aborts its
// transfer or conversion, so the program cleans up and exits; a second one
// during that clean-up writes "tamble-get: interrupted" and ends the program
// at once (exit 128 + the first signal's number). SIGPIPE is ignored.
void InstallStopSignals();

// The job whose transfers and conversion the first signal aborts; null for
// none. Set it before the job starts and clear it before it goes.
void SetStopTarget(DownloadJob* job);

// The first signal that asked the program to stop; 0 for none.
int StopSignal();
