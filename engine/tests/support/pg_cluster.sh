#!/bin/sh
# A throw-away PostgreSQL cluster for the ODBC mirror tests.
#   pg_cluster.sh start STATE_DIR   initdb into a new temporary folder, start
#                                   it on a free port of 127.0.0.1, write the
#                                   ODBC connection text to STATE_DIR/connect.txt
#   pg_cluster.sh stop STATE_DIR    stop it and remove its folder
# PostgreSQL refuses to run as root: as root the cluster runs as `nobody`.
set -eu
action=$1
state=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server programs not found" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state/cluster" ] || return 0
  dir=$(cat "$state/cluster")
  as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  rm -f "$state/cluster" "$state/connect.txt"
}

case "$action" in
  start)
    mkdir -p "$state"
    stop
    dir=$(mktemp -d /tmp/vx_pg.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    echo "$dir" >"$state/cluster"
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U vexlane -E UTF8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    printf 'DRIVER={PostgreSQL ANSI};Server=127.0.0.1;Port=%s;Database=postgres;UID=vexlane;' "$port" \
      >"$state/connect.txt"
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
