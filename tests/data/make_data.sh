#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the test Ogg files in this folder from synthetic sound.
# Run from this folder: bash make_data.sh
# Needs: sox vorbis-tools opus-tools flac speex oggz-tools (Debian packages).
# sox -R (repeatable) keeps the sources identical from run to run; every encode
# except speexenc (which picks a random serial number) gives the same bytes again.
set -euo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Sources: sine sweep / pink noise, a few seconds, low sample rates.
sox -R -n -r 22050 -c 2 -b 16 "$tmp/stereo22k.wav" synth 3 sine 100-6000 pinknoise vol 0.5
sox -R -n -r 48000 -c 2 -b 16 "$tmp/stereo48k.wav" synth 3 sine 100-6000 pinknoise vol 0.5
sox -R -n -r 8000 -c 1 -b 16 "$tmp/noise8k.wav" synth 2 pinknoise vol 0.5
sox -R -n -r 16000 -c 1 -b 16 "$tmp/mono16k.wav" synth 4 sine 100-6000 pinknoise mix vol 0.5
sox -R -n -r 11025 -c 1 -b 16 "$tmp/sine11k.wav" synth 3 sine 300-3000 vol 0.5
sox -R -n -r 16000 -c 1 -b 16 "$tmp/square16k.wav" synth 3 square 200-800 vol 0.3

oggenc -Q -q 4 --serial 1001 -o vorbis.ogg "$tmp/stereo22k.wav"
opusenc --quiet --serial 2002 --bitrate 64 "$tmp/stereo48k.wav" opus.opus
flac --silent --force --ogg --serial-number=3003 --no-padding -b 1152 -o flac.oga "$tmp/noise8k.wav"
speexenc -w --quality 10 "$tmp/mono16k.wav" speex.spx 2>/dev/null

# Two logical streams (Vorbis serial 1001 + FLAC serial 3003) interleaved.
oggz-merge -o multiplexed.ogg vorbis.ogg flac.oga

# Two complete Vorbis streams one after the other (chain), serials 4001 and 4002.
oggenc -Q -q 5 --serial 4001 -o "$tmp/chain1.ogg" "$tmp/sine11k.wav"
oggenc -Q -q 5 --serial 4002 -o "$tmp/chain2.ogg" "$tmp/square16k.wav"
cat "$tmp/chain1.ogg" "$tmp/chain2.ogg" > chained.ogg

# vorbis.ogg with a cover picture in its comment header, as today's taggers
# write it (METADATA_BLOCK_PICTURE, a FLAC picture block in base64): 50,000
# bytes of a stand-in JPEG make the header span two pages, the first of them
# of granule position -1 and ending inside the packet.
picture() {
  printf '\x00\x00\x00\x03\x00\x00\x00\x0aimage/jpeg\x00\x00\x00\x00'
  printf '\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x18\x00\x00\x00\x00\x00\x00\xc3\x50'
  head -c 50000 /dev/zero
}
vorbiscomment -a -t "METADATA_BLOCK_PICTURE=$(picture | base64 -w0)" vorbis.ogg cover.ogg
