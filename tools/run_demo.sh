#!/usr/bin/env bash
# Builds a stand-in working folder and runs the kit there, as a translator would, then takes a
# player's one step from the stand-in's disc dump.
set -euo pipefail
standin=$1 edition=$2 mix=$3 root=$4

# A fresh stand-in over the last demo's folder: --force rewrites every file the stand-in holds.
"$standin" --force --disc "$root" >/dev/null
cd "$root/work"
echo "The demo's working folder: $PWD"
echo "(its original track ../english-cd/talvoren02.iso.original is an invented stand-in)"

echo
echo "=== talv-edition: the English edition from the original, in one checked run ==="
"$edition"

echo
echo "=== talv-edition -check: every input checked, no track written ==="
"$edition" -check

echo
echo "=== talv-mix -test -vi: a dry run with each video's statistics (the first video shown) ==="
# The remix prints the same block for each of the 16 videos; the area lines close the run.
"$mix" -test -vi | awk '
    /^Processing Video File/ { videos++ }
    videos == 2 && !noted { print "... (the other 15 videos print the same block)\n"; noted = 1 }
    /^Original  video data/ { summary = 1 }
    videos < 2 || summary { print }'

echo
echo "=== talv-edition -disc: a player's one step, from the dump to the English disc ==="
# The dump's original is already there from the first run: it is compared, not written again.
"$edition" -disc "../dump/Talvoren (Stand-in).cue" | awk '
    /^Step 4:/ { skipping = 1; print; print "... (the two programs print as in the first run)"; next }
    /^English edition built:/ { skipping = 0 }
    !skipping { print }'
