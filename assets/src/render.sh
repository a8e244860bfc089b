#!/usr/bin/env bash
# Renders assets/src/*.svg into the PNG pictures of assets/ (1x and @2x), the icons of
# assets/icons/ (1x, @2x, @3x) and the application icon of packaging/. Run after changing a
# picture; the PNGs are committed.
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
# Icons: PNG rather than SVG, so that start-up loads no SVG or other image plugins.
for svg in icons/*.svg; do
  name=$(basename "$svg" .svg)
  "$tmp/render" "$svg" "../icons/$name.png" 24 24
  "$tmp/render" "$svg" "../icons/$name@2x.png" 48 48
  "$tmp/render" "$svg" "../icons/$name@3x.png" 72 72
done
