// A stand-in for YouTube on 127.0.0.1, reached as an HTTP proxy, for the
// benchmarks: every watch page names one stream, served from a file, at
// full speed or at RATE bytes per second (a real connection's pace).
//
//   bench-site-server --port P --stream FILE [--title TITLE] [--rate RATE]

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kWatchPrefix[] = "http://www.youtube.com/watch?v=";
const char kStreamPrefix[] = "http://www.youtube.com/get_video?video_id=";

std::string Page(const std::string& title, const std::string& id)
{
    return "<html><head><title>" + title +
           "</title></head><body><script>var swfArgs = {\"video_id\": \"" + id +
           "\", \"t\": \"benchtoken\", \"sk\": \"benchkey\"};</script></body></html>\n";
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: bench-site-server --port P --stream FILE [--title TITLE] [--rate RATE]\n");
    return 64;
}

}  // namespace

int main(int argc, char* argv[])
{
    int port = 0;
    std::string stream;
    std::string title = "Benchmark video";
    long long rate = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--stream") == 0)
            stream = argv[i + 1];
        else if (std::strcmp(argv[i], "--title") == 0)
            title = argv[i + 1];
        else if (std::strcmp(argv[i], "--rate") == 0)
            rate = std::atoll(argv[i + 1]);
        else
            return Usage();
    }
    if (port <= 0 || stream.empty() || rate < 0)
        return Usage();

    httplib::Server server;
    server.Get(R"(.*)", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string& target = request.target;
        if (target.rfind(kWatchPrefix, 0) == 0) {
            response.set_content(Page(title, target.substr(sizeof(kWatchPrefix) - 1)), "text/html");
            return;
        }
        if (target.rfind(kStreamPrefix, 0) != 0) {
            response.status = 404;
            return;
        }
        auto file = std::make_shared<std::ifstream>(stream, std::ios::binary);
        if (!*file) {
            response.status = 404;
            return;
        }
        file->seekg(0, std::ios::end);
        const auto size = static_cast<size_t>(file->tellg());
        // At a limited rate, pieces of about 10 ms each, each sent when the
        // rate allows from the response's first byte on.
        const size_t piece = rate > 0 ? std::max<size_t>(4096, static_cast<size_t>(rate / 100)) : 256 * 1024;
        auto buffer = std::make_shared<std::vector<char>>(piece);
        const auto start = std::chrono::steady_clock::now();
        response.set_content_provider(size, "video/x-flv",
            [file, buffer, rate, start](size_t offset, size_t length, httplib::DataSink& sink) {
                if (rate > 0)
                    std::this_thread::sleep_until(
                        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(static_cast<double>(offset) / rate)));
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buffer->data(), static_cast<std::streamsize>(std::min(length, buffer->size())));
                const auto got = static_cast<size_t>(file->gcount());
                return got > 0 && sink.write(buffer->data(), got);
            });
    });
    std::fprintf(stderr, "bench-site-server on 127.0.0.1:%d\n", port);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
