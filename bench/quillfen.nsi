; The peer installer of the install benchmark: the same game files, folder, shortcuts and record as
; quillfen-setup.exe, packed and installed by NSIS. Built by bench/install_bench.py:
;
;   makensis -DGAME_DIR=<game tree> -DOUT_FILE=<exe> [-DX86] bench/quillfen.nsi
;
; and run silently with /S. The 64-bit Unicode stub by default, so that it runs under 64-bit Wine
; and sees the registry and the program-files folder as our x86_64 build does; with X86 defined the
; 32-bit one, the peer of our i686 build (the one that ships): its game goes to the 32-bit program
; files and its record to the 32-bit registry view, where ours keeps its record.

!ifndef GAME_DIR | OUT_FILE
  !error "define GAME_DIR and OUT_FILE"
!endif
!ifndef MAKER_SITE_HOST
  !define MAKER_SITE_HOST "www.tarnwick.example"
!endif
!ifndef SECOND_SITE_HOST
  !define SECOND_SITE_HOST "www.quillfen.example"
!endif

!ifdef X86
  Target x86-unicode
  !define PROGRAM_FILES "$PROGRAMFILES"
!else
  Target amd64-unicode
  !define PROGRAM_FILES "$PROGRAMFILES64"
!endif
SetCompressor zlib
Name "Quillfen"
OutFile "${OUT_FILE}"
InstallDir "${PROGRAM_FILES}\Tarnwick\Quillfen"
RequestExecutionLevel admin
!define GAME_KEY "SOFTWARE\Tarnwick\Quillfen"
!define MAKER_KEY "SOFTWARE\Tarnwick"
!define MENU "$SMPROGRAMS\Tarnwick\Quillfen"

!include "FileFunc.nsh"

; $0 = the local date as M/d/yyyy, the short date our installer writes in a new prefix.
!macro ShortDate
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  StrCpy $3 $0 1
  StrCmp $3 "0" 0 +2
    StrCpy $0 $0 "" 1
  StrCpy $3 $1 1
  StrCmp $3 "0" 0 +2
    StrCpy $1 $1 "" 1
  StrCpy $0 "$1/$0/$2"
!macroend

Section
  SetShellVarContext current
  WriteRegDWORD HKLM "${GAME_KEY}" "Installed" 0

  RMDir /r "$INSTDIR"
  CreateDirectory "$INSTDIR\Temp"
  SetOutPath "$INSTDIR"
  File /r "${GAME_DIR}\*"
  RMDir /r "$INSTDIR\Temp"

  ; SetOutPath made $INSTDIR the working folder of the next two kinds of link.
  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\Jugar.lnk" "$INSTDIR\quillfen.exe" "" "" 0 SW_SHOWNORMAL "" "Jugar Quillfen"
  CreateShortcut "$DESKTOP\Quillfen.lnk" "$INSTDIR\quillfen.exe" "" "" 0 SW_SHOWNORMAL "" "Jugar Quillfen"
  CreateShortcut "${MENU}\Ayuda.lnk" "$INSTDIR\leeme.htm" "" "" 0 SW_SHOWNORMAL "" "Ayuda del juego"
  ; The web sites as Internet Shortcuts, as ours makes them: a shell link to an address opens nothing.
  WriteINIStr "${MENU}\visitar ${MAKER_SITE_HOST}.url" "InternetShortcut" "URL" "http://${MAKER_SITE_HOST}/"
  WriteINIStr "${MENU}\visitar ${SECOND_SITE_HOST}.url" "InternetShortcut" "URL" "http://${SECOND_SITE_HOST}/"

  !insertmacro ShortDate
  WriteRegStr HKLM "${MAKER_KEY}" "Path" "${PROGRAM_FILES}\Tarnwick"
  WriteRegStr HKLM "${MAKER_KEY}" "Date" "$0"
  WriteRegDWORD HKLM "${GAME_KEY}" "Installed" 1
  WriteRegStr HKLM "${GAME_KEY}" "Path" "$INSTDIR"
  WriteRegStr HKLM "${GAME_KEY}" "ProgramPath" "${MENU}"
  WriteRegStr HKLM "${GAME_KEY}" "Date" "$0"
SectionEnd
