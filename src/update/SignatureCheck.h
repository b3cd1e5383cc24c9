#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The key's packets: an ASCII-armored key is unwrapped (base64, not
// cryptography), a binary one returned as it is. Empty when the armor is
// broken.
QByteArray KeyPackets(const QByteArray& key);

// Checks with gpgv that signatureFile is a good detached signature by the
// key in keyFile over dataFile. Throws UpdateRefused with the reason when it
// is not, or when gpgv cannot say.
void VerifySignature(const QString& keyFile, const QString& dataFile, const QString& signatureFile,
                     const std::atomic<bool>& abort);
