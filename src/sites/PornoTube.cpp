#include "sites/Base64Coder.h"
#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/SiteHosts.h"

PageCut CutPornoTubeAnswer(const QString& answer)
{
    // The answer is a bare list of name=value pairs.
    CParserURL fields;
    fields.Parse(QLatin1Char('?') + answer, true);
    PageCut cut;
    cut.name = QStringLiteral("PornoTube - ") + fields[QStringLiteral("title")];
    cut.videoUrl = QString::fromLatin1(SiteHosts::kPornoTubeMedia) + QLatin1Char('/') +
                   fields[QStringLiteral("userId")] + QLatin1Char('/') +
                   fields[QStringLiteral("mediaId")] + QStringLiteral(".flv");
    return cut;
}

std::optional<QString> PornoTubePageAddress(const QString& typed)
{
    CParserURL fields(typed);
    if (!fields[QStringLiteral("_url")].contains(QStringLiteral("pornotube.com/media.php")))
        return std::nullopt;
    const QString code = fields[QStringLiteral("m")];
    if (code.isEmpty())
        return std::nullopt;

    // The player asks for its media with an HTML-escaped query in Base64,
    // and the site only answers that exact form.
    const QByteArray query =
        (QStringLiteral("m=") + code + QStringLiteral("&amp;local=true&amp;u=40")).toLocal8Bit();
    CBase64Coder coder;
    coder.Encode(reinterpret_cast<const unsigned char*>(query.constData()),
                 static_cast<uint32_t>(query.size()));
    return QString::fromLatin1(SiteHosts::kPornoTubeWeb) + QStringLiteral("/player/player.php?") +
           QString::fromLatin1(coder.GetEncodedData());
}
