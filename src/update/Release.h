#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One file of a release as GitHub's release API lists it.
struct ReleaseAsset {
    QString name;
    QString url;
    // -1 when not given.
    qint64 size = -1;
    // The SHA-256 of the API's "digest" ("sha256:HEX"), lower-case hex;
    // empty when not given.
    QByteArray sha256;
};

struct Release {
    QString tag;
    QList<ReleaseAsset> assets;

    // Null when the release has no such file.
    const ReleaseAsset* Asset(const QString& name) const;
};

// Reads an answer of /repos/OWNER/NAME/releases/latest (or /tags/TAG).
// Throws UpdateRefused when it is no release.
Release ParseRelease(const QByteArray& json);
