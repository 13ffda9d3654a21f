#!/usr/bin/env bash
# The app started from a folder that holds a library under every name the app, its libraries and
# its modules load (a library of its own whose constructor leaves a mark) loads none of them: it
# runs a console tool that loads the keychain module, and the loader's own account (LD_DEBUG=libs)
# shows no library looked for in the current folder or any other relative one.
#
#   bash tests/app/planted-libraries.sh APP CXX
#
# APP is the built app (its modules and libraries beside it), CXX a C++ compiler for the planted
# library.
set -euo pipefail
app=$(realpath "${1:?usage: planted-libraries.sh APP CXX}")
cxx=${2:?usage: planted-libraries.sh APP CXX}
app_dir=$(dirname "$app")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >planted.cpp <<'CPP'
#include <cstdio>
__attribute__((constructor)) static void leaveMark()
{
    if (std::FILE* f = std::fopen("planted-library-ran", "w"))
        std::fclose(f);
}
CPP
"$cxx" -shared -fPIC -o planted.so planted.cpp

names=$(for elf in "$app" "$app_dir"/libhc_*.so; do
  readelf -d -W "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
done | sort -u)
for name in $names; do cp planted.so "$name"; done
grep -qx 'libqt6keychain.so.1' <<<"$names" || {
  echo "the keychain module's library is not among the names planted: $(echo $names)"
  exit 1
}

mkdir data
status=0
HC_DATA_DIR="$work/data" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loader" \
  "$app" --mark-first-start-done >output 2>&1 || status=$?
cat output
failed=0
if [ "$status" -ne 0 ]; then
  echo "the app ended with status $status"
  failed=1
fi
if [ -e planted-library-ran ]; then
  echo "a planted library ran in the app"
  failed=1
fi
cat loader.* >loader.log
if ! grep -q 'libhc_keychain.so' loader.log; then
  echo "the keychain module was not loaded: the run shows nothing"
  failed=1
fi
# "trying file=<path>": every path the loader tried must be absolute and outside this folder.
tried=$(sed -n 's/.*trying file=\(.*\)$/\1/p' loader.log | sort -u)
if grep -v '^/' <<<"$tried" | grep -q .; then
  echo "the loader looked in a relative folder:"
  grep -v '^/' <<<"$tried"
  failed=1
fi
if grep -F "$work/" <<<"$tried" | grep -q .; then
  echo "the loader looked in the folder the app was started from:"
  grep -F "$work/" <<<"$tried"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "$(wc -w <<<"$names") planted libraries, none looked for or loaded"
