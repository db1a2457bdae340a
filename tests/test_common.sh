# Sourced by the shell tests: a temporary folder $tmp that goes away at the end, and checks that
# count their failures.
set -uo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FEHLER: $*" >&2
  failures=$((failures + 1))
}

# finish MESSAGE: ends the script, with MESSAGE when every check passed
finish() {
  if ((failures > 0)); then
    echo "$failures Prüfung(en) fehlgeschlagen" >&2
    exit 1
  fi
  echo "$1"
}
