#!/usr/bin/env bash
# Builds a stand-in working folder and runs the kit there, as a translator would.
set -euo pipefail
standin=$1 patch=$2 mix=$3 root=$4

# A fresh stand-in over the last demo's folder: --force rewrites every file the stand-in holds.
"$standin" --force "$root"
cd "$root/work"

echo
echo "=== talv-patch (in $PWD) ==="
"$patch"
echo
echo "=== talv-mix (in $PWD) ==="
"$mix"
echo
echo "=== talv-mix -test -vg (dry run: statistics and graphs, nothing written) ==="
"$mix" -test -vg
