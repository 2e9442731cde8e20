; The Windows installer: the game into Program Files, a Start-menu shortcut
; started in the install folder (the game reads its fonts from its working
; folder), an entry in Add/Remove Programs, and an uninstaller that takes
; away exactly what was installed. /S installs or uninstalls silently.
;   makensis -DCARPETA=<folder with the files> -DSALIDA=<setup.exe> -DVERSION=<version> gravane.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
SetDateSave off
RequestExecutionLevel admin

!define NOMBRE "Orvel's Gravane Remake"
!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gravane"
!define MENU "$SMPROGRAMS\${NOMBRE}"

Name "${NOMBRE} ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\${NOMBRE}"
Icon "${CARPETA}\gravane.ico"
UninstallIcon "${CARPETA}\gravane.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NOMBRE}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NOMBRE} ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "Licence: MIT"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Game"
  SetOutPath "$INSTDIR"
  File "${CARPETA}\gravane.exe"
  File "${CARPETA}\fuente.pcx"
  File "${CARPETA}\fuente2.pcx"
  File "${CARPETA}\LICENCIA-FUENTES.txt"
  File "${CARPETA}\README.txt"
  !ifdef LICENCIA
  File "${CARPETA}\LICENSE.txt"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts in the folder current at its creation: $INSTDIR.
  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\${NOMBRE}.lnk" "$INSTDIR\gravane.exe" "" "$INSTDIR\gravane.exe" 0

  WriteRegStr HKLM "${CLAVE}" "DisplayName" "${NOMBRE} ${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "Publisher" "Orvel's Gravane developers"
  WriteRegStr HKLM "${CLAVE}" "DisplayIcon" "$INSTDIR\gravane.exe"
  WriteRegStr HKLM "${CLAVE}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${CLAVE}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${CLAVE}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE}" "NoRepair" 1
  WriteRegDWORD HKLM "${CLAVE}" "EstimatedSize" ${TAMANO_KB}
SectionEnd

Section "Uninstall"
  Delete "${MENU}\${NOMBRE}.lnk"
  RMDir "${MENU}"
  Delete "$INSTDIR\gravane.exe"
  Delete "$INSTDIR\fuente.pcx"
  Delete "$INSTDIR\fuente2.pcx"
  Delete "$INSTDIR\LICENCIA-FUENTES.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: anything the player put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE}"
SectionEnd
