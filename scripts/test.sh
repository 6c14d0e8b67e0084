#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# first the normal build (build/), then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Both must pass.
# SANITIZERS=0 skips the second run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
if [ "${SANITIZERS:-1}" != "0" ]; then
  bash scripts/test-sanitizers.sh
fi
