#!/usr/bin/env bash
# Installs what the browser build and its test need, when any is missing: Debian's emscripten, node and npm,
# chromium (driven by the browser test), the tools that unpack Debian source packages and patch (our patch to
# SDL, scripts/web-libs/), rsvg-convert (the app icons are rasterised from the SVG icon at build time) and
# zopfli (the files' .gz, made smaller).
set -euo pipefail

packages=(emscripten dpkg-dev patch chromium gzip python3 librsvg2-bin zopfli)
# node and npm: Debian's packages, unless a node with npm is already on the machine.
if ! command -v node > /dev/null; then packages+=(nodejs); fi
if ! command -v npm > /dev/null; then packages+=(npm); fi
exec bash "$(dirname "$0")/install-deps.sh" "${packages[@]}"
