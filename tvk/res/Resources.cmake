# What the program needs beside itself: the sample-type spec sheet, typeset
# from its groff source with the target limits filled in by a small tool that
# asks the target checks; and what an installation adds for the desktop.
find_program(GROFF_EXECUTABLE groff REQUIRED)

add_executable(tvk_spec_sheet_source res/specsheet/spec_sheet_source.cpp)
target_link_libraries(tvk_spec_sheet_source PRIVATE tvk_core)

set(TVK_SPEC_SHEET_TEMPLATE ${CMAKE_CURRENT_SOURCE_DIR}/res/specsheet/TVK_SampleTypeSpecSheet.ms)
set(TVK_SPEC_SHEET_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/TVK_SampleTypeSpecSheet.ms)
set(TVK_SPEC_SHEET ${CMAKE_CURRENT_BINARY_DIR}/TVK_SampleTypeSpecSheet.pdf)
add_custom_command(OUTPUT ${TVK_SPEC_SHEET_SOURCE}
  COMMAND tvk_spec_sheet_source ${TVK_SPEC_SHEET_TEMPLATE} ${TVK_SPEC_SHEET_SOURCE}
  DEPENDS tvk_spec_sheet_source ${TVK_SPEC_SHEET_TEMPLATE}
  COMMENT "Filling in the sample-type sheet's target limits")
add_custom_command(OUTPUT ${TVK_SPEC_SHEET}
  COMMAND ${GROFF_EXECUTABLE} -t -ms -Tpdf ${TVK_SPEC_SHEET_SOURCE} > ${TVK_SPEC_SHEET}
  DEPENDS ${TVK_SPEC_SHEET_SOURCE}
  COMMENT "Typesetting TVK_SampleTypeSpecSheet.pdf"
  VERBATIM)
add_custom_target(tvk_spec_sheet ALL DEPENDS ${TVK_SPEC_SHEET})

include(GNUInstallDirs)
if(TARGET tvk)
  add_dependencies(tvk tvk_spec_sheet)
  install(TARGETS tvk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The program opens the sample-type sheet from its own folder.
  install(FILES ${TVK_SPEC_SHEET} DESTINATION ${CMAKE_INSTALL_BINDIR})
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
