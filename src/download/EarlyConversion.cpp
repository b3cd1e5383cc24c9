#include "download/EarlyConversion.h"

#include "convert/ConverterLoader.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

// The first look at the head: fewer bytes tell nothing about a container.
constexpr quint64 kFirstLook = 64;

QByteArray ReadHead(const QByteArray& path, qint64 bytes)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

}  // namespace

EarlyConversion::EarlyConversion(QByteArray inputPath, QByteArray outputPath, ConvertOptions options,
                                 std::atomic<int>* progress, const std::atomic<bool>* abort)
    : m_inputPath(std::move(inputPath)),
      m_outputPath(std::move(outputPath)),
      m_options(options),
      m_progress(progress),
      m_abort(abort),
      m_nextLook(kFirstLook)
{
    m_options.growing = &m_growing;
}

EarlyConversion::~EarlyConversion()
{
    Stop();
}

void EarlyConversion::OnDisk(quint64 bytes)
{
    if (bytes == 0) {
        // The conversion of the old bytes ends before the file changes under
        // it. Not by a new generation alone: a reader that had not yet begun
        // would wait on the new one's bytes, which this thread brings only
        // after the join.
        m_growing.Abort();
        if (m_thread.joinable())
            m_thread.join();
        m_growing.Reopen();
        m_outcome = {};
        m_progress->store(0, std::memory_order_relaxed);
        m_reported = 0;
        m_order = ReadOrder::Undecided;
        m_nextLook = kFirstLook;
        return;
    }
    if (bytes > m_reported) {
        m_growing.Grew(static_cast<std::int64_t>(bytes - m_reported));
        m_reported = bytes;
    }
    if (m_order == ReadOrder::Undecided && bytes >= m_nextLook)
        Decide(bytes);
}

void EarlyConversion::Decide(quint64 onDisk)
{
    const qint64 headBytes = static_cast<qint64>(std::min<quint64>(onDisk, kReadOrderHeadLimit));
    m_order = SniffContainer(ReadHead(m_inputPath, headBytes), false).order;
    // Looking again only when the file has doubled keeps the reads of an
    // undecided head few.
    m_nextLook = onDisk * 2;
    if (m_order != ReadOrder::FrontToBack)
        return;
    m_thread = std::thread([this] {
        m_outcome = ConvertToAviInModule(m_inputPath, m_outputPath, m_progress, m_abort, m_options);
    });
}

void EarlyConversion::Finish()
{
    m_growing.Finish();
}

ConvertOutcome EarlyConversion::Result()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_outcome;
}

void EarlyConversion::Stop()
{
    m_growing.Abort();
    if (m_thread.joinable())
        m_thread.join();
}
