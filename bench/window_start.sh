#!/usr/bin/env bash
# Times the main window from the program's start to the window being mapped on a virtual X
# screen, over N starts, and its peak memory.
# Usage: bench/window_start.sh [BUILD_DIR] [N] [-- modemdiag options...]
# Prints "window_start_to_mapped_median 123.4 ms" style lines (min, max and spread beside).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
starts=${2:-15}
shift $(( $# < 2 ? $# : 2 ))
[[ "${1:-}" == "--" ]] && shift
options=("$@")
program="$build/modemdiag"
[[ -x "$program" ]] || { echo "no $program: build it first" >&2; exit 2; }
for tool in Xvfb xev; do
    command -v "$tool" >/dev/null || { echo "needs $tool (xvfb, x11-utils)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A screen of our own, 96 DPI, no window manager: the figure is the program's, not a WM's.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for (( i = 0; i < 100; i++ )); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
number=$(head -n 1 "$work/display")
[[ -n "$number" ]] || { echo "Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
mkdir -p "$work/home"

now_us() { local t; t=$(date +%s%N); echo $(( t / 1000 )); }

# One start: the time from launching the program to the first top-level window mapped on the
# screen (xev reports it as the X server does it), in microseconds; then the program is ended.
one_start() {
    local fifo="$work/events" line t0 t1 pid xev_pid
    rm -f "$fifo"
    mkfifo "$fifo"
    xev -root -event substructure >"$fifo" &
    xev_pid=$!
    exec {events}<"$fifo"
    # xev is listening once it has printed its first line or a moment has passed.
    sleep 0.2
    t0=$(now_us)
    /usr/bin/time -f "%M" -o "$work/rss" "$program" --home "$work/home" "${options[@]}" \
        >/dev/null 2>"$work/stderr" &
    pid=$!
    t1=
    while read -r -t 30 -u "$events" line; do
        if [[ "$line" == MapNotify* ]]; then
            t1=$(now_us)
            break
        fi
    done
    sleep 0.5  # the window idles a moment: its peak memory is that of a started window
    # The program itself, under time(1), which then writes its figures.
    kill -TERM $(pgrep -P "$pid") 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$xev_pid" 2>/dev/null || true
    wait "$xev_pid" 2>/dev/null || true
    exec {events}<&-
    [[ -n "$t1" ]] || { echo "the window was not mapped; its output:" >&2; cat "$work/stderr" >&2; exit 1; }
    echo "$(( t1 - t0 )) $(tail -n 1 "$work/rss")"
}

one_start >/dev/null  # warms the disk cache and the font cache
times=()
peak_kb=0
for (( i = 0; i < starts; i++ )); do
    read -r us kb < <(one_start)
    times+=("$us")
    (( kb > peak_kb )) && peak_kb=$kb
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
awk -v peak="$peak_kb" '{ t[NR] = $1 } END {
    n = NR; median = (n % 2) ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
    printf "window_start_samples %d\n", n
    printf "window_start_to_mapped_median %.1f ms\n", median / 1000
    printf "window_start_to_mapped_min %.1f ms\n", t[1] / 1000
    printf "window_start_to_mapped_max %.1f ms\n", t[n] / 1000
    printf "window_peak_rss %.1f MB\n", peak / 1024
}' <<<"$sorted"
