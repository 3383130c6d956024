#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine: the 64-bit loader, the
# build's private prefix (made by ./run windows), and Wine's own messages off.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/build-windows/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Unix file names and arguments are UTF-8 to Wine, whatever locale the caller runs in.
export LC_ALL=C.UTF-8
wine="${VELTRANE_WINE:-}"
if [ -z "$wine" ]; then
  for wine in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    [ -n "$wine" ] && [ -x "$wine" ] && break
  done
fi
# Wine's own notice about drives it cannot label (the open-file dialog lists
# them) is not the program's output.
exec "$wine" "$@" 2> >(grep -v '^wine: Read access denied for device' >&2)
