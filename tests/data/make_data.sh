#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the test Ogg files in this folder from synthetic sound.
# Run from this folder: bash make_data.sh
# Needs: sox vorbis-tools opus-tools flac speex oggz-tools ffmpeg (Debian packages).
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

# Pages larger than 11,450 bytes, where a flipped bit is set back only when
# the codec confirms it: FLAC frames of 6,000 samples of stereo noise at
# 37,800 Hz (a block size and a sample rate told in two bytes each after the
# frame header's codes; --lax allows them), and Opus at 256 kbit/s with a
# second of delay.
sox -R -n -r 37800 -c 2 -b 16 "$tmp/stereo38k.wav" synth 1 pinknoise vol 0.5
flac --silent --force --ogg --lax --serial-number=3005 --no-padding -b 6000 -o flac_large.oga "$tmp/stereo38k.wav"
sox -R -n -r 48000 -c 2 -b 16 "$tmp/stereo48k_2s.wav" synth 2 pinknoise vol 0.5
opusenc --quiet --serial 2004 --bitrate 256 --max-delay 1000 "$tmp/stereo48k_2s.wav" opus_large.opus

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

# vorbis.ogg with a tag of 8,000 letters: the comment and setup headers
# share a page of 11,648 bytes.
vorbiscomment -a -t "NOTIZ=$(head -c 8000 /dev/zero | tr '\0' 'a')" vorbis.ogg vorbis_long_tag.ogg

# The codec headers' tests: comments in Vorbis; Opus of six channels
# (mapping family 1); a FLAC stream with comments,
# a seek table, a picture and padding; Theora, 60x44 pixels in a frame of
# 64x48, three frames.
sox -R -n -r 8000 -c 1 -b 16 "$tmp/short8k.wav" synth 0.5 sine 300-2000 vol 0.5
sox -R -n -r 8000 -c 1 -b 16 "$tmp/noise8k_short.wav" synth 0.4 pinknoise vol 0.5
sox -R -n -r 48000 -c 6 -b 16 "$tmp/six48k.wav" synth 0.1 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700 vol 0.3
oggenc -Q -q 0 --serial 1002 -c "ARTIST=Brendlum Tester" -c "TITLE=Sweep in A" -o vorbis_tags.ogg "$tmp/short8k.wav"
opusenc --quiet --serial 2003 --bitrate 160 "$tmp/six48k.wav" surround.opus 2>/dev/null
# A cover of 2x2 pixels, 74 bytes of PNG.
printf '%b' '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c\x60\xf2\x3f\x00\x1b\xf2\x03\xfd\xf3\xe7\x4b\xb1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' >"$tmp/cover.png"
flac --silent --force --ogg --serial-number=3004 -P 64 --picture="3|image/png|Vorderseite|2x2x24|$tmp/cover.png" \
  -T "ARTIST=Brendlum Tester" -T "TITLE=Rauschen" -b 1152 -o flac_picture.oga "$tmp/noise8k_short.wav"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=60x44:rate=5 -t 0.6 -pix_fmt yuv420p -c:v libtheora \
  -q:v 2 -fflags +bitexact -flags:v +bitexact -map_metadata -1 -serial_offset 5005 theora.ogv
