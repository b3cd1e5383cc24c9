#pragma once

#include <string>

// Pages as the sites write them, cut down to what the extractors read.

inline std::string YouTubePage(const std::string& title, const std::string& videoId,
                               const std::string& t, const std::string& sk)
{
    return "<html><head>\n<title>" + title +
           "</title>\n</head><body><div id=\"player\"></div>\n<script type=\"text/javascript\">\n"
           "var swfArgs = {\"BASE_YT_URL\": \"http://www.youtube.com/\", \"video_id\": \"" +
           videoId + "\", \"l\": 61, \"sk\": \"" + sk + "\", \"t\": \"" + t +
           "\", \"hl\": \"en\"};\n</script></body></html>\n";
}
