#!/usr/bin/env bash
# A network match of two real games under one Xvfb, each with its own port,
# scratch folder and settings. The first hosts from the multiplayer panel
# ("Start Game" tab, start) and drives off its start point; the second types
# 127.0.0.1:PORT into "Specify host:", searches, picks the session and starts.
# Both logs must show the arrival, a chat line typed on the joiner must reach
# the host, and the joiner's screen shows both tanks. Then both leave.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

if [ "${1:-}" != --inside ]; then
  bin=$(readlink -f "$1")
  src=$(readlink -f "$2")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  for side in host joiner; do
    make_game_copy "$bin" "$src" "$work/$side"
    mkdir -p "$work/$side-tmp"
  done
  shots=${KV_E2E_SHOTS:-$work/shots}
  mkdir -p "$shots"
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/multiplayer.sh" --inside "$work" "$shots"
  exit $?
fi

work=$2
shots=$3
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
# Ports of our own, away from the game's 4000 and from other runs.
host_port=$((42000 + $$ % 2000 * 2))
join_port=$((host_port + 1))

hpid= jpid=
stop_games() {
  for side in host joiner; do cp "$work/$side/Debug.LOG" "$shots/$side.log" 2>/dev/null || true; done
  for p in $hpid $jpid; do
    if kill -0 "$p" 2>/dev/null; then kill -TERM "$p" 2>/dev/null || true; fi
  done
}
trap stop_games EXIT

# start SIDE PORT: runs the game of one side; its pid goes to $started.
started=
start() {
  local side=$1 port=$2
  (cd "$work/$side" && TMPDIR=$work/$side-tmp KELVANDOR_SETTINGS=$work/$side.ini KELVANDOR_PORT=$port \
     exec ./kelvandor DEBUG) >>"$work/$side.out" 2>>"$work/$side.err" &
  started=$!
}
window_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Kelvandor$' 2>/dev/null | head -1; }
has_window() { [ -n "$(window_of "$1")" ]; }
logged() { grep -q -- "$2" "$work/$1/Debug.LOG" 2>/dev/null; }
count_logged() { grep -c -- "$2" "$work/$1/Debug.LOG" 2>/dev/null || true; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Both windows lie at (100, 100), the newer one on top: surface point (x, y)
# is screen (x + 100, y + 100).
click_at() {
  xdotool mousemove $(($1 + 100)) $(($2 + 100))
  sleep 0.15
  xdotool click 1
  sleep 0.25
}
focus() {
  xdotool windowfocus --sync "$(window_of "$1")" || true
  sleep 0.2
}

# --- The host ----------------------------------------------------------------------
start host $host_port
hpid=$started
wait_for 40 has_window "$hpid" || fail "host: no window"
wait_for 40 logged host 'ENTER -> PlayMusic' || fail "host: start-up did not finish"
sleep 0.5
focus "$hpid"
click_at 85 275          # the multiplayer icon
click_at 233 170         # the "Start Game" tab
shot host_panel
xdotool mousemove 580 510
sleep 0.3
click_at 480 400         # "Start game"
wait_for 30 logged host 'ENTER -> GetStartPoint' || fail "host: the match did not begin"
grep -q 'ErrorMsg: ' "$work/host/Debug.LOG" && fail "host: $(grep 'ErrorMsg: ' "$work/host/Debug.LOG")"
step "host plays"
# Off the start point, so the joiner who starts there sees two tanks.
xdotool keydown w
sleep 0.8
xdotool keyup w

# --- The joiner ----------------------------------------------------------------------
start joiner $join_port
jpid=$started
wait_for 40 has_window "$jpid" || fail "joiner: no window"
wait_for 40 logged joiner 'ENTER -> PlayMusic' || fail "joiner: start-up did not finish"
sleep 0.5
focus "$jpid"
click_at 85 275          # the multiplayer icon; the "Join Game" tab is in front
click_at 305 204         # "Specify host:"
xdotool type --delay 40 "127.0.0.1:$host_port"
sleep 0.3
click_at 268 234         # "Search for sessions"
sleep 1
shot joiner_sessions
grep -q 'ErrorMsg: ' "$work/joiner/Debug.LOG" && fail "joiner: $(grep 'ErrorMsg: ' "$work/joiner/Debug.LOG")"
click_at 200 272         # the first session of the list
xdotool mousemove 580 510
sleep 0.3
click_at 480 400         # "Start game"
wait_for 30 logged joiner 'ENTER -> GetStartPoint' || fail "joiner: the match did not begin"
grep -q 'ErrorMsg: ' "$work/joiner/Debug.LOG" && fail "joiner: $(grep 'ErrorMsg: ' "$work/joiner/Debug.LOG")"
step "joiner plays"

# The host greets the newcomer (its own arrival at hosting came first).
two_arrivals() { [ "$(count_logged host 'ENTER -> DXPlayAddPlayer')" -ge 2 ]; }
wait_for 20 two_arrivals || fail "host: the joiner's arrival was not reported"
logged joiner 'ENTER -> DXPlayAddPlayer' || fail "joiner: no arrival in its log"

# A chat line from the joiner reaches the host.
focus "$jpid"
xdotool key Return
sleep 0.4
xdotool type --delay 60 "hello"
sleep 0.2
xdotool key Return
wait_for 20 logged host 'CHATMSG: .*: hello' || fail "host: the chat line did not arrive"
step "chat arrived"

sleep 1
shot two_tanks
import -window "$(window_of "$jpid")" "$shots/joiner_match.png"
not_black "$shots/joiner_match.png" 100x100+350+250 || fail "joiner: nothing drawn in the middle"

# --- Leaving ---------------------------------------------------------------------------
kill -TERM "$jpid"
wait_for 30 ended "$jpid" || fail "joiner did not end"
wait "$jpid" || fail "joiner exit code $?"
jpid=
wait_for 20 logged host 'ENTER -> DXPlayDeletePlayer' || fail "host: the departure was not reported"
logged joiner 'Closing recent DXPlay connection' || fail "joiner: the session was not closed at exit"
kill -TERM "$hpid"
wait_for 30 ended "$hpid" || fail "host did not end"
wait "$hpid" || fail "host exit code $?"
hpid=
echo PASS
