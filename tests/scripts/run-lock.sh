#!/usr/bin/env bash
# The build lock of scripts/run.sh (scripts/build-lock.sh, open_build_lock), in folders of its own:
# each row puts something at the lock's path, opens the lock as run.sh does (set -euo pipefail, in
# a shell of its own, bounded by timeout, so that an open that waits fails the row instead of
# hanging), and checks the exit status, the line on standard error and what was at the path.
# Rows with a command "after the check" run it between the function's last check of the path and
# its open: the shell's [ is wrapped, and its call "[ ! -O LOCK ]" runs the command. Most put a
# file in the lock's place there; the missing lock's row notes the mode the new lock has then. The rows of another user's file chown it to nobody and need root; they are skipped
# otherwise. The good case also shows that a second run's lock waits while the first holds it.
#
#   bash tests/scripts/run-lock.sh
# shellcheck disable=SC2016  # the commands in single quotes expand in the shells that run them
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
library="$source_dir/scripts/build-lock.sh"
# shellcheck source=scripts/build-lock.sh
source "$library"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

root=0
if [ "$(id -u)" -eq 0 ] && id -u nobody >/dev/null 2>&1; then
  root=1
fi

failures=0
fail() {
  echo "FAIL $row: $*"
  failures=$((failures + 1))
}

