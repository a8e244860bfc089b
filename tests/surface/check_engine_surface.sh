#!/usr/bin/env bash
# The engine's surface: what callers may include, and the one namespace it defines names in.
#   check_engine_surface.sh <repository> <engine library (.a)>
# 1. storage/internal/ is included only by the engine itself and by its own tests.
# 2. No public header of the engine includes an internal one.
# 3. Every name the library defines lies in namespace varn (the instances of standard
#    templates it makes for its types aside).
set -euo pipefail
repo=$1
library=$(realpath "$2")
status=0

# The engine and the tests that look inside it.
inside='^(src/storage|tests/storage|tests/faults|tests/crash|tests/fuzz/(fuzz_replay|replay_entry)[^/]*)/'
cd "$repo"
while IFS= read -r line; do
    file=${line%%:*}
    if ! [[ $file =~ $inside ]]; then
        echo "outside the engine, includes an internal header: $line"
        status=1
    fi
done < <(grep -rnE '#include "storage/internal/' --include='*.cpp' --include='*.h' \
    src tools bench tests | sort)
while IFS= read -r line; do
    echo "a public header includes an internal one: $line"
    status=1
done < <(grep -nE '#include "storage/internal/' src/storage/*.h || true)

# Defined names, demangled, with what comes before a name (a return type, "vtable for") cut.
symbols=$(nm --defined-only "$library")
outside_namespace=$(echo "$symbols" |
    awk 'NF == 3 && $2 ~ /^[TDBRVWGSu]$/ { print $3 }' | sort -u | c++filt |
    sed -E 's/^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for|non-virtual thunk to|virtual thunk to) //' |
    awk '{
        p = $0; i = index(p, "("); j = index(p, "<");
        k = (i && j) ? (i < j ? i : j) : (i ? i : j);
        pre = k ? substr(p, 1, k - 1) : p;
        n = split(pre, a, " ");
        if (n > 1 && substr(pre, length(pre)) != " ") print a[n] substr(p, length(pre) + 1); else print p
    }' |
    grep -vE '^(varn|std|__gnu_cxx)::|^DW\.ref\.|^[^:]* \(' || true)
if [[ -n $outside_namespace ]]; then
    echo "defined outside namespace varn:"
    echo "$outside_namespace"
    status=1
fi
exit $status
