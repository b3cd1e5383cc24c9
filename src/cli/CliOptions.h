#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct CliOptions {
    enum class Action { Run, Help, Version, BadArguments };

    Action action = Action::BadArguments;
    QString url;
    // Empty when -o was not given.
    QString outputFolder;
    // Why the arguments are bad.
    QString error;
};

// Parses the arguments after the program name.
CliOptions ParseCliOptions(const QStringList& arguments);

QString UsageText();
