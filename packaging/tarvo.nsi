; The per-user installer of Tarvo Brindlewick. packaging/package.cmake runs makensis on it
; with the staged release:
;   -DVERSION=1.3.0 -DCOMPANY=... -DSTAGE=DIR -DSTARTER=FILE -DICON=FILE -DOUTFILE=FILE
;   -DFILES=DIR (install-files.nsh and uninstall-files.nsh, the staged files one by one)
;
; The settings file lives in the current directory, so the program never starts in its
; own folder: every shortcut starts it in the data folder %APPDATA%\Tarvo Brindlewick,
; which the installer seeds with the starter kit and the uninstaller leaves alone.
;
; Silent: setup.exe /S [/STARTUP=1] [/D=FOLDER]  (/D= comes last, unquoted)
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma
; The version record carries no copyright line.
!pragma warning disable 9100

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Tarvo Brindlewick"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DATA "$APPDATA\${PRODUCT}"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"
!define STARTUP_LINK "$SMSTARTUP\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION} for you alone, without administrator rights.$\r$\n$\r$\n${PRODUCT} watches web pages for new headlines and writes them into a news page and an RSS feed of your own.$\r$\n$\r$\nYour settings and documents are kept in your data folder,$\r$\n${DATA}.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} will be removed from the folder below, with its shortcuts. Your data folder ${DATA} (tarvo.cfg, your documents) is kept."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "tarvo-brindlewick-${VERSION}-setup.exe"

; Shortcuts take the folder that SetOutPath set last as their working folder.
!macro ProgramShortcut LINK
  SetOutPath "${DATA}"
  CreateShortCut "${LINK}" "$INSTDIR\tarvo.exe" "" "$INSTDIR\tarvo.exe" 0 SW_SHOWNORMAL "" "Watch web pages for new headlines"
!macroend

Section "${PRODUCT}" SecProgram
  SectionIn RO
  !include "${FILES}\install-files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; A folder that already holds settings is the user's: it is never seeded over.
  CreateDirectory "${DATA}"
  ${IfNot} ${FileExists} "${DATA}\tarvo.cfg"
  ${AndIfNot} ${FileExists} "${DATA}\tarvo-bak.cfg"
    SetOutPath "${DATA}"
    File "/oname=tarvo.cfg" "${STARTER}"
    DetailPrint "Started your data folder with the starter kit: news.html and news.xml"
  ${EndIf}

  CreateDirectory "${MENU_FOLDER}"
  !insertmacro ProgramShortcut "${MENU_FOLDER}\${PRODUCT}.lnk"
  CreateShortCut "${MENU_FOLDER}\${PRODUCT} Help.lnk" "$INSTDIR\tarvo.chm" "" "" 0 SW_SHOWNORMAL "" "${PRODUCT} Help"
  ; The Startup section below makes it again when it is ticked this time.
  Delete "${STARTUP_LINK}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "Start when I sign in" SecStartup
  !insertmacro ProgramShortcut "${STARTUP_LINK}"
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/STARTUP=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 == "1"
    !insertmacro SelectSection ${SecStartup}
  ${EndIf}
FunctionEnd

Function StartProgram
  SetOutPath "${DATA}"
  Exec '"$INSTDIR\tarvo.exe"'
FunctionEnd

; Removes what the installer put there, file by file, so that a folder chosen with /D=
; loses nothing else; the data folder and the stored options stay.
Section "Uninstall"
  !include "${FILES}\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\${PRODUCT} Help.lnk"
  RMDir "${MENU_FOLDER}"
  Delete "${STARTUP_LINK}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Kept your data folder ${DATA}"
  MessageBox MB_ICONINFORMATION|MB_OK "${PRODUCT} has been removed.$\r$\n$\r$\nYour settings (tarvo.cfg) and documents were kept in ${DATA}; delete that folder yourself if you no longer need them." /SD IDOK
SectionEnd
