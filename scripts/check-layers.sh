#!/usr/bin/env bash
# The layers of src/, lowest first: utils/ (the base; utils/widgets/ is widgets and sits above
# everything headless), data/, app/services/, then the composition and view/. An include that
# points up a layer fails the check and is listed.
#
#   scripts/check-layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# forbid <folder> <include prefix>...
forbid() {
  local folder=$1
  shift
  for prefix in "$@"; do
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include \"${prefix}" "$folder" |
           grep -v '^src/utils/widgets/' || true)
    if [[ -n $hits ]]; then
      echo "$folder must not include $prefix:"
      echo "$hits"
      status=1
    fi
  done
}

forbid src/utils data/ app/ view/
forbid src/data app/ view/
forbid src/app/services app/CorvaLog view/
exit $status
