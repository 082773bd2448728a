#!/usr/bin/env bash
# Hostile inputs from outside, one table: each case ends as it should, with the line the user
# reads, and leaves nothing half-written. A full disk is a file size limit of 0 (writes fail
# with EFBIG, as they fail with ENOSPC on a full disk).
#   hostile_inputs_test.sh BUILD   the build's bin/ programs and its configured launcher
set -euo pipefail

build=$(cd "$1" && pwd)
bin=$build/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The launcher as installed: beside the programs, the image under ../share/korvath.
mkdir -p "$scratch/prefix/bin" "$scratch/prefix/share/korvath"
cp "$build/dist/korvath" "$bin/maze_windowed" "$bin/maze_fullscreen" "$scratch/prefix/bin/"
cp "$bin/image.mur" "$scratch/prefix/share/korvath/"

# The inputs.
work=$scratch/work
mkdir -p "$work/out"
cd "$work"
mkfifo no-writer.fifo
truncate -s 65M huge.script  # sparse: more than the bound, without the disk space
printf '1 capture view\n' >capture.script
: >empty.mur
printf 'a' >one.mur
printf 'ab' >two.mur
printf 'abc' >three.mur
printf '\0\0\0\0' >zero.mur
printf '\377\377\377\377' >largest.mur
cp "$bin/image.mur" 'back\slash.mur'

headless=(env KORVATH_HOST=headless "$bin/maze_windowed" "$bin/image.mur")
full_disk=(bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' full_disk)

# case NAME STATUS LINE COMMAND...: the command ends with STATUS, LINE is one of its lines
# (standard output and error), and the folder out/ is left empty.
case_of() {
  local name=$1 status=$2 line=$3 rc=0 out
  shift 3
  out=$(timeout 60 "$@" 2>&1) || rc=$?
  if [ "$rc" != "$status" ]; then
    echo "FAIL: $name: ended with $rc, not $status: $out" >&2
    failures=$((failures + 1))
  elif ! grep -qxF -- "$line" <<<"$out"; then
    echo "FAIL: $name: no line '$line' in: $out" >&2
    failures=$((failures + 1))
  elif [ -n "$(ls -A out)" ]; then
    echo "FAIL: $name: left $(ls -A out) behind" >&2
    failures=$((failures + 1))
  fi
  rm -rf out && mkdir out
}

# 5: the headless host's script, read as the program's own files are.
KORVATH_SCRIPT=/dev/zero \
  case_of "script /dev/zero" 0 \
  "korvath: the script /dev/zero is not a regular file; running without one" "${headless[@]}"
KORVATH_SCRIPT=no-writer.fifo \
  case_of "script FIFO without a writer" 0 \
  "korvath: the script no-writer.fifo is not a regular file; running without one" "${headless[@]}"
KORVATH_SCRIPT=huge.script \
  case_of "script of 65 MiB" 0 \
  "korvath: the script huge.script is larger than 64 MiB; running without one" "${headless[@]}"
# 6: outputs on a full disk.
KORVATH_SCRIPT=capture.script KORVATH_CAPTURE=out \
  case_of "capture on a full disk" 0 "korvath: capture view.raw: File too large" \
  "${full_disk[@]}" "${headless[@]}"
case_of "wallimage --out on a full disk" 1 "wallimage: cannot write out/w.mur: File too large" \
  "${full_disk[@]}" "$bin/wallimage" "$bin/image.mur" --out out/w
# 7: raw files wallimage refuses.
header="fewer than the 4 of a raw file's width and height"
case_of "raw, empty" 1 "can't load wall image: the file holds 0 bytes, $header" \
  "$bin/wallimage" empty.mur --out out/w
case_of "raw, 1 byte" 1 "can't load wall image: the file holds 1 byte, $header" \
  "$bin/wallimage" one.mur
case_of "raw, 2 bytes" 1 "can't load wall image: the file holds 2 bytes, $header" \
  "$bin/wallimage" two.mur
case_of "raw, 3 bytes" 1 "can't load wall image: the file holds 3 bytes, $header" \
  "$bin/wallimage" three.mur
case_of "raw, 0 x 0" 1 "can't load wall image: 0 x 0 is an image without pixels" \
  "$bin/wallimage" zero.mur
case_of "raw, 65535 x 65535" 1 \
  "can't load wall image: 65535 x 65535 is more than the 67108864 pixels a wall image may have" \
  "$bin/wallimage" largest.mur
# 8: a name the programs cannot take, through the launcher.
KORVATH_HOST=headless \
  case_of "launcher, a name with '\\'" 1 \
  "korvath: maze_windowed cannot find the wall image 'back\\slash.mur': it reads '\\' in a name as '/'" \
  "$scratch/prefix/bin/korvath" 'back\slash.mur'

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "hostile inputs: all cases passed"
