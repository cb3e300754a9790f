#!/usr/bin/env bash
# Draws the about box picture (411 x 240, 8 bits per pixel with a palette).
# Run once with ImageMagick; the result is committed next to this script.
set -euo pipefail
cd "$(dirname "$0")"
out=about.png
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Night-blue sky, lighter towards the globe in the upper left.
convert -size 411x240 radial-gradient:'#2a6bb5'-'#040a18' \
        -distort SRT '0.9 0 -150,-70' "$tmp/sky.png"
convert -size 822x480 radial-gradient:'#245fa6'-'#040a18' -crop 411x240+300+180 +repage "$tmp/glow.png"
convert "$tmp/glow.png" "$tmp/sky.png" -compose lighten -composite "$tmp/base.png"

# A globe of latitude and longitude lines, and a few connected nodes.
convert "$tmp/base.png" \
  -fill none -stroke '#9fd3ff' -strokewidth 2 -draw 'circle 62,62 62,12' \
  -stroke '#6fb2ee' -strokewidth 1 \
  -draw 'ellipse 62,62 18,50 0,360' -draw 'ellipse 62,62 36,50 0,360' \
  -draw 'line 62,12 62,112' \
  -draw 'ellipse 62,62 50,14 0,360' -draw 'line 12,62 112,62' \
  -draw 'ellipse 62,38 43,6 0,360' -draw 'ellipse 62,86 43,6 0,360' \
  -stroke '#ffcf5a' -strokewidth 1 \
  -draw 'line 96,30 150,22' -draw 'line 150,22 188,58' -draw 'line 188,58 240,40' \
  -draw 'line 150,22 176,96' -draw 'line 188,58 176,96' -draw 'line 240,40 300,70' \
  -draw 'line 300,70 360,30' -draw 'line 300,70 380,120' -draw 'line 176,96 300,70' \
  -draw 'line 30,112 14,170' -draw 'line 14,170 60,196' \
  -fill '#ffe9a8' -stroke '#ffcf5a' \
  -draw 'circle 96,30 99,30' -draw 'circle 150,22 154,22' -draw 'circle 188,58 191,58' \
  -draw 'circle 176,96 179,96' -draw 'circle 240,40 243,40' -draw 'circle 300,70 304,70' \
  -draw 'circle 360,30 363,30' -draw 'circle 380,120 383,120' \
  -draw 'circle 30,112 33,112' -draw 'circle 14,170 17,170' -draw 'circle 60,196 63,196' \
  "$tmp/drawn.png"

# A darker band under the link, then 256 colours with a palette.
convert "$tmp/drawn.png" \
  \( -size 411x30 xc:'#000814' -alpha set -channel A -evaluate set 55% +channel \) \
  -geometry +0+200 -compose over -composite \
  -colors 256 -type Palette -define png:bit-depth=8 -define png:color-type=3 "PNG8:$out"
identify "$out"
