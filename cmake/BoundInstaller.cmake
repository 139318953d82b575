# quillfen-setup-bound: the distribution's installer, bound to the one archive it installs.
# scripts/make-dist.sh writes the SHA-256 of the quillfen.zip it assembles into
# binding/quillfen.zip.sha256, builds this target and copies binding/quillfen-setup.exe and its
# debug file out into the distribution it makes (and signs). binding/ is only a workbench, shared
# by every distribution made from this build, one at a time (binding.lock): nothing ships from it.
# The target is the plain installer's twin: the same sources but for the pin it links, and every
# build setting of quillfen-setup copied from it (so this file is included after quillfen-setup is
# complete). Not part of the default build: without a pin file there is nothing to bind to.

# Plain variables, not cached: a build folder configured before keeps no older place for them.
set(QF_BOUND_DIR ${CMAKE_BINARY_DIR}/binding)
set(QF_ARCHIVE_PIN_FILE ${QF_BOUND_DIR}/quillfen.zip.sha256)
set(pin_source ${QF_BOUND_DIR}/BuiltInPin.cpp)
add_custom_command(OUTPUT ${pin_source}
                   COMMAND ${CMAKE_COMMAND} -DPIN=${QF_ARCHIVE_PIN_FILE} -DOUTPUT=${pin_source}
                           -P ${PROJECT_SOURCE_DIR}/cmake/WriteBuiltInPin.cmake
                   DEPENDS ${QF_ARCHIVE_PIN_FILE} ${PROJECT_SOURCE_DIR}/cmake/WriteBuiltInPin.cmake
                   COMMENT "Recording the archive's SHA-256 for the bound installer"
                   VERBATIM)

get_target_property(bound_sources quillfen-setup SOURCES)
list(TRANSFORM bound_sources REPLACE "^src/app/NoBuiltInPin.cpp$" "${pin_source}")
if(NOT pin_source IN_LIST bound_sources)
  message(FATAL_ERROR "quillfen-setup no longer lists src/app/NoBuiltInPin.cpp: the bound twin cannot replace it")
endif()
add_executable(quillfen-setup-bound WIN32 EXCLUDE_FROM_ALL ${bound_sources})
foreach(property COMPILE_DEFINITIONS COMPILE_FEATURES COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_DEPENDS
                 LINK_DIRECTORIES LINK_LIBRARIES LINK_OPTIONS LINKER_LANGUAGE STATIC_LIBRARY_OPTIONS)
  get_target_property(value quillfen-setup ${property})
  if(value)
    set_property(TARGET quillfen-setup-bound PROPERTY ${property} "${value}")
  endif()
endforeach()
set_target_properties(quillfen-setup-bound PROPERTIES OUTPUT_NAME quillfen-setup RUNTIME_OUTPUT_DIRECTORY ${QF_BOUND_DIR})
add_custom_command(TARGET quillfen-setup-bound POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:quillfen-setup-bound>
                           -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake
                   VERBATIM)
# The shipped file is made as the plain one is: packed pictures, debug information split off, checksum.
add_dependencies(quillfen-setup-bound qf_pictures)
qf_finish_installer(quillfen-setup-bound)
