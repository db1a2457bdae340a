#!/usr/bin/env bash
# tessaro-cli export on a terminal: the progress line, and Ctrl+C in the middle of the export,
# which must end with exit code 130, leave the previous target as it was and no other file.
# Usage: TESSARO_CLI=path/to/tessaro-cli TESSARO_GEN=path/to/gen_catalog cli_interrupt_test.sh
set -uo pipefail
cli=${TESSARO_CLI:?}
gen=${TESSARO_GEN:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$gen" --version 5 --articles 300000 --out "$tmp/cat" >/dev/null 2>&1 || exit 1

/usr/bin/python3 - "$cli" "$tmp" <<'PY'
import os, pty, signal, subprocess, sys, time
cli, tmp = sys.argv[1], sys.argv[2]
failures = []
for fmt in ("xlsx", "csv"):
    folder = f"{tmp}/{fmt}"
    os.makedirs(folder)
    target = f"{folder}/ziel.{fmt}"
    with open(target, "wb") as f:
        f.write(b"alt")
    master, slave = pty.openpty()
    p = subprocess.Popen([cli, "export", f"{tmp}/cat/DATANORM.001", "-o", target],
                         stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    seen = b""
    deadline = time.time() + 120
    while b"Exportiere" not in seen and time.time() < deadline:
        try:
            seen += os.read(master, 4096)
        except OSError:
            break
    p.send_signal(signal.SIGINT)
    out, _ = p.communicate(timeout=60)
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    text = seen.decode("utf-8", "replace")
    def check(ok, what):
        if not ok:
            failures.append(f"{fmt}: {what}")
    check(p.returncode == 130, f"exit code {p.returncode} instead of 130")
    check("% Exportiere " in text and " von 300.000 Artikeln" in text, "no progress line: " + text[-300:])
    check(f"Export abgebrochen, \u201E{target}\u201C ist unver\u00E4ndert." in text,
          "no message about the cancel: " + text[-300:])
    check(out == b"", f"stdout: {out!r}")
    with open(target, "rb") as f:
        check(f.read() == b"alt", "the previous target was changed")
    check(os.listdir(folder) == [f"ziel.{fmt}"], f"left behind: {os.listdir(folder)}")
for f in failures:
    print("FEHLER:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
