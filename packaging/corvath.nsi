; The Windows installer: the program in Program Files, a Start-menu folder
; with the program, the program on the data folder's list of clients, the
; data-folder README and the uninstaller; and an empty list of clients in
; the installing user's data folder when there is none yet.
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
  CreateShortcut "$SMPROGRAMS\Corvath\Corvath - clients list.lnk" "$INSTDIR\corvath.exe" \
    '--clients "$PROFILE\Torvane\clients.csv"'
  CreateShortcut "$SMPROGRAMS\Corvath\Corvath data folder README.lnk" "$INSTDIR\README-data-folder.txt"
  CreateShortcut "$SMPROGRAMS\Corvath\Uninstall Corvath.lnk" "$INSTDIR\uninstall.exe"

  ; The list that entry starts with: the header row alone, to be filled in
  ; in a spreadsheet. One already there is the operator's and stays as it is.
  CreateDirectory "$PROFILE\Torvane"
  IfFileExists "$PROFILE\Torvane\clients.csv" clients_list_there
  FileOpen $0 "$PROFILE\Torvane\clients.csv" w
  FileWrite $0 "client,username,password,jobs,year,month$\r$\n"
  FileClose $0
clients_list_there:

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
  Delete "$SMPROGRAMS\Corvath\Corvath - clients list.lnk"
  Delete "$SMPROGRAMS\Corvath\Corvath data folder README.lnk"
  Delete "$SMPROGRAMS\Corvath\Uninstall Corvath.lnk"
  RMDir "$SMPROGRAMS\Corvath"
  Delete "$INSTDIR\corvath.exe"
  Delete "$INSTDIR\README-data-folder.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
