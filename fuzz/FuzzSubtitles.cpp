// A page's subtitle file comes from the network: mutated WebVTT, SubRip and
// ASS through the whole subtitle writer. Whatever it holds, a failure says
// which step and why, and a written file is SubRip whose cues hold at most
// two lines of text.

#include "FuzzCheck.h"
#include "convert/WriteSubtitles.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The input and the output in a folder of this process's own, removed at
// exit.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tamble-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(folder.data()) != nullptr);
        m_folder = QByteArray::fromStdString(folder);
    }
    ~Folder()
    {
        ::unlink(Input().constData());
        ::unlink(Output().constData());
        ::rmdir(m_folder.constData());
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    QByteArray Input() const { return m_folder + "/in.sub"; }
    QByteArray Output() const { return m_folder + "/out.srt"; }

private:
    QByteArray m_folder;
};

const Folder& TheFolder()
{
    static const Folder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    const Folder& folder = TheFolder();
    QFile input(QFile::decodeName(folder.Input()));
    FUZZ_CHECK(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(input.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
               static_cast<qint64>(size));
    input.close();

    SubtitleOptions options;
    options.languages = {QStringLiteral("en")};
    options.untaggedLanguage = QStringLiteral("en");
    const SubtitleOutcome outcome = WriteSubtitles(folder.Input(), folder.Output(), options);
    if (outcome.Failed())
        FUZZ_CHECK(!outcome.reason.isEmpty() && !outcome.written);
    QFile output(QFile::decodeName(folder.Output()));
    FUZZ_CHECK(output.exists() == outcome.written);
    if (outcome.written) {
        FUZZ_CHECK(output.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(output.readAll()).replace(QLatin1String("\r\n"),
                                                                          QLatin1String("\n"));
        // Each cue: its number, its times and one or two lines of text.
        const QStringList cues = text.split(QLatin1String("\n\n"), Qt::SkipEmptyParts);
        FUZZ_CHECK(cues.size() == outcome.cues);
        for (const QString& cue : cues) {
            const qsizetype lines = cue.trimmed().count(QLatin1Char('\n')) + 1;
            FUZZ_CHECK(lines >= 3 && lines <= 4);
            FUZZ_CHECK(!cue.contains(QLatin1Char('\r')));
        }
        output.close();
        ::unlink(folder.Output().constData());
    }
    return 0;
}
