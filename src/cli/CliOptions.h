#pragma once

#include "convert/ConvertToAvi.h"

#include <QString>
#include <QStringList>

// What the command line asks for.
struct CliOptions {
    enum class Action { Run, Help, Version, UpdateExtractor, BadArguments };

    Action action = Action::BadArguments;
    // The addresses given as arguments, in order.
    QStringList urls;
    // -a: files of addresses, one a line; "-" is standard input.
    QStringList batchFiles;
    // Empty when -o was not given.
    QString outputFolder;
    // -v: FFmpeg's own log lines reach stderr.
    bool verbose = false;
    // --profile: what the AVI must suit.
    ConvertProfile profile = ConvertProfile::Player;
    // --fresh: what an interrupted run kept of the same address is dropped,
    // not continued.
    bool fresh = false;
    // Why the arguments are bad.
    QString error;
};

// Parses the arguments after the program name.
CliOptions ParseCliOptions(const QStringList& arguments);

QString UsageText();

// The two lines a usage error prints on stderr: the reason, then where help is.
QString UsageErrorText(const QString& reason);
