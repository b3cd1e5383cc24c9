#pragma once

#include <QByteArray>
#include <QString>

// The address as it goes out in a request: UTF-8, with spaces, control
// characters and every non-ASCII byte percent-encoded ("a b" gives "a%20b",
// "é" gives "%C3%A9"); an international host name in its ASCII form
// ("bücher.example" gives "xn--bcher-kva.example"). What is already escaped
// stays as it is. Throws InternetError for an address holding a NUL, which
// no request can carry, and for a host name that has no ASCII form.
QByteArray RequestAddress(const QString& url);
