#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a fresh
# root with dpkg -x and starts the installed programs from there.
# Usage: package_installs.sh BUILD_DIR   (exit 77: skipped, no dpkg-deb)
source "$(dirname "$0")/../../scripts/fail-loudly"
build="$1"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found: skipped"; exit 77; }
command -v cpack >/dev/null || { echo "cpack not found: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The package goes to a folder of its own: the build folder's is left alone.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/rombexzoz_*_amd64.deb)"
echo "package: $(basename "$deb")"

contents="$(dpkg-deb -c "$deb")"
for path in usr/bin/rombexzoz usr/bin/rombexzoz-cli usr/bin/rombexzoz-sim \
            usr/share/applications/rombexzoz.desktop usr/share/icons/hicolor/128x128/apps/rombexzoz.png \
            usr/share/man/man1/rombexzoz.1.gz usr/share/man/man1/rombexzoz-cli.1.gz \
            usr/share/man/man1/rombexzoz-sim.1.gz usr/share/bash-completion/completions/rombexzoz-cli; do
  grep -q "\./$path\$" <<<"$contents" || { echo "missing from the package: $path"; echo "$contents"; exit 1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for dep in libqt6widgets6 qt6-qpa-plugins libc6; do
  grep -q "$dep" <<<"$depends" || { echo "not declared: $dep"; exit 1; }
done

root="$work/root"
dpkg -x "$deb" "$root"
export HOME="$work/home" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
# Whole outputs into grep (no pipe: grep -q leaves early, and the writer's
# SIGPIPE would fail the pipeline).
grep -q "rombexzoz-cli records" <<<"$("$root/usr/bin/rombexzoz-cli" --help)"
grep -q "^\.TH ROMBEXZOZ-CLI 1" <<<"$(zcat "$root/usr/share/man/man1/rombexzoz-cli.1.gz")"
bash -n "$root/usr/share/bash-completion/completions/rombexzoz-cli"
"$root/usr/bin/rombexzoz" --screenshot "$work/shot.png" >"$work/gui.log" 2>&1 || { cat "$work/gui.log"; exit 1; }
test -s "$work/shot.png" || { echo "no screenshot"; cat "$work/gui.log"; exit 1; }
echo "installed programs start"
