#!/usr/bin/env bash
# Starts or stops a Firebird server on loopback for the database test suite,
# without systemd. The SYSDBA password is made up per run and handed to the
# tests through the environment only.
#   firebird-server.sh start STATEFILE   -> writes PID, PASSWORD, DIR into STATEFILE
#   firebird-server.sh stop STATEFILE
set -euo pipefail
cmd=${1:?start or stop}
state=${2:?state file}
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
RUN=()
[ "$(id -u)" -ne 0 ] && RUN=(sudo)

case "$cmd" in
start)
  # The package may have started its own server; ours needs the security
  # database offline for a moment, so that one is stopped first.
  if pgrep -x firebird >/dev/null 2>&1 && [ -x /etc/init.d/firebird3.0 ]; then
    "${RUN[@]}" /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
    sleep 1
  fi
  if pgrep -x firebird >/dev/null 2>&1; then
    echo "A Firebird server is already running; stop it first (the security database must be edited offline)." >&2
    exit 1
  fi
  password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
  # With the server down the security database opens embedded.
  echo "create or alter user SYSDBA password '${password}' using plugin Srp; commit;" \
    | "${RUN[@]}" isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null
  "${RUN[@]}" chown firebird:firebird "$SECURITY_DB"
  dir=$(mktemp -d /tmp/shelfwise-fbserver.XXXXXX)
  "${RUN[@]}" chown firebird:firebird "$dir"
  "${RUN[@]}" chmod 770 "$dir"
  # Embedded test runs as root leave root-owned lock files behind; the server
  # needs its own.
  "${RUN[@]}" mkdir -p /tmp/firebird && "${RUN[@]}" chmod 1777 /tmp/firebird || true
  "${RUN[@]}" runuser -u firebird -- /usr/sbin/firebird >"$dir.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 50); do
    if echo "quit;" | ISC_PASSWORD="$password" isql-fb -q -user SYSDBA "localhost:$SECURITY_DB" >/dev/null 2>&1; then
      break
    fi
    sleep 0.2
  done
  printf 'PID=%s\nPASSWORD=%s\nDIR=%s\n' "$pid" "$password" "$dir" >"$state"
  chmod 600 "$state"
  ;;
stop)
  [ -f "$state" ] || exit 0
  # shellcheck disable=SC1090
  . "$state"
  # The server is no child of the run that started it, so no timing of the
  # run counts its processor time: say it.
  for server in $(pgrep -x -P "$PID" firebird 2>/dev/null); do
    awk -v hz="$(getconf CLK_TCK)" '{ printf "== Firebird server: %.1f CPU-s\n", ($14 + $15 + $16 + $17) / hz }' \
      "/proc/$server/stat" 2>/dev/null || true
  done
  # runuser forks the server as a child: stop the whole group it heads.
  "${RUN[@]}" pkill -TERM -P "$PID" 2>/dev/null || true
  "${RUN[@]}" kill -TERM "$PID" 2>/dev/null || true
  for _ in $(seq 1 50); do
    pgrep -x firebird >/dev/null 2>&1 || break
    sleep 0.2
  done
  "${RUN[@]}" rm -rf "$DIR" "$DIR.log"
  rm -f "$state"
  ;;
esac
