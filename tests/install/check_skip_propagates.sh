#!/usr/bin/env bash
# Checks that the install checks skip, with the fixture's reason, when the fixture that stages
# the install skipped: on a PATH without dpkg-shlibdeps, staging must skip naming it, and then
# a check that reads the staged files must skip naming it too, rather than fail.
#
# Usage: check_skip_propagates.sh ENV WORKDIR
set -euo pipefail
env_file=$1 work=$2
script=$(dirname "${BASH_SOURCE[0]}")/check_install.sh
rm -rf "$work"
mkdir -p "$work/bin"

# Every program of the PATH but dpkg-shlibdeps, and a stage of this check's own.
IFS=: read -ra dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
    [[ -d $dir ]] && cp -sn "$dir"/* "$work/bin/" 2>/dev/null || true
done
rm -f "$work/bin/dpkg-shlibdeps"
sed "s#^stage=.*#stage='$work/stage'#" "$env_file" >"$work/install_test.env"

run() {
    status=0
    out=$(PATH=$work/bin bash "$script" "$work/install_test.env" "$1" 2>&1) || status=$?
}
run stage
[[ $status -eq 77 && $out == *dpkg-shlibdeps* ]] ||
    { echo "FAIL: staging without dpkg-shlibdeps gave status $status: $out" >&2; exit 1; }
for check in quendis deb-fields; do
    run "$check"
    if [[ $status -ne 77 || $out != *"InstallStagesFilesAndDebianPackage was skipped"*dpkg-shlibdeps* ]]; then
        echo "FAIL: $check after a skipped staging gave status $status: $out" >&2
        exit 1
    fi
    echo "$check: $out"
done
