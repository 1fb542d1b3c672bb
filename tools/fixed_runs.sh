#!/usr/bin/env bash
# A fixed sequence of stand-in runs, to hold a change's outputs to an earlier build's: each
# program's default run, a re-run, -test, -wvid -vi -vg, -m0, -m2 with patch options, -h, and
# talv-edition's default, -check, -xdelta, -m0 -alt2 -ham, -h. Writes one line a run,
# "name exit sha(output) sha(hackable track)", to OUT/runs.txt, and keeps each output as
# OUT/NAME.out, the .vid hashes, the log and english-cd/'s names. Two builds' OUT folders
# compare with diff -r.
# usage: tools/fixed_runs.sh BUILD_DIR OUT_DIR
set -uo pipefail
build=$(realpath "$1"); out=$2
rm -rf "$out"; mkdir -p "$out"; out=$(realpath "$out")
root=$(mktemp -d /tmp/fixed.XXXXXX)
standin=$build/tools/talv-standin
P=$build/patch/talv-patch M=$build/mix/talv-mix E=$build/edition/talv-edition
: > "$out/runs.txt"
fresh() { rm -rf "$root/s"; "$standin" "$root/s" >/dev/null; cd "$root/s/work"; }
hack() { if [ -f ../english-cd/talvoren02.iso ]; then sha1sum < ../english-cd/talvoren02.iso | cut -c1-12; else echo none; fi; }
run() { local name=$1; shift
  "$@" > "$out/$name.out" 2>&1; local rc=$?
  sed -i "s#$root#ROOT#g" "$out/$name.out"
  echo "$name $rc $(sha1sum < "$out/$name.out" | cut -c1-12) $(hack)" >> "$out/runs.txt"; }
fresh
cp ../english-cd/talvoren02.iso.original ../english-cd/talvoren02.iso
run patch-default "$P"; run mix-default "$M"; run mix-rerun "$M"; run mix-test "$M" -test
run mix-wvid "$M" -wvid -vi -vg
(cd "$root/s/english-cd" && ls *.vid 2>/dev/null | sort | xargs -r sha1sum) > "$out/vid.sha" 2>&1
run mix-m0 "$M" -m0; run patch-h "$P" -h; run mix-h "$M" -h
fresh; cp ../english-cd/talvoren02.iso.original ../english-cd/talvoren02.iso
run patch-m2opts "$P" -alt2 -ham; run mix-m2 "$M" -m2
fresh
run edition-default "$E"; cp edition.log "$out/edition.log"; sed -i "s#$root#ROOT#g" "$out/edition.log"
run edition-check "$E" -check; run edition-xdelta "$E" -xdelta
ls ../english-cd >> "$out/english-cd.ls"
run edition-m0 "$E" -m0 -alt2 -ham; run edition-h "$E" -h
cd /; rm -rf "$root"
cat "$out/runs.txt"
