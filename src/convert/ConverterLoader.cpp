/*
 * Opens the converter module at most once, on a background thread, and hands its entry points to
 * the conversion and subtitle calls. PreloadConverter starts the load early, the InModule calls
 * block on its result, and WaitForConverterLoad waits only if a load has begun. The log verbosity
 * is kept in an atomic, so a setting made before the module arrives is applied once it loads.
 */
#include "convert/ConverterLoader.h"

#include "convert/ConverterModuleEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <atomic>
#include <future>
#include <mutex>

namespace {

// The result of one load. A null entry makes the module unusable; subtitles may be null on its
// own, with error saying why.
struct LoadedConverter {
    ConvertEntry entry = nullptr;
    SubtitleEntry subtitles = nullptr;
    QString error;
};

std::atomic<bool> g_logVerbose{false};
std::atomic<ConverterLogEntry> g_log{nullptr};

QString ModulePath()
{
    // Beside the executable's folder, as installed and as built.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The file name comes from the TAMBLE_CONVERTER_MODULE macro; canonicalFilePath resolves
    // /proc/self/exe to the real executable.
    return QDir(QFileInfo(exe).absolutePath()).filePath(QStringLiteral(TAMBLE_CONVERTER_MODULE));
}

LoadedConverter Load()
{
    const QString path = ModulePath();
    // Never unloaded: FFmpeg keeps static state for the life of the process.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return {nullptr, nullptr, QString::fromLocal8Bit(dlerror())};
    auto entry = reinterpret_cast<ConvertEntry>(dlsym(module, kConvertEntryName));
    if (!entry)
        return {nullptr, nullptr, QStringLiteral("%1 has no converter entry").arg(path)};
    auto subtitles = reinterpret_cast<SubtitleEntry>(dlsym(module, kSubtitleEntryName));
    auto log = reinterpret_cast<ConverterLogEntry>(dlsym(module, kConverterLogEntryName));
    // The log entry is optional. It first gets the verbosity already asked for, then is published
    // so that later SetConverterLogVerbose calls reach it.
    if (log) {
        log(g_logVerbose.load());
        g_log.store(log);
    }
    // A missing subtitle entry leaves conversion usable; the error is kept for
    // WriteSubtitlesInModule to report.
    return {entry, subtitles, subtitles ? QString() : QStringLiteral("%1 has no subtitle entry").arg(path)};
}

std::mutex g_loadingMutex;
// Valid once a load has started; never reset, as the module stays loaded.
std::shared_future<LoadedConverter> g_loading;

std::shared_future<LoadedConverter> Loading()
{
    const std::lock_guard lock(g_loadingMutex);
    // The first caller starts the load; every later caller shares the same future, so the module
    // is opened once.
    if (!g_loading.valid())
        g_loading = std::async(std::launch::async, Load).share();
    return g_loading;
}

}  // namespace

void SetConverterLogVerbose(bool verbose)
{
    g_logVerbose.store(verbose);
    if (const ConverterLogEntry log = g_log.load())
        log(verbose);
}

void PreloadConverter()
{
    Loading();
}

void WaitForConverterLoad()
{
    std::shared_future<LoadedConverter> loading;
    {
        const std::lock_guard lock(g_loadingMutex);
        // The future is copied under the lock and waited on outside it, so callers of Loading are
        // not held up by this wait.
        loading = g_loading;
    }
    if (loading.valid())
        loading.wait();
}

ConvertOutcome ConvertToAviInModule(const QByteArray& inputPath, const QByteArray& outputPath,
                                    std::atomic<int>* progress, const std::atomic<bool>* abort,
                                    const ConvertOptions& options)
{
    // Starts the load if nothing preloaded it, then blocks until it ends.
    const LoadedConverter& converter = Loading().get();
    if (!converter.entry) {
        ConvertOutcome outcome;
        outcome.failedStep = QStringLiteral("load converter");
        outcome.reason = converter.error;
        return outcome;
    }
    ConvertOutcome outcome;
    converter.entry(inputPath, outputPath, progress, abort, options, outcome);
    return outcome;
}

SubtitleOutcome WriteSubtitlesInModule(const QByteArray& inputPath, const QByteArray& outputPath,
                                       const SubtitleOptions& options,
                                       const std::atomic<bool>* abort)
{
    const LoadedConverter& converter = Loading().get();
    SubtitleOutcome outcome;
    outcome.path = outputPath;
    if (!converter.subtitles) {
        outcome.failedStep = QStringLiteral("load converter");
        outcome.reason = converter.error;
        return outcome;
    }
    converter.subtitles(inputPath, outputPath, options, abort, outcome);
    return outcome;
}
