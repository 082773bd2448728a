#!/usr/bin/env bash
# The installed layout and the walk through its launcher: options, errors, and headless walks
# started from an empty folder whose first view must equal maze_render's view of the image.
#
#   launcher_test.sh --build BUILD VERSION   installs BUILD into a scratch prefix with a blank
#                                            in its name and checks it
#   launcher_test.sh --installed BINDIR VERSION   checks what is already installed in BINDIR/..
set -euo pipefail

mode=$1 where=$2 version=$3
scratch=$(mktemp -d)
cleanup() {
  # The build's record of a real install, which the scratch install would replace.
  if [ -f "$scratch/install_manifest.txt" ]; then
    cp "$scratch/install_manifest.txt" "$where/install_manifest.txt"
  elif [ "$mode" = --build ]; then
    rm -f "$where/install_manifest.txt"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ "$mode" = --build ]; then
  # A blank and a long path: the programs cannot take so long a name, so the launcher must.
  if [ -f "$where/install_manifest.txt" ]; then cp "$where/install_manifest.txt" "$scratch/"; fi
  prefix="$scratch/a prefix with blanks/and/a/path/long/enough/for/the/eighty/byte/limit"
  cmake --install "$where" --prefix "$prefix" >/dev/null
  bindir=$prefix/bin
  cmp -s "$where/bin/image.mur" "$prefix/share/korvath/image.mur" ||
    fail "the installed image is not the bundled one"
else
  bindir=$where
  prefix=$(dirname -- "$bindir")
fi
for f in bin/korvath bin/maze_windowed bin/maze_fullscreen bin/wallimage bin/maze_render bin/walk_gif \
  share/korvath/image.mur share/applications/org.korvath.korvath.desktop \
  share/metainfo/org.korvath.korvath.metainfo.xml share/doc/korvath/copyright \
  share/man/man1/korvath.1.gz share/man/man1/maze_windowed.1.gz \
  share/man/man1/maze_fullscreen.1.gz share/man/man1/wallimage.1.gz \
  share/man/man1/maze_render.1.gz share/man/man1/walk_gif.1.gz bin/walk_link \
  share/man/man1/walk_link.1.gz; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/korvath.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "icon $size x $size missing or of another size"
done
# The licence, whole, in the copyright file (where the Debian package keeps it).
grep -qF "$(sed -n 's/^Permission/Permission/p' "$(dirname "$0")/../../LICENSE")" \
  "$prefix/share/doc/korvath/copyright" || fail "the copyright file lacks the licence's text"
korvath=$bindir/korvath

# expect STATUS PATTERN ARGS...: the exit status and a line of the output (both streams).
expect() {
  local status=$1 pattern=$2 out rc=0
  shift 2
  out=$("$korvath" "$@" 2>&1) || rc=$?
  [ "$rc" = "$status" ] || fail "korvath $* ended with $rc, not $status: $out"
  grep -qE -- "$pattern" <<<"$out" || fail "korvath $*: no '$pattern' in: $out"
}
expect 0 "^korvath $version\$" --version
[ "$("$korvath" --version)" = "$("$bindir/maze_windowed" --version)" ] ||
  fail "the launcher and the program tell different versions"
expect 0 '^Usage: korvath \[--fullscreen\] \[--record FILE \| --replay FILE\] \[WALL-IMAGE\]' --help
expect 2 "--record needs a file name" --record
expect 2 "--replay needs a file name" --replay ""
expect 2 "--record and --replay go one at a time" --record a.txt --replay b.txt
expect 1 "cannot read the recording 'no such.txt'" --replay "no such.txt"
expect 2 "unknown option '--bogus'" --bogus
expect 2 "--link needs a file name" --link
expect 2 "--link takes a recording and at most --base" --link a.txt --record b.txt
expect 2 "--base goes with --link" --base https://example.org/
expect 1 "cannot read the recording no such.txt" --link "no such.txt"
expect 2 "one wall image at most" a.mur b.mur
expect 1 "cannot read the wall image 'no such.mur'" "no such.mur"
expect 1 "the wall-image name is empty" ""
long_name="$scratch/$(printf 'x%.0s' {1..80}).mur"
cp "$bindir/../share/korvath/image.mur" "$long_name"
expect 1 "a wall-image name shorter than 80 bytes" "$long_name"

