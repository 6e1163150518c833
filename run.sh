#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests and benchmarks), and starts Quorel.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh quorel
exec build/quorel "$@"
