#!/usr/bin/env bash
# Without graphics (neither the folder nor the archive) the game says that
# files are missing and ends at once with exit code 0. Without a display the
# message goes to stderr.
set -euo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
src=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_game_copy "$bin" "$src" "$work/game"
rm -rf "$work/game/Graphics.DAT" "$work/game/Graphics"

start=$(date +%s%N)
set +e
(cd "$work/game" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy TMPDIR="$work" \
   KELVANDOR_SETTINGS="$work/settings.ini" timeout 10 ./kelvandor DEBUG) >"$work/out" 2>"$work/err"
code=$?
set -e
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "exit code $code after $elapsed_ms ms"
cat "$work/err"
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "Some needed files are missing" "$work/err" || fail "no message on stderr"
[ ! -e "$work/game/Debug.LOG" ] || fail "a log was written before the check"
[ ! -e "$work/settings.ini" ] || fail "settings were written"
echo PASS
