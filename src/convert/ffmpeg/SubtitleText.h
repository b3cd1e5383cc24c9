#pragma once

#include "convert/ffmpeg/Status.h"

#include <QByteArray>
#include <QString>

#include <iconv.h>

namespace convert {

// A cue's text as FFmpeg's SubRip encoder gives it, reduced to what SubRip
// players show: <i>, <b> and line breaks ("\n", also for CR LF and a lone
// CR). Other tags (<u>, <font>),
// ASS override blocks such as "{\an8}" and blank lines are dropped.
QString ReduceStyling(const QString& text);

// More than two lines joined to two, split where the halves are closest in
// length; two lines or fewer are returned as they are.
QString JoinToTwoLines(const QString& text);

// The whole file's text in a named encoding (iconv's names); characters it
// cannot hold become "?" and are counted.
class TextEncoding {
public:
    TextEncoding() = default;
    ~TextEncoding();
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

    // Empty name or UTF-8: the text is kept as it is.
    Status Open(const QByteArray& name);
    // text is UTF-8.
    QByteArray Encode(const QByteArray& text);
    int Replaced() const { return m_replaced; }

private:
    // iconv_open's "no descriptor" until Open() names an encoding.
    iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
    int m_replaced = 0;
};

} // namespace convert
