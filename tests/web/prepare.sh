#!/usr/bin/env bash
# Builds TARVELO's web page once for the browser tests and installs puppeteer-core and
# axe-core, at the versions of package-lock.json, into MODULES_DIR of the build tree; exits 77
# when a tool is missing.
#
# Usage: prepare.sh SOURCE_DIR PAGE_DIR EMSCRIPTEN_BUILD_DIR MODULES_DIR
set -euo pipefail
source_dir=$1 page=$2 build=$3 modules=$4
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in emcmake chromium node npm python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
    echo "SKIPPED: the web page tests need ${missing[*]} (Debian packages emscripten, chromium," \
        "nodejs, npm, python3; scripts/run-tests installs them)"
    exit 77
fi

rm -rf "$page"
bash "$source_dir/scripts/build-web" --test-pages "$page" "$build"

# npm ci only when the lock file changed since the last install, with its cache in the build
# tree too; the browser is Debian's, so puppeteer downloads none.
mkdir -p "$modules"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" ||
    [[ ! -d $modules/node_modules/puppeteer-core || ! -d $modules/node_modules/axe-core ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$modules/"
    (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --cache "$modules/npm-cache" --no-audit \
        --no-fund --loglevel=error)
fi
