#!/usr/bin/env bash
# cmake --install into a temporary prefix: the installed tool runs, its compressed manual page
# renders without a groff warning, the manual page and the bash completion know every option
# that --help lists, --certify finds its helper, and the copyright and changelog are there.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
tool=$prefix/bin/quorvel
page=$prefix/share/man/man1/quorvel.1.gz
docs=$prefix/share/doc/quorvel
completion=$prefix/share/bash-completion/completions/quorvel
for f in "$tool" "$page" "$completion" "$docs/copyright" "$docs/changelog.gz"; do
  [ -f "$f" ] || fail "not installed: $f"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$("$tool" --version | head -1)" = "quorvel $version" ] || fail "installed --version"
out=$("$tool" -q -d 2 "x*x")
grep -qx '    double z = x \* x;' <<<"$out" || fail "installed run printed: $out"
# --certify runs the installed quorvel-certify, which has the proofs; not one on PATH.
out=$(PATH=/usr/bin:/bin "$tool" -q --certify -d 4 -r -1:1 "atan(exp(1+x))")
grep -q '^ \* Certified: error as printed <= 3.9065' <<<"$out" || fail "installed --certify printed: $out"

warnings=$(zcat "$page" | groff -man -ww -Tutf8 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff: $warnings"
rendered=$(zcat "$page" | groff -man -Tutf8 2>/dev/null | sed 's/.\x08//g')

# Every long option of --help in the page and in the completion's word list.
for option in $("$tool" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$rendered" || fail "manual page lacks $option"
  grep -q -- "$option" "$completion" || fail "completion lacks $option"
done

# The completion completes an option and the values of --lang.
complete_words() { # words...
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quorvel
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
[ "$(complete_words quorvel --glsl-v)" = "--glsl-version" ] || fail "completion of --glsl-v"
[ "$(complete_words quorvel --lang r)" = "rust" ] || fail "completion of --lang r"
echo "install: bin, manual page and completion in $prefix checked"
