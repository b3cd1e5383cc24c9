#pragma once

#include <QString>

#include <stdexcept>

// A check that failed: nothing is kept, and the message says which check.
class UpdateRefused : public std::runtime_error {
public:
    explicit UpdateRefused(const QString& why) : std::runtime_error(why.toStdString()) {}
    QString Why() const { return QString::fromStdString(what()); }
};
