#pragma once

#include <string>

// The YouTube clip the job and window tests fetch: its watch page and the
// stream address its page names.
inline constexpr char kYouTubeClipWatch[] = "http://www.youtube.com/watch?v=abcdefgh123";
inline constexpr char kYouTubeClipStream[] = "http://www.youtube.com/get_video?video_id=abcdefgh123&t=tok&sk=key";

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

// The player's source carries the stream address percent-escaped among other
// fields; separator joins those fields.
inline std::string GoogleVideoPage(const std::string& title, const std::string& videoUrlEscaped,
                                   const std::string& separator = "&")
{
    return "<html><head>\n<title>" + title +
           "</title>\n<script src=\"/static/video.js\"></script>\n</head><body>\n"
           "<div id=\"player\"><embed style=\"width:400px; height:326px;\" id=\"VideoPlayback\" "
           "type=\"application/x-shockwave-flash\" "
           "src=\"/googleplayer.swf?docid=-8113417128395566788" +
           separator + "hl=en" + separator + "videoUrl=" + videoUrlEscaped + separator +
           "thumbnailUrl=http%3A%2F%2Fvideo.google.com%2Fthumb.jpg" + separator +
           "playerMode=simple\" allowScriptAccess=\"always\"></embed></div>\n</body></html>\n";
}

// flashvars is the player parameter's query string, written as it stands.
inline std::string MetaCafePage(const std::string& title, const std::string& flashvars)
{
    return "<html><head>\n<title>" + title +
           "</title>\n</head><body>\n<object type=\"application/x-shockwave-flash\" "
           "data=\"http://www.metacafe.com/fplayer.swf\" width=\"400\" height=\"345\">\n"
           "<param name=\"movie\" value=\"http://www.metacafe.com/fplayer.swf\"/>\n"
           "<param name=\"flashvars\" value=\"" +
           flashvars + "\"/>\n</object>\n</body></html>\n";
}

inline std::string YouPornPage(const std::string& title, const std::string& fileUrl)
{
    return "<html><head>\n<title>" + title +
           "</title>\n</head><body>\n<div id=\"player\"></div>\n<script type=\"text/javascript\">\n"
           "var so = new SWFObject('/player/player.swf', 'player', '600', '470', '9');\n"
           "so.addVariable('file', '" +
           fileUrl + "');\nso.addVariable('autostart', 'true');\nso.write('player');\n"
           "</script></body></html>\n";
}

// The player service's address for a media code, its query in base64.
inline std::string PornoTubePlayerUrl(const char* code)
{
    const QByteArray query = QByteArray("m=") + code + "&amp;local=true&amp;u=40";
    return "http://www.pornotube.com/player/player.php?" + query.toBase64().toStdString();
}

// The player service answers with a bare list of name=value pairs.
inline std::string PornoTubeAnswer(const std::string& title, const std::string& userId,
                                   const std::string& mediaId)
{
    return "status=ok&mediaId=" + mediaId + "&userId=" + userId + "&title=" + title +
           "&duration=95&rating=4";
}
