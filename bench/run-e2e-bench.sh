#!/usr/bin/env bash
# Whole-program benchmarks on a throw-away desktop, at 1920x1080 and 3840x2160: capture shortcut
# -> cover shown and drawn for the first capture after start, for captures 150 ms apart
# (prewarmed cover) and for captures 10 s apart (after the memory trim, as users meet them)
# side by side with ksnip's hotkey and `flameshot gui`; memory (PSS) while waiting; and the
# shortcut beside a second start `pictarra --capture` on the same resident Pictarra.
#
#   bench/run-e2e-bench.sh [build dir] [runs] [rounds]     (defaults: build, 20, 12)
#
# Installs the peer tools (bench/setup-peers.sh) and builds what it needs in the build dir;
# prints the figures. Not part of the test suite. Extra arguments for e2e_shortcut_bench can be
# given in E2E_BENCH_ARGS (for example "--cases apart --no-peers").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-20}"
rounds="${3:-12}"

"$here/bench/setup-peers.sh"
cmake --build "$build" --target pictarra e2e_shortcut_bench >/dev/null
bench="$build/bin/e2e_shortcut_bench"
pictarra="$build/bin/pictarra"
[ -x "$bench" ] || { echo "e2e_shortcut_bench was not built (PICTARRA_BENCH=ON?)" >&2; exit 1; }

status=0
for size in 1920x1080x24 3840x2160x24; do
    echo "== $size (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    # The peers chat on stderr; their chatter is dropped, the benchmark's complaints are kept.
    # shellcheck disable=SC2086
    "$here/scripts/test-desktop.sh" --size "$size" -- "$bench" "$pictarra" --runs "$runs" \
        --rounds "$rounds" ${E2E_BENCH_ARGS:-} \
        2> >(grep --line-buffered -vE '^(Critical|Warning|Debug|Info):|^flameshot: info:|^$' >&2) \
        || status=1
done
exit "$status"
