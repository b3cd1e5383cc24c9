/*
 * Serves one file under a SiteServer route in two ways chosen by the Range header: a small bounded
 * range is answered whole from memory, which httplib cuts down to a 206 response, and anything
 * else is streamed slowly as the full file. Every request's Range is recorded in a PieceLog shared
 * with the caller, which can also count requests to refuse later ones with 403.
 */
#include "support/PieceServer.h"

#include <QFile>

#include <chrono>
#include <regex>
#include <thread>

namespace {

// The first and last byte of "bytes=A-B"; false for any other form.
bool BoundsOf(const std::string& range, qint64& first, qint64& last)
{
    // regex_match needs the whole string to match, so "bytes=0-" or a list of ranges is rejected.
    static const std::regex bounded(R"(bytes=(\d+)-(\d+))");
    std::smatch match;
    if (!std::regex_match(range, match, bounded))
        return false;
    first = std::stoll(match[1].str());
    last = std::stoll(match[2].str());
    return first <= last;
}

}  // namespace

bool IsBoundedRange(const std::string& range, qint64 maxPiece)
{
    qint64 first = 0;
    qint64 last = 0;
    // The range is inclusive: "bytes=0-1023" is 1024 bytes, bounded when maxPiece is at least
    // 1024.
    return BoundsOf(range, first, last) && last - first + 1 <= maxPiece;
}

std::shared_ptr<PieceLog> ServePieces(SiteServer& server, const std::string& url, const QString& path,
                                      qint64 maxPiece, int refuseAfter)
{
    auto log = std::make_shared<PieceLog>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no file to serve: " + path.toStdString());
    // Read once into a shared string, which the handler and every content provider keep alive
    // after this function returns.
    auto bytes = std::make_shared<const std::string>(file.readAll().toStdString());
    server.ServeHandler(url, [log, bytes, maxPiece, refuseAfter](const httplib::Request& request,
                                                                 httplib::Response& response) {
        const std::string range = request.get_header_value("Range");
        log->Add(range);
        // The Range is logged before the check, so refused requests are logged too; with
        // refuseAfter 2 the third request sees 3 ranges, 3 > 2, and gets 403.
        if (refuseAfter >= 0 && log->Ranges().size() > static_cast<std::size_t>(refuseAfter)) {
            response.status = 403;
            return;
        }
        const auto size = static_cast<qint64>(bytes->size());
        response.set_header("ETag", "\"piece-served\"");
        // The library itself cuts the asked range out of the body and
        // answers 206 with its Content-Range.
        if (IsBoundedRange(range, maxPiece)) {
            response.set_content(*bytes, "video/mp4");
            return;
        }
        response.set_content_provider(static_cast<size_t>(size), "video/mp4",
                                      [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          // Each call sleeps 10 ms and writes at most 1024 bytes;
                                          // httplib calls again from the advanced offset until the
                                          // size is sent, and a failed write ends the answer.
                                          const size_t piece = std::min<size_t>(length, 1024);
                                          return sink.write(bytes->data() + offset, piece);
                                      });
    });
    return log;
}
