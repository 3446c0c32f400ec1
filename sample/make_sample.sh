#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes sample.ogg in this folder: four seconds of a plucked chord, encoded
# by oggenc, with the checksums of its first three pages spoilt.
# Run from this folder: bash make_sample.sh
# Needs: sox vorbis-tools (Debian packages). sox -R (repeatable) and a fixed
# serial number give the same bytes on every run.
set -euo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox -R -n -r 22050 -c 1 -b 16 "$tmp/chord.wav" synth 4 pluck A3 pluck C4 pluck E4 remix - fade 0 4 1 vol 0.8
oggenc -Q -q 0 --serial 2026 -t "brendlum sample" -o "$tmp/sample.ogg" "$tmp/chord.wav"

# Walks the pages and spoils the checksums of pages 1 to 3: in page 1 one
# bit of the checksum flips, as bit rot in the checksum alone would leave
# it; in pages 2 (the comment header) and 3 (audio) all four bytes (22 to
# 25) are inverted, so that the checksum alone does not say why.
file="$tmp/sample.ogg"
byte() { od -A n -t u1 -j "$1" -N 1 "$file" | tr -d ' '; }
at=0
for page in 1 2 3; do
  [ "$(head -c $((at + 4)) "$file" | tail -c 4)" = OggS ] || { echo "no page $page at $at" >&2; exit 1; }
  if [ "$page" = 1 ]; then
    printf "\\$(printf '%03o' $(($(byte $((at + 23))) ^ 16)))" |
      dd of="$file" bs=1 seek=$((at + 23)) conv=notrunc status=none
  else
    for i in 22 23 24 25; do
      printf "\\$(printf '%03o' $((255 - $(byte $((at + i))))))" |
        dd of="$file" bs=1 seek=$((at + i)) conv=notrunc status=none
    done
  fi
  segments=$(byte $((at + 26)))
  size=$((27 + segments))
  for ((s = 0; s < segments; s++)); do size=$((size + $(byte $((at + 27 + s))))); done
  at=$((at + size))
done
cp "$file" sample.ogg
