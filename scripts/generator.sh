#!/usr/bin/env bash
# Prints the CMake generator option for build tree $1: Ninja for a new tree
# (it builds several targets of one invocation side by side, where the
# Makefiles build them one after another, and spends far less of the
# system's time on itself), and whatever an existing tree was made with.
tree=${1:?build tree}
if [ -f "$tree/CMakeCache.txt" ]; then
  gen=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$tree/CMakeCache.txt")
else
  gen=Ninja
fi
[ "$gen" = Ninja ] && ! command -v ninja >/dev/null && gen="Unix Makefiles"
printf '%s\n' "$gen"
