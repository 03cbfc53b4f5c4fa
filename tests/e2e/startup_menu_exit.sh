#!/usr/bin/env bash
# The real game under Xvfb. First run (no switches, full screen): the credits
# text shows, one click brings the intro picture, a second click the menu;
# a close request ends the game and writes the settings. Second run ("DEBUG",
# a window, the menu first): the debug log holds the start-up lines and, after
# the close request, the exit lines in order; the settings file holds the
# twelve values.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

if [ "${1:-}" != --inside ]; then
  run_inside_xvfb "$here/startup_menu_exit.sh" "$1" "$2"
  exit $?
fi

work=$2
shots=$3
game=$work/game
export TMPDIR=$work/tmp KELVANDOR_SETTINGS=$work/settings.ini SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software

pid=
stop_game() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid" 2>/dev/null || true; fi
}
trap stop_game EXIT

# Waits until the screen differs from picture $1 (the game drew something new).
changed_from() {
  import -window root "$shots/now.png"
  local diff
  diff=$(/usr/bin/convert "$shots/$1.png" "$shots/now.png" -compose difference -composite -colorspace gray \
         -format '%[mean]' info:)
  awk -v d="$diff" 'BEGIN { exit !(d > 50) }'
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

# --- Run 1: credits, intro, menu ------------------------------------------------
(cd "$game" && exec ./kelvandor) 2>"$work/run1.err" &
pid=$!
wait_for 40 have_window || fail "no window"
step "window up"
wid=$(window_id)
# The credits lines lie around the middle of the screen, nothing in the corner.
credits_shown() { shot credits && not_black "$shots/credits.png" 600x200+212+250; }
wait_for 40 credits_shown || fail "no credits text"
step "credits shown"
[ "$(region_mean "$shots/credits.png" 100x100+0+0)" = 0 ] || fail "credits screen not black around the text"
xdotool windowfocus --sync "$wid" || true
xdotool mousemove 512 384 click 1
wait_for 30 changed_from credits || fail "first click did not bring the intro picture"
shot intro
step "intro shown"
xdotool click 1
wait_for 30 changed_from intro || fail "second click did not bring the menu"
sleep 0.3
shot menu
step "menu shown"
kill -TERM "$pid"
wait_for 30 ended || fail "game did not end on the close request"
wait "$pid" || fail "exit code $?"
pid=
step "first run ended"
[ ! -e "$game/Debug.LOG" ] || fail "a log was written without DEBUG"
grep -q '^Name=' "$work/settings.ini" || fail "settings not written at exit"

# --- Run 2: DEBUG, the log ------------------------------------------------------
rm -f "$work/settings.ini"
(cd "$game" && exec ./kelvandor DEBUG) 2>"$work/run2.err" &
pid=$!
wait_for 40 have_window || fail "no window in DEBUG"
log=$game/Debug.LOG
menu_frames() { grep -q 'ENTER -> PlayMusic' "$log" 2>/dev/null; }
wait_for 40 menu_frames || fail "start-up did not finish"
step "debug start-up done"
menu_shown() { shot debug_menu && not_black "$shots/debug_menu.png" 640x480+0+0; }
wait_for 30 menu_shown || fail "no menu in the window"
kill -TERM "$pid"
wait_for 30 ended || fail "game did not end on the close request"
wait "$pid" || fail "exit code $?"
pid=

step "second run ended"
tr -d '\r' <"$log" >"$work/log.txt"
# The wanted lines, in this order (others may lie between).
check_order() {
  local at=0 line n
  while IFS= read -r line; do
    n=$(awk -v from="$at" -v want="$line" 'NR > from && index($0, want) == 1 { print NR; exit }' "$work/log.txt")
    [ -n "$n" ] || fail "log line missing or out of order: $line"
    at=$n
  done
}
check_order <<'LINES'
Session Start 
ENTER -> FormCreate
ENTER -> SetWindowMode
ENTER -> SetSurfaceSize 800,600
ENTER -> LoadVariables
ENTER -> SetSurfaceSize 640,480
ENTER -> LoadRessoucres
Load Graphics
-> Using archive Graphics.DAT
Load Sounds
Using archive Sounds.DAT
Load Music
Using archive Music.DAT
ENTER -> LoadRegistrySettings
ENTER -> PlayMusic
Deleting tempoary MOD-files
Closing recent DXPlay connection
ENTER -> SaveRegistrySettings
Session End (FormCloseQuery) 
LINES
tail -n 2 "$work/log.txt" | grep -qx -- '-' || fail "log does not end with the separators"
[ "$(tail -n 3 "$work/log.txt" | head -1 | cut -c1-29)" = "Session End (FormCloseQuery) " ] || fail "session end not before the separators"
grep -q $'\r$' "$log" || fail "log lines do not end in CR LF"

for name in Name Res Tank NoSpeech NoSound NoMusic SPBotCount SPFraglimit SPLevel MaxPlayers MPFraglimit MPLevel; do
  grep -q "^$name=" "$work/settings.ini" || fail "settings lack $name"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "scratch folder left behind: $(ls -A "$work/tmp")"
echo PASS
