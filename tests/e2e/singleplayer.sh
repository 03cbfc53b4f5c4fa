#!/usr/bin/env bash
# A single-player game played like a person would, under Xvfb: the menu, the
# single-player panel (3 bots, frag limit 5), a level, a tank on the options
# page, "Start game"; in the match drive, turn, aim and fire for a few seconds;
# ESC then ENTER back to the menu; close. A second start shows the panel
# values chosen before.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

if [ "${1:-}" != --inside ]; then
  run_inside_xvfb "$here/singleplayer.sh" "$1" "$2"
  exit $?
fi

work=$2
shots=$3
game=$work/game
log=$game/Debug.LOG
export TMPDIR=$work/tmp KELVANDOR_SETTINGS=$work/settings.ini SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software

pid=
stop_game() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid" 2>/dev/null || true; fi
}
trap stop_game EXIT

ended() { ! kill -0 "$pid" 2>/dev/null; }
logged() { grep -q "$1" "$log" 2>/dev/null; }
# The window lies at (100, 100): surface point (x, y) is screen (x + 100, y + 100).
click_at() {
  xdotool mousemove $(($1 + 100)) $(($2 + 100))
  sleep 0.15
  xdotool click 1
  sleep 0.25
}

start_game() {
  (cd "$game" && exec ./kelvandor DEBUG) 2>>"$work/game.err" &
  pid=$!
  wait_for 40 have_window || fail "no window"
  wait_for 40 logged 'ENTER -> PlayMusic' || fail "start-up did not finish"
  sleep 0.5
  wid=$(window_id)
  xdotool windowfocus --sync "$wid" || true
}

stop_and_wait() {
  kill -TERM "$pid"
  wait_for 30 ended || fail "game did not end on the close request"
  wait "$pid" || fail "exit code $?"
  pid=
}

# --- The menu and its panels ------------------------------------------------------
start_game
step "menu up"
shot menu
not_black "$shots/menu.png" 640x480+100+100 || fail "no menu picture"

click_at 85 185          # the single-player icon
# Frag limit 20 -> 5: fifteen presses on the spin edit's minus button.
for _ in $(seq 15); do click_at 292 244; done
# Number of bots: the default 3 stays; one plus and one minus prove the buttons.
click_at 310 187
click_at 292 187
click_at 335 214         # the level drop-down opens
click_at 300 256         # a line further down the list
shot sppanel

click_at 85 365          # the options icon
shot options
click_at 160 175         # the "Player" tab
click_at 220 269         # the second tank of the tank list
shot tank_chosen
wait_for 10 logged 'ENTER -> LoadTank ' || fail "choosing a tank did not load its preview"
click_at 85 185          # back to the single-player panel
shot options_done

# --- The match ------------------------------------------------------------------
xdotool mousemove 580 510
sleep 0.5
click_at 480 400         # "Start game"
wait_for 30 logged 'ENTER -> StartGame' || fail "the start click did not start a game"
wait_for 30 logged 'ENTER -> LoadLevel ' || fail "no level loaded"
wait_for 30 logged 'ENTER -> GetStartPoint' || fail "nobody was placed"
# HUD: frag skull and health icons at the top right of the 640 x 480 match,
# the weapon box at the top left, the local tank in the middle.
hud_shown() { shot match && not_black "$shots/match.png" 50x90+670+102; }
wait_for 60 hud_shown || fail "no HUD icons at the top right"
step "match running"
not_black "$shots/match.png" 48x48+103+103 || fail "no weapon box"
not_black "$shots/match.png" 40x40+400+320 || fail "nothing drawn in the middle"

xdotool mousemove 520 240
xdotool keydown w
sleep 1.2
xdotool keydown d
sleep 0.6
xdotool keyup d
xdotool mousedown 1
sleep 1.5
xdotool mouseup 1
xdotool keyup w
xdotool key 2            # grenade (none left: the tank moves on by itself)
sleep 0.5
shot driving
step "drove and fired"

xdotool key Escape
sleep 0.3
shot exit_prompt
# ENTER first respawns a tank that the bots destroyed meanwhile; the prompt stays.
left=no
for _ in 1 2 3 4 5; do
  xdotool key Return
  if wait_for 5 logged 'ENTER -> ExitGame'; then left=yes; break; fi
done
[ "$left" = yes ] || fail "ESC, ENTER did not leave the match"
sleep 1
shot back_to_menu
step "back on the menu"
stop_and_wait
grep -q '^SPFraglimit=5' "$work/settings.ini" || fail "frag limit 5 not saved: $(grep SPFraglimit "$work/settings.ini")"
grep -q '^SPBotCount=3' "$work/settings.ini" || fail "bot count not saved"
level=$(grep '^SPLevel=' "$work/settings.ini" | cut -d= -f2)
[ -n "$level" ] && [ "$level" != 0 ] || fail "level choice not saved: $(tr "\n" " " <"$work/settings.ini")"
grep -q '^Tank=1' "$work/settings.ini" || fail "tank choice not saved"

# --- A second start keeps the values -------------------------------------------
: >"$log"
start_game
shot second_menu
stop_and_wait
grep -q '^SPFraglimit=5' "$work/settings.ini" || fail "the second start lost the frag limit"
grep -q "^SPLevel=$level" "$work/settings.ini" || fail "the second start lost the level"
grep -q '^Tank=1' "$work/settings.ini" || fail "the second start lost the tank"
echo PASS
