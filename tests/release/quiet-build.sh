#!/usr/bin/env bash
# quiet-build.sh REPO TREE WIN32TREE DOSTREE: a plain `make` over built trees
# prints no directory lines and no CMake warning; a compiler warning still
# shows, with its place, and still fails the build.
. "$(dirname "$0")/common.sh"
repo=$1 tree=$2 win32=$3 dos=$4
for other in "$win32" "$dos"; do
  [ -f "$other/Makefile" ] || { echo "skipped: $other is not configured (make all)"; exit 77; }
done

noise='Entering directory|Leaving directory|CMake Warning'

if run_make "$repo" all NATIVE="$tree" WIN32="$win32" DOS="$dos" >"$scratch/again.log" 2>&1; then
  grep -E "$noise" "$scratch/again.log" >&2 && fail "a second make is not quiet"
else
  fail "make all failed"; cat "$scratch/again.log" >&2
fi

# The same Makefile over a project of one file: fresh trees, made twice (the
# second configure is where CMake warns of an unused toolchain file), then
# a compiler warning.
project=$scratch/project
mkdir -p "$project/scripts" "$project/cmake"
cp "$repo/Makefile" "$project/"
cp "$repo/cmake/mingw-i686.cmake" "$repo/cmake/dos-real-mode.cmake" "$project/cmake/"
# What the probe needs is there already; the real bootstrap would fetch
# the project's tools into the scratch folder.
printf '#!/bin/sh\nexit 0\n' >"$project/scripts/bootstrap"
chmod +x "$project/scripts/bootstrap"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(quiet_probe CXX)
add_executable(probe probe.cpp)
target_compile_options(probe PRIVATE -Wall -Wextra -Werror)
# The Makefile hands the Windows tree the packaging tool; reading it keeps
# CMake from reporting it unused.
if(WIN32)
  message(STATUS "packaging tool: ${MKPACKAGE}")
endif()
CMAKE
printf 'int main()\n{\n    return 0;\n}\n' >"$project/probe.cpp"
for run in 1 2; do
  if run_make "$project" all >"$scratch/probe$run.log" 2>&1; then
    grep -E "$noise" "$scratch/probe$run.log" >&2 && fail "make $run of fresh trees is not quiet"
  else
    fail "make $run of the probe failed"; cat "$scratch/probe$run.log" >&2
  fi
done

printf 'int main()\n{\n    int unused = 0;\n    return 0;\n}\n' >"$project/probe.cpp"
if run_make "$project" native >"$scratch/warning.log" 2>&1; then
  fail "a compiler warning did not fail the build"
fi
grep -q "probe.cpp:3:.*unused variable 'unused'.*-Werror=unused-variable" "$scratch/warning.log" \
  || { fail "the compiler warning is not shown with its place"; cat "$scratch/warning.log" >&2; }
grep -E "$noise" "$scratch/warning.log" >&2 && fail "the failing build is not quiet"
finish
