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
; uninstaller. While the installed copy of the game runs (a copy elsewhere
; does not count), installing and uninstalling ask the player to close it;
; run silently they change nothing and end with status 2. The folders that
; the install made above the install folder go with the uninstall when empty.
;   makensis -DCARPETA=<folder with the files> -DSALIDA=<setup.exe> -DVERSION=<version>
;            -DEDITOR=<publisher> -DPAGINA=<home page, or empty>
;            -DLICENCIAS=<licence text> -DASISTENTE=<side picture.bmp>
;            -DASISTENTE2=<it at 2 x> -DASISTENTE3=<it at 3 x>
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
; Beside the welcome and finish pages: the game's playfield, drawn by tools/icono,
; shown unstretched: on a scaled display the picture of the next whole scale
; up (.onGUIInit), each pixel a square block, where Windows would stretch the
; 1 x picture smoothly. The control cuts what does not fit between two scales.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ASISTENTE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP_STRETCH NoStretchNoCropNoAlign
!define MUI_CUSTOMFUNCTION_GUIINIT elegirAsistente

!define MUI_WELCOMEPAGE_TEXT "This will install ${NOMBRE} ${VERSION}, a falling-block puzzle game, on your computer.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "The game's licence (MIT) comes first below, then the licences of its two fonts."
; Neither licence asks the player to agree to anything: a page to read, and Next.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "These licences say what you may do with the game and its fonts; playing it asks nothing of you. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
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

; The side picture for the display's scale: 2 x from 120 DPI, 3 x from
; 216 DPI. The window's DPI where Windows has GetDpiForWindow (10, 1607 on),
; else the screen's.
Function elegirAsistente
  Push $0
  Push $1
  System::Call 'user32::GetDpiForWindow(p $HWNDPARENT) i .r0'
  IntCmp $0 0 0 0 hay
  System::Call 'user32::GetDC(p 0) p .r1'
  System::Call 'gdi32::GetDeviceCaps(p r1, i 88) i .r0'
  System::Call 'user32::ReleaseDC(p 0, p r1)'
  hay:
  IntCmp $0 216 tres 0 tres
  IntCmp $0 120 dos uno dos
  tres:
  File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${ASISTENTE3}"
  Goto uno
  dos:
  File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${ASISTENTE2}"
  uno:
  Pop $1
  Pop $0
FunctionEnd

; The files the game installs, each once: the install packs them, the
; uninstall deletes them and the size in Add/Remove Programs adds them up.
!macro CADA_ARCHIVO ORDEN
  !insertmacro ${ORDEN} gravane.exe
  !insertmacro ${ORDEN} fuente.pcx
  !insertmacro ${ORDEN} fuente2.pcx
  !insertmacro ${ORDEN} FONTS-LICENSE.txt
  !insertmacro ${ORDEN} README.txt
  !insertmacro ${ORDEN} LICENSE.txt
  !insertmacro ${ORDEN} uninstall.exe
!macroend
!macro PONER NOMBRE
  !if "${NOMBRE}" != "uninstall.exe"
    File "${CARPETA}\${NOMBRE}"
  !endif
!macroend
!macro QUITAR NOMBRE
  Delete "$INSTDIR\${NOMBRE}"
!macroend
; Adds the size of an installed file, in bytes, to $0.
!macro SUMAR NOMBRE
  ClearErrors
  FileOpen $1 "$INSTDIR\${NOMBRE}" r
  IfErrors +4
  FileSeek $1 0 END $2
  FileClose $1
  IntOp $0 $0 + $2
!macroend

; The folder of $INSTDIR's ancestors that the install is about to make, the
; highest one, into $0 (empty when they all exist): the uninstall removes it
; and the ones between, each only if empty, and never a folder that was there.
Function primeraCarpetaNueva
  Push $1
  StrCpy $0 ""
  StrCpy $1 "$INSTDIR"
  arriba:
  ${GetParent} $1 $1
  StrCmp $1 "" listo
  IfFileExists "$1\*.*" listo
  StrCpy $0 $1
  Goto arriba
  listo:
  Pop $1
FunctionEnd

; Waits until the game in the folder on the stack no longer runs: no window
; of the library's class whose process is that folder's gravane.exe, and no
; gravane.exe there that Windows refuses to open for writing, as it refuses
; a running program. A copy of the game run from elsewhere (the zip's) does
; not count. The player closes it and retries, or cancels; a silent run
; cancels at once, with status 2, before anything changed.
!macro ESPERAR_JUEGO UN
Function ${UN}esperarJuego
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  otra:
  StrCpy $1 0
  ventana:
  FindWindow $1 "AllegroWindow" "" "" $1
  StrCmp $1 0 archivo
  ; The window's program, by its process's image path (0x1000: the limited
  ; query, which any user's process allows).
  System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r4)'
  System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r3'
  StrCmp $3 0 ventana
  StrCpy $4 ${NSIS_MAX_STRLEN}
  System::Call 'kernel32::QueryFullProcessImageNameW(p r3, i 0, w .r2, *i r4) i .r4'
  System::Call 'kernel32::CloseHandle(p r3)'
  StrCmp $4 0 ventana
  ; StrCmp ignores case, as Windows' paths do.
  StrCmp $2 "$0\gravane.exe" ocupado ventana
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
  Pop $4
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
  ; A folder made by an install before into this one is still the install's.
  ReadRegStr $0 HKLM "${CLAVE}" "GravaneMadeFolder"
  StrCmp $anterior $INSTDIR +2
  Call primeraCarpetaNueva
  SetOutPath "$INSTDIR"
  !insertmacro CADA_ARCHIVO PONER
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
  StrCmp $0 "" +2
  WriteRegStr HKLM "${CLAVE}" "GravaneMadeFolder" $0
  ; What the files just installed take, the uninstaller included, in KB:
  ; not what else the folder held.
  StrCpy $0 0
  !insertmacro CADA_ARCHIVO SUMAR
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${CLAVE}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  Push "$INSTDIR"
  Call un.esperarJuego
  Delete "$DESKTOP\${NOMBRE}.lnk"
  Delete "${MENU}\${NOMBRE}.lnk"
  RMDir "${MENU}"
  !insertmacro CADA_ARCHIVO QUITAR
  ; Only when empty: anything the player put there stays. Then the folders
  ; above it that the install made, up to the highest, each only if empty.
  RMDir "$INSTDIR"
  ReadRegStr $0 HKLM "${CLAVE}" "GravaneMadeFolder"
  StrCmp $0 "" hecho
  StrCpy $1 "$INSTDIR"
  subir:
  ${GetParent} $1 $1
  StrCmp $1 "" hecho
  RMDir $1
  StrCmp $1 $0 hecho subir
  hecho:
  DeleteRegKey HKLM "${CLAVE}"
SectionEnd
