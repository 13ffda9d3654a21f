#!/usr/bin/env bash
# Checks the library search paths of every ELF file under a build folder (the app, its modules and
# libraries, the stand-in, the tests, benchmarks and fuzz targets): each element of a RUNPATH or
# RPATH must be an absolute folder or start with $ORIGIN. An empty element is read by the dynamic
# loader as the current folder, a relative one as a folder below it: either lets a library placed
# where the program is started from run in it.
#
#   bash scripts/check-runpath.sh BUILD_DIR
#
# Prints every offending file with its path list and exits 1 when there is one.
set -euo pipefail
dir=${1:?usage: check-runpath.sh BUILD_DIR}

checked=0
bad=0
while IFS= read -r -d '' file; do
  # Not an ELF file (a script, a precompiled header): readelf says so and it is skipped.
  dynamic=$(readelf -d -W "$file" 2>/dev/null) || continue
  checked=$((checked + 1))
  while IFS= read -r list; do
    [ -n "$list" ] || continue
    # Each element, the empty ones included (read drops one trailing empty field: the ":" added).
    IFS=: read -r -a elements <<<"$list:"
    for element in "${elements[@]}"; do
      case "$element" in
        /* | '$ORIGIN' | '$ORIGIN'/* | '${ORIGIN}' | '${ORIGIN}'/*) ;;
        *)
          echo "$file: search path [$list] has the element \"$element\" (empty or relative)"
          bad=$((bad + 1))
          break
          ;;
      esac
    done
  done < <(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
done < <(find "$dir" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)

if [ "$checked" -eq 0 ]; then
  echo "no ELF files under $dir"
  exit 1
fi
if [ "$bad" -gt 0 ]; then
  echo "$bad of $checked ELF files under $dir search for libraries in an empty or relative folder"
  exit 1
fi
echo "$checked ELF files under $dir: every RUNPATH and RPATH element is absolute or \$ORIGIN-relative"
