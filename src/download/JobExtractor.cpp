#include "download/JobExtractor.h"

#include "extractor/YtDlpErrors.h"
#include "update/ExtractorChoice.h"
#include "update/ExtractorUpdater.h"
#include "update/KeptFolder.h"
#include "update/UpdateRefused.h"

#include <QDate>

namespace {

// A yt-dlp older than this is offered to be kept current.
constexpr qint64 kOldDays = 90;

QString Megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
}

}  // namespace

QString KeepCurrentQuestion(const QString& version, qint64 ageDays, const QString& newest, qint64 newestBytes,
                            const QString& deno, qint64 denoBytes)
{
    QString text = version.isEmpty()
                       ? QStringLiteral("Keep yt-dlp current? You have none")
                       : QStringLiteral("Keep yt-dlp current? Yours is %1, %2 days old").arg(version).arg(ageDays);
    if (newest.isEmpty())
        return text;
    text += QStringLiteral("; the newest is %1 from github.com/yt-dlp").arg(newest);
    if (newestBytes > 0)
        text += QStringLiteral(" (%1)").arg(Megabytes(newestBytes));
    if (!deno.isEmpty()) {
        text += QStringLiteral(", with deno %1 for YouTube").arg(deno);
        if (denoBytes > 0)
            text += QStringLiteral(" (%1)").arg(Megabytes(denoBytes));
    }
    return text;
}

JobExtractor::JobExtractor(const JobSettings& settings, HttpSession& session, const std::atomic<bool>& stop,
                           Events events)
    : m_settings(settings), m_session(session), m_stop(stop), m_events(std::move(events))
{
}

ExtractorProgram JobExtractor::Pick()
{
    // The user's cookies go with every run of the yt-dlp picked: the page's
    // answer and its formats' download.
    ExtractorProgram program = Picked();
    program.arguments << CookieArguments(m_settings.cookiesFromBrowser, m_settings.cookiesFile);
    return program;
}

ExtractorProgram JobExtractor::Picked()
{
    const ExtractorProgram named = FindExtractorProgram(m_settings.extractorProgram);
    // A program the setting names wins; without a kept folder, PATH's runs.
    if (!m_settings.extractorProgram.trimmed().isEmpty() || m_settings.update.keptFolder.isEmpty())
        return named;
    if (m_settings.update.keepCurrent == KeepCurrent::Yes)
        UpdateIfDue(named.path);
    const ExtractorChoice choice = ChooseExtractor({}, m_settings.update.keptFolder, m_stop);
    if (m_settings.update.keepCurrent == KeepCurrent::Ask)
        OfferIfOld(choice.path, choice.version);
    if (choice.path.isEmpty())
        return named;
    // The kept copy has answered --version: the one it replaced may go.
    if (choice.from == ExtractorChoice::From::Kept)
        KeptFolder(m_settings.update.keptFolder).DropPrevious(QStringLiteral("yt-dlp"));
    return {ExtractorProgram::State::Ready, choice.path, choice.RuntimeArguments()};
}

void JobExtractor::UpdateIfDue(const QString& fallback)
{
    ExtractorUpdater updater(m_settings.update, m_session, fallback);
    ExtractorUpdater::Events events;
    // A check that finds both current says nothing; a failed one never
    // stops the job, which runs with what is there.
    events.finished = [this](const ToolUpdate& update) {
        if (update.result != ToolUpdate::Result::Current && m_events.told)
            m_events.told(update.Line());
    };
    updater.SetEvents(events);
    updater.UpdateIfDue();
}

void JobExtractor::OfferIfOld(const QString& path, const QString& version)
{
    const qint64 age = VersionAgeDays(version, QDate::currentDate());
    if (!m_events.offered || (!path.isEmpty() && age >= 0 && age <= kOldDays))
        return;
    UpdateOffer offer;
    try {
        ExtractorUpdater updater(m_settings.update, m_session, path);
        offer = updater.Offer();
    } catch (const std::exception&) {
        // The question goes without the newest release's figures.
    }
    m_events.offered(KeepCurrentQuestion(path.isEmpty() ? QString() : version, age, offer.ytDlp, offer.ytDlpBytes,
                                         offer.deno, offer.denoBytes));
}
