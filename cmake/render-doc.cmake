# cmake -DDOC=docs/lister.md -DSOURCE_ROOT=... -DOUT=lister.html
#       -DINSTALLED="docs/lister.md=lister.html;..." -DLOWDOWN=lowdown
#       -P render-doc.cmake
# Writes a Markdown page of the tree as the standalone HTML page OUT for an
# installed folder: a link to a page or file that INSTALLED maps (source
# path = installed name) points at its installed name, and a link to any
# other file of the tree becomes its plain text, so the installed copy has
# no dead link. Links to a place in the page and to the web stay.
cmake_minimum_required(VERSION 3.25)

foreach(var DOC SOURCE_ROOT OUT INSTALLED LOWDOWN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render-doc.cmake needs -D${var}=")
  endif()
endforeach()

set(installed_sources "")
set(installed_names "")
foreach(pair IN LISTS INSTALLED)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 name)
  list(APPEND installed_sources "${source}")
  list(APPEND installed_names "${name}")
endforeach()

file(READ "${SOURCE_ROOT}/${DOC}" text)
cmake_path(GET DOC PARENT_PATH doc_dir)

# The link's target as the installed page has it, or empty when the target
# is not installed.
function(installed_target target result)
  if(target MATCHES "^#" OR target MATCHES "^[a-z]+:")
    set(${result} "${target}" PARENT_SCOPE)
    return()
  endif()
  set(anchor "")
  if(target MATCHES "^([^#]*)(#.*)$")
    set(target "${CMAKE_MATCH_1}")
    set(anchor "${CMAKE_MATCH_2}")
  endif()
  if(doc_dir STREQUAL "")
    set(path "${target}")
  else()
    set(path "${doc_dir}/${target}")
  endif()
  cmake_path(NORMAL_PATH path)
  list(FIND installed_sources "${path}" at)
  if(at EQUAL -1)
    set(${result} "" PARENT_SCOPE)
  else()
    list(GET installed_names ${at} name)
    set(${result} "${name}${anchor}" PARENT_SCOPE)
  endif()
endfunction()

set(link_pattern "(!?)\\[([^]]*)\\]\\(([^)]*)\\)")
set(done "")
while(TRUE)
  string(REGEX MATCH "${link_pattern}" link "${text}")
  if(link STREQUAL "")
    break()
  endif()
  set(bang "${CMAKE_MATCH_1}")
  set(label "${CMAKE_MATCH_2}")
  set(target "${CMAKE_MATCH_3}")
  string(FIND "${text}" "${link}" at)
  string(LENGTH "${link}" length)
  string(SUBSTRING "${text}" 0 ${at} before)
  math(EXPR after_at "${at} + ${length}")
  string(SUBSTRING "${text}" ${after_at} -1 text)
  installed_target("${target}" new_target)
  if(new_target STREQUAL "")
    string(APPEND done "${before}${label}")
  else()
    string(APPEND done "${before}${bang}[${label}](${new_target})")
  endif()
endwhile()
string(APPEND done "${text}")

set(markdown "${OUT}.md")
file(WRITE "${markdown}" "${done}")
execute_process(
  COMMAND "${LOWDOWN}" -thtml --out-no-smarty "${markdown}"
  OUTPUT_VARIABLE body RESULT_VARIABLE status)
file(REMOVE "${markdown}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lowdown failed on ${DOC}: ${status}")
endif()
# A "|" in a table's code span is written "\|" in Markdown; lowdown keeps
# the backslash, GitHub does not.
string(REPLACE "\\|" "|" body "${body}")

# One page with its style inside, titled by its first heading.
string(REGEX MATCH "^# ([^\n]*)" heading "${done}")
set(title "${CMAKE_MATCH_1}")
string(REPLACE "&" "&amp;" title "${title}")
string(REPLACE "<" "&lt;" title "${title}")
string(REPLACE ">" "&gt;" title "${title}")
string(REPLACE "`" "" title "${title}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/doc-page.css" style)
file(WRITE "${OUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">
<title>${title}</title>
<style>
${style}</style>
</head>
<body>
${body}</body>
</html>
")
