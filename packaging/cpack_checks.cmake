# Run by cpack before it makes a package. A Debian package installs under /usr, the prefix
# the binary was built for; a build for the default /usr/local (the one scripts/run makes)
# would put its files where only the local administrator's own software belongs.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR
        "A Debian package installs under /usr, and this build is for "
        "${CPACK_PACKAGING_INSTALL_PREFIX}: make the package with scripts/package (a build "
        "configured with -DCMAKE_INSTALL_PREFIX=/usr).")
endif()
