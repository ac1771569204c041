#!/usr/bin/env bash
# A headless run against a simulated modem that floods its pseudo-terminal from the registration
# on until the run has ended, as a USB modem in a +CREG/RING storm or sending NULs does: the
# program's peak memory (/usr/bin/time -v), the size of its log, how long the run took, and how
# long the program went on after its log was written.
# Usage: bench/flood_run.sh [BUILD_DIR] [UNIT] [MODEMSIM OPTIONS...]
#   UNIT: creg (default), ring or nul; e.g. "bench/flood_run.sh build-release ring --fault sms-lost"
#   floods through the short message's time-out too.
# Prints "flood_peak_memory 31.2 MiB", "flood_log_size 16.0 MiB", "flood_offered 812.4 MiB",
# "flood_run_seconds 21.4" and "flood_exit_after_log_seconds 0.12".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
unit=${2:-creg}
shift $(( $# < 2 ? $# : 2 ))
program="$build/modemdiag"
simulator="$build/modemsim"
[[ -x "$program" && -x "$simulator" ]] || { echo "no $program or $simulator: build them first" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$simulator" --dut "$work/dut" --flood "$unit" --flood-at "AT+COPS=0" "$@" >"$work/sim.out" 2>&1 &
sim_pid=$!
for (( i = 0; i < 50; i++ )); do [[ -e "$work/dut" ]] && break; sleep 0.1; done
[[ -e "$work/dut" ]] || { echo "the simulator did not come up" >&2; cat "$work/sim.out" >&2; exit 2; }

started=$(date +%s.%N)
/usr/bin/time -v "$program" run --map "COM1=$work/dut" --port COM1 --number 0123456789 \
    --home "$work/home" >"$work/run.out" 2>"$work/time.txt" || true
ended=$(date +%s.%N)
kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true
sim_pid=

log=$(find "$work/home/LogTst" -name 'Log_*.txt' | head -n 1)
[[ -n "$log" ]] || { echo "the run wrote no log" >&2; cat "$work/run.out" >&2; exit 2; }
written=$(find "$log" -printf '%T@')
awk -F: '/Maximum resident set size/ { printf "flood_peak_memory %.1f MiB\n", $2 / 1024 }' \
    "$work/time.txt"
awk -v bytes="$(stat -c %s "$log")" 'BEGIN { printf "flood_log_size %.1f MiB\n", bytes / 1048576 }'
awk '/flooded/ { printf "flood_offered %.1f MiB\n", $3 / 1048576 }' "$work/sim.out"
awk -v a="$started" -v b="$ended" -v w="$written" 'BEGIN {
    printf "flood_run_seconds %.1f\n", b - a
    printf "flood_exit_after_log_seconds %.2f\n", b - w }'
grep -E '^status: (Completed|Fail)' "$work/run.out" | tail -n 1
