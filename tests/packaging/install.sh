#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a temporary prefix, checks that every file is where the system and
# the desktop look for it, and starts the installed programs from there.
# Usage: install.sh CMAKE BUILD_DIR VERSION GUI(ON|OFF)
set -euo pipefail
cmake=$1 build=$2 version=$3 gui=$4
here=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/usr
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$root/install.log" || {
  cat "$root/install.log" >&2
  fail "cmake --install"
}

files=(
  bin/tavroctl
  libexec/tavro-qlx40/tavro-audio-capture
  lib/udev/rules.d/70-tavro-qlx40.rules
  share/man/man1/tavroctl.1
  share/bash-completion/completions/tavroctl
  share/zsh/site-functions/_tavroctl
  share/doc/tavro-qlx40/LICENSE
  share/doc/tavro-qlx40/NEWS
  share/tavro-qlx40/skin/res.xml
  share/tavro-qlx40/DefaultData/Language.config
)
if [ "$gui" = ON ]; then
  files+=(
    bin/tavro-qlx40
    share/applications/tavro-qlx40.desktop
    share/icons/hicolor/scalable/apps/tavro-qlx40.svg
    share/metainfo/com.tavro.qlx40.metainfo.xml
    share/man/man1/tavro-qlx40.1
  )
fi
for f in "${files[@]}"; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The helper is the program's own, not a command for the user's path.
[ ! -e "$prefix/bin/tavro-audio-capture" ] || fail "tavro-audio-capture is in bin/"

# The installed tavroctl runs from there and prints the rule file that was installed.
[ "$("$prefix/bin/tavroctl" --version)" = "tavroctl $version" ] || fail "tavroctl --version"
"$prefix/bin/tavroctl" udev-rules | cmp - "$prefix/lib/udev/rules.d/70-tavro-qlx40.rules" ||
  fail "the installed rule file is not what tavroctl udev-rules prints"
XDG_DATA_HOME=$root/data TAVRO_SIMULATE= "$prefix/bin/tavroctl" --simulate=keyboard devices \
  >"$root/devices.txt" || fail "tavroctl --simulate devices"
grep -q keyboard "$root/devices.txt" || fail "tavroctl lists no keyboard: $(cat "$root/devices.txt")"

# The manual pages render without a warning.
if command -v groff >/dev/null; then
  for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi

[ "$gui" = ON ] || exit 0

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/tavro-qlx40.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  # The tree: the metainfo file, and the desktop entry it launches.
  appstreamcli validate-tree --no-net "$root" || fail "AppStream metainfo"
fi

# The installed desktop program: it finds its skin in share/ and starts its helper from
# libexec/. Under a virtual X display when there is one, so that its window class can be
# compared with the desktop entry's.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/tavro-qlx40.desktop")
if command -v xvfb-run >/dev/null && command -v xprop >/dev/null; then
  env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" \
    bash "$here/installed-gui.sh" "$prefix" "$root" "$wm_class"
else
  QT_QPA_PLATFORM=offscreen bash "$here/installed-gui.sh" "$prefix" "$root" ""
fi
