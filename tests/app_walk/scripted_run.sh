#!/bin/sh
# Runs maze_memory headless with a script on the shipped wall image (found as a default name in
# a fresh folder) and checks what the captures hold.
# Usage: scripted_run.sh MAZE_MEMORY IMAGE_MUR
set -u
program=$1
image=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$image" ] || fail "no wall image at $image (build the wall_image target)"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath_run_XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
cp "$image" "$work/image.mur" || fail "cannot copy $image"

# The clock jumps to 50 while the title waits, to 100 for the start; then one frame per picture.
cat > "$work/script" <<'END'
50 capture title
100 move 320 0
100 release left
110 capture walk
112 press left
116 capture map
117 release left
120 press right
END

cd "$work" || fail "cannot enter $work"
KORVATH_HOST=headless KORVATH_SCRIPT="$work/script" KORVATH_CAPTURE="$work/out" \
  "$program" > "$work/stdout" 2> "$work/stderr"
status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr" >&2; fail "exit status $status"; }

for name in title walk map; do
  [ -f "out/$name.png" ] || fail "no $name.png"
  [ -f "out/$name.raw" ] || fail "no $name.raw"
  size=$(wc -c < "out/$name.raw")
  [ "$size" -eq 256000 ] || fail "$name.raw has $size bytes, not 640 x 400"
done
[ ! -e out/messages.txt ] || fail "message boxes were shown: $(cat out/messages.txt)"

# The title is drawn in colours 0 and 255 only (black and white in the shipped image).
values=$(od -An -v -tu1 out/title.raw | tr -s ' ' '\n' | grep -v '^$' | sort -un | tr '\n' ' ')
[ "$values" = "0 255 " ] || fail "title colours: $values"
# The walk and the map are pictures (in the desktop's static colours here), and different ones.
walk_values=$(od -An -v -tu1 out/walk.raw | tr -s ' ' '\n' | grep -v '^$' | sort -un | wc -l)
[ "$walk_values" -gt 2 ] || fail "the walk shows only $walk_values colours"
cmp -s out/walk.raw out/map.raw && fail "the map capture equals the walk capture"
cmp -s out/walk.raw out/title.raw && fail "the walk capture equals the title"
echo "ok: title, walk and map captured"
exit 0
