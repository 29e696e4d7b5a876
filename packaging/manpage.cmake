# Writes the manual page OUT of program PROG from its --help text: NAME from SUMMARY, the usage
# lines as SYNOPSIS, the rest as DESCRIPTION, and the --version line.
execute_process(COMMAND ${PROG} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROG} --help failed")
endif()
get_filename_component(name ${PROG} NAME)
string(TOUPPER ${name} upper)
# troff: a backslash doubles, a line may not start with '.' or '\''.
string(REPLACE "\\" "\\\\" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" help "\n${help}")
string(SUBSTRING "${help}" 1 -1 help)
set(page ".TH ${upper} 1 \"\" \"Lumivor ${VERSION}\" \"Lumivor manual\"\n")
string(APPEND page ".SH NAME\n${name} \\- ${SUMMARY}\n")
string(APPEND page ".SH USAGE\n.nf\n${help}.fi\n")
string(APPEND page ".SH SEE ALSO\n${SEE_ALSO}\n")
string(APPEND page ".PP\nThe manual of the main program is manual.html in the program folder.\n")
file(WRITE ${OUT} "${page}")
