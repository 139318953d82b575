# Fails when IMAGE imports a DLL that is not a KnownDLL. The system maps a KnownDLL from its own
# section, never from the program's folder; any other DLL named in the import table is looked up
# there first, before the program's first line could limit the search.
# Usage: cmake -DOBJDUMP=... -DIMAGE=... -P CheckImports.cmake
cmake_minimum_required(VERSION 3.20)
set(known
    advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll gdi32.dll gdiplus.dll imagehlp.dll imm32.dll
    kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll oleaut32.dll psapi.dll
    rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll)
execute_process(COMMAND "${OBJDUMP}" -p "${IMAGE}" OUTPUT_VARIABLE dump RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${IMAGE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${IMAGE}: no import table found")
endif()
set(bad)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  if(NOT lower IN_LIST known)
    list(APPEND bad "${name}")
  endif()
endforeach()
if(bad)
  list(JOIN bad ", " badText)
  message(FATAL_ERROR "${IMAGE} imports DLLs that are not KnownDLLs: ${badText}")
endif()
