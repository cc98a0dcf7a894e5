# Debian packages the project needs, by purpose; sourced by the run scripts.
# The engine's batch call takes its vector instructions from Highway.
BUILD_PACKAGES=(g++ cmake make pkgconf libhwy-dev)
# The daemon reads TOML with toml++ and talks to systemd through libsystemd, to MQTT brokers
# through libmosquitto, and serves /metrics with cpp-httplib.
DAEMON_PACKAGES=(libtomlplusplus-dev libsystemd-dev libmosquitto-dev libcpp-httplib-dev libssl-dev)
TARVELO_PACKAGES=(libsdl2-dev)
TOOL_PACKAGES=(libpng-dev)
# ImageMagick reads the SVG icon only with its extra coders, which it merely recommends.
# The tests are GoogleTest programs; CMake names this list when BUILD_TESTING lacks it.
GTEST_PACKAGES=(libgtest-dev)
TEST_PACKAGES=(libbenchmark-dev
    xvfb xdotool imagemagick libmagickcore-6.q16-6-extra x11-utils openbox libx11-dev
    desktop-file-utils lintian man-db groff-base dpkg-dev file clang-format
    g++-i686-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf
    g++-riscv64-linux-gnu g++-s390x-linux-gnu g++-powerpc64le-linux-gnu qemu-user
    clang libclang-rt-dev systemd
    mosquitto mosquitto-clients openssl curl prometheus python3 iproute2
    python3-voluptuous python3-jinja2 debootstrap systemd-container vde2)
# fuzzyfan-export's tests load each export into fuzzylite, and its command-line program runs the README's example.
EXPORT_TEST_PACKAGES=(libfuzzylite-dev fuzzylite)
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
# The Debian package (scripts/build-deb): CPack runs dpkg-shlibdeps and file.
DEB_PACKAGES=(dpkg-dev file)
# The package for arm64 or armhf (scripts/build-deb --arch ARCH): the cross compiler, and the
# daemon's libraries with pkg-config of that architecture, each taken as PACKAGE:ARCH, which
# apt-get finds once dpkg knows the architecture (dpkg --add-architecture ARCH, then
# apt-get update; scripts/ensure-packages does both).
DEB_FOREIGN_ARCHS=(arm64 armhf)
DEB_CROSS_COMPILER_arm64=g++-aarch64-linux-gnu
DEB_CROSS_COMPILER_armhf=g++-arm-linux-gnueabihf
DEB_CROSS_PACKAGES=(pkgconf "${DAEMON_PACKAGES[@]}")
# Adds to the array named $1 the packages that build the package for architecture $2.
add_deb_cross_packages() {
    local -n list=$1
    local compiler=DEB_CROSS_COMPILER_$2
    list+=("${!compiler}" "${DEB_CROSS_PACKAGES[@]/%/:$2}")
}
# The tests that install those packages into a Debian root of their architecture
# (tests/support/debian-root.bash), and what goes into that root beyond minbase: the run-time
# libraries the package needs that minbase lacks.
DEB_ROOT_TEST_PACKAGES=(debootstrap qemu-user-static)
DEB_ROOT_PACKAGES=(libmosquitto1 libcpp-httplib0.11)
