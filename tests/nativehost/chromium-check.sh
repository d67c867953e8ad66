#!/usr/bin/env bash
# Checks with a real Chromium that a browser can start PondrelNativeHost and get its answer: a
# throw-away extension, allowed by a manifest in a temporary profile, sends "desktopStatus" and posts
# the reply to a local listener. Runs on a session bus of its own; with "running", something holds
# Pondrel's bus name meanwhile. Exits 0 on the expected reply, 77 when Chromium is not installed.
# Usage: chromium-check.sh PATH_TO_PondrelNativeHost running|not-running
set -euo pipefail
if [[ -z "${PONDREL_CHROMIUM_CHECK_BUS:-}" ]]; then
  export PONDREL_CHROMIUM_CHECK_BUS=1
  exec dbus-run-session -- "$0" "$@"
fi
host=$(realpath "$1")
expect_running=false; [[ ${2:-} == running ]] && expect_running=true
command -v chromium >/dev/null || { echo "chromium not installed: check skipped"; exit 77; }

work=$(mktemp -d /tmp/pondrel-chromium-check.XXXXXX)
pids=()
cleanup() {
  local p; for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done  # helpers may still be writing
}
trap cleanup EXIT

# The extension's identifier follows from its public key: the first 32 hex digits of its SHA-256,
# written with the letters a to p.
openssl genrsa -out "$work/key.pem" 2048 2>/dev/null
openssl rsa -in "$work/key.pem" -pubout -outform DER -out "$work/key.der" 2>/dev/null
key=$(base64 -w0 "$work/key.der")
id=$(sha256sum "$work/key.der" | cut -c1-32 | tr '0-9a-f' 'a-p')

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/extension" "$work/profile/NativeMessagingHosts"
cat >"$work/extension/manifest.json" <<JSON
{"manifest_version": 3, "name": "Pondrel check", "version": "1", "key": "$key",
 "permissions": ["nativeMessaging"], "host_permissions": ["http://127.0.0.1/*"],
 "background": {"service_worker": "worker.js"}}
JSON
cat >"$work/extension/worker.js" <<JS
chrome.runtime.sendNativeMessage("com.quorrin.pondrel", {type: "desktopStatus"}, (reply) => {
  const body = reply ? JSON.stringify(reply) : "error: " + chrome.runtime.lastError.message;
  fetch("http://127.0.0.1:$port/reply", {method: "POST", body});
});
JS
cat >"$work/profile/NativeMessagingHosts/com.quorrin.pondrel.json" <<JSON
{"allowed_origins": ["chrome-extension://$id/"], "description": "Pondrel desktop status for the Pondrel browser extension",
 "name": "com.quorrin.pondrel", "path": "$host", "type": "stdio"}
JSON

python3 - "$port" "$work/reply" <<'PY' &
import http.server, sys
port, out = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        open(out, "wb").write(body)
        self.send_response(204); self.end_headers()
    def log_message(self, *args): pass
http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
PY
pids+=($!)

if $expect_running; then
  /usr/bin/python3 -c '
import dbus, sys, time
dbus.SessionBus().request_name("com.quorrin.velmorith", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("held", flush=True); time.sleep(120)' >"$work/holder" &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q held "$work/holder" 2>/dev/null && break; sleep 0.05; done
fi

sandbox=(); [[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
chromium --headless=new "${sandbox[@]}" --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --password-store=basic --user-data-dir="$work/profile" \
  --disable-extensions-except="$work/extension" --load-extension="$work/extension" about:blank \
  >"$work/chromium.log" 2>&1 &
pids+=($!)

for _ in $(seq 1 300); do [[ -s $work/reply ]] && break; sleep 0.1; done
reply=$(cat "$work/reply" 2>/dev/null || true)
echo "reply: ${reply:-none}"
python3 -c '
import json, sys
reply = json.loads(sys.argv[1])
assert set(reply) == {"running", "host"}, reply
assert reply["host"] == "com.quorrin.pondrel" and reply["running"] is (sys.argv[2] == "true"), reply
' "$reply" "$expect_running" || { echo "no well-formed reply; Chromium said:"; tail -20 "$work/chromium.log"; exit 1; }
