#!/usr/bin/env bash
# Fails when clang-format-14 would change a C++ file of the project, or when a text file has
# trailing blanks, CR LF line ends or no final newline. Test data and examples keep their bytes.
# Usage: check_format.sh [--fix]   (--fix formats the C++ files in place)
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.inc')
if [[ ${1:-} == --fix ]]; then
  clang-format-14 -i "${sources[@]}"
  exit 0
fi

status=0
if ! clang-format-14 --dry-run --Werror "${sources[@]}" 2>/tmp/tessaro-format.$$; then
  echo "Nicht formatiert (bash scripts/check_format.sh --fix behebt das):"
  grep -o '^[^:]*:' /tmp/tessaro-format.$$ | sort -u | sed 's/:$//; s/^/  /'
  status=1
fi
rm -f /tmp/tessaro-format.$$

mapfile -t texts < <(git ls-files -- '*.cpp' '*.h' '*.inc' '*.txt' '*.sh' '*.py' '*.md' '*.cmake' \
  '*.json' '*.yml' '*.xml' '*.in' '*.svg' '.ci/*' ':!:tests/data/**' ':!:tests/golden/**' ':!:examples/**')
for f in "${texts[@]}"; do
  [[ -f $f ]] || continue
  if grep -qP '[ \t]+$' "$f"; then echo "Leerzeichen am Zeilenende: $f"; status=1; fi
  if grep -qP '\r$' "$f"; then echo "CR LF statt LF: $f"; status=1; fi
  if [[ -s $f && $(tail -c1 "$f" | od -An -tx1 | tr -d ' ') != 0a ]]; then
    echo "Kein Zeilenende am Dateiende: $f"
    status=1
  fi
done
exit $status
