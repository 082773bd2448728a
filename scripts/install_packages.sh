#!/usr/bin/env bash
# Installs the Debian packages the project needs (.ci/packages), through sudo unless already
# root (a root shell in a container has no sudo). Arguments go to apt-get install.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
if [ "$(id -u)" != 0 ]; then as_root=(sudo); fi
"${as_root[@]}" apt-get update -q
xargs -a .ci/packages "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
