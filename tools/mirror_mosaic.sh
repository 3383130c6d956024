#!/usr/bin/env bash
# mirror_mosaic.sh SOURCE XOFF,YOFF,W,H COLS ROWS OUT.vrt
#
# A large georeferenced image made of a real one: the rectangle (XOFF, YOFF,
# W, H) of SOURCE, repeated COLS x ROWS times and mirrored in every other
# column and row, so that neighbouring copies meet along the same ground and
# no seam shows. OUT.vrt is a GDAL virtual mosaic (no pixels are copied into
# it); the three mirrored copies of the rectangle are small GeoTIFFs beside it.
# The mosaic keeps the source's coordinate system and pixel size, its
# upper-left corner is the rectangle's, and it extends east and south.
set -euo pipefail
SRC="${1:?usage: mirror_mosaic.sh SOURCE XOFF,YOFF,W,H COLS ROWS OUT.vrt}"
IFS=, read -r XOFF YOFF W H <<<"${2:?}"
COLS="${3:?}" ROWS="${4:?}" OUT="${5:?}"
# The coordinate system as the file's own keys give it, without GDAL's
# remark that the EPSG registry words it differently.
export GTIFF_SRS_SOURCE=GEOKEYS

stem="${OUT%.vrt}"
mkdir -p "$(dirname "$OUT")"
info="$(gdalinfo "$SRC")"
origin="$(sed -n 's/^Origin = (\(.*\),\(.*\))$/\1 \2/p' <<<"$info")"
size="$(sed -n 's/^Pixel Size = (\(.*\),\(.*\))$/\1 \2/p' <<<"$info")"
if [ -z "$origin" ] || [ -z "$size" ]; then
  echo "mirror_mosaic: $SRC has no north-up georeference" >&2
  exit 1
fi
read -r X0 Y0 <<<"$origin"
read -r DX DY <<<"$size"

# The rectangle and its mirror images. A copy of it under a georeference that
# runs backwards along an axis, resampled onto a north-up grid pixel for
# pixel, is the rectangle mirrored along that axis.
gdal_translate -q -srcwin "$XOFF" "$YOFF" "$W" "$H" "$SRC" "${stem}_n.tif"
mirror() {  # NAME ULX ULY LRX LRY: the rectangle under that pixel-unit placement, resampled
  gdal_translate -q -of VRT -a_ullr "$2" "$3" "$4" "$5" "${stem}_n.tif" "${stem}_$1.vrt"
  gdalwarp -q -overwrite -r near -te 0 0 "$W" "$H" -ts "$W" "$H" "${stem}_$1.vrt" "${stem}_$1.tif"
  rm -f "${stem}_$1.vrt"
}
mirror x "$W" "$H" 0 0   # left and right swapped
mirror y 0 0 "$W" "$H"   # top and bottom swapped
mirror xy "$W" 0 0 "$H"  # both

{
  printf '<VRTDataset rasterXSize="%d" rasterYSize="%d">\n' $((COLS * W)) $((ROWS * H))
  printf '  <SRS>%s</SRS>\n' "$(gdalsrsinfo -o wkt1 --single-line "$SRC" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g')"
  awk -v x0="$X0" -v y0="$Y0" -v dx="$DX" -v dy="$DY" -v xo="$XOFF" -v yo="$YOFF" 'BEGIN {
    printf "  <GeoTransform>%.10g, %.10g, 0, %.10g, 0, %.10g</GeoTransform>\n", x0 + xo * dx, dx, y0 + yo * dy, dy }'
  bands="$(grep -c '^Band ' <<<"$info")"
  for ((b = 1; b <= bands; ++b)); do
    type="$(sed -n "s/^Band $b .*Type=\([A-Za-z0-9]*\).*/\1/p" <<<"$info")"
    colour="$(sed -n "s/^Band $b .*ColorInterp=\([A-Za-z]*\).*/\1/p" <<<"$info")"
    printf '  <VRTRasterBand dataType="%s" band="%d">\n' "$type" "$b"
    [ -n "$colour" ] && printf '    <ColorInterp>%s</ColorInterp>\n' "$colour"
    for ((r = 0; r < ROWS; ++r)); do
      for ((c = 0; c < COLS; ++c)); do
        tile=n
        ((c % 2)) && tile=x
        ((r % 2)) && tile=y
        ((c % 2)) && ((r % 2)) && tile=xy
        printf '    <SimpleSource><SourceFilename relativeToVRT="1">%s</SourceFilename><SourceBand>%d</SourceBand>' \
          "$(basename "${stem}_$tile.tif")" "$b"
        printf '<SrcRect xOff="0" yOff="0" xSize="%d" ySize="%d"/><DstRect xOff="%d" yOff="%d" xSize="%d" ySize="%d"/></SimpleSource>\n' \
          "$W" "$H" $((c * W)) $((r * H)) "$W" "$H"
      done
    done
    printf '  </VRTRasterBand>\n'
  done
  printf '</VRTDataset>\n'
} >"$OUT.tmp"
mv "$OUT.tmp" "$OUT"
