#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Which yt-dlp a page job runs, and with which JavaScript runtime.
struct ExtractorChoice {
    enum class From {
        // [extractor] Program named it: it wins, as before.
        Setting,
        Kept,
        Path,
        // "off", or no yt-dlp anywhere.
        None,
    };
    From from = From::None;
    // The program to run; empty for None.
    QString path;
    // Its --version answer, as a version ("2023.3.4"); empty when unknown.
    QString version;
    // "deno:/home/.../deno" or "node:/usr/bin/node"; empty when yt-dlp is
    // too old for --js-runtimes or no runtime fits.
    QString runtime;
    QString runtimeVersion;

    // What goes before yt-dlp's own arguments: "--no-js-runtimes
    // --js-runtimes deno:PATH", or nothing.
    QStringList RuntimeArguments() const;
    // "yt-dlp 2026.8.19 (/home/.../yt-dlp), JavaScript runtime deno 2.6.4
    // (/home/.../deno)": for tamble-get --version and the log.
    QString Describe() const;
};

// programSetting is [extractor] Program as stored: a program it names wins
// ("off" runs none); empty means the newer of the kept copy in keptFolder
// and the yt-dlp on PATH. The JavaScript runtime: the kept deno, else a deno
// >= 2.3 or a node >= 22 from PATH, for a yt-dlp from 2025.11.12 on. Runs
// the candidates with --version (a few seconds at most): call it on a worker
// thread.
ExtractorChoice ChooseExtractor(const QString& programSetting, const QString& keptFolder,
                                const std::atomic<bool>& abort);

// The runtime for a yt-dlp of that version: the kept deno, else deno or node
// from PATH when new enough. Empty path when none fits or yt-dlp is older.
ExtractorChoice WithRuntime(ExtractorChoice choice, const QString& keptFolder, const std::atomic<bool>& abort);
