# Debian packages the project needs, by purpose; sourced by the run scripts.
BUILD_PACKAGES=(g++ cmake make pkgconf)
TARVELO_PACKAGES=(libsdl2-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev
    xvfb xauth xdotool imagemagick x11-utils openbox libx11-dev zlib1g-dev
    desktop-file-utils lintian man-db groff-base dpkg-dev file)
