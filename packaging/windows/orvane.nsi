; The Windows installer: Orvane's programs and licence into Program Files for every user of the
; machine, a Start-menu shortcut to the dialog, an optional PATH entry for the command line, an
; optional .hv3 file type (icon, "open" and "unpack" in Explorer), and an uninstaller registered
; with Add/Remove Programs that takes away everything it made.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DTARGET=x86-unicode|amd64-unicode -DICON=<.ico>
;          -DSIDE_PICTURE=<164x314 .bmp> -DPROGRAMS_DIR=<folder> -DOUTFILE=<setup.exe> orvane.nsi
; The programs folder is laid out as installed: Orvane.exe, LICENSE.txt, and bin\orvane.exe.
; The command line lives in a folder of its own because Windows names ignore case: Orvane.exe
; and orvane.exe cannot share one, and PATH then offers the command line only.

!ifndef VERSION | TARGET | ICON | SIDE_PICTURE | PROGRAMS_DIR | OUTFILE
  !error "VERSION, TARGET, ICON, SIDE_PICTURE, PROGRAMS_DIR and OUTFILE must be defined"
!endif

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include orvane_path.nsh
!include orvane_file_type.nsh

!define PRODUCT "Orvane"
!define PUBLISHER "Orvane developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
!if ${TARGET} == amd64-unicode
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
; An earlier install's folder is the one offered (and taken by a silent install without /D=):
; running setup again replaces that copy.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
; The product, not the NSIS version, on the line under each page.
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) Orvane developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Our parcel on the finish page's left, not the stock picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_PICTURE}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${PROGRAMS_DIR}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to start the dialog (ticked); a silent install shows no page and starts
; nothing.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartOrvane
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: it is the language of a system whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Korean"

LangString SectionPrograms ${LANG_ENGLISH} "Orvane (required)"
LangString SectionPrograms ${LANG_KOREAN} "Orvane (필수)"
LangString SectionPath ${LANG_ENGLISH} "Add orvane.exe to PATH"
LangString SectionPath ${LANG_KOREAN} "orvane.exe를 PATH에 추가"
LangString PathRefused ${LANG_ENGLISH} "The system PATH is too long for this installer to edit safely; it was left as it is. Add $INSTDIR\bin to it by hand to run orvane.exe from any folder."
LangString PathRefused ${LANG_KOREAN} "시스템 PATH가 너무 길어 안전하게 고칠 수 없으므로 그대로 두었습니다. 어느 폴더에서나 orvane.exe를 쓰려면 $INSTDIR\bin 를 직접 PATH에 추가하십시오."
LangString PathNotRemoved ${LANG_ENGLISH} "The system PATH is too long for this uninstaller to edit safely; remove $INSTDIR\bin from it by hand."
LangString PathNotRemoved ${LANG_KOREAN} "시스템 PATH가 너무 길어 안전하게 고칠 수 없습니다. $INSTDIR\bin 를 PATH에서 직접 지우십시오."
LangString SectionFileType ${LANG_ENGLISH} "Open .hv3 files with Orvane"
LangString SectionFileType ${LANG_KOREAN} ".hv3 파일을 Orvane으로 열기"
LangString FileTypeName ${LANG_ENGLISH} "HV3 archive"
LangString FileTypeName ${LANG_KOREAN} "HV3 묶음 파일"
LangString VerbUnpack ${LANG_ENGLISH} "Unpack with Orvane"
LangString VerbUnpack ${LANG_KOREAN} "Orvane으로 풀기"

Section "$(SectionPrograms)" SectionPrograms
  SectionIn RO
  SetShellVarContext all
  Call RemoveEarlierInstall
  SetOutPath "$INSTDIR"
  File "${PROGRAMS_DIR}\Orvane.exe"
  File "${PROGRAMS_DIR}\LICENSE.txt"
  SetOutPath "$INSTDIR\bin"
  File "${PROGRAMS_DIR}\bin\orvane.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; No start folder (the shortcut takes $OUTDIR): Windows then starts the dialog where the user's
  ; files are for its file dialog, not in the program's own folder.
  StrCpy $OUTDIR ""
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Orvane.exe"
  SetOutPath "$INSTDIR"

  !if ${TARGET} == amd64-unicode
    SetRegView 64
  !endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Orvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SectionPath)" SectionPath
  !insertmacro OrvanePathAdd "$INSTDIR\bin" $0
  ${If} $0 == added
    ; Remembered, so that the uninstaller takes out only an entry it put in.
    !if ${TARGET} == amd64-unicode
      SetRegView 64
    !endif
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
  ${ElseIf} $0 == refused
    DetailPrint "$(PathRefused)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathRefused)" /SD IDOK
  ${EndIf}
SectionEnd

Section "$(SectionFileType)" SectionFileType
  !if ${TARGET} == amd64-unicode
    SetRegView 64
  !endif
  !insertmacro OrvaneFileTypeAdd "$INSTDIR\Orvane.exe" "$(FileTypeName)" "$(VerbUnpack)"
SectionEnd

; /NOPATH and /NOASSOC on the command line leave the PATH and the file type out (for silent
; installs; the components page has a box for each).
Function .onInit
  !if ${TARGET} == amd64-unicode
    SetRegView 64
  !endif
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionPath}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOASSOC" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SectionFileType}
  ${EndIf}
FunctionEnd

; The finish page's "Run": in the user's documents folder, where the file dialog should open.
; Exec starts a program in the installer's current folder, which only SetOutPath changes.
Function StartOrvane
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\Orvane.exe"'
  SetShellVarContext all
FunctionEnd

; An earlier install, in this folder or another, is uninstalled first, silently, by its own
; uninstaller: it gives back the PATH and the .hv3 type as they were before it, so that this
; install records them afresh, and one copy, one Add/Remove Programs entry and one PATH entry
; remain.
Function RemoveEarlierInstall
  Push $R0
  Push $R1
  !if ${TARGET} == amd64-unicode
    SetRegView 64
  !endif
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R0 != ""
  ${AndIf} ${FileExists} "$R0\uninstall.exe"
    DetailPrint "$R0\uninstall.exe /S"
    ; _?= runs it where it is rather than from a copy, so ExecWait waits for its work; it then
    ; leaves itself, and its folder, behind.
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

Function un.onInit
  !if ${TARGET} == amd64-unicode
    SetRegView 64
  !endif
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 == 1
    !insertmacro OrvanePathRemove "$INSTDIR\bin" $1
    ${If} $1 == refused
      DetailPrint "$(PathNotRemoved)"
      MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathNotRemoved)" /SD IDOK
    ${EndIf}
  ${EndIf}
  !insertmacro OrvaneFileTypeRemove
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\Orvane.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\bin\orvane.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\bin"
  ; Only if empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
