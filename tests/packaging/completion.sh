#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# tavroctl's shell completions as a shell uses them: the words typed so far and what is offered.
# Usage: completion.sh DIR (where the build wrote tavroctl.bash and _tavroctl)
set -uo pipefail
dir=$1
# shellcheck source=/dev/null
source "$dir/tavroctl.bash"
# File names are offered from an empty folder with one file.
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch profile.json

failed=0
# check EXPECTED WORD... : the last word is the one being completed.
check() {
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavroctl
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "FAIL: \"$*\" offers \"${COMPREPLY[*]}\", expected \"$expected\""
    failed=1
  fi
}
check "profile" tavroctl pro
check "udev-rules" tavroctl udev
check "list select add copy rename delete import export reset" tavroctl profile ""
check "list" tavroctl --json --device mouse dpi l       # options and their values are skipped
check "keyboard mouse pad headset" tavroctl --device ""
check "mouse" tavroctl --simulate --device mo
check "--simulate --sim-state" tavroctl --s
check "--mode --multicolor" tavroctl light set --m
check "--for" tavroctl listen --f
check "profile.json" tavroctl profile import ""
check "profile.json" tavroctl dpi enable 1 ""           # past the first word: files
check "" tavroctl --sim-state p                          # a folder, and there is none

if command -v zsh >/dev/null; then
  zsh -n "$dir/_tavroctl" || { echo "FAIL: _tavroctl does not parse"; failed=1; }
fi
exit $failed
