#!/usr/bin/env bash
# Makes the image-loading fixtures: one picture in PNG (with and without alpha),
# JPEG, BMP, GIF and TIFF, each beside ffmpeg's own decode of it as top-down
# 8-bit BGRA rows (<file>.bgra), plus a 4-bit indexed BMP.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# 67 x 41: odd sizes give padded 24-bit rows.
ff -f lavfi -i "testsrc=size=67x41:rate=1" -frames:v 1 -pix_fmt rgb24 rgb.png
ff -f lavfi -i "testsrc=size=67x41:rate=1,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*255/66'" \
   -frames:v 1 -pix_fmt rgba alpha.png
ff -i rgb.png -pix_fmt bgr24 pic.bmp
ff -i rgb.png -pix_fmt yuvj444p -q:v 2 pic.jpg
ff -i rgb.png -pix_fmt rgb24 -compression_algo raw pic.tif
ff -i rgb.png -vf "split[a][b];[a]palettegen=max_colors=64:reserve_transparent=0[p];[b][p]paletteuse=dither=none" pic.gif
ff -i rgb.png -vf "split[a][b];[a]palettegen=max_colors=16:reserve_transparent=0[p];[b][p]paletteuse=dither=none" \
   -pix_fmt pal8 pal8.png
for f in rgb.png alpha.png pic.bmp pic.jpg pic.tif pic.gif pal8.png; do
  ff -i "$f" -f rawvideo -pix_fmt bgra "$f.bgra"
done
# A skin archive packed by Info-ZIP: the decodes deflated, a picture stored,
# one under a folder, an empty entry and a tiny text (a fixed-code block).
mkdir -p images
cp pic.bmp images/Pic.bmp
: > empty.png
printf 'skin skin skin skin skin skin skin skin' > tiny.txt
rm -f skin.zip
zip -q -X -9 skin.zip pic.bmp pic.bmp.bgra alpha.png.bgra pic.gif.bgra images/Pic.bmp tiny.txt
zip -q -X -0 skin.zip rgb.png empty.png
