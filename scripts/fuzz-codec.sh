#!/usr/bin/env bash
# Bounded fuzzing of the channel codec under AddressSanitizer and UBSan.
#   scripts/fuzz-codec.sh <workdir> <seconds>
# Replays every kept crash input in tests/fuzz/regressions/ first, then fuzzes for <seconds>
# starting from a copy of tests/fuzz/corpus/. Exits non-zero on any crash.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <workdir> <seconds>" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
workdir="$1"
seconds="$2"
cxx="${FUZZ_CXX:-clang++}"

mkdir -p "$workdir"
fuzzer="$workdir/codec_fuzzer"
"$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I "$here" "$here/tests/fuzz/codec_fuzzer.cpp" "$here/engine/standard_message_codec.cpp" \
    -o "$fuzzer"

regressions=()
while IFS= read -r -d '' f; do
    regressions+=("$f")
done < <(find "$here/tests/fuzz/regressions" -type f ! -name README -print0 | sort -z)
if [ ${#regressions[@]} -gt 0 ]; then
    # Every kept input is a few kilobytes: decoding one never needs a megabyte at once, so a
    # larger allocation means the decoder trusted a claimed length.
    if ! "$fuzzer" -rss_limit_mb=2048 -malloc_limit_mb=1 "${regressions[@]}" \
        >"$workdir/regressions.log" 2>&1; then
        tail -n 40 "$workdir/regressions.log" >&2
        echo "codec fuzz: FAILED on a kept regression input (log: $workdir/regressions.log)"
        exit 1
    fi
fi

rm -rf "$workdir/corpus"
cp -r "$here/tests/fuzz/corpus" "$workdir/corpus"
status=0
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$workdir/" "$workdir/corpus" >"$workdir/fuzz.log" 2>&1 || status=$?

runs="$(grep -oE 'Done [0-9]+ runs' "$workdir/fuzz.log" | grep -oE '[0-9]+' || true)"
if [ "$status" -ne 0 ]; then
    tail -n 40 "$workdir/fuzz.log" >&2
    artifact="$(grep -oE "Test unit written to [^ ]+" "$workdir/fuzz.log" | tail -n 1 | cut -d' ' -f5 || true)"
    echo "codec fuzz: CRASH after ${runs:-?} runs; input: ${artifact:-see $workdir/fuzz.log}"
    exit 1
fi
echo "codec fuzz: ${#regressions[@]} regression inputs passed, ${runs:-0} runs in ${seconds}s, no crash"
