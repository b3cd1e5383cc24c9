#include "platform/RequestAddress.h"

#include "platform/Errors.h"

QByteArray RequestAddress(const QString& url)
{
    if (url.contains(QChar(0)))
        throw InternetError("the address contains a NUL character");

    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = url.toUtf8();
    QByteArray address;
    address.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        } else {
            address += c;
        }
    }
    return address;
}
