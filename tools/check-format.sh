#!/usr/bin/env bash
# Fails, listing what differs, when a C++ file of the tree (committed or new, not ignored) is not
# formatted as .clang-format says. `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' |
  while IFS= read -r -d '' file; do
    if [ -f "$file" ]; then printf '%s\0' "$file"; fi
  done |
  xargs -0 -r clang-format --dry-run --Werror || {
  echo "check-format: files above are not clang-formatted" >&2
  exit 1
}
