#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the installed tavro-qlx40 on virtual devices and checks that it runs from its prefix:
# its port opens, its audio helper starts from libexec/, and (on a display, when WM_CLASS is
# given) its window has that class. Then it is told to end.
# Usage: installed-gui.sh PREFIX WORK_DIR [WM_CLASS]
set -euo pipefail
prefix=$1 work=$2 wm_class=${3:-}
fail() { echo "FAIL: $*" >&2; [ -f "$work/gui.log" ] && tail -20 "$work/gui.log" >&2; exit 1; }

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export TAVRO_DEBUG=$work/gui.log
unset TAVRO_SIMULATE
mkdir -m 0700 "$XDG_RUNTIME_DIR"
helper=$prefix/libexec/tavro-qlx40/tavro-audio-capture

# The id of the running helper started from libexec/, or nothing.
helper_pid() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$helper" ]; then
      exe=${exe#/proc/}
      echo "${exe%/exe}"
      return
    fi
  done
}
helper_running() { [ -n "$(helper_pid)" ]; }
helper_gone() { [ -z "$(helper_pid)" ]; }
# Waits up to 20 s for the command to succeed.
until_ok() {
  local i
  for ((i = 0; i < 200; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

"$prefix/bin/tavro-qlx40" --simulate >"$work/gui.out" 2>&1 &
gui=$!
stop() {
  kill "$gui" 2>/dev/null || true
  local h
  h=$(helper_pid)
  [ -z "$h" ] || kill "$h" 2>/dev/null || true
}
trap stop EXIT

until_ok test -S "$XDG_RUNTIME_DIR/tavro-qlx40.sock" || fail "the installed program opens no port"
until_ok helper_running || fail "the audio helper was not started from $helper"
if [ -n "$wm_class" ]; then
  class() { xprop -name "TAVRO QLX40 Driver" WM_CLASS 2>/dev/null; }
  until_ok class >/dev/null || fail "no window titled TAVRO QLX40 Driver"
  [ "$(class)" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] ||
    fail "window class $(class), the desktop entry says $wm_class"
fi

kill -TERM "$gui"
code=0
wait "$gui" || code=$?
[ "$code" = 0 ] || fail "the program ended with $code"
# Told to stop as the program ends, the helper goes too.
until_ok helper_gone || fail "the audio helper outlived the program"
trap - EXIT
