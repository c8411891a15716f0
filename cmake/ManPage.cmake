# Writes a man page from a program's --help text:
#   cmake -DPROGRAM=exe -DNAME=name -DSUMMARY=text -DVERSION=v -DOUT=file.1 -P ManPage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# roff: backslashes escaped, lines starting with a dot or quote protected.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" upper)
string(TIMESTAMP today "%Y-%m-%d" UTC)
file(WRITE ${OUT}
".TH ${upper} 1 \"${today}\" \"${NAME} ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${help}.fi
.SH FILES
.TP
.I ~/.local/share/rombexzoz/
The program folder of an installed copy (\\fB$XDG_DATA_HOME/rombexzoz\\fR when set):
\\fBLog/\\fR holds the information logs and the per-chip records
\\fBrecords-YYYY-MM-DD.csv\\fR; the units' firmware file \\fBRombexZOZ.RFW\\fR is looked for there and
beside the executable.
")
