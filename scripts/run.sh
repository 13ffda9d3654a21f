#!/usr/bin/env bash
# Sets up, builds and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target homecare
exec build/dev/src/homecare "$@"
