; The Windows installer, in Modern UI 2: a welcome page, the licences, the
; install folder, the install, and a finish page that offers to play at once
; and to put a shortcut on the desktop. It installs the game into Program
; Files with a Start-menu shortcut started in the install folder, an entry in
; Add/Remove Programs with the size of the installed files, and an
; uninstaller that takes away exactly what was installed, the desktop
; shortcut included. /S installs or uninstalls silently; a silent install
; shows no finish page, so it puts no shortcut on the desktop. A second run
; offers the folder of the first (its Add/Remove Programs entry), and an
; install into another folder uninstalls the copy there first: one copy, one
; uninstaller. While the game runs, installing and uninstalling ask the
; player to close it; run silently they change nothing and end with
; status 2.
;   makensis -DCARPETA=<folder with the files> -DSALIDA=<setup.exe> -DVERSION=<version>
;            -DEDITOR=<publisher> -DPAGINA=<home page, or empty>
;            -DLICENCIAS=<licence text> -DASISTENTE=<side picture.bmp>
;            [-DFIRMAR=<signing script> -DFIRMADO=<copy>] gravane.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetDateSave off
RequestExecutionLevel admin
; Sharp text on a scaled display instead of a stretched, blurred window.
ManifestDPIAware true

!define NOMBRE "Orvel's Gravane Remake"
!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gravane"
!define MENU "$SMPROGRAMS\${NOMBRE}"

; With a certificate: the uninstaller is signed before it is packed in, the
; signed copy is left beside the installer, and the installer is signed last.
!ifdef FIRMAR
  !uninstfinalize 'sh "${FIRMAR}" "%1" "${FIRMADO}"'
  !finalize 'sh "${FIRMAR}" "%1"'
!endif

Name "${NOMBRE}"
Caption "${NOMBRE} ${VERSION} Setup"
UninstallCaption "${NOMBRE} ${VERSION} Uninstall"
BrandingText "${NOMBRE} ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\${NOMBRE}"
; The folder of the install before, unless /D= names another.
InstallDirRegKey HKLM "${CLAVE}" "InstallLocation"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NOMBRE}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${EDITOR}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NOMBRE} Setup"
VIAddVersionKey "LegalCopyright" "Copyright (c) ${EDITOR}. Licence: MIT"
VIAddVersionKey "OriginalFilename" "gravane-${VERSION}-win64-setup.exe"

!include MUI2.nsh
!include FileFunc.nsh
!define MUI_ICON "${CARPETA}\gravane.ico"
!define MUI_UNICON "${CARPETA}\gravane.ico"
!define MUI_ABORTWARNING
; Beside the welcome and finish pages: the game's playfield, drawn by tools/icono.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ASISTENTE}"

!define MUI_WELCOMEPAGE_TEXT "This will install ${NOMBRE} ${VERSION}, a falling-block puzzle game, on your computer.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "The game's licence (MIT) comes first below, then the licences of its two fonts."
!insertmacro MUI_PAGE_LICENSE "${LICENCIAS}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Play ${NOMBRE} now"
!define MUI_FINISHPAGE_RUN_FUNCTION Jugar
; The finish page's second box, meant for a readme, offers the desktop shortcut.
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Put a shortcut on the desktop"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION AtajoEscritorio
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Where the copy installed before is, if any: read before the folder page
; can change $INSTDIR.
Var anterior

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ReadRegStr $anterior HKLM "${CLAVE}" "InstallLocation"
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; Waits until the game no longer runs: no window of the library's class with
; the game's title, and no gravane.exe in the folder on the stack that
; Windows refuses to open for writing, as it refuses a running program. The
; player closes it and retries, or cancels; a silent run cancels at once,
; with status 2, before anything changed.
!macro ESPERAR_JUEGO UN
Function ${UN}esperarJuego
  Exch $0
  Push $1
  Push $2
  Push $3
  ; The game's window is titled with the name, then the version.
  StrLen $3 "${NOMBRE}"
  otra:
  StrCpy $1 0
  ventana:
  FindWindow $1 "AllegroWindow" "" "" $1
  StrCmp $1 0 archivo
  System::Call 'user32::GetWindowTextW(p r1, w .r2, i ${NSIS_MAX_STRLEN})'
  StrCpy $2 $2 $3
  StrCmp $2 "${NOMBRE}" ocupado ventana
  archivo:
  IfFileExists "$0\gravane.exe" 0 libre
  ClearErrors
  FileOpen $1 "$0\gravane.exe" a
  IfErrors ocupado
  FileClose $1
  Goto libre
  ocupado:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "${NOMBRE} is running.$\r$\n$\r$\nClose the game, then click Retry." \
    /SD IDCANCEL IDRETRY otra
  SetErrorLevel 2
  Quit
  libre:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro ESPERAR_JUEGO ""
