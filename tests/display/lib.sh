# Shared by the display replays (sourced): a display as a person's desktop has it (Xvfb, the
# openbox window manager), the scenario driver playing the program's real windows there, and
# the display's own tools (xdotool, xrandr) as the person's hands, run by the scenarios' `shell`
# steps. Everything started here is stopped when the replay ends.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD=${BUILD_DIR:-$ROOT/build}
export PATH="$HERE:$PATH"
STARTED=()
WMCONF=""
stop_display() {
  local p
  for ((i = ${#STARTED[@]} - 1; i >= 0; i--)); do
    p=${STARTED[i]}
    kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true
  done
  [ -z "$WMCONF" ] || rm -rf "$WMCONF"
  return 0
}
trap stop_display EXIT

need_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "$(basename "$0"): $t is missing (scripts/setup installs it)" >&2; exit 2; }
  done
  [ -x "$BUILD/bin/vorn11_drive" ] || { echo "$(basename "$0"): no $BUILD/bin/vorn11_drive; build first" >&2; exit 2; }
}

# The number of a display with no socket and no lock, from $1 on.
free_display() {
  local n=$1
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

# Starts an X server (the command after the display's number) and waits for its socket.
start_server() {
  local n=$1
  shift
  "$@" >/dev/null 2>&1 &
  STARTED+=($!)
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "${STARTED[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "$(basename "$0"): the display :$n did not start" >&2
  exit 2
}

# display WxH [resizable]: a screen of that size with openbox on it, DISPLAY set to it. A
# resizable one is a nested server (Xephyr) inside a larger Xvfb, whose size xrandr changes as
# a person's display settings do (Xvfb's own screen keeps its size).
display() {
  local size=$1 mode=${2:-}
  need_tools Xvfb openbox xdotool xwininfo xprop
  local n
  n=$(free_display 90)
  if [ "$mode" = resizable ]; then
    need_tools Xephyr xrandr
    start_server "$n" Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp
    local m
    m=$(free_display $((n + 1)))
    start_server "$m" env DISPLAY=":$n" Xephyr ":$m" -screen "$size" -resizeable -nolisten tcp -no-host-grab
    export DISPLAY=":$m"
  else
    start_server "$n" Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp
    export DISPLAY=":$n"
  fi
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  # openbox with its own empty configuration folder: no user's settings, no autostart.
  WMCONF=$(mktemp -d)
  XDG_CONFIG_HOME="$WMCONF" openbox --sm-disable >/dev/null 2>&1 &
  STARTED+=($!)
  sleep 1
  kill -0 "${STARTED[-1]}" 2>/dev/null || { echo "$(basename "$0"): openbox did not start" >&2; exit 2; }
}

# replay SCENARIO...: the driver plays the scenarios on the program's real windows there.
replay() {
  LC_ALL=C.UTF-8 "$BUILD/bin/vorn11_drive" --gui "$@"
}
