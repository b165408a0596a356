; The .hv3 file type, registered for every user of the machine (HKLM\Software\Classes): Explorer
; then shows the document icon and the type's name, opens an archive with Orvane.exe on a
; double-click and offers "unpack" in its menu. The uninstaller takes out only what the installer
; put in, and leaves .hv3 to any program that has taken it since.
;
; Needs UNINSTALL_KEY (where the install remembers what it did) and the registry view set.

!include LogicLib.nsh

!define ORVANE_CLASSES "Software\Classes"
!define ORVANE_PROGID "Orvane.hv3"

; Explorer reads the file types again only when told.
!macro _OrvaneAnnounceFileTypes
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED, SHCNF_IDLIST
!macroend

; PROGRAM: Orvane.exe's full path; TYPE_NAME and UNPACK_VERB in the installer's language.
!macro OrvaneFileTypeAdd PROGRAM TYPE_NAME UNPACK_VERB
  Push $R0
  ; What .hv3 named before, given back by the uninstaller (not when it was ours already).
  ReadRegStr $R0 HKLM "${ORVANE_CLASSES}\.hv3" ""
  ${If} $R0 != ""
  ${AndIf} $R0 != "${ORVANE_PROGID}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PreviousHv3Type" $R0
  ${EndIf}
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}" "" "${TYPE_NAME}"
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}\DefaultIcon" "" "${PROGRAM},-129"
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}\shell" "" "open"
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}\shell\open\command" "" '"${PROGRAM}" "%1"'
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}\shell\unpack" "" "${UNPACK_VERB}"
  WriteRegStr HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}\shell\unpack\command" "" '"${PROGRAM}" /unpack "%1"'
  WriteRegStr HKLM "${ORVANE_CLASSES}\.hv3" "" "${ORVANE_PROGID}"
  WriteRegStr HKLM "${ORVANE_CLASSES}\.hv3\OpenWithProgids" "${ORVANE_PROGID}" ""
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "RegisteredHv3" 1
  !insertmacro _OrvaneAnnounceFileTypes
  Pop $R0
!macroend

; Before the uninstall key is deleted: it says whether the file type was registered.
!macro OrvaneFileTypeRemove
  Push $R0
  Push $R1
  ReadRegDWORD $R0 HKLM "${UNINSTALL_KEY}" "RegisteredHv3"
  ${If} $R0 == 1
    DeleteRegKey HKLM "${ORVANE_CLASSES}\${ORVANE_PROGID}"
    DeleteRegValue HKLM "${ORVANE_CLASSES}\.hv3\OpenWithProgids" "${ORVANE_PROGID}"
    DeleteRegKey /ifempty HKLM "${ORVANE_CLASSES}\.hv3\OpenWithProgids"
    ReadRegStr $R0 HKLM "${ORVANE_CLASSES}\.hv3" ""
    ${If} $R0 == "${ORVANE_PROGID}"
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "PreviousHv3Type"
      ${If} $R1 != ""
        WriteRegStr HKLM "${ORVANE_CLASSES}\.hv3" "" $R1
      ${Else}
        DeleteRegValue HKLM "${ORVANE_CLASSES}\.hv3" ""
      ${EndIf}
    ${EndIf}
    DeleteRegKey /ifempty HKLM "${ORVANE_CLASSES}\.hv3"
    !insertmacro _OrvaneAnnounceFileTypes
  ${EndIf}
  Pop $R1
  Pop $R0
!macroend
