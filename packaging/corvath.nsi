; The Windows installer: the program in Program Files, a Start-menu folder
; with the program, the data-folder README and the uninstaller.
; makensis -DPROGRAM=corvath.exe -DDATA_README=README-data-folder.txt
;          -DOUTFILE=corvath-setup.exe -DVERSION=27.10.24 corvath.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"

Name "Corvath ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvath"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvath"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Corvath"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=corvath.exe" "${PROGRAM}"
  File "/oname=README-data-folder.txt" "${DATA_README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Corvath"
  CreateShortcut "$SMPROGRAMS\Corvath\Corvath.lnk" "$INSTDIR\corvath.exe"
  CreateShortcut "$SMPROGRAMS\Corvath\Corvath data folder README.lnk" "$INSTDIR\README-data-folder.txt"
  CreateShortcut "$SMPROGRAMS\Corvath\Uninstall Corvath.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Corvath"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\Corvath\Corvath.lnk"
  Delete "$SMPROGRAMS\Corvath\Corvath data folder README.lnk"
  Delete "$SMPROGRAMS\Corvath\Uninstall Corvath.lnk"
  RMDir "$SMPROGRAMS\Corvath"
  Delete "$INSTDIR\corvath.exe"
  Delete "$INSTDIR\README-data-folder.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
