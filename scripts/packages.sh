# Debian packages the project needs, by purpose; sourced by the run scripts.
BUILD_PACKAGES=(g++ cmake make pkgconf)
# The daemon reads TOML with toml++ and talks to systemd through libsystemd, to MQTT brokers
# through libmosquitto, and serves /metrics with cpp-httplib.
DAEMON_PACKAGES=(libtomlplusplus-dev libsystemd-dev libmosquitto-dev libcpp-httplib-dev libssl-dev)
TARVELO_PACKAGES=(libsdl2-dev)
TOOL_PACKAGES=(libpng-dev)
# ImageMagick reads the SVG icon only with its extra coders, which it merely recommends.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev
    xvfb xdotool imagemagick libmagickcore-6.q16-6-extra x11-utils openbox libx11-dev
    desktop-file-utils lintian man-db groff-base dpkg-dev file clang-format
    g++-i686-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
    g++-riscv64-linux-gnu g++-s390x-linux-gnu g++-powerpc64le-linux-gnu qemu-user
    clang libclang-rt-dev systemd
    mosquitto mosquitto-clients openssl curl prometheus python3 iproute2
    python3-voluptuous python3-jinja2 debootstrap systemd-container
    vde2)
# fuzzyfan-export's tests load each export into fuzzylite.
EXPORT_TEST_PACKAGES=(libfuzzylite-dev)
# The bare-metal Cortex-M builds and their checks: the compiler, newlib, the C++ headers (the
# engine uses no C++ library code, so the large libstdc++ builds are not needed) and the
# emulator of the boards.
BAREMETAL_PACKAGES=(gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-dev
    qemu-system-arm)
# TARVELO's web page: the compiler, and Python for the server that run-web starts.
WEB_PACKAGES=(emscripten python3)
# The browser test: Debian's chromium, driven from Node.js through puppeteer-core from npm. A
# Node.js or npm that is already there (from elsewhere than Debian) is used as it is.
WEB_TEST_PACKAGES=(chromium)
command -v node >/dev/null || WEB_TEST_PACKAGES+=(nodejs)
command -v npm >/dev/null || WEB_TEST_PACKAGES+=(npm)
