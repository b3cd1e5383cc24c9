/*
 * Turns the command-line words into one CliOptions whose action says what to do: run the
 * downloads, show help or the version, update the extractor, or report bad arguments with a
 * one-line reason that UsageErrorText wraps. Parsing walks the words once, collecting options and
 * addresses, then checks the whole result. UsageText is the help text that describes these same
 * options.
 */
#include "cli/CliOptions.h"

#include <optional>

namespace {

// Every error path returns through here, so the other fields keep their defaults.
CliOptions Bad(const QString& why)
{
    CliOptions options;
    options.action = CliOptions::Action::BadArguments;
    options.error = why;
    return options;
}

// The profile a --profile value names.
std::optional<ConvertProfile> ProfileNamed(const QString& name)
{
    // Names are matched exactly; an empty or unknown name gives nullopt.
    if (name == QLatin1String("player"))
        return ConvertProfile::Player;
    if (name == QLatin1String("original"))
        return ConvertProfile::Original;
    return std::nullopt;
}

}  // namespace

CliOptions ParseCliOptions(const QStringList& arguments)
{
    CliOptions options;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" and every word after "--" are addresses, so {"-o", "/v", "--", "-x"} gives
        // the folder /v and the address "-x".
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            positional << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // Help, version and update return at once, so later words are never checked and no
            // address is needed.
            options.action = CliOptions::Action::Help;
            return options;
        } else if (arg == QLatin1String("-V") || arg == QLatin1String("--version")) {
            options.action = CliOptions::Action::Version;
            return options;
        } else if (arg == QLatin1String("--update-extractor")) {
            options.action = CliOptions::Action::UpdateExtractor;
            return options;
        } else if (arg == QLatin1String("--fresh")) {
            options.fresh = true;
        } else if (arg == QLatin1String("-v") || arg == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (i + 1 >= arguments.size())
                return Bad(QStringLiteral("option %1 needs a folder").arg(arg));
            // The next word is taken as the folder even when it starts with '-'; a repeated -o
            // keeps the last folder.
            options.outputFolder = arguments[++i];
        } else if (arg == QLatin1String("-a") || arg == QLatin1String("--batch-file")) {
            if (i + 1 >= arguments.size())
                return Bad(QStringLiteral("option %1 needs a file").arg(arg));
            // Batch files add up in order; each -a adds one.
            options.batchFiles << arguments[++i];
        } else if (arg.startsWith(QLatin1String("--batch-file="))) {
            // 13 is the length of "--batch-file=", so "--batch-file=list" gives "list".
            options.batchFiles << arg.mid(13);
        } else if (arg.startsWith(QLatin1String("-a"))) {
            // The attached form: "-alist" gives "list", since the bare "-a" was matched above.
            options.batchFiles << arg.mid(2);
        } else if (arg.startsWith(QLatin1String("--output="))) {
            // 9 is the length of "--output=".
            options.outputFolder = arg.mid(9);
        } else if (arg == QLatin1String("--profile") || arg.startsWith(QLatin1String("--profile="))) {
            QString name;
            // With '=', the name follows "--profile=" (10 characters). Without it, the name is the
            // next word, or stays empty when none is left, which ProfileNamed rejects.
            if (arg.contains(QLatin1Char('=')))
                name = arg.mid(10);
            else if (i + 1 < arguments.size())
                name = arguments[++i];
            const std::optional<ConvertProfile> profile = ProfileNamed(name);
            if (!profile)
                return Bad(QStringLiteral("--profile takes player or original"));
            options.profile = *profile;
        } else if (arg.startsWith(QLatin1String("-o"))) {
            // The attached form: "-o/v" gives /v.
            options.outputFolder = arg.mid(2);
        } else {
            // Any other word starting with '-', such as -x or --out, is refused.
            return Bad(QStringLiteral("unknown option %1").arg(arg));
        }
    }
    // Given but empty, as in -o "" or --output=.
    if (!options.outputFolder.isNull() && options.outputFolder.isEmpty())
        return Bad(QStringLiteral("the output folder is empty"));
    // Batch files alone are enough, leaving urls empty.
    if (positional.isEmpty() && options.batchFiles.isEmpty())
        return Bad(QStringLiteral("no address given"));
    for (const QString& address : positional) {
        // A blank or whitespace-only address is refused, though an address that is kept is not
        // trimmed.
        if (address.trimmed().isEmpty())
            return Bad(QStringLiteral("the address is empty"));
    }
    for (const QString& file : options.batchFiles) {
        // An empty name comes from "--batch-file=", or from -a followed by an empty word.
        if (file.isEmpty())
            return Bad(QStringLiteral("the batch file's name is empty"));
    }
    options.urls = positional;
    options.action = CliOptions::Action::Run;
    return options;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: tamble-get [-o DIR] [-v] [--fresh] [-a FILE] URL...\n"
        "       tamble-get --update-extractor\n"
        "Saves the video of a web page as an AVI file named after its title.\n"
        "Several addresses are saved one after another.\n"
        "Sites: YouTube, Google Video, MetaCafe, YouPorn, PornoTube. URL may also be\n"
        "a link to a video file (http or https), or a video file on this computer\n"
        "(a path, or a file: address), converted where it is.\n"
        "\n"
        "  -o, --output DIR  folder for the AVI file, created if missing (default:\n"
        "                    the folder the Tamble window uses, else the\n"
        "                    documents folder)\n"
        "  --profile player  for standalone MPEG-4 players (the default): at most\n"
        "                    720x576 and 30 fps, their bit-rate limits\n"
        "  --profile original  the input's size and rate, for computers\n"
        "  -a, --batch-file FILE  the addresses in FILE too, one a line, after\n"
        "                    the URLs ('-': standard input; blank lines and\n"
        "                    lines starting with '#' are skipped)\n"
        "  --fresh           start again: drop what an interrupted run kept of\n"
        "                    the same address and folder (kept otherwise, and\n"
        "                    continued from where it stopped)\n"
        "  -v, --verbose     show FFmpeg's own messages\n"
        "  -h, --help        show this help\n"
        "  -V, --version     show the version, and which yt-dlp and JavaScript\n"
        "                    runtime pages would use\n"
        "  --update-extractor  fetch, verify and keep the newest yt-dlp and deno\n"
        "                    now (exit 0 when both are current or updated, else 1)\n"
        "\n"
        "The proxy is taken from http_proxy, https_proxy and no_proxy.\n"
        "Exit status: 0 saved, 1 failed, 2 address not recognised (the search\n"
        "address is printed), 64 bad arguments, 130 interrupted (Ctrl-C),\n"
        "143 terminated. With several addresses: 0 when every one was saved,\n"
        "else 1; a summary line goes to stderr.\n");
}

QString UsageErrorText(const QString& reason)
{
    // Two lines: the program name with the reason, then the hint to --help.
    return QStringLiteral("tamble-get: %1\nTry 'tamble-get --help'.\n").arg(reason);
}
