#!/usr/bin/env bash
# The demo: what the plug-in does, on a real georeferenced satellite image
# from a Debian package and on a mosaic of it of more than a billion pixels,
# too large for the host to keep whole. Every picture is a PNG in BUILD/demo/;
# BUILD/demo/index.md shows the before-and-after pairs side by side and lists
# what each picture shows.
set -euo pipefail
BUILD="${1:?usage: demo.sh BUILD_DIR}"
DATA="${VELTRANE_DATA_DIR:?}"
TOOLS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$BUILD/demo"
SIDTOOL="$BUILD/bin/sidtool"
HOST="$BUILD/bin/veltrane-host"
PAIR="$BUILD/bin/sidebyside"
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

# The mosaic: the scene without its black margin (its left 320 columns), 2634 x
# 2810 pixels of 2.5 metres, mirrored and repeated 13 x 12 times: 34242 x 33720
# pixels, 1.15e9, more than four times the 2^28 pixels the host keeps of an
# image, so its copy is at 1/4 resolution and the full detail comes from deep zoom.
echo
echo "== a 13 x 12 mirrored mosaic of the scene -> $OUT/mosaic.sid"
bash "$TOOLS/mirror_mosaic.sh" "$SRC" 320,0,2634,2810 13 12 "$OUT/mosaic/mosaic.vrt"
start=$(date +%s.%N)
"$SIDTOOL" create "$OUT/mosaic/mosaic.vrt" "$OUT/mosaic.sid"
awk -v s="$start" -v e="$(date +%s.%N)" -v b="$(stat -c %s "$OUT/mosaic.sid")" \
  'BEGIN { printf "sidtool create: %.1f s, %.0f MB\n", e - s, b / 1e6 }'
rm -rf "$OUT/mosaic"
"$SIDTOOL" info "$OUT/mosaic.sid" | grep -v '^WKT'

# Drawing coordinates (metres east and north) of the mosaic's pixel corners.
read -r X0 Y0 < <("$SIDTOOL" info "$OUT/mosaic.sid" | sed -n 's/.*Origin (corner, as gdalinfo): (\(.*\), \(.*\))$/\1 \2/p')
RES=2.5
window() {  # COLUMN ROW WIDTH HEIGHT of the mosaic: "x1,y1 x2,y2", lower left and upper right
  awk -v c="$1" -v r="$2" -v w="$3" -v h="$4" -v x0="$X0" -v y0="$Y0" -v res="$RES" \
    'BEGIN { printf "%.10g,%.10g %.10g,%.10g", x0 + c * res, y0 - (r + h) * res, x0 + (c + w) * res, y0 - r * res }'
}
# Deep zoom's window: 800 x 450 pixels of the copy of the scene in the mosaic's
# seventh column and row, where the town meets its fields; on a 1600 x 900
# screen, two screen pixels a source pixel.
ZCOL=$((6 * 2634 + 1440)) ZROW=$((6 * 2810 + 975))
ZOOMWIN="$(window $ZCOL $ZROW 800 450)"
# A layout viewport's window: the sports ground up close.
GROUNDWIN="$(window $((ZCOL + 180)) $((ZROW + 20)) 320 440)"
# The pixels deep zoom and the plot page below must show, as the decoder gives them.
"$SIDTOOL" extract "$OUT/mosaic.sid" $ZCOL $ZROW 800 450 1 "$OUT/05_mosaic_reference.png"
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
# The 34242 x 33720 mosaic: the host keeps an 8560 x 8430 copy, deep zoom the rest.
NEW
DIALOG $OUT/mosaic.sid
MRSIDIMPORT
ZOOM E
WAIT IDLE
SCREENSHOT $OUT/03_mosaic_extents.png
# The window as the host draws it by itself. Deep zoom decodes so small a
# window within milliseconds, often before a screenshot could be taken, so the
# plug-in is unloaded for this picture: that hands the image back to the host,
# and loading it again resumes deep zoom on the image.
ARX UNLOAD
ZOOM W $ZOOMWIN
SCREENSHOT $OUT/04_mosaic_host_copy_only.png
ARX LOAD $BUILD/lib/libveltrane.so
WAIT IDLE
SCREENSHOT $OUT/05_mosaic_deep_zoom.png
IMAGEADJUST 40 75 0
WAIT IDLE
SCREENSHOT $OUT/06_mosaic_adjusted.png
IMAGEADJUST 50 50 0
WAIT IDLE
# A layout with two floating viewports onto the mosaic: the sports ground up
# close, and the whole mosaic. Deep zoom details the window of the first (of
# equal viewports, the first), sharp at nearly one screen pixel a source pixel.
LAYOUT Sheet1
MVIEW 10,10 140,190
MVIEW 150,10 280,190
MSPACE
ZOOM W $GROUNDWIN
PSPACE
WAIT IDLE
SCREENSHOT $OUT/07_layout_viewports.png
MODEL
ZOOM W $ZOOMWIN
WAIT IDLE
# A plot page of the zoomed window at plot resolution: 1:3000 at 1200 dpi, one
# page pixel a 2.5-metre source pixel.
PLOT $OUT/08_mosaic_plot_page.png WINDOW $ZOOMWIN SCALE 1:3000 UNITS IN PAPER 0.666666666666667,0.375 IN DPI 1200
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

