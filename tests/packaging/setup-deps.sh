#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# scripts/setup-deps on a machine without apt: it names the packages the build needs and stops,
# unless TAVRO_SKIP_DEPS=1 says that they are there.
# Usage: setup-deps.sh SOURCE_DIR
set -uo pipefail
script=$1/scripts/setup-deps
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# No PATH at all: neither apt-get nor dpkg can be found.
out=$(env -i PATH=/nonexistent /bin/bash "$script" 2>&1)
code=$?
[ "$code" -ne 0 ] || fail "without apt it went on (exit 0)"
grep -q "qt6-base-dev" <<<"$out" || fail "without apt it does not name the packages: $out"
grep -q "TAVRO_SKIP_DEPS=1" <<<"$out" || fail "without apt it does not say how to go on: $out"

out=$(env -i PATH=/nonexistent TAVRO_SKIP_DEPS=1 /bin/bash "$script" 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "with TAVRO_SKIP_DEPS=1 it stopped ($code): $out"
grep -q "libjsoncpp-dev" <<<"$out" || fail "with TAVRO_SKIP_DEPS=1 it does not name the packages"
exit $failed
