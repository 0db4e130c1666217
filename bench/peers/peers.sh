#!/bin/sh
# Our comparison and merge windows beside KDiff3 and Meld on the same files,
# in one Xvfb with openbox, alternating: see README.md beside this script.
#   bench/peers/peers.sh BUILD_DIR [measure.py options]
# BUILD_DIR is a Release tree with the Vantry and vantry executables built.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: peers.sh BUILD_DIR [options]}
shift
if [ -z "${PEERS_IN_XVFB:-}" ]; then
  PEERS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$build" "$@"
fi
inputs=${VANTRY_BENCH_CACHE:-$HOME/.cache/vantry-bench}/peers
python3 "$here/inputs.py" "$inputs"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm' EXIT
# The window manager is up before the first tool maps a window.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do sleep 0.05; done
python3 "$here/measure.py" --bin "$(cd "$build" && pwd)/bin" --inputs "$inputs" "$@"
