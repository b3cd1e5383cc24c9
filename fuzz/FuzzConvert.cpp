// A small FLV with mutated bytes through the whole converter: demuxed from
// memory, decoded, encoded and muxed into an AVI file. Reading stops after a
// bounded number of packets, so one input cannot run for long.

#include "FuzzCheck.h"
#include "convert/ffmpeg/Converter.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr long kMaxPackets = 300;

// The AVI goes to a folder of this process's own, removed at exit.
class OutputFolder {
public:
    OutputFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamble-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
        m_folder = QByteArray::fromStdString(folder);
        m_file = m_folder + "/out.avi";
    }
    ~OutputFolder()
    {
        ::unlink(m_file.constData());
        ::rmdir(m_folder.constData());
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const QByteArray& File() const { return m_file; }

private:
    QByteArray m_folder;
    QByteArray m_file;
};

const QByteArray& OutputPath()
{
    static const OutputFolder folder;
    return folder.File();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    convert::Converter converter(QByteArray(), OutputPath(), nullptr, nullptr);
    converter.SetInputBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    converter.LimitPackets(kMaxPackets);
    const convert::Status status = converter.Run();
    // A failure always says which step and why.
    if (status)
        FUZZ_CHECK(!status->step.isEmpty() && !status->reason.isEmpty());
    ::unlink(OutputPath().constData());
    return 0;
}
