# Read by cpack before it packs: dpkg-shlibdeps looks up the libraries of the package's own
# Debian architecture, which a cross build sets (cmake/toolchains/debian-<arch>.cmake).
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
