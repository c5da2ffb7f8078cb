# What `cmake --install` puts where (GNU directories under any prefix):
#   bin/vellora, bin/vellora-cli             the programs; RUNPATH $ORIGIN/../<libdir>/vellora
#   <libdir>/vellora/lib*.so                 the engine and its layers; RUNPATH $ORIGIN
#   include/vellora/vlr_dll.h, <libdir>/pkgconfig/vellora-engine.pc   the engine's flat C interface
#   share/vellora/vellora.html               the user guide, found from the program's folder
# Desktop entry, icons, AppStream, manual pages and completion: data/CMakeLists.txt.

# Every shared library of the engine and the platform layers, so a new layer is installed without a line here.
function(vellora_collect_shared dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  foreach(sub ${subdirs})
    vellora_collect_shared(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(vellora_libraries)
foreach(dir engine platform)
  vellora_collect_shared(${CMAKE_SOURCE_DIR}/${dir} libs)
  list(APPEND vellora_libraries ${libs})
endforeach()
# The layers find each other beside themselves.
set_target_properties(${vellora_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${vellora_libraries}
  LIBRARY DESTINATION ${VELLORA_PRIVATE_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS vellora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Vellora)
  install(TARGETS Vellora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The build tree keeps the program's own name; installed, it is called the Unix way.
  if(UNIX)
    install(CODE "
      set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(RENAME \"\${bindir}/Vellora\" \"\${bindir}/vellora\")
      list(REMOVE_ITEM CMAKE_INSTALL_MANIFEST_FILES \"\${bindir}/Vellora\")
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bindir}/vellora\")
      message(STATUS \"Renamed: \${bindir}/vellora\")")
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/app/help/vellora.html DESTINATION ${CMAKE_INSTALL_DATADIR}/vellora)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/engine/include/vlr_dll.h ${CMAKE_SOURCE_DIR}/engine/include/vlr_drive.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellora)
# The .pc file finds its prefix from its own place, so it stays right under any prefix.
file(RELATIVE_PATH VELLORA_PREFIX_FROM_PC /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VELLORA_PREFIX_FROM_PC "${VELLORA_PREFIX_FROM_PC}")
configure_file(${CMAKE_SOURCE_DIR}/data/vellora-engine.pc.in ${CMAKE_BINARY_DIR}/data/vellora-engine.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/vellora-engine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
