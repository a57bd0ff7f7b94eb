#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source, build and script file says its licence in an SPDX line at its top.
# Usage: spdx.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*CMakeLists.txt' '*.sh' 'scripts/*')
else
  mapfile -t files < <(find src tests bench scripts packaging CMakeLists.txt -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt -o -name '*.sh' -o -path 'scripts/*' \))
fi
missing=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q "SPDX-License-Identifier: GPL-2.0-or-later"; then
    echo "no SPDX line: $f"
    missing=1
  fi
done
exit $missing
