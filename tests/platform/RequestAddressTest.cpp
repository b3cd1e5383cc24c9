/*
 * Checks RequestAddress, which turns a typed address into the bytes a request carries. Characters
 * already allowed and existing percent escapes pass through unchanged. Spaces, control characters
 * and non-ASCII text are percent-encoded as UTF-8 bytes, and a non-ASCII host takes its ASCII
 * form. A separate test expects a NUL character to raise InternetError.
 */
#include "platform/Errors.h"
#include "platform/RequestAddress.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct AddressCase {
    const char* name;
    QString url;
    QByteArray request;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RequestAddressTest, EncodesWhatARequestCannotCarry)
{
    EXPECT_EQ(RequestAddress(GetParam().url), GetParam().request);
}

// %zz stays although it is no valid escape, and a character outside the basic plane becomes four
// UTF-8 bytes. The user and port keep their places around the converted host. Without a scheme
// there is no host to convert, so the whole text is encoded.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestAddressTest,
    ::testing::Values(
        AddressCase{"PlainStaysAsItIs", QStringLiteral("http://h/a/b.flv?x=1&y=2#f"),
                    "http://h/a/b.flv?x=1&y=2#f"},
        AddressCase{"EscapesStayAsTheyAre", QStringLiteral("http://h/a%20b%2Fc%zz"),
                    "http://h/a%20b%2Fc%zz"},
        AddressCase{"Space", QStringLiteral("http://h/my clip.flv"), "http://h/my%20clip.flv"},
        AddressCase{"ControlCharacters", QStringLiteral("http://h/a\tb\r\nc\x7F"),
                    "http://h/a%09b%0D%0Ac%7F"},
        AddressCase{"AccentAsUtf8", QStringLiteral("http://h/caf\u00E9.flv"),
                    "http://h/caf%C3%A9.flv"},
        AddressCase{"OutsideTheBasicPlane", QStringLiteral("http://h/\U0001F600"),
                    "http://h/%F0%9F%98%80"},
        AddressCase{"InternationalHostInAsciiForm",
                    QStringLiteral("http://b\u00FCcher.example/b\u00FCcher?q=\u00FC"),
                    "http://xn--bcher-kva.example/b%C3%BCcher?q=%C3%BC"},
        AddressCase{"HostBesideUserAndPort",
                    QStringLiteral("http://me@b\u00FCcher.example:8080/"),
                    "http://me@xn--bcher-kva.example:8080/"},
        AddressCase{"NoSchemeAllEncoded", QStringLiteral("caf\u00E9/x"), "caf%C3%A9/x"},
        AddressCase{"Empty", QString(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestAddressNulTest, IsAnErrorNotACut)
{
    QString url = QStringLiteral("http://h/a");
    url += QChar(0);
    url += QStringLiteral("b");
    EXPECT_THROW(RequestAddress(url), InternetError);
}

}  // namespace
