#!/usr/bin/env bash
# Starts the program in its working directory; builds that directory from
# install/default/ only when it does not exist yet, so user data is kept.
#
# With no display the program gets one of its own: an X server in memory (Xvfb) on a free
# display number, a window manager (openbox, when installed) and a VNC server (x11vnc) that
# listens on the loopback interface only, so the program is reachable from this machine and
# from nowhere else. All three end when the program ends.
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

for tool in Xvfb x11vnc; do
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
read -r -t 30 number <"$logs/displayfd" || true
if [ -z "${number:-}" ]; then
  echo "Der X-Bildschirm (Xvfb) ließ sich nicht starten:" >&2
  cat "$logs/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

if command -v openbox >/dev/null; then
  openbox >"$logs/openbox.log" 2>&1 &
  pids+=($!)
fi

if [ -n "${VNC_PORT:-}" ]; then portarg=(-rfbport "$VNC_PORT"); else portarg=(-autoport 5900); fi
x11vnc -display "$DISPLAY" -localhost "${portarg[@]}" -forever -shared -nopw -quiet \
  >"$logs/x11vnc.out" 2>"$logs/x11vnc.log" &
pids+=($!)
# x11vnc names its port on a line "PORT=5900" once it listens.
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$logs/x11vnc.out")"
  [ -n "$port" ] && break
  if ! kill -0 "${pids[-1]}" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "Der VNC-Server (x11vnc) ließ sich nicht starten:" >&2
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
