# Windows build (mingw-w64): the installer, the demo game, the tests that run the Win32 adapters
# under Wine, the end-to-end probe and the Wine-side benchmark tools. Everything links statically so
# that the .exe loads nothing but system DLLs.

add_link_options(-static -static-libgcc -static-libstdc++)
# The same sources give the same bytes wherever they are built: no build paths in the objects (the
# build folder's map comes last, so it wins inside a source tree), no link time in the PE header.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(-Wl,--no-insert-timestamp)

add_executable(quillfen-setup WIN32 src/app/Main.cpp src/app/NoBuiltInPin.cpp resources/quillfen-setup.rc)
target_link_libraries(quillfen-setup PRIVATE qf_app)
target_link_options(quillfen-setup PRIVATE -municode)
# Static imports are resolved before the entry point can limit the DLL search: KnownDLLs only.
add_custom_command(TARGET quillfen-setup POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:quillfen-setup>
                           -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake
                   VERBATIM)
# The installer is built for size: besides extracting it waits on the user, not on the processor.
# The archive component, which does the extraction, keeps the release build's speed. Each function
# and datum gets a section of its own, so that the link drops whatever nothing uses.
foreach(target qf_platform qf_toolkit qf_setup qf_win32 qf_app quillfen-setup)
  target_compile_options(${target} PRIVATE -Os -ffunction-sections -fdata-sections)
endforeach()
get_target_property(qf_toolkit_sources qf_toolkit SOURCES)
list(FILTER qf_toolkit_sources INCLUDE REGEX "^toolkit/(zip/|TZipMaster)")
list(TRANSFORM qf_toolkit_sources PREPEND ${PROJECT_SOURCE_DIR}/src/)
set_source_files_properties(${qf_toolkit_sources} DIRECTORY ${PROJECT_SOURCE_DIR}/src
                            PROPERTIES COMPILE_OPTIONS -O3)
target_link_options(quillfen-setup PRIVATE -Wl,--gc-sections)
# The debug information (from the static C++ runtime) and the symbols go into quillfen-setup.debug
# beside the .exe, for reading crash reports; the .exe keeps only its name and checksum
# (.gnu_debuglink). Every installer target that may ship gets these steps.
# objcopy stamps the PE files it writes with the time, unless SOURCE_DATE_EPOCH names one: 0, as
# the link leaves it.
function(qf_finish_installer target)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
                             ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
                             $<TARGET_FILE_DIR:${target}>/quillfen-setup.debug
                     COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY} --strip-all
                             --add-gnu-debuglink=$<TARGET_FILE_DIR:${target}>/quillfen-setup.debug
                             $<TARGET_FILE:${target}>
                     # Ready for signing: a signed release less its signature is these bytes again.
                     COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/pe_checksum.py $<TARGET_FILE:${target}>
                     VERBATIM)
endfunction()
qf_finish_installer(quillfen-setup)

# The pictures the .rc names as <name>.dibz, each packed from resources/<name>.bmp into the build
# folder (a fifth of their size: tools/pack_picture.py), where windres finds them.
file(STRINGS resources/quillfen-setup.rc qf_picture_lines REGEX "^IDB_[A-Z0-9_]+ RCDATA \"[^\"]+\\.dibz\"$")
set(qf_packed_pictures)
foreach(line IN LISTS qf_picture_lines)
  string(REGEX REPLACE "^.* \"([^\"]+)\\.dibz\"$" "\\1" name "${line}")
  set(packed ${QF_GENERATED_DIR}/${name}.dibz)
  add_custom_command(OUTPUT ${packed}
                     COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/pack_picture.py
                             ${PROJECT_SOURCE_DIR}/resources/${name}.bmp ${packed}
                     DEPENDS ${PROJECT_SOURCE_DIR}/resources/${name}.bmp ${PROJECT_SOURCE_DIR}/tools/pack_picture.py
                     VERBATIM)
  list(APPEND qf_packed_pictures ${packed})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS resources/quillfen-setup.rc)
add_custom_target(qf_pictures DEPENDS ${qf_packed_pictures})
add_dependencies(quillfen-setup qf_pictures)
# The version header and the manifest are made at configure time, in the build folder.
target_include_directories(quillfen-setup PRIVATE ${QF_GENERATED_DIR})
set_source_files_properties(resources/quillfen-setup.rc PROPERTIES
                            OBJECT_DEPENDS "${QF_GENERATED_DIR}/quillfen-setup.manifest;${qf_packed_pictures}")

# The stand-in game packed into quillfen.zip.
add_executable(quillfen WIN32 demo/src/quillfen.cpp)
target_link_libraries(quillfen PRIVATE user32 gdi32)
target_link_options(quillfen PRIVATE -municode)
target_compile_definitions(quillfen PRIVATE UNICODE _UNICODE)

# Adapter tests, run under Wine (CTest starts them through the cross-compiling emulator, wine64).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(QF_WINE_TEST_SOURCES
  tests/wine/Application_test.cpp
  tests/wine/ThreadWorkBeside_test.cpp
  tests/wine/files/Files_test.cpp
  tests/wine/files/Folders_test.cpp
  tests/wine/files/FreeSpace_test.cpp
  tests/wine/files/LongPaths_test.cpp
  tests/wine/files/Paths_test.cpp
  tests/wine/guard/HeldFolder_test.cpp
  tests/wine/guard/SingleInstance_test.cpp
  tests/wine/guard/UserFolders_test.cpp
  tests/wine/shell/MachineComClass_test.cpp
  tests/wine/shell/Shortcuts_test.cpp
  tests/wine/shell/Win32TaskbarProgress_test.cpp
  tests/wine/stores/Environment_test.cpp
  tests/wine/stores/FileLog_test.cpp
  tests/wine/stores/RegistryContract_test.cpp
  tests/wine/stores/Sha256_test.cpp
  tests/wine/stores/Win32Clock_test.cpp
  tests/wine/stores/Win32Registry_test.cpp
  tests/wine/window/FormPainter_test.cpp
  tests/wine/window/MessageDialog_test.cpp
  tests/wine/window/PackedPicture_test.cpp
  tests/wine/window/Placeholder_test.cpp
  tests/wine/window/Window_test.cpp
  tests/unit/platform/SlimSync_test.cpp)
