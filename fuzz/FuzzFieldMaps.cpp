// Text in, fields out: the address parser with and without the address flag,
// and the object parser. The first byte picks the parser.

#include "FuzzCheck.h"
#include "sites/FieldExtractor.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Every field is read back both ways; neither may add an entry.
void ReadAll(CFieldExtractor& fields)
{
    const qsizetype count = fields.size();
    for (const QString& key : fields.keys()) {
        const QString raw = fields[key];
        const QString clean = fields.GetValue(key);
        FUZZ_CHECK(clean.size() <= raw.size());
    }
    FUZZ_CHECK(fields.GetValue(QStringLiteral("\x01absent")).isEmpty());
    FUZZ_CHECK(fields.size() == count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0: {
        CParserURL fields(text);
        // The part in front of the first '?' is always there.
        FUZZ_CHECK(fields.contains(QStringLiteral("_url")));
        FUZZ_CHECK(text.startsWith(fields.value(QStringLiteral("_url"))));
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            FUZZ_CHECK(!it.key().isEmpty());
            FUZZ_CHECK(text.contains(it.value()));
        }
        ReadAll(fields);
        break;
    }
    case 1: {
        CParserURL fields;
        fields.Parse(text, false);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            FUZZ_CHECK(!it.key().isEmpty() && !it.key().contains(u'&'));
            FUZZ_CHECK(!it.value().contains(u'&'));
        }
        ReadAll(fields);
        break;
    }
    default: {
        CParserJSON fields(text);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            FUZZ_CHECK(!it.value().isEmpty() && !it.value().contains(u','));
            FUZZ_CHECK(!it.key().contains(u','));
        }
        ReadAll(fields);
        // Parsing again adds nothing new.
        const qsizetype count = fields.size();
        fields.Parse(text);
        FUZZ_CHECK(fields.size() == count);
        break;
    }
    }
    return 0;
}
