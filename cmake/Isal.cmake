# Intel's ISA-L (Debian: libisal-dev): the inflate and CRC-32 that the zip helpers use for big
# members. Found once, visible to every folder that includes this file.
if(NOT TARGET PkgConfig::ISAL)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET GLOBAL libisal)
endif()
