#pragma once

// The heavy headers nearly every test reads, parsed once for all test
// programs, and the readable QString values in every failure message.
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
