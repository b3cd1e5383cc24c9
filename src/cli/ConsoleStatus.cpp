/*
 * Relays a JobPresenter's text and figures to a stdio stream. Appended text resets the figure
 * width, so a later figure on a terminal erases only the characters it wrote itself. On a terminal
 * the download figure also gets a rate suffix from a RateMeter.
 */
#include "cli/ConsoleStatus.h"

#include "download/JobPresenter.h"

ConsoleStatus::ConsoleStatus(JobPresenter& presenter, std::FILE* out, bool live)
    : m_out(out), m_live(live)
{
    connect(&presenter, &JobPresenter::textAppended, this, [this](const QString& text) {
        Write(text);
        m_figureLength = 0;
    });
    connect(&presenter, &JobPresenter::figureChanged, this, &ConsoleStatus::ShowFigure);
    if (live)
        presenter.SetDownloadSuffix(
            [this](quint64 bytes, qint64 elapsedMs) { return RateSuffix(bytes, elapsedMs); });
}

void ConsoleStatus::ShowFigure(const QString& figure)
{
    if (m_live) {
        // Step back over the previous figure and write the new one over it.
        QString text(m_figureLength, QLatin1Char('\b'));
        text += figure;
        // A shorter figure must blank the old tail. For example, "12.3M" (5 characters) then "9M"
        // gives 5 backspaces, "9M", 3 spaces and 3 backspaces, leaving the cursor after "9M".
        if (figure.size() < m_figureLength) {
            const qsizetype extra = m_figureLength - figure.size();
            text += QString(extra, QLatin1Char(' ')) + QString(extra, QLatin1Char('\b'));
        }
        Write(text);
    } else {
        Write(figure);
    }
    m_figureLength = figure.size();
}

QString ConsoleStatus::RateSuffix(quint64 bytes, qint64 elapsedMs)
{
    // A clock that went back is a new download.
    if (elapsedMs < m_lastElapsedMs)
        m_rate = RateMeter();
    m_lastElapsedMs = elapsedMs;
    m_rate.Add(elapsedMs, bytes);
    return QLatin1Char(' ') + RateFigure(m_rate.BytesPerSecond());
}

void ConsoleStatus::Write(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
}