# open_lock LOCK [SWAP]: opens LOCK in a shell of its own as run.sh does; SWAP, when given, is a
# command run once, right after the function's check "[ ! -O LOCK ]" (with $lock set), which then
# leaves the file "swapped" beside LOCK. Writes the standard error to $dir/stderr; returns the
# shell's status (124 when it did not end in 10 s).
open_lock() {
  local status=0
  timeout 10 bash -c '
    set -euo pipefail
    source "$1"
    lock=$2
    swap=$3
    if [ -n "$swap" ]; then
      [() {
        local status=0
        builtin [ "$@" || status=$?
        if builtin [ -n "$swap" ] && builtin [ "$*" = "! -O $lock ]" ]; then
          eval "$swap"
          swap=""
          : >"${lock%/*}/swapped"
        fi
        return "$status"
      }
    fi
    open_build_lock "$lock"
  ' open-lock "$library" "$1" "${2:-}" 2>"$dir/stderr" || status=$?
  return "$status"
}

# Each row's setup, made in $dir before the lock is opened ($lock is $dir/lock).
setup_missing() { :; }
setup_earlier_lock() {
  printf 'left by an earlier run\n' >"$lock"
  chmod 644 "$lock"
}
setup_other_name() {
  printf 'another name\n' >"$dir/other"
  chmod 644 "$dir/other"
  ln "$dir/other" "$lock"
}
setup_fifo() { mkfifo "$lock"; }
setup_link() {
  printf 'the target\n' >"$dir/target"
  chmod 644 "$dir/target"
  ln -s "$dir/target" "$lock"
}
setup_dangling_link() { ln -s "$dir/target" "$lock"; }
setup_folder() { mkdir "$lock"; }
setup_other_user() {
  printf 'of another user\n' >"$lock"
  chmod 644 "$lock"
  chown nobody "$lock"
}
setup_target() {
  printf 'the target\n' >"$dir/target"
  chmod 644 "$dir/target"
}
setup_other_user_file() {
  printf 'of another user\n' >"$dir/theirs"
  chmod 644 "$dir/theirs"
  chown nobody "$dir/theirs"
}

# What runs after the check (the lock is a file of the user's then): a note of its mode, or
# something else put in its place.
note_mode='stat -c %a "$lock" >"${lock%/*}/mode-at-check"'
swap_fifo='rm -f "$lock" && mkfifo "$lock"'
swap_link='rm -f "$lock" && ln -s "${lock%/*}/target" "$lock"'
swap_other_user='mv -f "${lock%/*}/theirs" "$lock"'

# Each row's check of what is at the path afterwards.
check_private_lock() {
  if [ ! -f "$lock" ] || [ -L "$lock" ]; then fail "no regular file at the lock's path"; fi
  [ "$(stat -c %a:%u:%h "$lock")" = "600:$(id -u):1" ] ||
    fail "lock is $(stat -c 'mode %a, owner %u, %h names' "$lock"), not mode 600, the user's, one name"
}
check_new_lock() {
  check_private_lock
  local mode
  mode=$(cat "$dir/mode-at-check" 2>/dev/null) || return 0
  [ "$mode" = 600 ] || fail "the new lock was mode $mode before its open"
}
check_earlier_lock() {
  check_private_lock
  [ "$(cat "$lock")" = "left by an earlier run" ] || fail "the lock's content changed"
}
check_other_name() {
  [ "$(stat -c %a "$dir/other")" = 644 ] || fail "the other name became mode $(stat -c %a "$dir/other")"
  [ "$(cat "$dir/other")" = "another name" ] || fail "the other name's content changed"
}
check_fifo() { [ -p "$lock" ] || fail "the FIFO is gone"; }
check_target() {
  [ "$(stat -c %a "$dir/target")" = 644 ] || fail "the link's target became mode $(stat -c %a "$dir/target")"
  [ "$(cat "$dir/target")" = "the target" ] || fail "the link's target's content changed"
}
check_no_target() {
  [ ! -e "$dir/target" ] || fail "the link's target was made"
  [ -L "$lock" ] || fail "the link is gone"
}
check_folder() {
  if [ ! -d "$lock" ] || [ "$(stat -c %a "$lock")" = 600 ]; then fail "the folder changed"; fi
}
check_other_user() {
  [ "$(stat -c %a:%U "$lock")" = 644:nobody ] || fail "their file became $(stat -c 'mode %a of %U' "$lock")"
  [ "$(cat "$lock")" = "of another user" ] || fail "their file's content changed"
}

refused="is not a regular file of yours; remove it"
# name | setup | after the check | status | what the line on standard error says after
# "run.sh: LOCK " (- for no line) | check | root only
rows=(
  "missing lock: made private|setup_missing|$note_mode|0|-|check_new_lock|"
  "an earlier run's lock of mode 644: kept, made private|setup_earlier_lock||0|-|check_earlier_lock|"
  "hard link|setup_other_name||1|has another name (a hard link); remove it|check_other_name|"
  "FIFO|setup_fifo||1|$refused|check_fifo|"
  "FIFO after the check|setup_missing|$swap_fifo|1|$refused|check_fifo|"
  "symbolic link|setup_link||1|$refused|check_target|"
  "symbolic link to nothing|setup_dangling_link||1|$refused|check_no_target|"
  "symbolic link after the check|setup_target|$swap_link|1|changed while it was opened|check_target|"
  "folder|setup_folder||1|$refused|check_folder|"
  "another user's file|setup_other_user||1|$refused|check_other_user|root"
  "another user's file after the check|setup_other_user_file|$swap_other_user|1|$refused|check_other_user|root"
)

number=0
for entry in "${rows[@]}"; do
  IFS='|' read -r row setup swap expected message check needs <<<"$entry"
  number=$((number + 1))
  if [ "$needs" = root ] && [ "$root" -eq 0 ]; then
    echo "SKIP $row: needs root (to give a file to the user nobody)"
    continue
  fi
  dir="$work/$number"
  mkdir "$dir"
  lock="$dir/lock"
  "$setup"
  status=0
  open_lock "$lock" "$swap" || status=$?
  failed_before=$failures
  if [ -n "$swap" ] && [ ! -e "$dir/swapped" ]; then
    fail "nothing ran after the check: the function no longer checks \"[ ! -O LOCK ]\" before its open"
  fi
  if [ "$status" -eq 124 ]; then
    fail "the open did not end within 10 s"
  elif [ "$status" -ne "$expected" ]; then
    fail "exit status $status, not $expected"
  fi
  if [ "$message" = - ]; then
    [ ! -s "$dir/stderr" ] || fail "unexpected output: $(cat "$dir/stderr")"
  elif [ "$(cat "$dir/stderr")" != "run.sh: $lock $message" ]; then
    fail "said \"$(cat "$dir/stderr")\", not \"run.sh: $lock $message\""
  fi
  "$check"
  if [ "$failures" -eq "$failed_before" ]; then
    echo "PASS $row"
  fi
done

# Two runs: the second one's lock waits while the first holds it, and is taken once it is let go.
row="a second run while the first holds the lock"
lock="$work/held"
second_run() {
  timeout 10 bash -c 'set -euo pipefail; source "$1"; open_build_lock "$2"; flock -n 9' \
    second-run "$library" "$lock"
}
failed_before=$failures
(
  open_build_lock "$lock" || fail "the first run's lock was refused"
  flock 9 || fail "the first run could not lock"
  status=0
  second_run || status=$?
  [ "$status" -eq 1 ] || fail "the second run's lock was taken (status $status) while the first held it"
  flock -u 9
  status=0
  second_run || status=$?
  [ "$status" -eq 0 ] || fail "the second run's lock was not taken (status $status) once the first let it go"
  exit "$failures"
) || failures=$?
if [ "$failures" -eq "$failed_before" ]; then
  echo "PASS $row"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "every row passed"
