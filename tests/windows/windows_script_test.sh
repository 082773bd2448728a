#!/usr/bin/env bash
# scripts/windows.sh fails, naming the file, when Wine cannot run the build's own tool and the
# wall image it promises is missing or cut short. Wine is replaced by a stand-in on PATH that
# pretends to run the tool; afterwards the real build is made again, whole. The 64-bit build
# stands for both (the script checks each the same way).
# Needs a finished Windows build (scripts/windows.sh); scripts/test.sh runs it after that.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-windows
image=$build/bin/image.mur
[ -s "$image" ] || { echo "windows_script_test: no Windows build with $image" >&2; exit 1; }

scratch=$(mktemp -d)
cp "$image" "$scratch/image.mur"
restore() {
  cp "$scratch/image.mur" "$image"
  bash scripts/windows.sh 64 >"$scratch/restore.log" 2>&1 ||
    { echo "windows_script_test: the build could not be made again:" >&2; cat "$scratch/restore.log" >&2; }
  rm -rf "$scratch"
}
trap restore EXIT

# A Wine that "runs" a program by leaving its output file (the last argument) as asked.
mkdir "$scratch/bin"
cat >"$scratch/bin/wine" <<'EOF'
#!/bin/sh
for out; do :; done
case $FAKE_WINE_LEAVES in
  nothing) ;;
  empty) : >"$out" ;;
  part) head -c 1000 "$FAKE_WINE_IMAGE" >"$out" ;;
esac
exit 0
EOF
chmod +x "$scratch/bin/wine"

failures=0
# case LEAVES LINE: what the tool leaves, and the line windows.sh must end with.
case_of() {
  local leaves=$1 line=$2 rc=0
  rm -f "$image"
  PATH="$scratch/bin:$PATH" FAKE_WINE_LEAVES=$leaves FAKE_WINE_IMAGE="$scratch/image.mur" \
    bash scripts/windows.sh 64 >"$scratch/$leaves.log" 2>&1 || rc=$?
  if [ "$rc" = 0 ]; then
    echo "FAIL: scripts/windows.sh succeeded when the tool left $leaves" >&2
    failures=$((failures + 1))
  elif [ "$(tail -n 1 "$scratch/$leaves.log")" != "$line" ]; then
    echo "FAIL: the tool left $leaves; scripts/windows.sh ended with: $(tail -n 3 "$scratch/$leaves.log")" >&2
    failures=$((failures + 1))
  fi
}
case_of nothing "scripts/windows.sh: the build made no $image"
case_of empty "scripts/windows.sh: the build made no $image"
case_of part "scripts/windows.sh: $image is not a whole wall image"

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "scripts/windows.sh checks the files it promises: all checks passed"
