#!/usr/bin/env bash
# Builds TARVELO's web page once for the browser tests and installs puppeteer-core and
# axe-core, at the versions of package-lock.json, into MODULES_DIR of the build tree; exits 77,
# with the reason in MODULES_DIR.skipped for the tests that need it, when a tool is missing or
# the npm registry cannot be reached.
#
# Usage: prepare.sh SOURCE_DIR PAGE_DIR EMSCRIPTEN_BUILD_DIR MODULES_DIR
set -euo pipefail
source_dir=$1 page=$2 build=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/need-tools.bash
source "$here/../support/need-tools.bash"
skip_record=$modules.skipped
rm -f "$skip_record"

missing=()
for tool in emcmake chromium node npm python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
    skip_test "the web page tests need ${missing[*]} (Debian packages emscripten, chromium," \
        "nodejs, npm, python3; scripts/run-tests installs them)"
fi

# npm ci only when the lock file changed since the last install, with its cache in the build
# tree too; the browser is Debian's, so puppeteer downloads none. Offline, or behind a TLS
# proxy whose authority Node.js is not told of (NODE_EXTRA_CA_CERTS), the registry answers no
# ping, and the tests skip before anything is built.
mkdir -p "$modules"
install=0
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" ||
    [[ ! -d $modules/node_modules/puppeteer-core || ! -d $modules/node_modules/axe-core ]]; then
    install=1
    if ! ping_log=$(npm ping --fetch-retries=0 --fetch-timeout=20000 2>&1); then
        skip_test "the npm registry, whence puppeteer-core and axe-core come, cannot be reached:" \
            "$(grep -v '^npm notice' <<<"$ping_log" | head -n 3 | tr '\n' ' ')"
    fi
fi

rm -rf "$page"
bash "$source_dir/scripts/build-web" --test-pages "$page" "$build"

if ((install)); then
    cp "$here/package.json" "$here/package-lock.json" "$modules/"
    (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --cache "$modules/npm-cache" --no-audit \
        --no-fund --loglevel=error)
fi
