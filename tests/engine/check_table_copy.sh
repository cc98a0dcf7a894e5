#!/usr/bin/env bash
# Changes the shape of the knowledge base in a copy of the engine's sources, as someone adding to
# it would, and checks what the build makes of it:
# - a rule added to the rule list, with kRuleCount raised, is in the public RULES and is fired
#   by the inference (table_copy_driver.cpp);
# - a rule added without raising kRuleCount stops the build with a message saying so;
# - a fourth set in each variable, with kSetsPerVariable raised, stops the build with a message
#   saying that the explanation names three grades of each input.
#
#   tests/engine/check_table_copy.sh <c++ compiler> <scratch dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cxx=$1 scratch=$2
status=0

# A fresh copy of the engine's sources in $scratch/$1.
copy() {
    rm -rf "${scratch:?}/$1"
    mkdir -p "$scratch/$1"
    cp "$root"/engine/*.h "$root"/engine/*.cpp "$scratch/$1"
}
add_rule() { # copy
    sed -i 's|^    RULE(HOT, MOIST, HIGH)$|    RULE(HOT, MOIST, HIGH) RULE(HOT, WET, LOW)|' "$scratch/$1/knowledge_base.h"
    grep -q 'RULE(HOT, WET, LOW)' "$scratch/$1/knowledge_base.h"
}
build() { # copy, then extra sources; the engine without its main and cycle, and without Highway
    local dir=$scratch/$1 sources=()
    shift
    for source in "$dir"/*.cpp; do
        [[ $source == */main.cpp || $source == */control_cycle.cpp ]] || sources+=("$source")
    done
    "$cxx" -std=c++17 -O1 -DFUZZYFAN_NO_HIGHWAY -I"$dir" "${sources[@]}" "$@" -o "$dir/program" \
        >"$dir/build.log" 2>&1
}
expect_refusal() { # copy, the message the build must give
    if build "$1" "$here/table_copy_driver.cpp"; then
        echo "FAIL: $1: the build did not stop" >&2
        status=1
    elif ! grep -qF "$2" "$scratch/$1/build.log"; then
        echo "FAIL: $1: the build stopped without saying \"$2\":" >&2
        cat "$scratch/$1/build.log" >&2
        status=1
    else
        echo "$1: the build stops with \"$2\""
    fi
}

copy eighth-rule
add_rule eighth-rule
sed -i 's/^constexpr int kRuleCount = 7;/constexpr int kRuleCount = 8;/' "$scratch/eighth-rule/fuzzy_engine.h"
if build eighth-rule "$here/table_copy_driver.cpp"; then
    "$scratch/eighth-rule/program" || status=1
else
    cat "$scratch/eighth-rule/build.log" >&2
    echo "FAIL: the copy with an eighth rule did not build" >&2
    status=1
fi

copy rule-without-count
add_rule rule-without-count
expect_refusal rule-without-count "the rule table must have kRuleCount rows"

copy fourth-set
sed -i -e 's|^    ARRAY(HOT, 0, 0, 0, 1, 1)$|    ARRAY(HOT, 0, 0, 0, 1, 1) ARRAY(SCORCHING, 0, 0, 0, 0, 1)|' \
    -e 's|^    ARRAY(WET, 0, 0, 0, 1, 1)$|    ARRAY(WET, 0, 0, 0, 1, 1) ARRAY(SOAKED, 0, 0, 0, 0, 1)|' \
    -e 's|^    ARRAY(HIGH, 0, 0, 0, 1, 1)$|    ARRAY(HIGH, 0, 0, 0, 1, 1) ARRAY(FULL, 0, 0, 0, 0, 1)|' \
    "$scratch/fourth-set/knowledge_base.h"
sed -i 's/^constexpr int kSetsPerVariable = 3;/constexpr int kSetsPerVariable = 4;/' "$scratch/fourth-set/fuzzy_engine.h"
expect_refusal fourth-set "the explanation names three grades of each input"
exit $status
