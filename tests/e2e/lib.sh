# Helpers for the end-to-end scripts.

export MAGICK_THREAD_LIMIT=1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

step() { echo "[$SECONDS s] $*"; }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# A copy of the generated game folder with the binary under test.
make_game_copy() {
  local bin=$1 src=$2 dest=$3
  mkdir -p "$dest"
  local item
  for item in "$src"/*; do
    [ "$(basename "$item")" = kelvandor ] && continue
    cp -r "$item" "$dest/"
  done
  cp "$bin" "$dest/kelvandor"
}

# Mean brightness (0..1) of a region WxH+X+Y of a picture.
region_mean() {
  /usr/bin/convert "$1" -crop "$2" +repage -colorspace gray -format '%[mean]' info:
}

# True when the picture has a region brighter than black.
not_black() {
  awk -v m="$(region_mean "$1" "$2")" 'BEGIN { exit !(m > 50) }'
}

# The game's window (no window manager: the first visible one named Kelvandor).
window_id() { xdotool search --onlyvisible --name '^Kelvandor$' 2>/dev/null | head -1; }
have_window() { [ -n "$(window_id)" ]; }
# A screenshot of the whole screen into the folder $shots.
shot() { import -window root "$shots/$1.png"; }

# run_inside_xvfb SCRIPT BIN SRC: copies the game folder SRC with the binary
# BIN into a fresh work folder and runs `SCRIPT --inside WORK SHOTS` under
# Xvfb; the work folder is removed afterwards.
run_inside_xvfb() {
  local script=$1 bin src work shots status
  bin=$(readlink -f "$2")
  src=$(readlink -f "$3")
  work=$(mktemp -d)
  make_game_copy "$bin" "$src" "$work/game"
  mkdir -p "$work/tmp"
  shots=${KV_E2E_SHOTS:-$work/shots}
  mkdir -p "$shots"
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$script" --inside "$work" "$shots" || status=$?
  rm -rf "$work"
  return $status
}
