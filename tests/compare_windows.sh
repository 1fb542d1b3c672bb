#!/usr/bin/env bash
# Runs each program's Linux build and its Windows build (under Wine) on the same cases, each in
# its own identical scratch folder, and fails unless both print the same bytes to standard
# output, exit with the same code and leave the same track files behind, read-only where they
# were. The scratch folder's name has letters no Windows code page but UTF-8 holds all of, and
# the folder a program prints must come out as its UTF-8 name.
#
# Use: tests/compare_windows.sh [linux build folder] [windows build folder]
#      (defaults: build/default and build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "${1:-$root/build/default}" && pwd)
windows_build=$(cd "${2:-$root/build/windows}" && pwd)
wine_run="$root/cmake/wine-run.sh"
export WINEPREFIX="${WINEPREFIX:-$windows_build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"

# One program per line: name, Linux binary, Windows binary (relative to their build folders).
programs=(
    "talv-patch patch/talv-patch patch/talv-patch.exe"
    "talv-mix   mix/talv-mix     mix/talv-mix.exe"
    "talv-edition edition/talv-edition edition/talv-edition.exe"
)

# One case per line: name, track setup (see make_tracks), then the arguments.
cases=(
    "help           none           -h"
    "unknown-option none           -bogus"
    "bad-colour     none           -t12g4"
    "no-original    hackable-only"
    "no-hackable    original-only"
    "short-hackable short-hackable"
    "short-dry-run  short-hackable -test"
    "standin        standin"
    "ro-edition     standin-ro-edition"
)

# Cases of talv-edition alone: a read-only file the user keeps at a name it would replace.
edition_cases=(
    "ro-draft       standin-ro-draft"
    "ro-patch       standin-ro-patch"
    "ro-patch-note  standin-ro-patch-note"
)

# The tracks a case starts from, in <folder>/english-cd: small sparse files of zeros.
make_tracks() {
    local tracks="$1/english-cd" setup="$2"
    mkdir -p "$tracks" "$1/work"
    case "$setup" in
        none) ;;
        hackable-only) truncate -s 2M "$tracks/talvoren02.iso" ;;
        original-only) truncate -s 2M "$tracks/talvoren02.iso.original" ;;
        # The first window of talv-patch reaches past a 512 KiB hackable track.
        short-hackable)
            truncate -s 2M "$tracks/talvoren02.iso.original"
            truncate -s 512K "$tracks/talvoren02.iso"
            ;;
        # The stand-in working folder with its inputs: a default run of each program.
        # --force: the folders made above are already there.
        standin) "$linux_build/tools/talv-standin" --force "$1" >/dev/null ;;
        # The stand-in with a read-only file at a name: the last good edition, a stale draft,
        # an old patch or its note.
        standin-ro-*)
            "$linux_build/tools/talv-standin" --force "$1" >/dev/null
            local name
            case "$setup" in
                standin-ro-edition) name=talvoren02.iso ;;
                standin-ro-draft) name=talvoren02.iso.draft ;;
                standin-ro-patch) name=talvoren02.xdelta ;;
                standin-ro-patch-note) name=talvoren02.xdelta.txt ;;
                *) echo "unknown track setup $setup" >&2; exit 2 ;;
            esac
            [ -e "$tracks/$name" ] || echo "a stale file the user keeps" >"$tracks/$name"
            chmod a-w "$tracks/$name"
            ;;
        *) echo "unknown track setup $setup" >&2; exit 2 ;;
    esac
}

# The files under english-cd that are read-only, one a line.
read_only_files() {
    (cd "$1/english-cd" && find . -type f ! -perm /222 | sort)
}

# Runs one build in <folder>/work, which it prints as <printed>; leaves stdout and the exit
# code beside the folder.
run_in() {
    local folder="$1" printed="$2"; shift 2
    local code=0
    (cd "$folder/work" && "$@" </dev/null >"$folder.raw" 2>"$folder.stderr") || code=$?
    echo "$code" >"$folder.code"
    read_only_files "$folder" >"$folder.read-only"
    # The Windows C runtime writes each "\n" as "\r\n", as a console program should; compare
    # the text itself.
    # talv-edition names the folder it ran in (each case has its own): only its very name, byte
    # for byte, is taken for it. It says "Windows error" only on Windows.
    tr -d '\r' <"$folder.raw" |
        perl -pe 'BEGIN { $printed = shift @ARGV } s/looked for from the folder "\Q$printed\E"/looked for from the folder "WORK"/g' "$printed" |
        sed -E 's/Windows error ([0-9]+)([^!0-9]|$)/error \1\2/g' >"$folder.stdout"
}

# The name of a Linux folder as a Windows program under Wine sees it (drive Z: is the root).
windows_name() {
    printf 'Z:%s' "${1//\//\\}"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talv-compare-Тест-é-名.XXXXXX")
scratch=$(cd "$scratch" && pwd -P)
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
for program in "${programs[@]}"; do
    read -r name linux_binary windows_binary <<<"$program"
    program_cases=("${cases[@]}")
    [ "$name" != talv-edition ] || program_cases+=("${edition_cases[@]}")
    for entry in "${program_cases[@]}"; do
        read -r case_name setup args <<<"$entry"
        read -r -a argv <<<"${args:-}"
        here="$scratch/$name/$case_name"
        make_tracks "$here/linux" "$setup"
        make_tracks "$here/windows" "$setup"
        run_in "$here/linux" "$here/linux/work" "$linux_build/$linux_binary" "${argv[@]}"
        run_in "$here/windows" "$(windows_name "$here/windows/work")" \
            "$wine_run" "$windows_build/$windows_binary" "${argv[@]}"

        problems=()
        cmp -s "$here/linux.stdout" "$here/windows.stdout" || problems+=("stdout")
        cmp -s "$here/linux.code" "$here/windows.code" || problems+=("exit code")
        diff -r "$here/linux/english-cd" "$here/windows/english-cd" >/dev/null ||
            problems+=("tracks")
        cmp -s "$here/linux.read-only" "$here/windows.read-only" || problems+=("read-only files")
        if ((${#problems[@]} == 0)); then
            passed=$((passed + 1))
            echo "same      $name $case_name (exit $(cat "$here/linux.code"))"
        else
            failed=$((failed + 1))
            echo "DIFFERENT $name $case_name: ${problems[*]}"
            echo "  linux exit $(cat "$here/linux.code"), windows exit $(cat "$here/windows.code")"
            diff <(od -c "$here/linux.stdout") <(od -c "$here/windows.stdout") | head -20 || true
            sed 's/^/  windows stderr: /' "$here/windows.stderr" | head -5
        fi
    done
done

echo "compare: $passed passed, $failed failed"
((failed == 0))
