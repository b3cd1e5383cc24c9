// A stand-in for YouTube on 127.0.0.1, reached as an HTTP proxy, for the
// benchmarks: every watch page names one stream, served from a file.
//
//   bench-site-server --port P --stream FILE [--title TITLE]

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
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
    std::fprintf(stderr, "usage: bench-site-server --port P --stream FILE [--title TITLE]\n");
    return 64;
}

}  // namespace

int main(int argc, char* argv[])
{
    int port = 0;
    std::string stream;
    std::string title = "Benchmark video";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--stream") == 0)
            stream = argv[i + 1];
        else if (std::strcmp(argv[i], "--title") == 0)
            title = argv[i + 1];
        else
            return Usage();
    }
    if (port <= 0 || stream.empty())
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
        auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
        response.set_content_provider(size, "video/x-flv",
            [file, buffer](size_t offset, size_t length, httplib::DataSink& sink) {
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buffer->data(), static_cast<std::streamsize>(std::min(length, buffer->size())));
                const auto got = static_cast<size_t>(file->gcount());
                return got > 0 && sink.write(buffer->data(), got);
            });
    });
    std::fprintf(stderr, "bench-site-server on 127.0.0.1:%d\n", port);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
