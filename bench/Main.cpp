// SPDX-License-Identifier: GPL-2.0-or-later
// The one main of tavro_bench: every other file of this folder only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
