#!/usr/bin/env bash
# Renders assets/src/*.svg into the PNG pictures of assets/ (1x and @2x) and the application
# icon of packaging/. Run after changing a picture; the PNGs are committed. The icons are not
# rendered here: the application loads assets/icons/*.svg as they are.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC render.cpp -o "$tmp/render" $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
export QT_QPA_PLATFORM=offscreen
for name in empty customRecipes favRecipes shops; do
  "$tmp/render" "$name.svg" "../$name.png" 180 180
  "$tmp/render" "$name.svg" "../$name@2x.png" 360 360
done
"$tmp/render" logo.svg ../logo.png 128 128
"$tmp/render" logo.svg ../logo@2x.png 256 256
"$tmp/render" pinGreen.svg ../pinGreen.png 30 30
"$tmp/render" pinGreen.svg ../pinGreen@2x.png 60 60
"$tmp/render" logo.svg ../../packaging/pantrelo.png 256 256
cp logo.svg ../../packaging/pantrelo.svg
