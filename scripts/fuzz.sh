#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang under AddressSanitizer and UBSan
# (into build-fuzz/) and runs each for the given number of seconds, starting from the seeds in
# fuzz/seeds/<reader>/ (made by tests/shell/data/make_fuzz_seeds.py). The chunks_<reader> targets
# read each input whole and in chunks of 1 to 64 bytes and fail when the results differ. The
# roundtrip target opens each input with the reader its first byte chooses, saves the table as a
# data file, reopens and saves it again, and fails when the saves or the tables differ. An input
# that crashes a reader (or makes the two readings or the round trip differ) is kept as
# build-fuzz/crashes/<reader>-crash-*; copy it to tests/shell/data/fuzz/<reader>/ so that the
# ordinary tests run it from then on.
# Usage: scripts/fuzz.sh [seconds per reader (20)] [reader...]
#   readers: bdt csv xlsx xlsb xls ods chunks_bdt chunks_csv chunks_xlsx chunks_xlsb chunks_ods roundtrip
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
readers=("$@")
[ ${#readers[@]} -gt 0 ] || readers=(bdt csv xlsx xlsb xls ods chunks_bdt chunks_csv chunks_xlsx chunks_xlsb chunks_ods roundtrip)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DQUOREL_FUZZ=ON "${launcher[@]}" >/dev/null
targets=()
for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${targets[@]}"

mkdir -p build-fuzz/crashes
status=0
for r in "${readers[@]}"; do
  corpus="build-fuzz/corpus/$r"
  mkdir -p "$corpus"
  echo "== fuzz_$r: ${seconds} s"
  if ! QT_QPA_PLATFORM=offscreen build-fuzz/fuzz/fuzz_$r -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
         -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$r-" "$corpus" "fuzz/seeds/$r" \
         2>"build-fuzz/fuzz_$r.log"; then
    echo "fuzz_$r found a failing input:"
    tail -n 40 "build-fuzz/fuzz_$r.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "build-fuzz/fuzz_$r.log" | tr '\n' ' '
    echo
  fi
done
exit $status
