# Turns the strings of an XPM file into a C++ array of them, so a program carries the same
# pixmap that is installed: cmake -DINPUT=file.xpm -DOUTPUT=file.cpp -DNAME=kName -P EmbedXpm.cmake
file(STRINGS ${INPUT} lines REGEX "^\".*\",?$")
set(body "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE ",$" "" line "${line}")
    string(APPEND body "    ${line},\n")
endforeach()
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.new "// Made at build time from ${input_name}.
extern const char *const ${NAME}[] = {
${body}};
extern const int ${NAME}Lines = int(sizeof ${NAME} / sizeof ${NAME}[0]);
")
configure_file(${OUTPUT}.new ${OUTPUT} COPYONLY)
file(REMOVE ${OUTPUT}.new)
