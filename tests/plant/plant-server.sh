#!/usr/bin/env bash
# A private PostgreSQL server for the plant tests and benchmark: no TCP
# port, its socket in a short folder under /tmp (socket paths are limited
# to 107 bytes), run by an unprivileged user (initdb refuses root: as root
# the server runs as nobody).
#   plant-server.sh setup STATE     initdb and start; STATE/conninfo tells
#                                   the tests how to connect
#   plant-server.sh stop STATE      stops it (the data stays)
#   plant-server.sh start STATE     starts it again
#   plant-server.sh cleanup STATE   stops it and removes everything
# Without the server's programs setup says so and leaves no STATE/conninfo:
# the tests then skip. PLANT_FSYNC=on keeps fsync on (the benchmark).
set -euo pipefail
command="${1:?usage: plant-server.sh setup|stop|start|cleanup STATE}"
state="${2:?usage: plant-server.sh setup|stop|start|cleanup STATE}"

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

pg_ctl_run() {
  local base bindir
  base="$(cat "$state/base")"
  bindir="$(cat "$state/bindir")"
  as_server "$bindir/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $base -c fsync=${PLANT_FSYNC:-off} -c max_connections=60" "$@"
}

case "$command" in
  setup)
    rm -rf "$state"
    mkdir -p "$state"
    bindir="$(pg_config --bindir 2>/dev/null || true)"
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
      echo "plant-server.sh: no PostgreSQL server programs (initdb, pg_ctl from pg_config --bindir):" \
           "the plant tests skip (scripts/setup installs postgresql)" >&2
      exit 0
    fi
    base="$(mktemp -d /tmp/rzpg.XXXXXX)"
    echo "$bindir" >"$state/bindir"
    echo "$base" >"$state/base"
    [ "$(id -u)" -eq 0 ] && chown nobody "$base"
    as_server "$bindir/initdb" -D "$base/data" -A trust -U postgres -E UTF8 --locale=C --no-sync >"$base/initdb.log" 2>&1 ||
      { cat "$base/initdb.log" >&2; exit 1; }
    pg_ctl_run start >/dev/null
    echo "host=$base dbname=postgres user=postgres" >"$state/conninfo"
    echo "plant-server.sh: PostgreSQL on $base"
    ;;
  stop) pg_ctl_run -m fast stop >/dev/null ;;
  start) pg_ctl_run start >/dev/null ;;
  cleanup)
    [ -f "$state/base" ] || { rm -rf "$state"; exit 0; }
    base="$(cat "$state/base")"
    pg_ctl_run -m immediate stop >/dev/null 2>&1 || true
    case "$base" in /tmp/rzpg.*) rm -rf "$base" ;; esac
    rm -rf "$state"
    ;;
  *) echo "plant-server.sh: unknown command $command" >&2; exit 2 ;;
esac
