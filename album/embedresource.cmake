# Turns a file into a C++ source that returns its bytes, so that the program
# carries the resource inside itself:
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embedresource.cmake
#
# The source defines std::string_view zendrik::resources::<name>(), holding
# the file's bytes exactly, line ends and all.

foreach(variable INPUT OUTPUT FUNCTION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embedresource.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
# Sixteen bytes per string literal keeps the generated lines readable; the
# breaks fall between whole bytes.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\"\n        \"" hex "${hex}")
# Every byte as a hexadecimal escape: an escape followed by another escape
# cannot swallow a following character, whatever the bytes are.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" literal "${hex}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${name} by embedresource.cmake; edit that file instead.

#include <string_view>

namespace zendrik::resources {

std::string_view ${FUNCTION}()
{
    static constexpr char kBytes[] =
        \"${literal}\";
    return {kBytes, sizeof kBytes - 1}; // without the literal's closing NUL
}

} // namespace zendrik::resources
")
# Replacing the output only when it changed spares a rebuild of the library.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
