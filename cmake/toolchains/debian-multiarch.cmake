# Included by the debian-<arch>.cmake toolchain files after their cross compiler's file: the
# target's libraries come from Debian's multiarch development packages (libsystemd-dev:arm64
# and the like, in /usr/lib/<triplet> and /usr/include), found through the target's pkg-config,
# and the package built is of that Debian architecture (cmake/Packaging.cmake).
string(REGEX REPLACE "-gcc$" "" fuzzyfan_triplet "${CMAKE_C_COMPILER}")
set(CMAKE_LIBRARY_ARCHITECTURE ${fuzzyfan_triplet})
# The multiarch files live under /, beside the cross compiler's own C library.
list(APPEND CMAKE_FIND_ROOT_PATH /)
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# pkgconf:<arch> installs this wrapper, which searches only the target's .pc files.
set(PKG_CONFIG_EXECUTABLE ${fuzzyfan_triplet}-pkg-config CACHE FILEPATH "pkg-config of the target")
# Debian's multiarch library directory, which GNUInstallDirs picks by itself only in native builds.
set(CMAKE_INSTALL_LIBDIR lib/${fuzzyfan_triplet} CACHE PATH "Object code libraries (lib/<triplet>)")
