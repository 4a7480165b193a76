#!/usr/bin/env bash
# web_test.sh where npm cannot reach its registry: it must give up at once with the
# reason and skip (77), not spend minutes on npm's retries. The registry here is a server
# of the test's own on the loopback address, which either drops every request it is
# sent or takes the connection and never answers; npm's cache is an empty folder, so
# nothing can come from it. web_test.sh runs from a copy with no node_modules.
#   tests/web/npm_unreachable_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "npm unreachable test skipped: $*"
  exit 77
}
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"
command -v setsid >/dev/null 2>&1 || skip "setsid is not installed"
command -v em++ >/dev/null 2>&1 || skip "emscripten is not installed, so web_test.sh stops before npm"

scratch=$(mktemp -d)
registry=
cleanup() {
  if [ -n "$registry" ]; then
    kill "$registry" 2>/dev/null
    wait "$registry" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The registry that never serves: MODE drop reads each request and closes the
# connection, writing the request's path to the log; MODE silent holds every connection
# open without a word. It ends on its own after a while, whatever happens.
cat >"$scratch/registry.py" <<'EOF'
import socket, sys, threading, time
mode, log_path, port_path = sys.argv[1:4]
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(128)
with open(port_path + ".new", "w") as f:
    f.write(str(listener.getsockname()[1]))
import os
os.rename(port_path + ".new", port_path)
held = []
def serve(connection):
    connection.settimeout(10)
    request = b""
    try:
        while b"\r\n" not in request:
            piece = connection.recv(4096)
            if not piece:
                break
            request += piece
    except OSError:
        pass
    with open(log_path, "a") as log:
        log.write(request.split(b"\r\n", 1)[0].decode("latin1") + "\n")
    if mode == "drop":
        connection.close()
    else:
        held.append(connection)
listener.settimeout(1)
end = time.monotonic() + 600
while time.monotonic() < end:
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        continue
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
EOF

# A bound far above what giving up at once takes, and far below npm's own patience
# (minutes of retries, and five minutes for an answer that never comes).
bound_seconds=120
failed=0
for mode in drop silent; do
  rm -rf "$scratch/copy" "$scratch/cache" "$scratch/home" "$scratch/port" "$scratch/requests"
  mkdir -p "$scratch/copy/tests/web" "$scratch/cache" "$scratch/home"
  cp "$here/web_test.sh" "$here/package.json" "$here/package-lock.json" "$scratch/copy/tests/web/"
  python3 "$scratch/registry.py" "$mode" "$scratch/requests" "$scratch/port" &
  registry=$!
  for ((tries = 0; tries < 100; tries++)); do
    [ -f "$scratch/port" ] && break
    sleep 0.1
  done
  port=$(cat "$scratch/port")
  # No user's or machine's npm settings, proxy or cache reach the run. It runs in a
  # process group of its own, so that at the bound npm goes with it.
  env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY \
    HOME="$scratch/home" npm_config_userconfig="$scratch/home/npmrc" \
    npm_config_globalconfig="$scratch/home/npmrc-global" \
    npm_config_registry="http://127.0.0.1:$port/" npm_config_cache="$scratch/cache" \
    npm_config_noproxy='*' npm_config_proxy= npm_config_https_proxy= \
    setsid "$scratch/copy/tests/web/web_test.sh" /bin/false "$scratch" >"$scratch/output" 2>&1 &
  run=$!
  for ((waited = 0; waited < bound_seconds * 10; waited++)); do
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$run" 2>/dev/null; then
    kill -KILL -- "-$run" 2>/dev/null
    wait "$run" 2>/dev/null
    status=124
  else
    wait "$run"
    status=$?
  fi
  output=$(cat "$scratch/output")
  kill "$registry" 2>/dev/null
  wait "$registry" 2>/dev/null
  registry=
  last=$(printf '%s\n' "$output" | tail -n 1)
  # What npm asked for, most often first; a connection that asked nothing is no ask.
  requests=$(grep -v '^$' "$scratch/requests" 2>/dev/null | sort | uniq -c | sort -rn)
  echo "registry that does not answer ($mode): status $status: $last"
  if [ "$status" -eq 124 ]; then
    echo "  FAIL: web_test.sh still waited on npm after $bound_seconds s"
    failed=1
  elif [ "$status" -ne 77 ]; then
    echo "  FAIL: web_test.sh should skip with 77; it said:"
    printf '%s\n' "$output" | sed 's/^/    /'
    failed=1
  elif ! [[ "$last" =~ ^"web tests skipped: npm "[^:]+": ".+ ]]; then
    echo "  FAIL: the skip does not give npm's reason: $last"
    failed=1
  fi
  [ -n "$requests" ] || { echo "  FAIL: npm asked the registry nothing"; failed=1; }
  # npm asks for each package once; a second ask is a retry.
  if [ "$mode" = drop ] && [ -n "$requests" ] && [ "$(echo "$requests" | head -n 1 | awk '{print $1}')" -gt 1 ]; then
    echo "  FAIL: npm asked again for what it could not have:"
    echo "$requests" | head -n 3 | sed 's/^/    /'
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "FAILED"
  exit 1
fi
echo "npm unreachable: passed"
