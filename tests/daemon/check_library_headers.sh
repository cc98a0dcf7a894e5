#!/usr/bin/env bash
# Checks that the home module's libraries stay behind their one backend file each: libmosquitto
# (and the OpenSSL state its TLS handshake needs) only in home/mqtt_mosquitto.cpp, cpp-httplib
# only in home/metrics_http.cpp. Their headers sit in /usr/include, where every target can see
# them, so the layers' include folders cannot refuse them; this reads the sources instead.
#
# Usage: check_library_headers.sh DAEMON_DIR
set -euo pipefail
daemon=$1
status=0
check() {
    local pattern=$1 allowed=$2 file
    while IFS= read -r file; do
        [[ ${file#"$daemon"/} == "$allowed" ]] && continue
        echo "FAIL: ${file#"$daemon"/} includes ${pattern//\\/}, which only $allowed may" >&2
        status=1
    done < <(grep -rlE "^#include <($pattern)" "$daemon" --include='*.cpp' --include='*.h' || true)
    grep -qE "^#include <($pattern)" "$daemon/$allowed" ||
        { echo "FAIL: $allowed no longer includes ${pattern//\\/}: update this check" >&2; status=1; }
}
check 'mosquitto\.h|mqtt_protocol\.h|openssl/' home/mqtt_mosquitto.cpp
check 'httplib\.h' home/metrics_http.cpp
[[ $status -eq 0 ]] && echo "each library of the home module is included by its one backend file"
exit "$status"
