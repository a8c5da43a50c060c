#!/bin/sh
# Installs the Debian packages of deps.txt (or of the list given as the
# argument) that are missing: as root with apt-get, else through `sudo -n`;
# otherwise prints the one command to run.
set -eu
list="${1:-$(dirname "$0")/../deps.txt}"
missing=""
for pkg in $(grep -v '^#' "$list"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done
[ -z "$missing" ] && exit 0

echo "dietrak: installing missing packages:$missing"
install="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" = 0 ]; then
    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive $install) && exit 0
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    (sudo -n apt-get update -qq && sudo -n env DEBIAN_FRONTEND=noninteractive $install) && exit 0
fi
echo "dietrak: could not install the packages; please run:" >&2
echo "    sudo apt-get update && sudo $install" >&2
exit 1