# The fakes are portable; adapter tests use them where the real part is not under test (the UI).
set(QF_WINE_FAKE_SOURCES
  tests/fakes/FakeFileSystem.cpp
  tests/fakes/FakeRegistry.cpp
  tests/fakes/FakeShellLinks.cpp
  tests/fakes/FakeUi.cpp)
add_executable(wine_tests ${QF_WINE_TEST_SOURCES} ${QF_WINE_FAKE_SOURCES})
target_include_directories(wine_tests PRIVATE tests)
# The source pictures, which the packed ones must reproduce exactly.
target_compile_definitions(wine_tests PRIVATE QF_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
target_link_libraries(wine_tests PRIVATE qf_win32 qf_setup oleacc GTest::gtest_main)
# Without symbols, as the installer ships: its own file then ends where its sections do, which the
# check of the running program's file (OwnProgram) asks of it.
target_link_options(wine_tests PRIVATE -s)
include(GoogleTest)
# Listed from the sources, so that listing them needs no Wine at build time.
gtest_add_tests(TARGET wine_tests SOURCES ${QF_WINE_TEST_SOURCES} TEST_LIST QF_WINE_TESTS)
set_tests_properties(${QF_WINE_TESTS} PROPERTIES LABELS wine TIMEOUT 300)

# A small Win32 tool the end-to-end tests run beside the installer, to read and press the
# installer's dialogs from outside (window texts, controls, the window region).
add_executable(e2e_probe tests/e2e/probe/probe.cpp)
target_link_libraries(e2e_probe PRIVATE user32 gdi32 oleacc ole32 oleaut32 uuid)
target_compile_definitions(e2e_probe PRIVATE UNICODE _UNICODE)
target_link_options(e2e_probe PRIVATE -municode)

# Another program that holds a game file open without sharing, for the files-in-use tests.
add_executable(e2e_hold_file tests/e2e/holder/hold_file.c)
target_compile_definitions(e2e_hold_file PRIVATE UNICODE _UNICODE)
target_link_options(e2e_hold_file PRIVATE -municode)

# For the prepared-names test: a program another one could leave where the installer copies
# itself, which leaves a marker when it runs.
add_executable(decoy WIN32 tests/e2e/decoy/decoy.c)
set_target_properties(decoy PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/decoy)
target_link_options(decoy PRIVATE -municode)
target_compile_definitions(decoy PRIVATE UNICODE _UNICODE)

# For the planted-DLL test: DLLs named like system DLLs that leave a marker when loaded, kept in a
# folder of their own (build/win64/planted/) so that no other program here meets them, and the
# control program that loads them by name.
foreach(name uxtheme version dwmapi propsys cryptbase oleacc windowscodecs userenv profapi apphelp
             textinputframework dbghelp winmm)
  add_library(planted_${name} SHARED tests/e2e/planted/planted_dll.c)
  set_target_properties(planted_${name} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
  target_compile_definitions(planted_${name} PRIVATE PLANTED_NAME=${name})
  # i686 decorates the stdcall entry with its argument bytes.
  target_link_options(planted_${name} PRIVATE -nostdlib -Wl,-e,$<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:_>PlantedEntry$<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:@12>)
  target_link_libraries(planted_${name} PRIVATE kernel32)
endforeach()
add_executable(load_planted tests/e2e/planted/load_planted.c)
set_target_properties(load_planted PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
target_compile_definitions(load_planted PRIVATE UNICODE _UNICODE)
target_link_options(load_planted PRIVATE -municode)

# The install benchmark's Wine-side tools: a watcher of the record, our archive component alone
# with no window, and the cost of each kind of call an install makes.
add_executable(record_watch bench/win32/record_watch.cpp)
target_link_libraries(record_watch PRIVATE qf_win32)
target_link_options(record_watch PRIVATE -municode)
add_executable(extract_wine bench/win32/extract_wine.cpp)
target_include_directories(extract_wine PRIVATE bench)
target_link_libraries(extract_wine PRIVATE qf_win32 qf_toolkit)
target_link_options(extract_wine PRIVATE -municode)
add_executable(wine_costs bench/win32/wine_costs.cpp)
target_link_options(wine_costs PRIVATE -municode)
# The system's SHA-256 under Wine against the archive's reading: which sets the pace of the check.
add_executable(hash_wine bench/win32/hash_wine.cpp)
target_include_directories(hash_wine PRIVATE bench)
target_link_libraries(hash_wine PRIVATE qf_win32)
target_link_options(hash_wine PRIVATE -municode)
# What making the window's pictures costs at start, for installers stored either way.
add_executable(picture_load bench/win32/picture_load.cpp)
target_link_libraries(picture_load PRIVATE qf_win32)
target_link_options(picture_load PRIVATE -municode)

# The distribution's installer, bound to its archive: last, so that it takes every setting above.
include(${PROJECT_SOURCE_DIR}/cmake/BoundInstaller.cmake)
