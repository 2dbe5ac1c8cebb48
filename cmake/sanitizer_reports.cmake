# The sanitizer build's reports: the linux-asan test preset has every
# sanitized program write its reports into one folder (ASAN_OPTIONS and
# UBSAN_OPTIONS log_path), since the programs the end-to-end cases start
# under a daemon or a compositor report nowhere a test would see. A run
# starts by emptying it and ends by failing on anything in it: the fixture
# "sanitizer_reports", which every test of the run requires.
#
# Included from CMakeLists.txt, it makes the folder and the two tests; run
# by them (cmake -P, with FOLDER and STEP clear or check), it does the step.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB reports ${FOLDER}/*)
  if(STEP STREQUAL "clear")
    if(reports)
      file(REMOVE ${reports})
    endif()
  elseif(reports)
    foreach(report IN LISTS reports)
      file(READ ${report} text)
      message("${report}:\n${text}")
    endforeach()
    message(FATAL_ERROR "sanitizer reports above (in ${FOLDER})")
  endif()
  return()
endif()

set(NUPIKA_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
file(MAKE_DIRECTORY ${NUPIKA_SANITIZER_REPORTS})
# Ours, and writable by the cases' other user (uid and gid 65534, with no
# other group) through its group; no one else's. Where the group cannot be
# given (not root), those cases cannot run as another user either.
execute_process(COMMAND chgrp 65534 ${NUPIKA_SANITIZER_REPORTS} RESULT_VARIABLE not_given OUTPUT_QUIET ERROR_QUIET)
if(not_given)
  file(CHMOD ${NUPIKA_SANITIZER_REPORTS} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
else()
  file(CHMOD ${NUPIKA_SANITIZER_REPORTS} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_WRITE GROUP_EXECUTE SETGID)
endif()

foreach(step clear check)
  add_test(NAME sanitizer_reports.${step}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${NUPIKA_SANITIZER_REPORTS} -DSTEP=${step} -P ${CMAKE_CURRENT_LIST_FILE})
endforeach()
set_tests_properties(sanitizer_reports.clear PROPERTIES LABELS sanitizer FIXTURES_SETUP sanitizer_reports)
set_tests_properties(sanitizer_reports.check PROPERTIES LABELS sanitizer FIXTURES_CLEANUP sanitizer_reports)
