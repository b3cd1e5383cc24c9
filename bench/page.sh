#!/usr/bin/env bash
# The whole job of tamble-get on a page of no known site, page to closed AVI
# file (yt-dlp reads the page, the AVI is written while the video arrives),
# against yt-dlp reading the same page and fetching the same format followed
# by the ffmpeg command line with bench/convert.sh's settings, in alternating
# runs. Both sides read the page; the video arrives at a real connection's
# pace.
#
#   bench/page.sh [BUILD_DIR] [RATE] [RUNS] [SECONDS]
#
# A page with <video src> (tests/extractor/pages/video-src.html) and its
# SECONDS (20) of 640x360 FLV (Sorenson H.263 + MP3), as in bench/convert.sh,
# served on 127.0.0.1, the video at RATE bytes/s (1500000). Needs Debian's
# yt-dlp on PATH. tamble-get runs with a settings folder of its own. Prints
# both median wall times and their ratio (tamble-get / yt-dlp+ffmpeg).
set -euo pipefail

build=${1:-build}
rate=${2:-1500000}
runs=${3:-5}
seconds=${4:-20}
here=$(dirname "$0")
. "$here/site.sh"

tool="$build/bin/tamble-get"
[ -x "$tool" ] || { echo "build first: $tool" >&2; exit 1; }
command -v yt-dlp >/dev/null || { echo "yt-dlp is not on PATH (apt-get install yt-dlp)" >&2; exit 1; }

# The peer's settings, copied from bench/convert.sh (its ffmpeg line sits
# inside a script that runs when sourced); a change there is reported below.
# A page's video is no site stream, so the converter may put one B-frame in
# a row and writes Advanced Simple: so does the peer here.
peer_settings='-c:v mpeg4 -vtag XVID -b:v "$video_rate" -maxrate 4854000 -bufsize 3145728 -bt $((video_rate / 2)) -bf 0 -g 250 -trellis 1 -flags +mv4+aic -threads 2 -profile:v 0 -level 4 -c:a libmp3lame -b:a "$audio_rate"'
convert_settings=$(sed -n '/ffmpeg -hide_banner/,/out\.avi/p' "$here/convert.sh" | tr -d '\\\n' | tr -s ' ' |
    sed -e 's/.*in\.flv" //' -e 's/ "\$work\/peer\/out\.avi".*//')
[ "$convert_settings" = "$peer_settings" ] ||
    echo "warning: bench/convert.sh's ffmpeg settings differ from this script's copy: $convert_settings" >&2

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/out" "$work/peer" "$work/config" "$work/cache"
# The server is reached directly; the user's settings and yt-dlp's cache stay out.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

make_clip "$seconds" "$work/clip.flv"
size=$(stat -c %s "$work/clip.flv")
frames=$(frame_count "$work/clip.flv")
video_rate=$((bench_width * bench_height * 3))
audio_rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 "$work/clip.flv")

# The page at /page.html naming /clip.flv, the clip sent from each response's
# first byte on in pieces of about 10 ms at RATE bytes/s (a byte range if
# asked); the port it took written to the file PORT_FILE.
/usr/bin/python3 - "$here/../tests/extractor/pages/video-src.html" "$work/clip.flv" "$rate" "$work/port" \
    2>/dev/null <<'PY' &
import os, re, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

template, clip, rate, port_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
size = os.path.getsize(clip)
piece = max(4096, rate // 100)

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

    def serve(self, body_wanted):
        if self.path == "/page.html":
            self.head(200, "text/html; charset=utf-8", len(page))
            if body_wanted:
                self.wfile.write(page)
        elif self.path == "/clip.flv":
            self.clip(body_wanted)
        else:
            self.head(404, "text/plain", 0)

    def clip(self, body_wanted):
        first, last = 0, size - 1
        ranged = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
        if ranged:
            first = int(ranged[1])
            if ranged[2]:
                last = min(last, int(ranged[2]))
            if first > last:
                self.head(416, "text/plain", 0, [("Content-Range", f"bytes */{size}")])
                return
            self.head(206, "video/x-flv", last - first + 1,
                      [("Content-Range", f"bytes {first}-{last}/{size}"), ("Accept-Ranges", "bytes")])
        else:
            self.head(200, "video/x-flv", size, [("Accept-Ranges", "bytes")])
        if not body_wanted:
            return
        start, sent = time.monotonic(), 0
        with open(clip, "rb") as file:
            file.seek(first)
            while sent < last - first + 1:
                delay = start + sent / rate - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
                data = file.read(min(piece, last - first + 1 - sent))
                self.wfile.write(data)
                sent += len(data)

    def do_GET(self):
        try:
            self.serve(True)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_HEAD(self):
        self.serve(False)

server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
port = server.server_address[1]
with open(template, encoding="utf-8") as file:
    page = file.read().replace("{{MEDIA}}", f"http://127.0.0.1:{port}/clip.flv").encode()
with open(port_file + ".new", "w") as file:
    file.write(str(port))
os.rename(port_file + ".new", port_file)
server.serve_forever()
PY
server_pid=$!
for ((tries = 0; tries < 50; tries++)); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the page server did not start" >&2; exit 1; }
page_url="http://127.0.0.1:$(cat "$work/port")/page.html"

peer() {
    yt-dlp --ignore-config --no-update -f b -o "$work/peer/in.flv" "$page_url" &&
        ffmpeg -hide_banner -nostdin -v error -y -i "$work/peer/in.flv" \
            -c:v mpeg4 -vtag XVID -b:v "$video_rate" -maxrate 4854000 -bufsize 3145728 \
            -bt $((video_rate / 2)) -bf 1 -b_strategy 1 -g 250 -trellis 1 -flags +mv4+aic \
            -threads 2 -profile:v 15 -level 5 \
            -c:a libmp3lame -b:a "$audio_rate" \
            "$work/peer/out.avi"
}

ours=(); theirs=()
for ((i = 0; i < runs; i++)); do
    t=$(TMPDIR="$work/tmp" measure "$tool" -o "$work/out" "$page_url")
    ours+=("$t")
    out=("$work"/out/*.avi)
    [ -f "${out[0]}" ] || { echo "tamble-get wrote no AVI" >&2; exit 1; }
    ((i == 0)) && check_frames "${out[0]}"
    rm -rf "$work"/out/* "$work"/tmp/*

    t=$(export -f peer; export work page_url video_rate audio_rate; measure bash -c peer)
    theirs+=("$t")
    got=$(stat -c %s "$work/peer/in.flv")
    [ "$got" -eq "$size" ] || { echo "yt-dlp fetched $got of $size bytes" >&2; exit 1; }
    ((i == 0)) && check_frames "$work/peer/out.avi"
    rm -rf "$work"/peer/*
done

echo "page: <video src>, ${seconds} s ${bench_width}x${bench_height} flv1 + mp3 ${audio_rate} bit/s, $size bytes at $rate bytes/s; runs: $runs (alternating)"
print_medians "tamble-get (whole job)" "yt-dlp+ffmpeg" "tamble-get/(yt-dlp+ffmpeg)"
