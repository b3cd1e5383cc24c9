#pragma once

#include "convert/ConvertToAvi.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// How far the decoded sound of a converted file may run past the input's:
// encoder priming and end padding add up to about two frames of 576 samples
// at low rates. Lost or doubled packets show far more.
inline double SoundSlack(int sampleRate)
{
    return 0.1 + 1152.0 / sampleRate;
}

// Options for an input of this origin and profile, the rest left as they
// are by default.
inline ConvertOptions Options(InputOrigin origin, ConvertProfile profile)
{
    ConvertOptions options;
    options.origin = origin;
    options.profile = profile;
    return options;
}

// A site's stream for the player, and any other input kept as it is.
inline const ConvertOptions kSite = Options(InputOrigin::SiteStream, ConvertProfile::Player);
inline const ConvertOptions kOriginal = Options(InputOrigin::Other, ConvertProfile::Original);

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A scratch folder per test for the generated inputs and the outputs.
class ConvertTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Names in the folder: shows left-over temporary files.
    QStringList Files() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    }
    static ConvertOutcome Convert(const QString& input, const QString& output,
                                  std::atomic<int>* progress = nullptr,
                                  const std::atomic<bool>* abort = nullptr,
                                  const ConvertOptions& options = {})
    {
        return ConvertToAvi(input.toUtf8(), output.toUtf8(), progress, abort, options);
    }

    QTemporaryDir m_dir;
};
