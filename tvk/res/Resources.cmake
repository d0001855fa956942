# What the program needs beside itself: the sample-type sheet, typeset
# from its groff source with the target limits filled in by a small tool that
# asks the target checks; and what an installation adds for the desktop.
find_program(GROFF_EXECUTABLE groff REQUIRED)

add_executable(tvk_spec_sheet_source res/specsheet/spec_sheet_source.cpp)
target_link_libraries(tvk_spec_sheet_source PRIVATE tvk_core)

include(GNUInstallDirs)
# The program finds its data in share/tvk beside its own bin folder, installed
# and in the build tree alike: the build writes the data where that same
# relative path leads from the program's build folder.
set(TVK_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tvk)
file(RELATIVE_PATH TVK_DATA_FROM_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TVK_DATA_INSTALL_DIR})
set(TVK_DATA_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/${TVK_DATA_FROM_PROGRAM})
cmake_path(NORMAL_PATH TVK_DATA_BUILD_DIR)
if(TARGET tvk_ui)
  target_compile_definitions(tvk_ui PRIVATE TVK_DATA_FROM_PROGRAM="${TVK_DATA_FROM_PROGRAM}")
endif()

set(TVK_SPEC_SHEET_TEMPLATE ${CMAKE_CURRENT_SOURCE_DIR}/res/specsheet/TVK_SampleTypeSpecSheet.ms)
set(TVK_SPEC_SHEET_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/TVK_SampleTypeSpecSheet.ms)
set(TVK_SPEC_SHEET ${TVK_DATA_BUILD_DIR}/TVK_SampleTypeSpecSheet.pdf)
# For the tests that read the sheet the build made.
set(TVK_SPEC_SHEET_FILE ${TVK_SPEC_SHEET} CACHE INTERNAL "the sample-type sheet in the build tree")
add_custom_command(OUTPUT ${TVK_SPEC_SHEET_SOURCE}
  COMMAND tvk_spec_sheet_source ${TVK_SPEC_SHEET_TEMPLATE} ${TVK_SPEC_SHEET_SOURCE}
  DEPENDS tvk_spec_sheet_source ${TVK_SPEC_SHEET_TEMPLATE}
  COMMENT "Filling in the sample-type sheet's target limits")
add_custom_command(OUTPUT ${TVK_SPEC_SHEET}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TVK_DATA_BUILD_DIR}
  COMMAND ${GROFF_EXECUTABLE} -t -ms -Tpdf ${TVK_SPEC_SHEET_SOURCE} > ${TVK_SPEC_SHEET}
  DEPENDS ${TVK_SPEC_SHEET_SOURCE}
  COMMENT "Typesetting TVK_SampleTypeSpecSheet.pdf"
  VERBATIM)
add_custom_target(tvk_spec_sheet ALL DEPENDS ${TVK_SPEC_SHEET})

if(TARGET tvk)
  add_dependencies(tvk tvk_spec_sheet)
  install(TARGETS tvk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TVK_SPEC_SHEET} DESTINATION ${TVK_DATA_INSTALL_DIR})
  # The desktop entry names the program by its installed path, known only
  # when installing (cmake --install --prefix may choose another prefix).
  install(CODE "
    set(TVK_INSTALLED_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tvk\")
    configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/res/tvk.desktop.in\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tvk.desktop\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tvk.desktop\")")
  install(FILES res/tvk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
# The stand-in middleware is defined later in the tree; it goes where the
# program's RPATH ($ORIGIN/../lib) looks.
function(tvk_install_middleware)
  if(TARGET tonebridge)
    install(TARGETS tonebridge LIBRARY DESTINATION lib)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tvk_install_middleware)
