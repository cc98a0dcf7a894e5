# Debian packages the project needs, by purpose; sourced by the run scripts.
BUILD_PACKAGES=(g++ cmake make pkgconf)
TARVELO_PACKAGES=(libsdl2-dev)
TOOL_PACKAGES=(libpng-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev
    xvfb xdotool imagemagick x11-utils openbox libx11-dev
    desktop-file-utils lintian man-db groff-base dpkg-dev file clang-format)
