# Sourced by the tessaro-cli test scripts: the program under test (TESSARO_CLI) and checks of
# its exit code and output, on top of the shell tests' common set-up.
source "$(dirname "${BASH_SOURCE[0]}")/../test_common.sh"
cli=${TESSARO_CLI:?}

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
