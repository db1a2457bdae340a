#!/usr/bin/env bash
# tessaro-cli export and compare -o on a terminal: the progress line, and Ctrl+C in the middle of
# the writing, which must end with exit code 130, leave the previous target as it was and no
# other file.
# Usage: TESSARO_CLI=path/to/tessaro-cli TESSARO_GEN=path/to/gen_catalog cli_interrupt_test.sh
source "$(dirname "$0")/cli_common.sh"
gen=${TESSARO_GEN:?}
"$gen" --version 5 --articles 300000 --out "$tmp/cat" >/dev/null 2>&1 || exit 1
# An older delivery of other articles: every article of both is new or removed.
"$gen" --version 5 --articles 200000 --seed 7 --out "$tmp/alt" >/dev/null 2>&1 || exit 1

/usr/bin/python3 - "$cli" "$tmp" <<'PY'
import os, pty, signal, subprocess, sys, time
cli, tmp = sys.argv[1], sys.argv[2]
failures = []
cases = []
for fmt in ("xlsx", "csv"):
    cases.append((f"export {fmt}", fmt, ["export", f"{tmp}/cat/DATANORM.001", "-o"],
                  " von 300.000 Artikeln \u2026"))
    cases.append((f"compare {fmt}", fmt,
                  ["compare", f"{tmp}/alt/DATANORM.001", f"{tmp}/cat/DATANORM.001", "-o"],
                  " \u00C4nderungen \u2026"))
for n, (name, fmt, args, progress) in enumerate(cases):
    folder = f"{tmp}/ziel{n}"
    os.makedirs(folder)
    target = f"{folder}/ziel.{fmt}"
    with open(target, "wb") as f:
        f.write(b"alt")
    master, slave = pty.openpty()
    p = subprocess.Popen([cli] + args + [target], stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    seen = b""
    deadline = time.time() + 180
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
            failures.append(f"{name}: {what}")
    check(p.returncode == 130, f"exit code {p.returncode} instead of 130")
    check("% Exportiere " in text and progress in text, "no progress line: " + text[-300:])
    check(f"Export abgebrochen, \u201E{target}\u201C ist unver\u00E4ndert." in text,
          "no message about the cancel: " + text[-300:])
    # compare prints its summary before it writes; nothing tells of a finished export
    check(b"exportiert" not in out, f"stdout: {out[-300:]!r}")
    check(args[0] == "compare" or out == b"", f"stdout: {out!r}")
    with open(target, "rb") as f:
        check(f.read() == b"alt", "the previous target was changed")
    check(os.listdir(folder) == [f"ziel.{fmt}"], f"left behind: {os.listdir(folder)}")
for f in failures:
    print("FEHLER:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
