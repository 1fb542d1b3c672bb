#!/bin/sh
# Runs a Windows program under Wine: the emulator of the cross build (tests) and of
# tests/compare_windows.sh. Wine's own chatter stays off stdout, so the program's bytes are all
# that a caller sees there. The prefix is created once, under a lock, before the first program
# runs, so parallel tests do not race to create it.
set -eu

wine=${TALV_WINE:-/usr/lib/wine/wine64}
: "${WINEDEBUG:=-all}"
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/talv-wine}"
export WINEDEBUG WINEPREFIX

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "$wine" wineboot -i >/dev/null 2>&1 || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "$wine" "$@"
