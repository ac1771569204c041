#!/usr/bin/env bash
# The headless run's costs while it waits and at its peak: wake-ups per second during a
# registration wait (the loop's poll calls, counted by strace over WINDOW seconds) and the peak
# memory of a whole demo run (/usr/bin/time -v).
# Usage: bench/headless_run.sh [BUILD_DIR] [WINDOW_SECONDS]
# Prints "headless_wakeups_per_second 1.2 /s" and "headless_peak_memory 11.4 MB".
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
window=${2:-10}
program="$build/modemdiag"
[[ -x "$program" ]] || { echo "no $program: build it first" >&2; exit 2; }
for tool in strace /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool (strace, time)" >&2; exit 2; }
done

work=$(mktemp -d)
run_pid=
cleanup() {
    [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A network that never registers the modem: the run waits for registration until its time-out,
# with nothing to do but the run's own timers.
"$program" run --demo --fault searching --home "$work/home" >"$work/run.out" 2>&1 &
run_pid=$!
for (( i = 0; i < 100; i++ )); do
    grep -q "status: Searching" "$work/run.out" 2>/dev/null && break
    sleep 0.1
done
grep -q "status: Searching" "$work/run.out" || { echo "the run did not reach the wait" >&2; exit 2; }
timeout -s INT "$window" strace -f -c -o "$work/strace.txt" \
    -e trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait -p "$run_pid" 2>/dev/null || true
calls=$(awk '$NF ~ /^(poll|ppoll|select|pselect6|epoll_wait|epoll_pwait)$/ { sum += $4 }
             END { print sum + 0 }' "$work/strace.txt")
awk -v calls="$calls" -v window="$window" \
    'BEGIN { printf "headless_wakeups_per_second %.1f /s\n", calls / window }'
kill "$run_pid" 2>/dev/null; wait "$run_pid" 2>/dev/null || true
run_pid=

/usr/bin/time -v "$program" run --demo --home "$work/home" >/dev/null 2>"$work/time.txt" || true
awk -F: '/Maximum resident set size/ { printf "headless_peak_memory %.1f MB\n", $2 / 1024 }' \
    "$work/time.txt"
