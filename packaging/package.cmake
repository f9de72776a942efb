# Run by CPack's External generator once the release is staged (stripped) in
# CPACK_TEMPORARY_DIRECTORY: writes tarvo-brindlewick-VERSION-setup.exe (makensis) and
# tarvo-brindlewick-VERSION-portable.zip into CPACK_PACKAGE_DIRECTORY.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(out "${CPACK_PACKAGE_DIRECTORY}")
set(version "${CPACK_PACKAGE_VERSION}")
set(base "tarvo-brindlewick-${version}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/tarvo-package")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}" "${out}")

foreach(required tarvo.exe tarvo.chm README.txt)
  if(NOT EXISTS "${stage}/${required}")
    message(FATAL_ERROR "package: ${required} is not in the staged release ${stage}")
  endif()
endforeach()

# The staged files one by one: the installer names each, and the uninstaller removes
# exactly those and then the folders they made, deepest first.
file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/*")
list(SORT files)
set(install_lines "")
set(uninstall_lines "")
set(folders "")
set(current "<none>")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL current)
    if(folder STREQUAL "")
      string(APPEND install_lines "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
      # Every folder on the way down, so that none is left behind empty.
      set(up "${folder}")
      while(NOT up STREQUAL "")
        list(APPEND folders "${up}")
        get_filename_component(up "${up}" DIRECTORY)
      endwhile()
    endif()
    set(current "${folder}")
  endif()
  string(APPEND install_lines "File \"${stage}/${file}\"\n")
  string(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
file(WRITE "${work}/install-files.nsh" "${install_lines}")
file(WRITE "${work}/uninstall-files.nsh" "${uninstall_lines}")

execute_process(
  COMMAND "${CPACK_TARVO_PYTHON}" "${CPACK_TARVO_SOURCE_DIR}/packaging/starter_settings.py"
          "${stage}/items/output-files.tvo" "${stage}/items/document-templates.tvo" "${work}/tarvo.cfg"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "package: the starter settings file could not be written")
endif()

set(setup "${out}/${base}-setup.exe")
file(REMOVE "${setup}")
execute_process(
  COMMAND "${CPACK_TARVO_MAKENSIS}" -V2 -NOCD
          "-DVERSION=${version}" "-DCOMPANY=${CPACK_PACKAGE_VENDOR}" "-DSTAGE=${stage}"
          "-DSTARTER=${work}/tarvo.cfg" "-DICON=${CPACK_TARVO_SOURCE_DIR}/resources/app.ico"
          "-DFILES=${work}" "-DOUTFILE=${setup}"
          "${CPACK_TARVO_SOURCE_DIR}/packaging/tarvo.nsi"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${setup}")
  message(FATAL_ERROR "package: makensis failed")
endif()

# The zip holds one folder, so that extracting it never scatters files; no tarvo.cfg,
# so that extracting a newer one over an old copy keeps its settings.
set(zip "${out}/${base}-portable.zip")
set(zip_root "${work}/zip")
file(MAKE_DIRECTORY "${zip_root}")
file(COPY "${stage}/" DESTINATION "${zip_root}/Tarvo Brindlewick")
file(REMOVE "${zip}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip "Tarvo Brindlewick"
                WORKING_DIRECTORY "${zip_root}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "package: the portable zip could not be written")
endif()
message(STATUS "package: ${setup}")
message(STATUS "package: ${zip}")
