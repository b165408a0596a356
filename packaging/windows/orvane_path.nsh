; Adding one folder to the machine's PATH and taking it out again, without ever shortening PATH.
;
; NSIS strings hold NSIS_MAX_STRLEN characters (1024 with Debian's makensis, the NUL included).
; ReadRegStr fails on a longer value, but a value stored without its NUL that fills the buffer
; exactly is cut silently; so a value of NSIS_MAX_STRLEN - 1 characters or more, or a result
; that would not fit, is refused and PATH is left as it is.

!include LogicLib.nsh
!include WinMessages.nsh

!define ORVANE_ENV_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define /math ORVANE_PATH_MAX ${NSIS_MAX_STRLEN} - 2

; In: $R0 the PATH list, $R1 a folder. Out: $R2 the list without every entry naming that folder
; (case does not matter, nor a trailing backslash), every other entry (empty ones too) kept as it
; was; $R3 how many entries were taken out.
!macro _OrvanePathWithout UN
Function ${UN}OrvanePathWithout
  Push $R4 ; the entry being read
  Push $R5 ; index into $R0
  Push $R6 ; one character
  Push $R7 ; the folder with a trailing backslash
  Push $R8 ; 1 while nothing has been kept yet
  StrCpy $R2 ""
  StrCpy $R3 0
  StrCpy $R4 ""
  StrCpy $R5 0
  StrCpy $R7 "$R1\"
  StrCpy $R8 1
  ${Do}
    StrCpy $R6 $R0 1 $R5
    ${If} $R6 == ";"
    ${OrIf} $R6 == ""
      ${If} $R4 == $R1
      ${OrIf} $R4 == $R7
        IntOp $R3 $R3 + 1
      ${ElseIf} $R8 == 1
        StrCpy $R2 $R4
        StrCpy $R8 0
      ${Else}
        StrCpy $R2 "$R2;$R4"
      ${EndIf}
      StrCpy $R4 ""
      ${IfThen} $R6 == "" ${|} ${ExitDo} ${|}
    ${Else}
      StrCpy $R4 "$R4$R6"
    ${EndIf}
    IntOp $R5 $R5 + 1
  ${Loop}
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
FunctionEnd
!macroend
!insertmacro _OrvanePathWithout ""
!insertmacro _OrvanePathWithout "un."

; Reads PATH into $R0; the error flag is set when it is missing, not a string, or too long.
!macro _OrvanePathRead
  ClearErrors
  ReadRegStr $R0 HKLM "${ORVANE_ENV_KEY}" "Path"
  ${IfNot} ${Errors}
    StrLen $R5 $R0
    ${If} $R5 > ${ORVANE_PATH_MAX}
      SetErrors
    ${EndIf}
  ${EndIf}
!macroend

!macro _OrvanePathWrite VALUE
  WriteRegExpandStr HKLM "${ORVANE_ENV_KEY}" "Path" "${VALUE}"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Appends FOLDER to PATH. RESULT: added, present (it was there already) or refused.
!macro OrvanePathAdd FOLDER RESULT
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R5
  StrCpy $R1 "${FOLDER}"
  !insertmacro _OrvanePathRead
  ${If} ${Errors}
    StrCpy $R5 refused
  ${Else}
    Call OrvanePathWithout
    ${If} $R3 > 0
      StrCpy $R5 present
    ${Else}
      ; The list as it stands, then ours: after a separator, or before one when the list ends
      ; in one (so that taking ours out again gives back the list exactly). The length comes
      ; from the pieces: the joined string is already cut when it is too long.
      StrCpy $R3 "$R0;$R1"
      StrCpy $R2 $R0 1 -1
      ${If} $R0 == ""
        StrCpy $R3 $R1
      ${ElseIf} $R2 == ";"
        StrCpy $R3 "$R0$R1;"
      ${EndIf}
      StrLen $R2 $R0
      StrLen $R5 $R1
      IntOp $R2 $R2 + $R5
      ${IfThen} $R0 != "" ${|} IntOp $R2 $R2 + 1 ${|}
      ${If} $R2 > ${ORVANE_PATH_MAX}
        StrCpy $R5 refused
      ${Else}
        !insertmacro _OrvanePathWrite $R3
        StrCpy $R5 added
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy ${RESULT} $R5
  Pop $R5
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
!macroend

; Takes FOLDER out of PATH. RESULT: removed, absent or refused.
!macro OrvanePathRemove FOLDER RESULT
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R5
  StrCpy $R1 "${FOLDER}"
  !insertmacro _OrvanePathRead
  ${If} ${Errors}
    StrCpy $R5 refused
  ${Else}
    Call un.OrvanePathWithout
    ${If} $R3 > 0
      !insertmacro _OrvanePathWrite $R2
      StrCpy $R5 removed
    ${Else}
      StrCpy $R5 absent
    ${EndIf}
  ${EndIf}
  StrCpy ${RESULT} $R5
  Pop $R5
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
!macroend
