#pragma once

#include <QString>

#include <functional>

// Opens an address in the user's browser. Injected by the program that hosts
// the job: the window opens the browser, the command-line tool prints the
// address, tests record it. Called on the job's worker thread.
using OpenUrlFunction = std::function<void(const QString& url)>;
