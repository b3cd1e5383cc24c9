#!/usr/bin/env bash
# The whole job of tamble-get on a YouTube-shaped page, page to closed AVI
# file, against yt-dlp fetching the same formats with its own downloader
# followed by the ffmpeg command line converting with the job's settings, in
# alternating runs.
#
#   bench/youtube.sh [BUILD_DIR] [RUNS] [SECONDS] [CHUNK] [RATE] [SLOW]
#
# The page's answer holds today's formats (18, 134, 135, 140) as yt-dlp
# gives them, each with downloader_options.http_chunk_size CHUNK (1048576:
# YouTube says 10 MiB, but a short clip would then be one piece). The player
# profile picks 480p H.264 (135) with AAC sound (140): SECONDS (60) of
# 854x480 at 25 fps and its sound, served on 127.0.0.1 as YouTube serves
# them: a bounded range of at most CHUNK bytes at RATE bytes/s (4000000) on
# each connection, anything else (no Range, an open or larger range) at SLOW
# bytes/s (100000). Both sides read the same answer through Debian's yt-dlp
# (--load-info-json; tamble-get through a stand-in that hands it over), so
# both pick their formats with the same rule. yt-dlp keeps to the chunk rule
# too (pieces of 95-100% of CHUNK), fetches the picture, then the sound, and
# merges them; ffmpeg then converts with the settings the job's converter
# uses for a page's video, its picture size and sound rate read from the
# job's own AVI. Needs yt-dlp and ffmpeg on PATH. Prints both median wall
# times and their ratio (tamble-get / yt-dlp+ffmpeg), and how many requests
# of each side's were throttled (0 when both keep to the chunk rule).
set -euo pipefail

build=${1:-build}
runs=${2:-5}
seconds=${3:-60}
chunk=${4:-1048576}
rate=${5:-4000000}
slow=${6:-100000}
here=$(dirname "$0")
. "$here/site.sh"

