# shellcheck shell=bash
# The build lock of scripts/run.sh, sourced by it (and by its test, tests/scripts/run-lock.sh).
#
# open_build_lock LOCK: opens the file LOCK as descriptor 9, never truncated, for the caller to
# flock. A missing LOCK is made private to the user (noclobber creates only where nothing is, not
# even a link); else it must be the user's own regular file with no other name (hard link), never a
# symbolic link or what one leads to. It is opened for reading and writing, which does not wait as
# a read-only open would on a FIFO put in its place meanwhile; then what was opened is judged. Its
# mode becomes 0600 only after every check has passed. Returns 1, with descriptor 9 closed and a
# line on standard error, when LOCK is refused.
open_build_lock() {
  local lock="$1"
  if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
    (umask 077 && set -o noclobber && : >"$lock") 2>/dev/null || true
  fi
  if [ -L "$lock" ] || [ ! -f "$lock" ] || [ ! -O "$lock" ]; then
    echo "run.sh: $lock is not a regular file of yours; remove it" >&2
    return 1
  fi
  exec 9<>"$lock" || return 1
  # What was opened is a regular file of the user's with one name, the file judged, not something
  # put in its place meanwhile.
  if [ ! -f /dev/fd/9 ] || [ ! -O /dev/fd/9 ]; then
    exec 9>&-
    echo "run.sh: $lock is not a regular file of yours; remove it" >&2
    return 1
  fi
  if [ "$(stat -L -c %h /dev/fd/9)" != 1 ]; then
    exec 9>&-
    echo "run.sh: $lock has another name (a hard link); remove it" >&2
    return 1
  fi
  if [ "$(stat -L -c %d:%i /dev/fd/9)" != "$(stat -c %d:%i -- "$lock")" ]; then
    exec 9>&-
    echo "run.sh: $lock changed while it was opened" >&2
    return 1
  fi
  # A lock file of an earlier run may still be 0644.
  chmod 600 /dev/fd/9
}
