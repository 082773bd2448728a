#!/usr/bin/env bash
# Installs the Debian packages the project needs (.ci/packages), through sudo unless already
# root (a root shell in a container has no sudo). Arguments go to apt-get install.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
if [ "$(id -u)" != 0 ]; then as_root=(sudo); fi
# The 32-bit Windows build runs under 32-bit Wine (wine32:i386) and the 64-bit ARM build
# (scripts/arm64.sh) links the arm64 multiarch libraries: their architectures must be known
# before the package lists are read.
for architecture in i386 arm64; do
  if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    "${as_root[@]}" dpkg --add-architecture "$architecture"
  fi
done
"${as_root[@]}" apt-get update -q
xargs -a .ci/packages "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
