#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, checks the installed walk (launcher,
# a headless walk from an empty folder on the installed image), the package (lintian), the
# desktop entry, the AppStream data and the manual pages, then purges it and checks that none
# of its files stay behind. Needs root and a machine where korvath is not installed yet.
#   scripts/package_check.sh [amd64|arm64]
#     arm64   the 64-bit ARM package (scripts/arm64.sh), installed beside the arm64 libraries
#             of the multiarch system; where this machine cannot start ARM programs itself,
#             the installed programs walk under qemu-aarch64 instead of through the launcher
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
arch=${1:-amd64}
case $arch in
  amd64) build=build make_package=scripts/package.sh ;;
  arm64) build=build-arm64 make_package=scripts/arm64.sh ;;
  *) echo "usage: scripts/package_check.sh [amd64|arm64]" >&2; exit 2 ;;
esac

if [ "$(id -u)" != 0 ]; then
  echo "package_check.sh installs a package: run it as root" >&2
  exit 1
fi
if dpkg-query -W -f '${Status}' korvath 2>/dev/null | grep -q installed; then
  echo "korvath is installed already; remove it first (apt-get purge korvath)" >&2
  exit 1
fi

echo "== package ($arch)"
bash "$make_package"
debs=("$build"/korvath_*_"$arch".deb)
[ "${#debs[@]}" = 1 ] || { echo "more than one package in build/: ${debs[*]}" >&2; exit 1; }
deb=./${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$deb" = "./$build/korvath_${version}_$arch.deb" ] || { echo "unexpected name $deb" >&2; exit 1; }
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "$deb is not for $arch" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libsdl2-2.0-0 libpng16-16; do
  grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where a package's files and what its installation changes can lie; dpkg's and apt's own
# records are compared through dpkg instead.
# (find's complaints about folders that do not exist or vanish meanwhile do not matter.)
snapshot() {
  { find /usr /etc /opt /srv /var/lib /var/games \
    \( -path /var/lib/dpkg -o -path /var/lib/apt \) -prune -o -print 2>/dev/null || true; } |
    LC_ALL=C sort
}
snapshot >"$work/before"

apt_get() { apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"; }

echo "== install"
DEBIAN_FRONTEND=noninteractive apt_get install --no-install-recommends "$deb"
dpkg-query -L korvath | LC_ALL=C sort >"$work/owned"

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}

installed_version() { [ "$(cd / && korvath --version)" = "korvath $version" ]; }
check "korvath --version from $(command -v korvath)" installed_version
check "korvath is /usr/bin/korvath" test "$(command -v korvath)" = /usr/bin/korvath
if /usr/bin/maze_render --help >/dev/null 2>&1; then
  check "the launcher and a headless walk on the installed image" \
    bash tests/install/launcher_test.sh --installed /usr/bin "$version"
else
  # Programs of another machine, which this one cannot start itself: the installed programs
  # under the emulator, from an empty folder, each first view equal to the installed
  # maze_render's view of the installed image.
  walk_emulated() {
    local dir="$work/walk-$1" first_row=$2
    mkdir -p "$dir/start"
    qemu-aarch64 /usr/bin/maze_render --image /usr/share/korvath/image.mur --out "$dir/expected" \
      >/dev/null || return 1
    printf '0 move 320 %d\n5 press left\n6 release left\n10 capture view\n11 press right\n' \
      $((200 + first_row)) >"$dir/walk.script"
    (cd "$dir/start" && KORVATH_HOST=headless KORVATH_SCRIPT=../walk.script \
      KORVATH_CAPTURE=../captures qemu-aarch64 "/usr/bin/$1" /usr/share/korvath/image.mur) ||
      return 1
    [ -z "$(ls -A "$dir/start")" ] || return 1
    head -c $((first_row * 640 + 256000)) "$dir/captures/view.raw" | tail -c 256000 >"$dir/view"
    cmp -s "$dir/view" "$dir/expected.raw"
  }
  check "a headless walk of maze_windowed under qemu on the installed image" \
    walk_emulated maze_windowed 0
  check "a headless walk of maze_fullscreen under qemu on the installed image" \
    walk_emulated maze_fullscreen 40
fi

lintian_clean() {
  # Root is fine here: the package is only read.
  lintian --fail-on error --display-info --pedantic "$deb" 2>&1 |
    grep -v '^running with root privileges' | tee "$work/lintian"
  return "${PIPESTATUS[0]}"
}
check "lintian shows no errors" lintian_clean
echo "lintian: $(grep -c '^W:' "$work/lintian" || true) warning(s)"
check "desktop-file-validate" desktop-file-validate /usr/share/applications/org.korvath.korvath.desktop
check "appstreamcli validate" appstreamcli validate --no-net /usr/share/metainfo/org.korvath.korvath.metainfo.xml

pages=()
for name in korvath maze_windowed maze_fullscreen wallimage maze_render; do
  pages+=("/usr/share/man/man1/$name.1.gz")
done
check "man -l renders each page" bash tests/install/man_pages_test.sh "${pages[@]}"

echo "== purge"
apt_get purge korvath
snapshot >"$work/after"

# Nothing the package owned is left but folders other packages share.
left=0
while IFS= read -r path; do
  if [ -e "$path" ] && ! { [ -d "$path" ] && [ -n "$(dpkg-query -S "$path" 2>/dev/null)" ]; }; then
    echo "left behind: $path" >&2
    left=$((left + 1))
  fi
done <"$work/owned"
# Nor anything new: what appeared since the install must belong to another package or be a
# cache the other packages' triggers rebuild, and none of it may mention korvath.
while IFS= read -r path; do
  if dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  case $path in
    */icon-theme.cache | */mimeinfo.cache | */desktop-file-utils/* | */gtk-*/gdk-pixbuf*) ;;
    *)
      echo "appeared: $path" >&2
      left=$((left + 1))
      continue
      ;;
  esac
  if [ -f "$path" ] && grep -q korvath "$path"; then
    echo "still names korvath: $path" >&2
    left=$((left + 1))
  fi
done < <(LC_ALL=C comm -13 "$work/before" "$work/after")
check "the purge leaves none of the package's files behind" test "$left" = 0
purged() {
  local status
  status=$(dpkg-query -W -f '${Status}' korvath 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = "unknown ok not-installed" ]
}
check "dpkg has purged korvath" purged

echo "package check ($arch): $((SECONDS - started)) s"
if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
