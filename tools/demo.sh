#!/usr/bin/env bash
# The demo: what the plug-in does, on a real georeferenced satellite image
# from a Debian package and on a procedural image of 400000 x 400000 pixels.
# Every picture is a PNG in BUILD/demo/, listed with what it shows in
# BUILD/demo/index.md.
set -euo pipefail
BUILD="${1:?usage: demo.sh BUILD_DIR}"
DATA="${VELTRANE_DATA_DIR:?}"
OUT="$BUILD/demo"
SIDTOOL="$BUILD/bin/sidtool"
HOST="$BUILD/bin/veltrane-host"
rm -rf "$OUT"
mkdir -p "$OUT"

SRC="$DATA/libterralib-doc/usr/share/doc/libterralib-dev/examples/image_processing/resources/cbers2b_hrc_crop.tif"
echo "== sidtool create $(basename "$SRC") -> $OUT/cbers.sid"
"$SIDTOOL" create "$SRC" "$OUT/cbers.sid"
echo
echo "== sidtool info"
"$SIDTOOL" info "$OUT/cbers.sid"
for mag in 1 0.25 0.0625; do
  "$SIDTOOL" extract "$OUT/cbers.sid" 500 500 2048 2048 "$mag" "$OUT/cbers_region_mag_${mag}.png"
done
# The pixels the plot page of the satellite image below must carry.
"$SIDTOOL" extract "$OUT/cbers.sid" 1000 1000 800 480 1 "$OUT/02_cbers_reference.png"
echo
echo "== sidtool create --pattern noise --size 400000x400000 -> $OUT/huge.sid"
"$SIDTOOL" create --pattern noise --size 400000x400000 --bands 3 "$OUT/huge.sid"
# The pixels deep zoom must show at the zoomed window below, as the decoder gives them.
"$SIDTOOL" extract "$OUT/huge.sid" 130000 139550 800 450 1 "$OUT/05_huge_reference.png"
# A view of the satellite image: a rectangle at half resolution.
"$SIDTOOL" view "$OUT/cbers.sid" 800 600 1600 1200 0.5 0.5 "$OUT/cbers_centre.sidv"

# One session of the simulated CAD program with the plug-in loaded.
cat > "$OUT/demo.script" <<SCRIPT
NEW
ARX LOAD $BUILD/lib/libveltrane.so
# The georeferenced image, placed from its georeference; the drawing takes its coordinate system.
DIALOG $OUT/cbers.sid
MRSIDIMPORT
ZOOM E
WAIT IDLE
SCREENSHOT $OUT/01_cbers_imported.png
SIDDEBUG
# A plot page of 2000 x 1200 metres of it at 1200 dpi and 1:3000 (inches): one
# page pixel a 2.5-metre source pixel, source columns 1000 to 1799, rows 1000 to 1479.
PLOT $OUT/02_cbers_plot_page.png WINDOW 773095,7366415 775095,7367615 SCALE 1:3000 UNITS IN PAPER 0.666666666666667,0.4 IN DPI 1200
# A 400000 x 400000 image: the host keeps a 12500-pixel copy, deep zoom the rest.
NEW
DIALOG $OUT/huge.sid
MRSIDIMPORT
ZOOM E
WAIT IDLE
SCREENSHOT $OUT/03_huge_extents.png
ZOOM W 130000,260000 130800,260450
SCREENSHOT $OUT/04_huge_host_copy_only.png
WAIT IDLE
SCREENSHOT $OUT/05_huge_deep_zoom.png
IMAGEADJUST 70 65 0
WAIT IDLE
SCREENSHOT $OUT/06_huge_adjusted.png
IMAGEADJUST 50 50 0
WAIT IDLE
# A layout with two floating viewports onto the image.
LAYOUT Sheet1
MVIEW 10,10 140,190
MVIEW 150,10 280,190
WAIT IDLE
SCREENSHOT $OUT/07_layout_viewports.png
MODEL
ZOOM W 130000,260000 130800,260450
WAIT IDLE
# A plot page at plot resolution: 1200 drawing units (pixels) an inch at 1200 dpi.
PLOT $OUT/08_plot_page.png WINDOW 130000,260000 130800,260450 SCALE 1:1200 UNITS IN PAPER 0.6667,0.375 IN DPI 1200
SIDDEBUG
# The view file, attached with the host's own command through the plug-in's codec.
NEW
-IMAGEATTACH $OUT/cbers_centre.sidv 0,0 1
ZOOM E
SCREENSHOT $OUT/09_view_file.png
ARX UNLOAD
SCRIPT
echo
echo "== veltrane-host $OUT/demo.script"
"$HOST" --virtual-clock --screen 1600x900 "$OUT/demo.script"

cat > "$OUT/index.md" <<INDEX
# Veltrane demo pictures

| picture | what it shows |
|---|---|
| cbers_region_mag_1.png, _0.25, _0.0625 | \`sidtool extract\` of one 2048-pixel region of the CBERS satellite image at three magnifications |
| 01_cbers_imported.png | MRSIDIMPORT of the georeferenced CBERS image: placed from its georeference, the whole image on screen |
| 02_cbers_plot_page.png | a plot page of part of the satellite image at 1200 dpi, one page pixel a source pixel |
| 02_cbers_reference.png | the same source pixels as \`sidtool extract\` decodes them: the page equals it |
| 03_huge_extents.png | a 400000 x 400000 image of noise (every pixel differs from its neighbours, so blur and sharpness show plainly), zoomed to its extents: the host's reduced copy with the deep-zoom overview |
| 04_huge_host_copy_only.png | a zoomed window of it before the detail arrives: only the host's copy (1/32 of full resolution), blurred |
| 05_huge_deep_zoom.png | the same window once deep zoom has decoded it: sharp, two screen pixels a source pixel |
| 05_huge_reference.png | the same source pixels as \`sidtool extract\` decodes them, at one pixel each, for comparison |
| 06_huge_adjusted.png | the window with brightness 70 and contrast 65, applied to the detail |
| 07_layout_viewports.png | a layout with two floating viewports onto the image |
| 08_plot_page.png | a plot page of the zoomed window at plot resolution (1200 dpi), from the plug-in's temporary plot images |
| 09_view_file.png | a .sidv view file: a rectangle of the CBERS image at half resolution, attached through the plug-in's codec |

The session's command line is the demo's standard output; its script is demo.script.
INDEX
echo
echo "== pictures and what each shows: $OUT/index.md"
