#!/bin/sh
# Installs everything Tamble Downloader needs to build, run and test, from
# Debian 12 packages. Safe to run again: does nothing when all are present.
set -eu

PACKAGES="g++ cmake ninja-build pkg-config
qt6-base-dev libgl-dev fonts-liberation
libcurl4-openssl-dev
libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
ffmpeg curl hyperfine time desktop-file-utils appstream nginx-light dbus-daemon
mediainfo gstreamer1.0-tools gstreamer1.0-plugins-good gstreamer1.0-libav
yt-dlp python3 gpgv gnupg libarchive-dev
clang libclang-rt-14-dev"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
