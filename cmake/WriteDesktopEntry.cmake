# Writes the application entry for the application at
# VANTRY_APPLICATION_PATH from VANTRY_ENTRY_TEMPLATE into VANTRY_ENTRY; run
# when the tree is installed, so that the path is the one installed to.
# The program is quoted as the desktop entry format reads Exec when the path
# holds a character that the format reserves.
string(REGEX MATCH "[\n\t\r]" control "${VANTRY_APPLICATION_PATH}")
if(control)
  message(FATAL_ERROR "The desktop cannot start ${VANTRY_APPLICATION_PATH}: the path holds a control character")
endif()
set(program "${VANTRY_APPLICATION_PATH}")
string(REGEX MATCH "[] '\"\\\\><~|&;$*?#()`[]" reserved "${program}")
string(REPLACE "%" "%%" program "${program}")
if(reserved)
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
# Both keys are strings, whose backslashes are escaped once more.
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "\\" "\\\\" try_exec "${VANTRY_APPLICATION_PATH}")
file(READ "${VANTRY_ENTRY_TEMPLATE}" entry)
string(REPLACE "TryExec=@VANTRY_APPLICATION@" "TryExec=${try_exec}" entry "${entry}")
string(REPLACE "Exec=@VANTRY_APPLICATION@" "Exec=${program}" entry "${entry}")
file(WRITE "${VANTRY_ENTRY}" "${entry}")
