/*
 * Builds test media and asks about encoders by running the ffmpeg command line as a child process.
 * RunProgram starts a program, closes its input, waits up to two minutes, and gathers its exit
 * code and both outputs. RunFfmpeg and FfmpegHasEncoder build on it, while FfmpegOutput runs its
 * own QProcess to return the raw stdout bytes. MakeFlv turns FlvParams into lavfi inputs and codec
 * options for RunFfmpeg.
 */
#include "support/FlvFiles.h"

#include <QProcess>

#include <stdexcept>

namespace {

struct Run {
    // Stays -1 when the program did not start, did not finish or crashed, so a caller that checks
    // for 0 treats all of these as failure.
    int exitCode = -1;
    QString output;
    QString errors;
};

Run RunProgram(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    Run run;
    if (!process.waitForStarted(10000)) {
        run.errors = program + QStringLiteral(" did not start: ") + process.errorString();
        return run;
    }
    // Closing stdin gives a program waiting for input an end of file instead of a hang.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        // After two minutes the process is killed and then waited for, so it does not outlive the
        // call.
        process.kill();
        process.waitForFinished();
        run.errors = program + QStringLiteral(" did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString Number(double value)
{
    // Ten significant digits with no trailing zeros: 1.5 gives "1.5" and 1.0 gives "1".
    return QString::number(value, 'g', 10);
}

} // namespace

void RunFfmpeg(const QStringList& args)
{
    const Run run = RunProgram(QStringLiteral("ffmpeg"),
                               QStringList{"-hide_banner", "-nostdin", "-v", "error", "-y"} + args);
    if (run.exitCode != 0)
        throw std::runtime_error(
            ("ffmpeg " + args.join(' ') + " failed: " + run.errors).toStdString());
}

QByteArray FfmpegOutput(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-v", "error"} + args);
    process.closeWriteChannel();
    // A process that failed to start also makes waitForFinished return false, which throws.
    const bool finished = process.waitForFinished(120000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(("ffmpeg " + args.join(' ') + " failed: " +
                                  QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    return process.readAllStandardOutput();
}

bool FfmpegHasEncoder(const QString& name)
{
    const Run run = RunProgram(QStringLiteral("ffmpeg"), {"-hide_banner", "-encoders"});
    // Encoder lines hold flags and then the name, so once whitespace is collapsed the name is the
    // second word. If ffmpeg did not run, the output is empty and the answer is false.
    for (const QString& line : run.output.split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (words.size() >= 2 && words[1] == name)
            return true;
    }
    return false;
}

QString MakeFlv(const QString& path, const FlvParams& flv)
{
    QStringList args;
    // The video input comes first, so when both are present input 0 is the pattern and input 1 the
    // tone.
    if (flv.video)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                    .arg(flv.width).arg(flv.height).arg(flv.frameRate).arg(Number(flv.seconds));
    if (flv.audio)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                    .arg(flv.sampleRate).arg(Number(flv.seconds));
    if (flv.video) {
        args << "-c:v" << flv.videoCodec;
        if (!flv.pixelFormat.isEmpty())
            args << "-pix_fmt" << flv.pixelFormat;
    }
    if (flv.audio)
        args << "-c:a" << flv.audioCodec << "-ar" << QString::number(flv.sampleRate) << "-ac"
             << QString::number(flv.channels);
    // -f flv forces the container whatever the path's extension.
    args << "-f" << "flv" << path;
    RunFfmpeg(args);
    return path;
}