tool="$build/bin/tamble-get"
[ -x "$tool" ] || { echo "build first: $tool" >&2; exit 1; }
command -v yt-dlp >/dev/null || { echo "yt-dlp is not on PATH (apt-get install yt-dlp)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out" "$work/peer" "$work/config/tamble" "$work/cache"
# The server is reached directly; the user's settings and yt-dlp's cache stay out.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

ff() { ffmpeg -hide_banner -nostdin -v error -y "$@"; }
ff -f lavfi -i "testsrc2=size=854x480:rate=25:duration=$seconds" -c:v libx264 -preset veryfast \
    -b:v 1000k -maxrate 1500k -bufsize 2000k -pix_fmt yuv420p -movflags +faststart "$work/135.mp4"
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 -c:a aac -b:a 128k \
    -movflags +faststart "$work/140.m4a"
frames=$(frame_count "$work/135.mp4")

# The watch page at /watch, each format at /videoplayback?itag=ID&expire=...,
# served as said above; the port it took written to the file PORT_FILE.
# Each format request is logged to FOLDER/requests as "ITAG RANGE fast|slow".
/usr/bin/python3 - "$work" "$chunk" "$rate" "$slow" "$work/port" 2>/dev/null <<'PY' &
import os, re, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

folder, chunk, rate, slow, port_file = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
files = {"135": "135.mp4", "140": "140.m4a"}
page = b"<html><head><title>Bench</title></head><body>a player</body></html>"

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, kind, length, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(length))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self):
        try:
            self.serve()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve(self):
        parts = urlsplit(self.path)
        if parts.path == "/watch":
            self.head(200, "text/html; charset=utf-8", len(page))
            self.wfile.write(page)
            return
        name = files.get(parse_qs(parts.query).get("itag", [""])[0])
        if parts.path != "/videoplayback" or not name:
            self.head(404, "text/plain", 0)
            return
        path = os.path.join(folder, name)
        size = os.path.getsize(path)
        first, last, pace = 0, size - 1, slow
        ranged = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if ranged:
            first = int(ranged[1])
            if ranged[2]:
                last = min(last, int(ranged[2]))
                # A bounded range of at most a chunk: full speed.
                if int(ranged[2]) - first + 1 <= chunk:
                    pace = rate
            if first > last:
                self.head(416, "text/plain", 0, [("Content-Range", f"bytes */{size}")])
                return
            self.head(206, "video/mp4", last - first + 1,
                      [("Content-Range", f"bytes {first}-{last}/{size}"), ("Accept-Ranges", "bytes")])
        else:
            self.head(200, "video/mp4", size, [("Accept-Ranges", "bytes")])
        with open(os.path.join(folder, "requests"), "a") as log:
            log.write(f"{name} {self.headers.get('Range', '-')} {'fast' if pace == rate else 'slow'}\n")
        piece = max(4096, pace // 100)
        start, sent = time.monotonic(), 0
        with open(path, "rb") as file:
            file.seek(first)
            while sent < last - first + 1:
                delay = start + sent / pace - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                data = file.read(min(piece, last - first + 1 - sent))
                self.wfile.write(data)
                sent += len(data)

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".new", "w") as file:
    file.write(str(server.server_address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
PY
server_pid=$!
for ((tries = 0; tries < 50; tries++)); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the page server did not start" >&2; exit 1; }
site="http://127.0.0.1:$(cat "$work/port")"
page_url="$site/watch?v=benchvideo1"

# yt-dlp's answer for the page, as `yt-dlp -J` prints today's YouTube's:
# addresses that expire in six hours, sizes, the chunk rule.
/usr/bin/python3 - "$site" "$chunk" "$work" > "$work/answer.json" <<'PY'
import json, os, sys, time
site, chunk, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
expire = int(time.time()) + 6 * 3600
shapes = [("18", "mp4", 360, "avc1.42001E", "mp4a.40.2", 500, None),
          ("134", "mp4", 360, "avc1.4d401e", "none", 300, None),
          ("135", "mp4", 480, "avc1.4d401f", "none", 1000, "135.mp4"),
          ("140", "m4a", 0, "none", "mp4a.40.2", 129, "140.m4a")]
formats = []
for ident, ext, height, vcodec, acodec, tbr, name in shapes:
    form = {"format_id": ident, "ext": ext, "protocol": "http", "vcodec": vcodec, "acodec": acodec, "tbr": tbr,
            "url": f"{site}/videoplayback?itag={ident}&expire={expire}",
            "http_headers": {"User-Agent": "Mozilla/5.0 (bench)"},
            "downloader_options": {"http_chunk_size": chunk}}
    if height:
        form.update(height=height, width=height * 16 // 9)
    if name:
        form["filesize"] = os.path.getsize(os.path.join(folder, name))
    formats.append(form)
print(json.dumps({"id": "benchvideo1", "title": "Bench", "extractor": "youtube", "extractor_key": "Youtube",
                  "webpage_url": "https://www.youtube.com/watch?v=benchvideo1", "formats": formats}))
PY

# tamble-get's yt-dlp: Debian's, on the same answer, the page's address left out.
cat > "$work/yt-dlp" <<EOF
#!/bin/sh
if [ "\$1" = --version ]; then exec yt-dlp --version; fi
for a do shift; [ "\$a" = -- ] && break; set -- "\$@" "\$a"; done
exec yt-dlp --load-info-json '$work/answer.json' "\$@"
EOF
chmod +x "$work/yt-dlp"
printf '[extractor]\nProgram=%s\n' "$work/yt-dlp" > "$work/config/tamble/tamble.conf"

# The first job's AVI tells the peer its picture size and sound rate.
t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$page_url")
out=("$work"/out/*.avi)
[ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
check_frames "${out[0]}"
shown=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "${out[0]}")
audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "${out[0]}")
video_rate=$((${shown%x*} * ${shown#*x} * 3))
rm -rf "$work"/out/* "$work"/tmp/*

# The converter's settings for a page's video (src/convert/ffmpeg/EncoderSettings.cpp):
# one B-frame, rate-distortion decisions, Advanced Simple at the level the size needs.
peer() {
    yt-dlp --ignore-config --no-update --load-info-json "$work/answer.json" -f 135+140 \
        -o "$work/peer/in.%(ext)s" &&
        ffmpeg -hide_banner -nostdin -v error -y -i "$work/peer/in.mp4" \
            -vf "scale=${shown/x/:}" -c:v mpeg4 -vtag XVID -b:v "$video_rate" -maxrate 4854000 \
            -bufsize 3145728 -bt $((video_rate / 2)) -bf 1 -b_strategy 0 -b_qfactor 1.5 -b_qoffset 1.0 \
            -mbd rd -cmp satd+chroma -subcmp satd+chroma -mpv_flags +mv0+cbp_rd -last_pred 2 -dia_size 2 \
            -qblur 0 -g 250 -trellis 1 -flags +mv4+aic -threads 2 -profile:v 15 -level 5 \
            -c:a libmp3lame -b:a "$audio_rate" \
            "$work/peer/out.avi"
}

# Requests the server throttled since the last call.
throttled() {
    local n
    n=$(grep -c ' slow$' "$work/requests" 2>/dev/null) || true
    : > "$work/requests"
    echo "${n:-0}"
}

ours=(); theirs=(); ours_slow=0; theirs_slow=0
throttled >/dev/null
for ((i = 0; i < runs; i++)); do
    t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$page_url")
    ours+=("$t")
    ours_slow=$((ours_slow + $(throttled)))
    out=("$work"/out/*.avi)
    [ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
    rm -rf "$work"/out/* "$work"/tmp/*

    t=$(export -f peer; export work shown video_rate audio_rate; measure bash -c peer)
    theirs+=("$t")
    theirs_slow=$((theirs_slow + $(throttled)))
    ((i == 0)) && check_frames "$work/peer/out.avi"
    rm -rf "$work"/peer/*
done

echo "page: 135+140, ${seconds} s 854x480 h264 $(stat -c %s "$work/135.mp4") bytes + aac $(stat -c %s "$work/140.m4a") bytes," \
    "pieces of $chunk bytes at $rate bytes/s, anything else at $slow bytes/s; AVI $shown; runs: $runs (alternating)"
print_medians "tamble-get (whole job)" "yt-dlp+ffmpeg" "tamble-get/(yt-dlp+ffmpeg)"
echo "throttled requests: tamble-get $ours_slow, yt-dlp $theirs_slow"
