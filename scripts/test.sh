#!/usr/bin/env bash
# Installs what is missing, builds the tree with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) and runs the whole test suite there,
# headless. Any finding fails the test that made it.
# SANITIZERS=0 runs the same suite on the plain build in build/ instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${SANITIZERS:-1}" = "0" ]; then
  bash scripts/build.sh
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
else
  bash scripts/test-sanitizers.sh
fi
