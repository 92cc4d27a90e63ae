#!/bin/bash
# Packages over 4 GiB, written by Python's zipfile (a writer other than ours), unpacked the way the
# download queue does (tests/games/zip64_probe) and compared byte for byte with their sources:
#   1. a deflated 4.5 GiB entry (sparse source, small archive) followed by a small entry;
#   2. the same entry stored, so the archive itself is over 4 GiB and the small entry after it starts
#      more than 4 GiB into the archive.
# `unzip -t` tests each archive as the reference. Needs about 10 GB free under /tmp (TMPDIR) for a few
# minutes; everything is removed at the end.
#
#   bench/zip64_check.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
probe=$build/tests/games/zip64_probe
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$probe" ] || { echo "build $probe first (make zip64-check does)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/halvane-zip64.XXXXXX")
trap 'rm -rf "$work"' EXIT
free_gb=$(df -BG --output=avail "$work" | tail -1 | tr -dc 0-9)
[ "$free_gb" -ge 10 ] || { echo "only ${free_gb} GB free under $work; 10 GB are needed" >&2; exit 1; }

mkdir -p "$work/src/data"
truncate -s 4608M "$work/src/data/big.bin"        # 4.5 GiB of zeros, sparse
printf 'the entry after the big one\n' > "$work/src/after.txt"
status=0
for method in deflate store; do
  zip=$work/$method.zip
  t0=$(date +%s)
  python3 "$here/tests/support/foreign_zip.py" "$zip" 0 data/big.bin "$work/src/data/big.bin" "$method" \
    after.txt "$work/src/after.txt" "$method"
  echo "$method: archive $(du -h --apparent-size "$zip" | cut -f1) written in $(( $(date +%s) - t0 )) s"
  t0=$(date +%s)
  if unzip -tqq "$zip"; then echo "$method: unzip -t passes in $(( $(date +%s) - t0 )) s"; else echo "$method: unzip -t FAILS"; fi
  if "$probe" "$zip" "$work/out" 2>"$work/probe.log" | sed "s/^/$method: /" \
     && cmp "$work/src/data/big.bin" "$work/out/data/big.bin" && cmp "$work/src/after.txt" "$work/out/after.txt"; then
    echo "$method: identical to the sources"
  else
    echo "$method: FAILED"; tail -5 "$work/probe.log"; status=1
  fi
  rm -rf "$work/out" "$zip"
done
exit $status
