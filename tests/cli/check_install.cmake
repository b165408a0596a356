# Installs into a scratch prefix and checks the program, the desktop entry and its launcher, the MIME
# type, the man page and the shell completions.
file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/usr)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program ${prefix}/bin/orvane)
set(desktop ${prefix}/share/applications/orvane.desktop)
set(mime ${prefix}/share/mime/packages/orvane-hv3.xml)
set(launcher ${prefix}/libexec/orvane/unpack-notify)
foreach(file ${program} ${desktop} ${mime} ${launcher} ${prefix}/share/man/man1/orvane.1.gz
        ${prefix}/share/bash-completion/completions/orvane
        ${prefix}/share/zsh/vendor-completions/_orvane ${prefix}/share/doc/orvane/copyright)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${program} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^orvane [0-9]+\\.[0-9]+\\.[0-9]+")
  message(FATAL_ERROR "the installed orvane does not run: ${status} ${version}")
endif()

file(READ ${desktop} entry)
foreach(line "Exec=${launcher} %F" "MimeType=application/x-hv3;")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

function(check_with tool)
  find_program(found ${tool})
  if(found)
    execute_process(COMMAND ${found} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE complaint)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${tool} rejects the installed files: ${complaint}")
    endif()
  else()
    message(STATUS "${tool} not found; check skipped")
  endif()
  unset(found CACHE)
endfunction()
check_with(desktop-file-validate ${desktop})
check_with(xmllint --noout ${mime})

# The installed cache (built by the install itself, or here) must map the glob and the magic.
find_program(update_mime update-mime-database)
if(update_mime)
  execute_process(COMMAND ${update_mime} ${prefix}/share/mime RESULT_VARIABLE status)
  file(READ ${prefix}/share/mime/globs2 globs)
  file(READ ${prefix}/share/mime/magic magic HEX)
  string(FIND "${globs}" "application/x-hv3:*.hv3" glob_at)
  string(HEX "application/x-hv3" type_hex)
  string(FIND "${magic}" "${type_hex}" type_at)
  string(FIND "${magic}" "3e303d0004485633300a" rule_at)  # ">0=" 0x0004 "HV30" "\n"
  if(NOT status EQUAL 0 OR glob_at EQUAL -1 OR type_at EQUAL -1 OR rule_at EQUAL -1)
    message(FATAL_ERROR "the MIME database does not know the type: ${status} ${glob_at} "
                        "${type_at} ${rule_at}")
  endif()
endif()
