/*
 * Turns the release server's JSON answer into a Release holding a tag and the assets it can
 * download, and looks up assets by exact name. ParseRelease throws UpdateRefused for an answer
 * that does not parse or has no tag_name. An asset without a name or a URL is dropped and the rest
 * of the release is kept.
 */
#include "update/Release.h"

#include "update/UpdateRefused.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const ReleaseAsset* Release::Asset(const QString& name) const
{
    // A linear scan, so when two assets share a name the first one listed wins.
    for (const ReleaseAsset& asset : assets) {
        if (asset.name == name)
            return &asset;
    }
    return nullptr;
}

Release ParseRelease(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject object = document.object();
    Release release;
    // A failed parse leaves an empty object, so its tag is empty as well, and the one check below
    // catches both cases.
    release.tag = object.value(QLatin1String("tag_name")).toString();
    if (error.error != QJsonParseError::NoError || release.tag.isEmpty())
        throw UpdateRefused(QStringLiteral("the release server's answer names no release"));
    for (const QJsonValue& value : object.value(QLatin1String("assets")).toArray()) {
        const QJsonObject entry = value.toObject();
        ReleaseAsset asset;
        asset.name = entry.value(QLatin1String("name")).toString();
        asset.url = entry.value(QLatin1String("browser_download_url")).toString();
        asset.size = entry.value(QLatin1String("size")).toInteger(-1);
        const QString digest = entry.value(QLatin1String("digest")).toString();
        if (digest.startsWith(QLatin1String("sha256:")))
            asset.sha256 = digest.mid(7).toLatin1().toLower();
        if (!asset.name.isEmpty() && !asset.url.isEmpty())
            release.assets << asset;
    }
    return release;
}
