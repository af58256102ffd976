#!/usr/bin/env bash
# Builds the Debian package from an existing build (default build/, the tests' gcc build; no
# Release build of its own), installs it with apt-get, checks the installed program in /usr
# (packaging/tests/install_test.sh), runs lintian on the package (an error fails), removes the
# package and checks that no file of it is left. Needs root, or sudo. A package of the same name
# that is installed already is refused, so the check never replaces one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if dpkg-query -W -f='${Status}' tavlo 2> /dev/null | grep -q "installed"; then
  echo "check-package: the package tavlo is installed already; remove it first" >&2
  exit 1
fi

TAVLO_PACKAGE_BUILD=$build ./tools/package.sh
deb=$(ls build/tavlo_*.deb)
version=$(dpkg-deb -f "$deb" Version)

echo "--- lintian"
lintian --fail-on error "$deb"

echo "--- install"
files=$(mktemp)
remove() {
  if dpkg-query -W -f='${Status}' tavlo 2> /dev/null | grep -q "installed"; then
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tavlo > /dev/null
  fi
}
trap 'remove; rm -f "$files"' EXIT
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" > /dev/null
dpkg -L tavlo > "$files"
[ "$(tavlo --version)" = "tavlo $version" ] || { echo "tavlo --version: $(tavlo --version)" >&2; exit 1; }
./packaging/tests/install_test.sh check /usr "$version" "$build"

echo "--- remove"
remove
left=()
while read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
done < "$files"
for folder in /usr/lib/*/tavlo /usr/libexec/tavlo /usr/share/tavlo /usr/share/doc/tavlo; do
  if [ -e "$folder" ]; then left+=("$folder"); fi
done
if [ ${#left[@]} -gt 0 ]; then
  printf 'check-package: left after the removal: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "The package $deb installed, ran, passed lintian and was removed without a trace."
