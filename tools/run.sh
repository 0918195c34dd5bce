#!/usr/bin/env bash
# Starts the program in its working directory; builds that directory from
# install/default/ only when it does not exist yet, so user data is kept.
#
# With no display the program gets one of its own: an X server in memory (Xvfb) on a free
# display number, a window manager (openbox, when installed; the program starts once it
# manages the screen) and a VNC server (x11vnc) that listens on the loopback interface only, so
# the program is reachable from this machine and from nowhere else. All three end when the
# program ends.
# VNC_PORT (default: the first free port from 5900 on) and VNC_SIZE (default 1024x768)
# choose the port and the screen size.
set -euo pipefail
build="$1"; work="$2"
if [ ! -x "$build/zev_rodod" ]; then
  echo "Das Programm ist noch nicht gebaut: der Start-Teilbereich fehlt noch."
  echo "(The start-up subsystem is not built yet; nothing to run.)"
  exit 0
fi
if [ ! -d "$work" ]; then
  "$build/zevtool" mkdata install/default "$work"
fi
exe="$(cd "$build" && pwd)/zev_rodod"
cd "$work"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$exe"
fi

for tool in Xvfb x11vnc xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "Kein Bildschirm gefunden und $tool fehlt: bitte tools/install-deps.sh ausführen." >&2
    exit 1
  fi
done

pids=()
logs="$(mktemp -d /tmp/zev_run.XXXXXX)"
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
mkfifo "$logs/displayfd"
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${VNC_SIZE:-1024x768}x24" 3>"$logs/displayfd" \
  >"$logs/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 60 number <"$logs/displayfd" || true
if [ -z "${number:-}" ]; then
  echo "Der X-Bildschirm (Xvfb) ließ sich nicht starten:" >&2
  cat "$logs/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

# Runs the check "$@" until it succeeds, for at most $1 seconds and while the process $2 runs.
wait_for() {
  local deadline=$((SECONDS + $1)) pid="$2"
  shift 2
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.1
  done
}

# A window manager announces itself on the root window: _NET_SUPPORTING_WM_CHECK names a
# window of its own that carries the same property naming itself.
wm_window() { xprop "$@" -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.* # \(0x[0-9a-f]*\)$/\1/p'; }
wm_manages() {
  local id
  id="$(wm_window -root)"
  [ -n "$id" ] && [ "$(wm_window -id "$id")" = "$id" ]
}

# The program starts once the window manager manages the screen: one that takes over a window
# already shown keeps the keyboard on its own window, and the program would take no keys.
if command -v openbox >/dev/null; then
  openbox >"$logs/openbox.log" 2>&1 &
  pids+=($!)
  if ! wait_for 60 "${pids[-1]}" wm_manages; then
    echo "Die Fensterverwaltung (openbox) hat den Bildschirm $DISPLAY nicht binnen 60 s übernommen:" >&2
    cat "$logs/openbox.log" >&2
    exit 1
  fi
fi

if [ -n "${VNC_PORT:-}" ]; then portarg=(-rfbport "$VNC_PORT"); else portarg=(-autoport 5900); fi
x11vnc -display "$DISPLAY" -localhost "${portarg[@]}" -forever -shared -nopw -quiet \
  >"$logs/x11vnc.out" 2>"$logs/x11vnc.log" &
pids+=($!)
# x11vnc names its port on a line "PORT=5900" once it listens.
vnc_port() { port="$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$logs/x11vnc.out")"; [ -n "$port" ]; }
if ! wait_for 60 "${pids[-1]}" vnc_port; then
  echo "Der VNC-Server (x11vnc) ließ sich nicht binnen 60 s starten:" >&2
  cat "$logs/x11vnc.log" >&2
  exit 1
fi

echo "Kein Bildschirm gefunden: das Programm läuft auf einem eigenen Bildschirm ($DISPLAY),"
echo "per VNC nur von diesem Rechner aus erreichbar: 127.0.0.1:$port"
echo "(z. B. 'vncviewer 127.0.0.1:$port'; von einem anderen Rechner über einen SSH-Tunnel:"
echo " 'ssh -L $port:127.0.0.1:$port <dieser Rechner>', dann 'vncviewer 127.0.0.1:$port')."
status=0
"$exe" || status=$?
exit "$status"
