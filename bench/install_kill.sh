#!/bin/bash
# Kills an installation with SIGKILL at random moments and checks that nothing is ever lost or left over.
#
#   bench/install_kill.sh [BUILD_DIR]     (KILLS=20, PACKAGE_MB=150, SEED=$RANDOM)
#
# The package comes from Python's zipfile (a writer other than ours): a few hundred files of random and
# of compressible data. tests/games/install_probe serves it as a fake back end and, in another process,
# installs it the way the launcher does (staging clean-up at start, then the download queue). Each run is
# killed after a random delay within the time an uninterrupted installation takes (download, unpacking,
# moving into place, the commit); the next run resumes. A run that finished before its kill counts as an
# installed game: it is checked and removed, and the next round starts from nothing. At the end the game
# must be identical to the package, its version recorded, and the library must hold nothing else: no
# staging folder, no temporary file.
set -euo pipefail
build=${1:-build}
kills=${KILLS:-20}
mb=${PACKAGE_MB:-150}
seed=${SEED:-$RANDOM}
probe=$build/tests/games/install_probe
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$probe" ] || { echo "build $probe first (make install-kill does)" >&2; exit 1; }
work=$(mktemp -d /tmp/halvane-install-kill.XXXXXX)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
appid=4242
apppath=KillCheck

# 1. The package and its reference tree.
python3 - "$work/src" "$mb" "$seed" <<'PY'
import os, random, sys
root, mb, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
total, i = 0, 0
while total < mb * 1024 * 1024:
    folder = os.path.join(root, "data%02d" % (i % 17), "sub%d" % (i % 3))
    os.makedirs(folder, exist_ok=True)
    size = rng.choice([100, 4096, 65536, 300000, 1500000, 4000000])
    data = os.urandom(size) if i % 2 else (b"level %d " % i) * (size // 8)
    with open(os.path.join(folder, "file%04d.bin" % i), "wb") as f:
        f.write(data)
    total += len(data)
    i += 1
with open(os.path.join(root, "game.sh"), "w") as f:
    f.write("#!/bin/sh\necho kill check\n")
PY
args=()
while IFS= read -r f; do args+=("${f#"$work"/src/}" "$f" deflate); done < <(find "$work/src" -type f | sort)
python3 "$here/tests/support/foreign_zip.py" "$work/game.zip" 0 "${args[@]}"
echo "package: $(du -m "$work/game.zip" | cut -f1) MB, $(find "$work/src" -type f | wc -l) files, seed $seed"

# 2. The back end.
# (the transfers' verbose lines go to a log file, not the terminal)
exec 3>"$work/probe.err"
"$probe" serve "$work/game.zip" $appid $apppath "$work/port" 2>&3 & server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")

# 3. How long an uninterrupted installation takes.
t0=$(date +%s%N)
"$probe" install "$port" "$work/timing/lib" "$work/timing/data" $appid 2>&3
span_ms=$(( ($(date +%s%N) - t0) / 1000000 ))
diff -r "$work/src" "$work/timing/lib/common/$apppath" >/dev/null || { echo "FAIL: the uninterrupted installation differs from the package"; exit 1; }
echo "uninterrupted installation: $span_ms ms"

lib=$work/lib
data=$work/data
mkdir -p "$lib" "$data"
# What the library must hold besides the installed game: the library marker, if the library made one.
check_installed() {
  diff -r "$work/src" "$lib/common/$apppath" >/dev/null || { echo "FAIL: the installed game differs from the package"; return 1; }
  [ "$(cat "$data/game_versions/$appid.tsv")" = 1.0.0 ] || { echo "FAIL: version record"; return 1; }
  local stray
  stray=$(cd "$lib" && find . -mindepth 1 ! -path "./common" ! -path "./common/$apppath" ! -path "./common/$apppath/*" \
            ! -name "appmanifest_$appid.acf" ! -name "lib.qdf" -print)
  [ -z "$stray" ] || { echo "FAIL: stray files in the library:"; echo "$stray"; return 1; }
}
remove_game() { rm -rf "$lib/common/$apppath" "$lib/appmanifest_$appid.acf" "$data/game_versions/$appid.tsv"; }

# 4. The kills.
declare -A phases
completed=0
for i in $(seq "$kills"); do
  delay=$(( RANDOM * 32768 + RANDOM ))
  delay=$(( delay % (span_ms + 1) ))
  logged=$( { cat "$data/install.log" 2>/dev/null || true; } | wc -l)
  "$probe" install "$port" "$lib" "$data" $appid 2>&3 & pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if kill -9 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null || true
    # The step the run had reached: the last of its log lines that starts one.
    last=$(tail -n +"$((logged + 1))" "$data/install.log" 2>/dev/null \
             | grep -oE 'Downloading game|UnzipFile: extracting|Using version from update info|Saved version|installed successfully' | tail -1 || true)
    case $last in
      "Downloading game") phase="download" ;;
      "UnzipFile: extracting") phase="unpacking" ;;
      "Using version from update info") phase="moving into place" ;;
      "Saved version") phase="the commit (flush, manifest)" ;;
      "installed successfully") phase="after the commit" ;;
      *) phase="start-up" ;;
    esac
  else
    wait "$pid" || { echo "FAIL: run $i failed"; exit 1; }
    phase="finished before the kill"
  fi
  # A game that exists is complete, whatever moment the kill hit.
  if [ -f "$lib/appmanifest_$appid.acf" ]; then
    "$probe" install "$port" "$lib" "$data" $appid 2>&3   # (its start-up clean-up removes the staging folder)
    check_installed || exit 1
    completed=$((completed + 1))
    remove_game
  elif [ -d "$lib/common/$apppath" ]; then
    # (killed between the move and the manifest: the next run finishes the same installation)
    :
  fi
  phases[$phase]=$(( ${phases[$phase]:-0} + 1 ))
  printf 'kill %2d after %5d ms: %s\n' "$i" "$delay" "$phase"
done

# 5. The last run completes the installation.
"$probe" install "$port" "$lib" "$data" $appid 2>&3
check_installed || exit 1
resumed=$(grep -c "Resuming download from" "$data/install.log" || true)
echo "result: $kills kills ($(for p in "${!phases[@]}"; do printf '%s: %d; ' "$p" "${phases[$p]}"; done)), $completed installations completed between kills, $resumed resumed downloads; final game identical to the package, no staging folder, no stray file"
