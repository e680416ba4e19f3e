; Qt 6.8 runs on 64-bit Windows 10 version 1809 (build 17763) and later. On
; an older Windows the installer says so and ends before it changes anything;
; installing silently, it ends with status 1.
!include LogicLib.nsh
!include WinVer.nsh

Function RefuseOlderWindows
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} 17763
    MessageBox MB_OK|MB_ICONSTOP "Password Generator needs Windows 10 version 1809 or later." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
FunctionEnd
