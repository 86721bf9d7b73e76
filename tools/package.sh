#!/usr/bin/env bash
# Makes every package of this version and leaves them in dist/:
#   tarnwick_VERSION_amd64.deb             Debian package (installs under /usr)
#   tarnwick-VERSION-linux-x86_64.tar.gz  the Linux install tree
#   tarnwick-VERSION-win64.zip             tarnwick.exe, textures, README.txt, LICENSE.txt
#   tarnwick-VERSION-win64.msi             the Windows installer
# Installs what is missing first (the build's, the Windows build's and the
# packaging tools), then builds both programs as release builds, without
# their tests, in folders of their own.
#   TARNWICK_RELEASE_BUILD_DIR          Linux release folder (default: build-release)
#   TARNWICK_WINDOWS_RELEASE_BUILD_DIR  Windows release folder (default: build-windows-release)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-deps.sh
bash tools/setup-package-deps.sh

linux="${TARNWICK_RELEASE_BUILD_DIR:-build-release}"
windows="${TARNWICK_WINDOWS_RELEASE_BUILD_DIR:-build-windows-release}"
jobs=$(nproc)
release=(-DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF)

echo "== Linux release build: $linux"
cmake -S . -B "$linux" "${release[@]}" >/dev/null
cmake --build "$linux" -j "$jobs"
rm -rf "$linux/packages"
(cd "$linux" && cpack -G DEB && cpack -G TGZ) >/dev/null

echo "== Windows release build: $windows"
TARNWICK_WINDOWS_BUILD_DIR="$windows" TARNWICK_WINDOWS_CMAKE_ARGS="${release[*]}" bash tools/build-windows.sh
rm -rf "$windows/packages"
cmake --build "$windows" --target msi >/dev/null
(cd "$windows" && cpack -G ZIP) >/dev/null

rm -rf dist
mkdir -p dist
cp "$linux"/packages/*.deb "$linux"/packages/*.tar.gz "$windows"/packages/*.zip "$windows"/packages/*.msi dist/
echo "== dist/"
ls -l dist/
