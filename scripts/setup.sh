#!/usr/bin/env bash
# Installs the Debian packages quorvel needs. Usage: scripts/setup.sh run|test|check|bench
#   run:   what building the tool, the library and the Python module needs (MPFR and GMP for
#          the special functions and fplll, pybind11, Python's
#          headers, and NumPy, which the module loads), and Arb for the proof layer's balls
#   test:  that plus GoogleTest, Gappa to check the proof layer's scripts, the test oracles MPFR
#          and GMP, the GLSL and Rust compilers
#          for the printed code, EGL and Mesa's software renderer to run the GLSL, groff for
#          the manual page, and what the plot tests use: rsvg-convert to render, libpng to
#          read the picture, xmllint to parse the SVG, and pytest for the Python module
#   check: the sanitizer, fuzzing and valgrind tool chain and the Debian packaging tools as
#          well (what CI uses)
#   bench: what bench/ needs besides the build: Google Benchmark, python3 and Sollya
# The expected digits quoted in the tests were computed once with mpmath (the command is given
# beside them); no test runs it.
# As root, missing packages are installed with apt-get; otherwise the exact command is printed
# and the script stops with status 1.
set -euo pipefail

run_packages=(cmake g++ make pkg-config tao-pegtl-dev nlohmann-json3-dev libfplll-dev libmpfr-dev
              libgmp-dev pybind11-dev python3-dev python3-numpy libflint-arb-dev)
test_packages=(libgtest-dev gappa libmpfr-dev libgmp-dev glslang-tools rustc groff-base
               libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
               librsvg2-bin libpng-dev libxml2-utils python3-pytest)
check_packages=(clang-14 libclang-rt-14-dev valgrind dpkg-dev lintian)
bench_packages=(libmpfr-dev libgmp-dev libbenchmark-dev python3 sollya)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  check) wanted=("${run_packages[@]}" "${test_packages[@]}" "${check_packages[@]}") ;;
  bench) wanted=("${run_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 run|test|check|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq "${missing[@]}" >&2
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
