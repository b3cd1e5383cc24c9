#pragma once

#include <QString>
#include <QtGlobal>

// Whether an address that names its own end of life ("expire=" in its
// query, unix seconds, as YouTube's formats do) has passed it at now (unix
// seconds). An address without one, or with one that is no number, never
// expires.
bool AddressExpired(const QString& url, qint64 now);
