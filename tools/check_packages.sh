#!/usr/bin/env bash
# Checks what a user gets from the kit: `cmake --install` of the Linux build, the Linux .tar.gz
# and the Windows zip. Each holds exactly the programs and the documents, the programs are
# stripped and run, the .exe files import only what Windows ships, the zip's LICENSE.txt is
# LICENSE with CR LF line ends, and its README.html, kit.html and translating.html are pages of
# docs/users.md, README.md and the guide that hold their tables and link each other.
#
# Use: tools/check_packages.sh      after the test and windows workflows and
#                                   `cpack --preset linux` and `cpack --preset windows`
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
[[ -n $version ]] || { echo "no version in build/default (run the test workflow first)" >&2; exit 2; }
tarball=build/packages/talvoren-kit-$version-linux-$(uname -m).tar.gz
zip=build/packages/talvoren-kit-$version-windows-x64.zip

# What every package holds.
programs=(talv-patch talv-mix talv-edition)
guide=(translating.md)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talv-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# same_files <folder> <expected path>...: the folder holds exactly these files.
same_files() {
    local folder=$1
    shift
    if ! diff <(printf '%s\n' "$@" | sort) <(cd "$folder" && find . -type f | sed 's|^\./||' | sort) \
        >"$scratch/diff"; then
        fail "$folder does not hold what it should (< missing, > not wanted):"
        cat "$scratch/diff" >&2
    fi
}

# Linux programs run: -h prints the usage (exit 0 or -1); talv-edition's banner names the version.
check_runs() {
    local bin=$1 program output code
    for program in "${programs[@]}"; do
        code=0
        output=$("$bin/$program" -h </dev/null) || code=$?
        [[ ($code == 0 || $code == 255) && -n $output ]] ||
            fail "$bin/$program -h exited $code with ${#output} bytes"
        if [[ $program == talv-edition ]] && ! grep -qF "v$version" <<<"$output"; then
            fail "$bin/$program does not name version $version"
        fi
    done
}

# The packages' programs carry no symbol table.
check_stripped() {
    local file
    for file in "$@"; do
        [[ -f $file ]] || continue
        [[ -z $(nm "$file" 2>/dev/null) ]] || fail "$file is not stripped"
    done
}

# same_docs <folder>: its documents are the source tree's.
same_docs() {
    local file source
    for file in README.md LICENSE "${guide[@]}"; do
        source=$file
        [[ $file == translating.md ]] && source=docs/translating.md
        cmp -s "$source" "$1/$file" || fail "$1/$file is not $source"
    done
}

linux_files() {
    local doc=share/doc/talvoren_kit program file
    for program in "${programs[@]}"; do echo "bin/$program"; done
    for file in README.md LICENSE "${guide[@]}"; do echo "$doc/$file"; done
}

echo "== cmake --install build/default"
cmake --install build/default --prefix "$scratch/prefix" >/dev/null
mapfile -t expected < <(linux_files)
same_files "$scratch/prefix" "${expected[@]}"
check_runs "$scratch/prefix/bin"
same_docs "$scratch/prefix/share/doc/talvoren_kit"

echo "== $tarball"
folder=talvoren-kit-$version-linux-$(uname -m)
mkdir "$scratch/tgz"
tar -xzf "$tarball" -C "$scratch/tgz"
same_files "$scratch/tgz" "${expected[@]/#/$folder/}"
check_runs "$scratch/tgz/$folder/bin"
same_docs "$scratch/tgz/$folder/share/doc/talvoren_kit"
check_stripped "${programs[@]/#/$scratch/tgz/$folder/bin/}"

echo "== $zip"
folder=talvoren-kit-$version-windows-x64
mkdir "$scratch/zip"
unzip -q "$zip" -d "$scratch/zip"
zipped=()
for program in "${programs[@]}"; do zipped+=("$folder/$program.exe"); done
zipped+=("$folder/README.html" "$folder/kit.html" "$folder/translating.html" "$folder/LICENSE.txt")
same_files "$scratch/zip" "${zipped[@]}"
for program in "${programs[@]}"; do
    exe=$scratch/zip/$folder/$program.exe
    [[ -f $exe ]] || continue
    imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)
    echo "$program.exe imports:" $imports
    if grep -viqE '^(kernel32|msvcrt)\.dll$' <<<"$imports"; then
        fail "$program.exe needs a DLL that Windows does not ship"
    fi
    [[ -z $(x86_64-w64-mingw32-nm "$exe" 2>/dev/null) ]] || fail "$program.exe is not stripped"
done
text=$scratch/zip/$folder/LICENSE.txt
if [[ -f $text ]] && ! sed 's/$/\r/' LICENSE | cmp -s - "$text"; then
    fail "LICENSE.txt is not LICENSE with CR LF line ends"
fi

# check_page <page> <its Markdown> <the page it must link>: a whole HTML page with as many
# tables as the Markdown has, a link to the other page, no link to a .md file, and every link
# within the page landing on an id of it.
check_page() {
    local page=$1 source=$2 other=$3 tables anchor
    [[ -f $page ]] || return 0
    grep -q '^<!DOCTYPE html>' "$page" && grep -q '</html>' "$page" || fail "$page is not a whole HTML page"
    # A table's delimiter row: "|---|" with any alignment colons.
    tables=$(grep -cE '^\|( *:?-+:? *\|)+ *$' "$source" || true)
    (($(grep -c '<table>' "$page") == tables)) || fail "$page does not hold the $tables tables of $source"
    grep -q "href=\"$other[\"#]" "$page" || fail "$page does not link $other"
    ! grep -qE 'href="[^"]*\.md[#"]' "$page" || fail "$page links a .md file"
    for anchor in $(grep -oE 'href="#[^"]+"' "$page" | sed 's/^href="#//; s/"$//' | sort -u); do
        grep -q "id=\"$anchor\"" "$page" || fail "$page links #$anchor, which it does not hold"
    done
}
check_page "$scratch/zip/$folder/README.html" docs/users.md translating.html
check_page "$scratch/zip/$folder/kit.html" README.md translating.html
check_page "$scratch/zip/$folder/translating.html" docs/translating.md kit.html

if ((failures > 0)); then
    echo "$failures package checks failed" >&2
    exit 1
fi
echo "install, $(basename "$tarball") and $(basename "$zip") hold what they should"
