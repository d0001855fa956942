# What an installation of chipsim gives a host: libchipsim.so, chipsim.h, a
# pkg-config file and a CMake package with the imported target chipsim::chipsim.
#
# The library finds its build number only under the file name libchipsim.so,
# and a host's dynamic linker loads it under the name the host was linked
# against. So there is no versioned soname and no soname links: the one file is
# libchipsim.so, and so is its soname.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The version numbers and description come from chipsim/CMakeLists.txt.

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/chipsim)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS chipsim EXPORT chipsimTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT chipsim
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES core/chipsim.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT chipsim)

install(EXPORT chipsimTargets NAMESPACE chipsim:: DESTINATION ${package_dir} COMPONENT chipsim)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/chipsimConfigVersion.cmake
  VERSION ${CHIPSIM_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES install/chipsimConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/chipsimConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT chipsim)

# The pkg-config file finds the prefix from its own folder, so that the files
# may be installed under any prefix (cmake --install --prefix) and moved.
function(chipsim_pc_path var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CHIPSIM_PC_PREFIX "")
else()
  file(RELATIVE_PATH CHIPSIM_PC_PREFIX /prefix/${pkgconfig_dir} /prefix)
  string(REGEX REPLACE "/$" "" CHIPSIM_PC_PREFIX "${CHIPSIM_PC_PREFIX}")
endif()
chipsim_pc_path(CHIPSIM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
chipsim_pc_path(CHIPSIM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(install/chipsim.pc.in ${CMAKE_CURRENT_BINARY_DIR}/chipsim.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/chipsim.pc DESTINATION ${pkgconfig_dir} COMPONENT chipsim)