maze_render=$bindir/maze_render
"$maze_render" --image "$bindir/../share/korvath/image.mur" --out "$scratch/expected" >/dev/null

# walk NAME FIRST_ROW LAUNCHER-ARGS...: a headless walk from a folder of its own (empty
# unless STARTING_FILE names a file to put there), with the script and the captures named
# relative to it.
walk() {
  local name=$1 first_row=$2 rc=0
  shift 2
  local dir="$scratch/run-$name"
  mkdir -p "$dir/start"
  # The first view of the walk: the title left with a click, the pointer kept at the centre
  # of the work screen, which starts at FIRST_ROW of the page.
  printf '0 move 320 %d\n5 press left\n6 release left\n10 capture view\n11 press right\n' \
    $((200 + first_row)) >"$dir/walk.script"
  if [ -n "${STARTING_FILE-}" ]; then cp "$bindir/../share/korvath/image.mur" "$dir/start/$STARTING_FILE"; fi
  local before
  before=$(ls -A "$dir/start")
  (cd "$dir/start" && KORVATH_HOST=headless KORVATH_SCRIPT=../walk.script \
    KORVATH_CAPTURE=../captures "$korvath" "$@" >"$dir/log" 2>&1) || rc=$?
  [ "$rc" = 0 ] || fail "walk $name ended with $rc: $(cat "$dir/log")"
  [ "$(ls -A "$dir/start")" = "$before" ] || fail "walk $name left files in the starting folder"
  if [ ! -f "$dir/captures/view.raw" ]; then
    fail "walk $name made no capture: $(cat "$dir/log")"
    return
  fi
  # The full-screen page is 640 x 480 with the work screen from row 40.
  head -c $((first_row * 640 + 256000)) "$dir/captures/view.raw" | tail -c 256000 >"$dir/view"
  cmp -s "$dir/view" "$scratch/expected.raw" || fail "walk $name: not the view of the image"
}
walk windowed 0
walk fullscreen 40 --fullscreen

# Images of the user's own: a name with blanks and one starting with '-'.
mkdir -p "$scratch/my walls"
cp "$bindir/../share/korvath/image.mur" "$scratch/my walls/bricks.mur"
walk blanks 0 "$scratch/my walls/bricks.mur"
STARTING_FILE=-bricks.mur walk dash 0 -- -bricks.mur

# A walk recorded through the launcher, shown again through it (the recording's own capture
# comes back), and turned into a GIF by the installed walk_gif.
walk recorded 0 --record ../walk.txt
recording=$scratch/run-recorded/walk.txt
head -n 1 "$recording" | grep -q '^# korvath [^ ]* maze_windowed depth=8 ' ||
  fail "the recording does not begin with its first line: $(head -n 1 "$recording")"
walk replayed 0 --replay "$recording"
if "$bindir/walk_gif" "$recording" "$scratch/walk.gif" >"$scratch/walk_gif.log" 2>&1; then
  [ "$(identify "$scratch/walk.gif" 2>/dev/null | wc -l)" -gt 1 ] ||
    fail "walk_gif wrote no animation: $(cat "$scratch/walk_gif.log")"
else
  fail "walk_gif failed: $(cat "$scratch/walk_gif.log")"
fi

# The recording as a link, through the launcher, to the default site and to another.
expect 0 '^https://[^ ]+/index\.html#walk=v1\.[A-Za-z0-9_-]+$' --link "$recording"
expect 0 '^https://walks\.example\.net/korvath/index\.html#walk=v1\.' --link "$recording" \
  --base https://walks.example.net/korvath/
expect 2 "--base needs an http:// or https:// address" --link "$recording" --base "javascript:x"

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "launcher and installed layout: all checks passed"
