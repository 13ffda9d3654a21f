#!/usr/bin/env bash
# Checks that the include arrows of src/ run one way, downward through the layers (src/README.md):
#
#   0 platform (non-UI: src/platform/*, bluetooth/, fake/)
#   1 model
#   2 net (and net/envelope)
#   3 platform/ui (the screen kit, qt/, fake/)
#   4 ui
#   5 account, visit, report, push
#   6 app
#
# A file may include files of its own layer and of lower layers only. Besides:
#   - the non-UI files of the feature folders (HC_FEATURE_BASE_PATTERNS in src/CMakeLists.txt)
#     include nothing above net but each other;
#   - only fakes (the fake/ folders, linked by tests only) include fakes.
# Prints every offending include as "file:line: ..." and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

# Sets layer to the layer of a path below src/ (a source file or an included header); -1 when it
# is none. (A variable, not output: the check runs it for every include, without a subshell.)
layer_of() {
  case "$1" in
    platform/ui/*) layer=3 ;;
    platform/*) layer=0 ;;
    model/*) layer=1 ;;
    net/*) layer=2 ;;
    ui/*) layer=4 ;;
    account/* | visit/* | report/* | push/*) layer=5 ;;
    app/*) layer=6 ;;
    *) layer=-1 ;;
  esac
}

names=("platform" "model" "net" "platform/ui" "ui" "feature" "app")

# The non-UI feature patterns, from the one list in src/CMakeLists.txt.
feature_base_patterns=()
while read -r pattern; do
  [ -n "$pattern" ] && feature_base_patterns+=("$pattern")
done < <(sed -n '/^set(HC_FEATURE_BASE_PATTERNS/,/)/p' CMakeLists.txt |
  sed -e 's/#.*//' -e 's/set(HC_FEATURE_BASE_PATTERNS//' -e 's/)//' | tr -s ' \t' '\n')

is_feature_base() {
  local file=$1 pattern
  for pattern in "${feature_base_patterns[@]}"; do
    # As in CMake's file(GLOB): "*" stays within one folder, so the file and the pattern have as
    # many "/" (push/* names push/X.cpp, not push/ui/X.cpp).
    [ "${file//[^\/]/}" == "${pattern//[^\/]/}" ] || continue
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    if [[ "$file" == $pattern.cpp || "$file" == $pattern.h ]]; then return 0; fi
  done
  return 1
}

failures=0
# Every quoted include of every source, as "file:line:header", read in one pass.
while IFS=: read -r file line include; do
  file=${file#./}
  layer_of "$file"
  from=$layer
  [ "$from" -ge 0 ] || continue
  limit=$from
  if is_feature_base "$file"; then limit=2; fi
  layer_of "$include"
  to=$layer
  [ "$to" -ge 0 ] || continue
  if [ "$to" -gt "$limit" ] && ! { [ "$limit" -ne "$from" ] && is_feature_base "$include"; }; then
    if [ "$limit" -ne "$from" ]; then
      echo "src/$file:$line: non-UI feature code includes $include (${names[$to]} is a UI layer)"
    else
      echo "src/$file:$line: ${names[$from]} includes $include (${names[$to]} is a higher layer)"
    fi
    failures=$((failures + 1))
  fi
  if [[ "$include" == */fake/* && "$file" != */fake/* ]]; then
    echo "src/$file:$line: includes the fake $include (fakes are for tests only)"
    failures=$((failures + 1))
  fi
done < <(find . \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  sed 's/^\([^:]*\):\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2:\3/' || true)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) against the layers"
  exit 1
fi
echo "check-layers: every include runs downward"
