#!/usr/bin/env bash
# Starts the program in its working directory; builds that directory from
# install/default/ only when it does not exist yet, so user data is kept.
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
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kein Bildschirm gefunden: Start mit VNC auf 127.0.0.1:5900 (z. B. 'vncviewer 127.0.0.1:5900')."
  export QT_QPA_PLATFORM="vnc:addr=127.0.0.1:port=5900:size=800x600"
fi
exec "$exe"