!insertmacro ESPERAR_JUEGO "un."

; Started by Explorer through the Start-menu shortcut: in the install folder,
; where its fonts are, and as the player, not with the installer's
; administrator rights.
Function Jugar
  SetOutPath "$INSTDIR"
  Exec `"$WINDIR\explorer.exe" "${MENU}\${NOMBRE}.lnk"`
FunctionEnd

; On the desktop of every user, like the Start-menu shortcut.
Function AtajoEscritorio
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${NOMBRE}.lnk" "$INSTDIR\gravane.exe" "" "$INSTDIR\gravane.exe" 0
FunctionEnd

Section "Game"
  Push "$INSTDIR"
  Call esperarJuego
  ; Installed before in another folder: that copy goes first, by its own
  ; uninstaller, run in place (_?=) so that it is waited for.
  StrCmp $anterior "" nueva
  StrCmp $anterior $INSTDIR nueva
  IfFileExists "$anterior\uninstall.exe" 0 nueva
  Push $anterior
  Call esperarJuego
  ExecWait '"$anterior\uninstall.exe" /S _?=$anterior'
  Delete "$anterior\uninstall.exe"
  RMDir "$anterior"
  nueva:
  SetOutPath "$INSTDIR"
  File "${CARPETA}\gravane.exe"
  File "${CARPETA}\fuente.pcx"
  File "${CARPETA}\fuente2.pcx"
  File "${CARPETA}\FONTS-LICENSE.txt"
  File "${CARPETA}\README.txt"
  File "${CARPETA}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts in the folder current at its creation: $INSTDIR.
  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\${NOMBRE}.lnk" "$INSTDIR\gravane.exe" "" "$INSTDIR\gravane.exe" 0

  WriteRegStr HKLM "${CLAVE}" "DisplayName" "${NOMBRE} ${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "Publisher" "${EDITOR}"
  WriteRegStr HKLM "${CLAVE}" "DisplayIcon" "$INSTDIR\gravane.exe"
  WriteRegStr HKLM "${CLAVE}" "InstallLocation" "$INSTDIR"
  ; Add/Remove Programs' "Readme" link; the home page once the project has one.
  WriteRegStr HKLM "${CLAVE}" "Readme" "$INSTDIR\README.txt"
  !if "${PAGINA}" != ""
    WriteRegStr HKLM "${CLAVE}" "URLInfoAbout" "${PAGINA}"
  !endif
  WriteRegStr HKLM "${CLAVE}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${CLAVE}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${CLAVE}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE}" "NoRepair" 1
  ; What the files just installed take, the uninstaller included, in KB.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD HKLM "${CLAVE}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Push "$INSTDIR"
  Call un.esperarJuego
  Delete "$DESKTOP\${NOMBRE}.lnk"
  Delete "${MENU}\${NOMBRE}.lnk"
  RMDir "${MENU}"
  Delete "$INSTDIR\gravane.exe"
  Delete "$INSTDIR\fuente.pcx"
  Delete "$INSTDIR\fuente2.pcx"
  Delete "$INSTDIR\FONTS-LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the player put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE}"
SectionEnd
