#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/AudioPipe.h"
#include "convert/ffmpeg/InputFile.h"
#include "convert/ffmpeg/InterleavedInputs.h"
#include "convert/ffmpeg/OutputFile.h"
#include "convert/ffmpeg/PipeThread.h"
#include "convert/ffmpeg/Status.h"
#include "convert/ffmpeg/VideoPipe.h"

#include <QByteArray>

#include <atomic>
#include <optional>
#include <utility>

namespace convert {

// One conversion, step by step: open the input (and the sound's file when
// the sound comes apart), set up the output streams, open the codecs and the
// file, convert packet by packet, drain and finish.
class Converter {
public:
    Converter(QByteArray inputPath, QByteArray outputPath, std::atomic<int>* progress,
              const std::atomic<bool>* abort);

    // Reads the input from memory instead of the input path.
    void SetInputBytes(QByteArray bytes) { m_inputBytes = std::move(bytes); }
    void SetOptions(const ConvertOptions& options) { m_options = options; }
    // Stops reading after this many packets, as if the input ended there.
    void LimitPackets(long count) { m_packetLimit = count; }

    Status Run();
    bool AudioAsMp3() const { return m_audio && m_audio->AsMp3(); }
    // Why an input ended before its end; empty when both were read whole.
    QString EndedEarly() const;

private:
    Status OpenInput();
    Status OpenSoundInput();
    Status AddStreams();
    Status AddAudio(const AVStream* input, AVStream* output, const AVOutputFormat* muxer);
    // The next packet of either input; fromSound when from the sound's file.
    Status Read(AVPacket* packet, bool& fromSound, bool& end);
    bool SoundApart() const { return !m_options.audioPath.isEmpty(); }
    Status OpenCodecs();
    Status ConvertPackets();
    Status Finish();
    Status CheckAbort() const;
    void Report(int permille) const;

    QByteArray m_inputPath;
    QByteArray m_outputPath;
    QByteArray m_inputBytes;
    long m_packetLimit = -1;
    ConvertOptions m_options;
    std::atomic<int>* m_progress;
    const std::atomic<bool>* m_abort;

    InputFile m_input;
    InputFile m_soundInput;
    std::optional<InterleavedInputs> m_inputs;
    OutputFile m_output;
    std::optional<VideoPipe> m_video;
    std::optional<AudioPipe> m_audio;
    // Codes the sound beside the pictures; goes first when the conversion
    // ends early, as it uses the pipe and the output.
    std::optional<PipeThread<AVPacket>> m_audioThread;
};

} // namespace convert
