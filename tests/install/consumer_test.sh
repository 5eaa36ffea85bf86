#!/usr/bin/env bash
# The library as its users build against it: cmake --install into a temporary prefix, then
# examples/ configured from a separate build directory with find_package(quorvel CONFIG
# REQUIRED), built and run, its output compared with what the README shows below its listing,
# which must be examples/sine_kernel.cpp as it stands; the same program built with the flags of
# the pkg-config file; and the installed Python module imported from the prefix.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR PYTHON CXX_FLAGS LINKER_FLAGS
set -euo pipefail
build=$1 source=$2 python=$3 cxx_flags=$4 linker_flags=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/quorvel/quorvel.hpp lib/libquorvel.a lib/libquorvel.so lib/pkgconfig/quorvel.pc \
         lib/cmake/quorvel/quorvelConfig.cmake lib/cmake/quorvel/quorvelConfigVersion.cmake; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# The README's listing: the indented block from its first line, "// A single-precision sine
# kernel", up to the commands after it or the first line that is neither indented nor empty;
# then the output after the command that runs it.
readme=$source/README.md
listing=$(awk '/^    \/\/ A single-precision sine kernel/ { on = 1 }
               on && (/^[^ ]/ || /^    \$ /) { exit }
               on { sub(/^    /, ""); print }' "$readme")
[ "$listing" = "$(cat "$source/examples/sine_kernel.cpp")" ] ||
  fail "the README's listing is not examples/sine_kernel.cpp"
shown=$(awk '/^    \$ .*build-example\/sine_kernel$/ { on = 1; next }
             on && !/^    / { exit }
             on { sub(/^    /, ""); print }' "$readme")
[ -n "$shown" ] || fail "the README shows no output of the example"

cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" >"$scratch/log" 2>&1 ||
  { cat "$scratch/log" >&2; fail "configuring the example"; }
cmake --build "$scratch/example" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "building the example"; }
out=$("$scratch/example/sine_kernel")
[ "$out" = "$shown" ] || fail "the example printed:
$out
where the README shows:
$shown"

# pkg-config, against the shared library.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion quorvel)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")" ] ||
  fail "pkg-config --modversion"
# shellcheck disable=SC2046,SC2086
c++ -std=c++17 $cxx_flags "$source/examples/sine_kernel.cpp" -o "$scratch/by_pkg_config" \
  $(pkg-config --cflags --libs quorvel) $linker_flags
out=$(LD_LIBRARY_PATH=$prefix/lib "$scratch/by_pkg_config")
[ "$out" = "$shown" ] || fail "the pkg-config build printed: $out"

if [ -n "$python" ]; then
  out=$(PYTHONPATH=$prefix/lib/python3/dist-packages "$python" -c \
        'import quorvel; print(quorvel.__file__); print(quorvel.calc("1+1"))')
  [ "$(sed -n 1p <<<"$out")" = "$prefix/lib/python3/dist-packages/quorvel/__init__.py" ] ||
    fail "the installed module is not the one imported: $out"
  [ "$(sed -n 2p <<<"$out")" = "$("$prefix/bin/quorvel" --calc 1+1)" ] || fail "quorvel.calc: $out"
  [ -f "$prefix/lib/python3/dist-packages/quorvel/__init__.pyi" ] || fail "no type stubs"
fi
echo "consumer: the example built with CMake and pkg-config against $prefix runs as the README shows"
