# Sourced by the tessaro-cli test scripts: the program under test (TESSARO_CLI), a temporary
# folder $tmp that goes away at the end, and checks that count their failures.
set -uo pipefail
cli=${TESSARO_CLI:?}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FEHLER: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_RC CMD... : stdout in $tmp/out, stderr in $tmp/err
run() {
  local expected=$1
  shift
  "$cli" "$@" >"$tmp/out" 2>"$tmp/err"
  local rc=$?
  [[ $rc == "$expected" ]] || fail "'$*' endete mit $rc statt $expected: $(cat "$tmp/err")"
}

expect_out() { grep -qF -- "$1" "$tmp/out" || fail "Ausgabe enthält nicht: $1"; }
expect_err() { grep -qF -- "$1" "$tmp/err" || fail "Fehlerausgabe enthält nicht: $1"; }
# the whole stdout or stderr, each argument one line
expect_out_is() { [[ $(cat "$tmp/out") == "$(printf '%s\n' "$@")" ]] || fail "Ausgabe ist nicht: $*"; }
expect_err_is() { [[ $(cat "$tmp/err") == "$(printf '%s\n' "$@")" ]] || fail "Fehlerausgabe ist nicht: $*"; }

# finish MESSAGE: ends the script, with MESSAGE when every check passed
finish() {
  if ((failures > 0)); then
    echo "$failures Prüfung(en) fehlgeschlagen" >&2
    exit 1
  fi
  echo "$1"
}
