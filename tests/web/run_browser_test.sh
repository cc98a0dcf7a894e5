#!/usr/bin/env bash
# Runs one part of the browser test of TARVELO's web page; exits 77 when a tool is missing.
#
# Usage: run_browser_test.sh PART PAGE_DIR TARVELO_RENDER EXPLAIN_CYCLE MODULES_DIR WORK_DIR
set -euo pipefail
part=$1 page=$2 render=$3 explain=$4 modules=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/need-tools.bash
source "$here/../support/need-tools.bash"
skip_if_fixture_skipped "$modules.skipped" TarveloWebPageBuilds

for tool in chromium node python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: the web page tests need $tool (Debian packages chromium, nodejs, python3)"
        exit 77
    fi
done
if [[ ! -f $page/tarvelo.wasm || ! -f $page/input_echo.wasm || ! -d $modules/node_modules/puppeteer-core ||
    ! -d $modules/node_modules/axe-core ]]; then
    echo "SKIPPED: the web page, puppeteer-core or axe-core is missing (see TarveloWebPageBuilds)"
    exit 77
fi

rm -rf "$work"
node "$here/browser_test.mjs" "$part" "$page" "$render" "$explain" "$modules/node_modules" "$work"
