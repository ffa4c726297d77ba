#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder above its own. The order of
# the folders is scripts/layers.txt; the includes are the #include "..." lines, read as
# paths from src/ (a name without a folder is the file's own folder).
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

{
  # Every folder that holds sources, so a new folder cannot slip in without a layer.
  find src -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'folder %h\n' | sort -u
  grep -rHn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src || true
} | awk -v layers=scripts/layers.txt '
BEGIN {
  count = 0
  while ((getline line < layers) > 0) {
    sub(/#.*/, "", line)
    if (line !~ /:/) continue
    count++
    head = line; sub(/:.*/, "", head)
    body = line; sub(/^[^:]*:/, "", body)
    name[count] = head; sub(/[[:space:]]+peers[[:space:]]*$/, "", name[count])
    open = (head ~ /[[:space:]]peers[[:space:]]*$/)
    n = split(body, folders, /[[:space:]]+/)
    for (i = 1; i <= n; i++) {
      if (folders[i] == "") continue
      if (folders[i] in layer) { printf "%s: %s is on two layers\n", layers, folders[i]; bad++ }
      layer[folders[i]] = count; peers[folders[i]] = open
    }
  }
  if (count == 0) { printf "%s: no layers read\n", layers; exit 2 }
}
/^folder / {
  f = substr($0, 8); sub(/^src\//, "", f)
  if (!(f in layer)) { printf "src/%s: folder is on no layer of %s\n", f, layers; bad++ }
  next
}
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2); lineNo = rest; sub(/:.*/, "", lineNo)
  header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
  from = file; sub(/^src\//, "", from); sub(/\/[^\/]*$/, "", from)
  if (header !~ /\//) next                         # beside the file
  to = header; sub(/\/[^\/]*$/, "", to)
  if (to == from) next
  if (!(from in layer) || !(to in layer)) {
    if (!(to in layer)) { printf "%s:%s: includes \"%s\" of folder %s, which is on no layer\n", file, lineNo, header, to; bad++ }
    next
  }
  if (layer[to] < layer[from]) next
  if (layer[to] == layer[from] && peers[from]) next
  printf "%s:%s: includes \"%s\": %s (layer %s) is not below %s (layer %s)\n", \
         file, lineNo, header, to, name[layer[to]], from, name[layer[from]]
  bad++
}
END {
  if (bad) { printf "%d finding(s) against the layer order of %s\n", bad, layers; exit 1 }
}'
