#!/bin/bash
# Kills the update program with SIGKILL at random moments of its launcher download and copy, and checks
# that the next run always ends with the new version installed and nothing left over.
#
#   bench/update_kill.sh [BUILD_DIR]     (KILLS=20, FILES=1500, SEED=$RANDOM, RATE=0, CHECKSUM=1)
#
# The launcher package comes from Python's zipfile (a writer other than ours): FILES files of random and
# of compressible data and a stub launcher of version 2.0.0. tests/updater/update_probe serves it as a
# fake back end (RATE bytes per second, 0 = at full speed), its version reply naming the package's SHA-256
# (CHECKSUM=0 leaves it out: a run after a kill in the copy then always downloads the package again). The installation starts as version 1.0.0: the
# real RVO-UpdateService, a stub launcher, older copies of a third of the package's files and a file of
# its own. An uninterrupted run first measures how long the download and the copy take (the package's
# ".part" file and the unfinished-update marker show them). Then each round restores the old
# installation, starts the program and kills it, in turn, once its download holds a random share of the
# package or once its copy has written a randomly chosen file; every third copy round kills the next
# run too, while it finishes the copy. The run after the kills must install the new version: the
# installation is then identical to the old one with the package laid over it (no package, unpack
# folder, marker or temporary file left), and the new launcher was started.
set -euo pipefail
build=${1:-build}
kills=${KILLS:-20}
files=${FILES:-1500}
seed=${SEED:-$RANDOM}
rate=${RATE:-0}
checksum=${CHECKSUM:-1}
python=$(command -v /usr/bin/python3 || command -v python3)
probe=$build/tests/updater/update_probe
program=$build/stage/RVO-UpdateService
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$probe" ] && [ -x "$program" ] || { echo "build $probe and $program first (make update-kill does)" >&2; exit 1; }
RANDOM=$seed
work=$(mktemp -d /tmp/halvane-update-kill.XXXXXX)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# 1. The package, the old installation and the expected new one.
"$python" - "$work" "$files" "$seed" <<'PY'
import os, random, sys
work, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
src, old = os.path.join(work, "src"), os.path.join(work, "old")
def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
total = 0
for i in range(count):
    relative = os.path.join("data%02d" % (i % 13), "sub%d" % (i % 4), "file%04d.bin" % i)
    size = rng.choice([100, 2000, 8192, 30000, 65536, 150000])
    data = os.urandom(size) if i % 2 else (b"level %d " % i) * (size // 8)
    write(os.path.join(src, relative), data)
    total += size
    if i % 3 == 0:
        write(os.path.join(old, relative), b"old %d\n" % i)
launcher = "#!/bin/sh\n# HalvaneFileVersion=%s\nprintf '%%s\\n' \"$@\" > \"$UPDATE_KILL_RECORD\"\n"
write(os.path.join(src, "HalvaneLauncher"), (launcher % "2.0.0").encode(), 0o755)
write(os.path.join(old, "HalvaneLauncher"), (launcher % "1.0.0").encode(), 0o755)
write(os.path.join(old, "old-only.txt"), b"kept: the package does not have it\n")
print("package: %d files, %.1f MB unpacked" % (count + 1, total / 1048576))
PY
args=()
while IFS= read -r f; do args+=("${f#"$work"/src/}" "$f" deflate); done < <(find "$work/src" -type f | sort)
"$python" "$here/tests/support/foreign_zip.py" "$work/launcher.zip" 0 "${args[@]}"
cp "$program" "$work/old/RVO-UpdateService"
mkdir -p "$work/expected" "$work/tmp"
cp -a "$work/old/." "$work/expected/"
cp -a "$work/src/." "$work/expected/"
echo "package: $(du -m "$work/launcher.zip" | cut -f1) MB zipped, seed $seed"

# 2. The back end.
exec 3>"$work/probe.log"
probe_args=("$work/launcher.zip" 2.0.0 "$work/port" "$rate")
[ "$checksum" = 0 ] && probe_args+=(no-checksum)
"$probe" serve "${probe_args[@]}" 2>&3 & server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
inst=$work/install
part=$inst/launcher_update.zip.part
marker=$inst/_update.unfinished
export UPDATE_KILL_RECORD=$work/launcher.started

restore() {
  rm -rf "$inst" "$UPDATE_KILL_RECORD"
  cp -a "$work/old" "$inst"
  mkdir -p "$inst/kzlsystem"
  printf '{"address":"127.0.0.1","port":%s}' "$port" > "$inst/kzlsystem/host.json"
  mkdir -p "$work/expected/kzlsystem"
  cp "$inst/kzlsystem/host.json" "$work/expected/kzlsystem/host.json"
}
export UPDATE_KILL_LOG=$work/program.log
downloads() { grep -c "GET /pkg/launcher.zip" "$work/probe.log" || true; }
# The moments are caught by a small poller that starts the program itself (a shell loop forks too slowly
# on a busy machine to see them):
#   aim.py download PART BYTES -- COMMAND   kills the run once PART holds BYTES
#   aim.py copy FILE STAMP -- COMMAND       kills the run once FILE is younger than STAMP (it was copied)
#   aim.py measure PART MARKER -- COMMAND   prints the milliseconds of the download, the copy and the run
# A run that ends before its moment is not killed.
cat > "$work/aim.py" <<'PY'
import os, signal, subprocess, sys, time
mode, a, b, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[5:]
def size(path):
    try: return os.stat(path).st_size
    except OSError: return -1
def younger(path, stamp):
    try: return os.stat(path).st_mtime_ns > stamp
    except OSError: return False
stamp = os.stat(b).st_mtime_ns if mode == "copy" else 0
hit = {"download": lambda: size(a) >= int(b), "copy": lambda: younger(a, stamp), "measure": lambda: False}[mode]
with open(os.environ["UPDATE_KILL_LOG"], "ab") as log:
    run = subprocess.Popen(command, stderr=log)
start = time.monotonic()
now = lambda: (time.monotonic() - start) * 1000
seen = {}
while run.poll() is None:
    if hit():
        os.kill(run.pid, signal.SIGKILL)
        break
    if mode == "measure":
        for name, path in (("download", a), ("copy", b)):
            if os.path.exists(path): seen.setdefault(name, [now(), now()])[1] = now()
    time.sleep(0.0005)
run.wait()
if mode == "measure":
    d, c = seen.get("download", [0, 0]), seen.get("copy", [0, 0])
    print("%d %d %d" % (d[1] - d[0], c[1] - c[0], now()))
PY
run_aimed() { "$python" "$work/aim.py" "$@" -- env SDL_VIDEO_DRIVER=dummy TMPDIR="$work/tmp" "$inst/RVO-UpdateService"; }
new_files() { find "$inst" -type f -newer "$1" ! -name "$(basename "$marker")" ! -path "$inst/_update/*" ! -name "*.part" ! -name "*.zip" ! -name '.*.updating' | wc -l; }
# What the killed run had reached, from what it left.
phase_left() {
  if [ -e "$marker" ]; then echo copy
  elif [ -e "$part" ]; then echo download
  elif grep -q "HalvaneFileVersion=2.0.0" "$inst/HalvaneLauncher"; then echo "after the copy"
  elif [ -e "$inst/_update" ] || [ -e "$inst/launcher_update.zip" ]; then echo "between download and copy"
  else echo "before the download"; fi
}
# The run after the kills: completes, installs the new version, leaves nothing, starts the new launcher.
finish_and_check() {
  env SDL_VIDEO_DRIVER=dummy TMPDIR="$work/tmp" "$inst/RVO-UpdateService" 2>>"$work/program.log" || { echo "FAIL: the run after the kill failed"; return 1; }
  finish_check_only
}
finish_check_only() {
  for _ in $(seq 500); do [ -e "$UPDATE_KILL_RECORD" ] && break; sleep 0.01; done
  [ "$(cat "$UPDATE_KILL_RECORD" 2>/dev/null)" = "--skip-update" ] || { echo "FAIL: the new launcher was not started"; return 1; }
  diff -r --no-dereference "$work/expected" "$inst" > "$work/diff" || { echo "FAIL: the installation differs from the new version:"; head -20 "$work/diff"; return 1; }
  [ -z "$(ls -A "$work/tmp/halvane-$(id -u)" 2>/dev/null | grep -v '^KZLUpdaterTemp$' || true)" ] || { echo "FAIL: files left in the temporary folder"; return 1; }
}

# 3. How long the download and the copy of an uninterrupted run take.
restore
read -r download_ms copy_ms total_ms < <(run_aimed measure "$part" "$marker")
finish_check_only || exit 1
echo "uninterrupted run: about $total_ms ms (download about $download_ms ms, copy about $copy_ms ms)"

# 4. The kills. A download kill comes once the ".part" file holds a random share of the package; a copy
# kill once a randomly chosen file of the package has been copied.
mapfile -t package_files < <(cd "$work/src" && find . -type f | sed 's|^\./||')
zip_bytes=$(stat -c %s "$work/launcher.zip")
declare -A phases
killed=0 round=0 copy_rounds=0 resumed_without_download=0 downloaded_again=0 temporaries=0
pick_file() { echo "$inst/${package_files[$(( (RANDOM * 32768 + RANDOM) % ${#package_files[@]} ))]}"; }
kill_run() {
  run_aimed "$@"
  killed=$((killed + 1))
  phase=$(phase_left)
}
while [ "$killed" -lt "$kills" ]; do
  round=$((round + 1))
  restore
  touch "$work/stamp"
  sleep 0.01
  if [ $((round % 2)) -eq 1 ]; then
    share=$((RANDOM % 100))
    kill_run download "$part" $((zip_bytes * share / 100))
    aim=$(printf 'the download at %2d %%' "$share")
  else
    copy_rounds=$((copy_rounds + 1))
    kill_run copy "$(pick_file)" "$work/stamp"
    aim="the copy"
  fi
  detail=
  if [ "$phase" = copy ]; then
    left=$(find "$inst" -name '.*.updating' | wc -l)
    temporaries=$((temporaries + left))
    detail=" ($(new_files "$work/stamp") of ${#package_files[@]} files new, $left temporary file(s) left)"
  fi
  phases[$phase]=$(( ${phases[$phase]:-0} + 1 ))
  line=$(printf 'kill %2d (%s): %s%s' "$killed" "$aim" "$phase" "$detail")
  # every third copy round: the run that finishes the copy is killed as well, midway through it
  if [ "$phase" = copy ] && [ $((copy_rounds % 3)) -eq 0 ] && [ "$killed" -lt "$kills" ]; then
    touch "$work/stamp2"
    sleep 0.01
    kill_run copy "$(pick_file)" "$work/stamp2"
    [ "$phase" = copy ] && phase="copy, finishing an interrupted one"
    phases[$phase]=$(( ${phases[$phase]:-0} + 1 ))
    line+=$(printf '; kill %2d of the next run: %s' "$killed" "$phase")
  fi
  had_marker=$([ -e "$marker" ] && echo yes || echo no)
  before=$(downloads)
  finish_and_check || { echo "$line"; exit 1; }
  if [ "$had_marker" = yes ]; then
    if [ "$(downloads)" = "$before" ]; then resumed_without_download=$((resumed_without_download + 1)); line+="; finished from the kept package"
    else downloaded_again=$((downloaded_again + 1)); line+="; downloaded again"; fi
  fi
  echo "$line; next run: new version, nothing left"
done

summary=$(for p in "${!phases[@]}"; do printf '%s: %d; ' "$p" "${phases[$p]}"; done)
echo "result: $killed kills in $round rounds (${summary%; }); after a kill in the copy $resumed_without_download runs finished from the kept package and $downloaded_again downloaded again; the kills left $temporaries temporary file(s) beside installed ones; every next run installed the new version identically and left nothing over"
