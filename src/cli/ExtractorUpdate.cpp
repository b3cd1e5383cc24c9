/*
 * Reads the updater's stored settings, then either runs the extractor update with one console line
 * per tool or describes the chosen extractor. StoredUpdateSettings feeds both paths.
 */
#include "cli/ExtractorUpdate.h"

#include "extractor/ExtractorProgram.h"
#include "platform/HttpSession.h"
#include "platform/ProgramSettings.h"
#include "update/ExtractorChoice.h"
#include "update/ExtractorUpdater.h"
#include "version/ProgramVersion.h"

#include <atomic>
#include <cstdio>

UpdateSettings StoredUpdateSettings()
{
    UpdateSettings settings;
    settings.releases = ProgramSettings::ExtractorReleases();
    settings.releaseKey = ProgramSettings::ExtractorReleaseKey();
    settings.keepCurrent = KeepCurrentFromText(ProgramSettings::ExtractorKeepCurrent());
    return WithDefaults(settings);
}

int UpdateExtractorNow()
{
    HttpSession session(QStringLiteral("tamble-get/%1").arg(QString::fromLatin1(ProgramVersion::kText)));
    ExtractorUpdater updater(StoredUpdateSettings(), session, FindExtractorProgram(QString()).path);
    // This flag links the two events. A starting line is printed without a newline so that
    // finished can complete it with "Done" or "failed". A finish with no start prints the update's
    // line alone on stdout.
    bool started = false;
    ExtractorUpdater::Events events;
    events.starting = [&started](const QString& text) {
        std::printf("%s ", text.toLocal8Bit().constData());
        std::fflush(stdout);
        started = true;
    };
    events.finished = [&started](const ToolUpdate& update) {
        if (started && !update.Failed())
            std::printf("Done\n");
        else if (started)
            std::printf("failed\n");
        // A failure's detail goes to stderr even after "failed" has closed the stdout line.
        if (update.Failed())
            std::fprintf(stderr, "tamble-get: %s\n", update.Line().toLocal8Bit().constData());
        else if (!started)
            std::printf("%s\n", update.Line().toLocal8Bit().constData());
        std::fflush(stdout);
        // Reset so the next tool's finish is judged by its own start.
        started = false;
    };
    updater.SetEvents(events);
    return updater.UpdateNow().Ok() ? 0 : 1;
}

QStringList ExtractorVersionLines()
{
    // This flag is never set, so choosing the extractor runs to its end.
    const std::atomic<bool> abort{false};
    const ExtractorChoice choice =
        ChooseExtractor(ProgramSettings::ExtractorProgram(), StoredUpdateSettings().keptFolder, abort);
    return {choice.Describe()};
}
