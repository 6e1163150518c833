#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests and benchmarks), and starts Quorel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
if [ -x build/quorel ]; then
  echo "Bringing the program up to date before it starts..."
else
  echo "Building Quorel for the first time: about 3 minutes on 8 free cores, much longer on fewer or busy ones."
fi
# Each step of the build shows as it runs: [done/total percent] and what is being compiled.
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p] }"
scripts/build.sh quorel
exec build/quorel "$@"
