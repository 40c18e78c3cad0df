# Installation: headers, libsarstat.so, a CMake package and sarstat.pc.
include(CMakePackageConfigHelpers)

install(TARGETS sarstat EXPORT sarstatTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/sarstat
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(SARSTAT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/sarstat)
install(EXPORT sarstatTargets NAMESPACE sarstat:: DESTINATION ${SARSTAT_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sarstatConfig.cmake.in
  ${PROJECT_BINARY_DIR}/sarstatConfig.cmake INSTALL_DESTINATION ${SARSTAT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/sarstatConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/sarstatConfig.cmake
              ${PROJECT_BINARY_DIR}/sarstatConfigVersion.cmake
  DESTINATION ${SARSTAT_CMAKE_DIR})

# The .pc file finds its prefix relative to itself, so an installed tree can
# be moved or installed with `cmake --install --prefix`.
file(RELATIVE_PATH SARSTAT_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SARSTAT_PC_TO_PREFIX "${SARSTAT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/sarstat.pc.in ${PROJECT_BINARY_DIR}/sarstat.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sarstat.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
