/*
 * Turns a kept job's record into JSON text and back, and looks up its streams. Byte counts are
 * written as decimal strings and the validator and etag as Base64, so 64-bit values and raw bytes
 * pass through JSON unchanged. ParseRecord accepts only text with the same format number, a valid
 * time and a non-empty address. It refuses the whole record if any one stream fails ParseStream.
 */
#include "keep/KeptRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kRecordFormat = 1;

QJsonObject StreamJson(const KeptStream& stream)
{
    // bytes and total go out as strings because a JSON number is a double, exact only up to 2^53.
    return {{"role", stream.role},
            {"source", stream.source},
            {"file", stream.file},
            {"name", stream.name},
            {"bytes", QString::number(stream.point.bytes)},
            {"total", QString::number(stream.point.total)},
            {"validator", QString::fromLatin1(stream.point.validator.toBase64())},
            {"etag", QString::fromLatin1(stream.point.etag.toBase64())}};
}

std::optional<KeptStream> ParseStream(const QJsonObject& object)
{
    KeptStream stream;
    stream.role = object.value("role").toString();
    stream.source = object.value("source").toString();
    stream.file = object.value("file").toString();
    stream.name = object.value("name").toString();
    bool bytesOk = false;
    bool totalOk = false;
    // The ok flags turn false on an empty or non-numeric string, so a missing bytes or total field
    // refuses the stream; total is read as signed, bytes as unsigned.
    stream.point.bytes = object.value("bytes").toString().toULongLong(&bytesOk);
    stream.point.total = object.value("total").toString().toLongLong(&totalOk);
    stream.point.validator = QByteArray::fromBase64(object.value("validator").toString().toLatin1());
    stream.point.etag = QByteArray::fromBase64(object.value("etag").toString().toLatin1());
    // Only a plain name: a record never points outside its folder.
    const bool plainFile = !stream.file.isEmpty() && !stream.file.contains(QLatin1Char('/')) &&
                           stream.file != QLatin1String(".") && stream.file != QLatin1String("..");
    // Role, bytes, total and file must be good; source, name, validator and etag may be empty.
    if (!bytesOk || !totalOk || !plainFile || stream.role.isEmpty())
        return std::nullopt;
    return stream;
}

}  // namespace

// Linear search; with duplicate roles the first wins. The pointer points into streams, so it must
// not be kept across a change to the list.
const KeptStream* KeptRecord::Stream(const QString& role) const
{
    for (const KeptStream& stream : streams) {
        if (stream.role == role)
            return &stream;
    }
    return nullptr;
}

// Sums every stream's bytes; 0 for a record with no streams.
quint64 KeptRecord::Bytes() const
{
    quint64 bytes = 0;
    for (const KeptStream& stream : streams)
        bytes += stream.point.bytes;
    return bytes;
}

QByteArray RecordJson(const KeptRecord& record)
{
    QJsonArray streams;
    for (const KeptStream& stream : record.streams)
        streams.append(StreamJson(stream));
    // The time is written in UTC so that ParseRecord reads back the same instant whatever the
    // local zone.
    const QJsonObject object{{"format", kRecordFormat},
                             {"time", record.time.toUTC().toString(Qt::ISODate)},
                             {"address", record.address},
                             {"folder", record.folder},
                             {"streams", streams}};
    return QJsonDocument(object).toJson();
}

std::optional<KeptRecord> ParseRecord(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value("format").toInt() != kRecordFormat)
        return std::nullopt;
    KeptRecord record;
    record.time = QDateTime::fromString(object.value("time").toString(), Qt::ISODate);
    record.address = object.value("address").toString();
    record.folder = object.value("folder").toString();
    if (!record.time.isValid() || record.address.isEmpty())
        return std::nullopt;
    // A missing streams array reads as empty, which yields a valid record with no streams.
    for (const QJsonValue& value : object.value("streams").toArray()) {
        const std::optional<KeptStream> stream = ParseStream(value.toObject());
        if (!stream)
            return std::nullopt;
        record.streams << *stream;
    }
    return record;
}
