#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite there. Any finding, a leak included,
# fails the test that made it. The benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O1 keeps the sanitizers' checks and reports; line tables are all a stack
# trace needs, and full debug information made this tree several times larger.
# A few sources per compiler run: this tree is built once, not edited.
# The libraries are shared here: linked statically, each of the sixty test
# programs carried its own instrumented copy of the framework, and the tree
# took more than 7 GB, more than a build machine may have free.
df -h . | tail -n 1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DSANITIZE=ON -DBUILD_BENCHMARKS=ON -DUNITY_BUILDS=ON -DBUILD_SHARED_LIBS=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 1200
