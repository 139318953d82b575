# Windows build (mingw-w64): the installer, the demo game, and the tests that
# run the Win32 adapters under Wine. Everything links statically so that the
# .exe loads nothing but system DLLs.

set(QF_WIN32_LIBS oleacc ole32 oleaut32 uuid shell32 user32 gdi32 advapi32 comctl32)
add_link_options(-static -static-libgcc -static-libstdc++)

file(GLOB QF_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/win32/*.cpp)
list(FILTER QF_WIN32_SOURCES EXCLUDE REGEX ".*/WinMain\\.cpp$")
add_library(qf_win32 STATIC ${QF_WIN32_SOURCES})
target_link_libraries(qf_win32 PUBLIC qf_core ${QF_WIN32_LIBS})
target_compile_definitions(qf_win32 PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(quillfen-setup WIN32 ${PROJECT_SOURCE_DIR}/src/win32/WinMain.cpp
               ${PROJECT_SOURCE_DIR}/resources/quillfen-setup.rc)
target_link_libraries(quillfen-setup PRIVATE qf_win32)
target_link_options(quillfen-setup PRIVATE -municode)
target_include_directories(quillfen-setup PRIVATE ${PROJECT_SOURCE_DIR}/resources)

# The stand-in game packed into quillfen.zip.
add_executable(quillfen WIN32 ${PROJECT_SOURCE_DIR}/demo/src/quillfen.cpp)
target_link_libraries(quillfen PRIVATE user32 gdi32)
target_link_options(quillfen PRIVATE -municode)
target_compile_definitions(quillfen PRIVATE UNICODE _UNICODE)

# Adapter tests, run under Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB QF_WINE_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/*.cpp)
# The fakes are portable; adapter tests use them where the real part is not under test (the UI).
file(GLOB QF_WINE_FAKE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fakes/*.cpp)
add_executable(wine_tests ${QF_WINE_TEST_SOURCES} ${QF_WINE_FAKE_SOURCES})
target_include_directories(wine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(wine_tests PRIVATE qf_win32 GTest::gtest_main)

# A small Win32 tool the end-to-end tests run beside the installer, to read and press the
# installer's dialogs from outside (window texts, controls, the window region).
file(GLOB QF_PROBE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/probe/*.cpp)
if(QF_PROBE_SOURCES)
  add_executable(e2e_probe ${QF_PROBE_SOURCES})
  target_link_libraries(e2e_probe PRIVATE user32 gdi32 oleacc ole32 oleaut32 uuid)
  target_compile_definitions(e2e_probe PRIVATE UNICODE _UNICODE)
  target_link_options(e2e_probe PRIVATE -municode)
endif()
