#!/usr/bin/env bash
# The demo: a real georeferenced satellite image from a Debian package becomes a
# .sid file, is described, and has one region decoded at three magnifications.
set -euo pipefail
BUILD="${1:?usage: demo.sh BUILD_DIR}"
DATA="${VELTRANE_DATA_DIR:?}"
OUT="$BUILD/demo"
SIDTOOL="$BUILD/bin/sidtool"
mkdir -p "$OUT"

SRC="$DATA/libterralib-doc/usr/share/doc/libterralib-dev/examples/image_processing/resources/cbers2b_hrc_crop.tif"
echo "== sidtool create $(basename "$SRC") -> $OUT/cbers.sid"
"$SIDTOOL" create "$SRC" "$OUT/cbers.sid"
echo
echo "== sidtool info"
"$SIDTOOL" info "$OUT/cbers.sid"
echo
for mag in 1 0.25 0.0625; do
  png="$OUT/cbers_region_mag_${mag}.png"
  "$SIDTOOL" extract "$OUT/cbers.sid" 500 500 2048 2048 "$mag" "$png"
  echo "== extracted (500,500) 2048x2048 at magnification $mag -> $png"
done

# The plug-in in the simulated CAD program: the host's own attach opens the
# .sid file through the plug-in's codec, and the screen and a plot page show it.
cat > "$OUT/demo.script" <<SCRIPT
NEW
ARX LOAD $BUILD/lib/libveltrane.so
-IMAGEATTACH $OUT/cbers.sid 0,0 1
ZOOM E
SCREENSHOT $OUT/screen.png
ZOOM C 1477,1405 600
SCREENSHOT $OUT/screen_zoomed.png
PLOT $OUT/plot.png EXTENTS FIT PAPER 297,210 mm DPI 100
ARX UNLOAD
SCRIPT
echo
echo "== veltrane-host $OUT/demo.script"
"$BUILD/bin/veltrane-host" --screen 1600x900 "$OUT/demo.script"
echo
echo "== screenshots: $OUT/screen.png, $OUT/screen_zoomed.png; plot page: $OUT/plot.png"