# "equal" when every band of the picture A holds the grey picture B's pixels, else "different".
compare_pixels() {  # A.png B.png
  local tmp verdict=equal bands b
  tmp="$(mktemp -d)"
  gdal_translate -q -of ENVI "$2" "$tmp/b.raw"
  bands="$(gdalinfo "$1" | grep -c '^Band ')"
  for ((b = 1; b <= bands; ++b)); do
    gdal_translate -q -of ENVI -b "$b" "$1" "$tmp/a.raw"
    cmp -s "$tmp/a.raw" "$tmp/b.raw" || verdict=different
  done
  rm -rf "$tmp"
  echo "$verdict"
}
MOSAIC_PLOT="$(compare_pixels "$OUT/08_mosaic_plot_page.png" "$OUT/05_mosaic_reference.png")"
CBERS_PLOT="$(compare_pixels "$OUT/02_cbers_plot_page.png" "$OUT/02_cbers_reference.png")"
echo
echo "== plot pages against sidtool extract: mosaic $MOSAIC_PLOT, scene $CBERS_PLOT"

# Each before beside its after.
"$PAIR" "$OUT/pair_deep_zoom.png" \
  "$OUT/04_mosaic_host_copy_only.png" "before: the host's copy, 1/4 resolution" \
  "$OUT/05_mosaic_deep_zoom.png" "after: deep zoom, full resolution"
# The README's excerpt of it: the sports ground and the streets around it, pixels as they are.
"$PAIR" --crop 380,160,560,380 "$OUT/pair_deep_zoom_excerpt.png" \
  "$OUT/04_mosaic_host_copy_only.png" "before: the host's copy" \
  "$OUT/05_mosaic_deep_zoom.png" "after: deep zoom"
"$PAIR" "$OUT/pair_mosaic_plot.png" \
  "$OUT/08_mosaic_plot_page.png" "plot page, 1200 dpi" \
  "$OUT/05_mosaic_reference.png" "sidtool extract"
"$PAIR" "$OUT/pair_cbers_plot.png" \
  "$OUT/02_cbers_plot_page.png" "plot page, 1200 dpi" \
  "$OUT/02_cbers_reference.png" "sidtool extract"

cat > "$OUT/index.md" <<INDEX
# Veltrane demo pictures

## Before and after

| | |
|---|---|
| ![host copy beside deep zoom](pair_deep_zoom.png) | **Deep zoom.** A window of 2000 x 1125 metres of a 34242 x 33720-pixel mosaic of the satellite scene. Left, what the host shows on its own (the plug-in unloaded for this picture): its copy of the image, at 1/4 resolution because the image is more than four times the 2^28 pixels the host keeps, blurred. Right, the same window once deep zoom has decoded it: houses, streets and the sports ground sharp, the decoder's own pixels (\`sidtool extract\`: 05_mosaic_reference.png) at two screen pixels each. |
| ![plot page beside the decoder's pixels](pair_mosaic_plot.png) | **Plotting.** The same window plotted at 1200 dpi and 1:3000, one page pixel a source pixel, from the plug-in's plot images (left), beside the same pixels as \`sidtool extract\` decodes them (right): compared pixel for pixel by the demo, they are $MOSAIC_PLOT. |
| ![plot page of the scene beside the decoder's pixels](pair_cbers_plot.png) | **Plotting the scene itself.** A plot page of part of the original satellite image (left) beside \`sidtool extract\` of the same source pixels (right): $CBERS_PLOT. |

## Every picture

| picture | what it shows |
|---|---|
| cbers_region_mag_1.png, _0.25, _0.0625 | \`sidtool extract\` of one 2048-pixel region of the CBERS satellite image at three magnifications |
| 01_cbers_imported.png | MRSIDIMPORT of the georeferenced CBERS image: placed from its georeference, the whole image on screen |
| 02_cbers_plot_page.png | a plot page of part of the satellite image at 1200 dpi, one page pixel a source pixel |
| 02_cbers_reference.png | the same source pixels as \`sidtool extract\` decodes them, to compare the page with |
| 03_mosaic_extents.png | the mosaic: the scene mirrored and repeated 13 x 12 times, 34242 x 33720 pixels of 2.5 metres, placed from its georeference and zoomed to its extents |
| 04_mosaic_host_copy_only.png | a window of it as the host draws it by itself (the plug-in unloaded for this picture): its copy at 1/4 of full resolution, blurred |
| 05_mosaic_deep_zoom.png | the same window once deep zoom has decoded it: sharp, two screen pixels a source pixel |
| 05_mosaic_reference.png | the same source pixels as \`sidtool extract\` decodes them, at one pixel each, for comparison |
| 06_mosaic_adjusted.png | the window with brightness 40 and contrast 75, applied to the detail |
| 07_layout_viewports.png | a layout with two floating viewports onto the mosaic: the sports ground up close, with deep zoom's detail, and the whole mosaic |
| 08_mosaic_plot_page.png | a plot page of the zoomed window at plot resolution (1200 dpi), from the plug-in's temporary plot images |
| 09_view_file.png | a .sidv view file: a rectangle of the CBERS image at half resolution, attached through the plug-in's codec |
| pair_*.png | the before-and-after pairs above; pair_deep_zoom_excerpt.png is the README's picture, a part of the first at full size |

The session's command line is the demo's standard output; its script is demo.script.
INDEX
echo
echo "== pictures and what each shows: $OUT/index.md"
