# The packages' changelogs carry CHANGELOG.md's text as plain text: rpm's
# macros, a shell's substitutions and Markdown's code spans in an entry
# neither expand nor run. The RPM's changelog is read back from a package
# that rpmbuild made of it.
#   cmake -DRPMBUILD=... -DRPM=... -DWORK_DIR=... -P check_changelogs.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/changelogs.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(marker "${WORK_DIR}/ran")
# Each item as CHANGELOG.md has it, and as the changelogs must show it.
set(items
  "100%{name} of the %(touch ${marker}) cases"
  "\$(touch ${marker}) and `touch ${marker}` in a shell"
  "`%{version}` in a code span, 50 % off, a lone ` stays")
set(shown
  "100%{name} of the %(touch ${marker}) cases"
  "\$(touch ${marker}) and touch ${marker} in a shell"
  "%{version} in a code span, 50 % off, a lone ` stays")
set(changelog "## [1.2.3] - 2026-03-05\n\n### Fixed\n\n")
foreach(item IN LISTS items)
  string(APPEND changelog "- ${item}\n")
endforeach()
file(WRITE "${WORK_DIR}/CHANGELOG.md" "${changelog}")
# The maintainer's name is text too.
set(maintainer "Tester %(touch ${marker}) <tester@example.com>")
now_changelogs("${WORK_DIR}/CHANGELOG.md" 1.2.3 "${maintainer}" 1
  "${WORK_DIR}/changelog.Debian" "${WORK_DIR}/changelog.rpm")

set(expected "now (1.2.3-1) unstable; urgency=medium\n\n")
foreach(item IN LISTS shown)
  string(APPEND expected "  * ${item}\n")
endforeach()
string(APPEND expected "\n -- ${maintainer}  Thu, 05 Mar 2026 00:00:00 +0000\n")
file(READ "${WORK_DIR}/changelog.Debian" debian)
if(NOT debian STREQUAL expected)
  message(FATAL_ERROR "The Debian changelog reads\n${debian}\ninstead of\n${expected}")
endif()

# The RPM's, through rpmbuild, as cpack hands it over: after %changelog.
# rpmbuild takes no path with a blank: it works elsewhere then.
set(top "${WORK_DIR}/rpmbuild")
if(top MATCHES "[][*? ]")
  string(RANDOM LENGTH 12 suffix)
  set(top "/tmp/now-check-changelogs-${suffix}")
endif()
file(READ "${WORK_DIR}/changelog.rpm" rpm_changelog)
file(WRITE "${top}/check.spec" "Name: check\nVersion: 1.2.3\nRelease: 1\nSummary: check\nLicense: MIT\n"
  "BuildArch: noarch\n%description\ncheck\n%files\n%changelog\n${rpm_changelog}")
execute_process(COMMAND "${RPMBUILD}" --quiet --define "_topdir ${top}" -bb "${top}/check.spec"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${top}")
  message(FATAL_ERROR "rpmbuild of the changelog failed: ${output}")
endif()
execute_process(COMMAND "${RPM}" -qp --qf "[%{CHANGELOGNAME}\n%{CHANGELOGTEXT}\n]" "${top}/RPMS/noarch/check-1.2.3-1.noarch.rpm"
  OUTPUT_VARIABLE read_back ERROR_QUIET RESULT_VARIABLE status)
file(REMOVE_RECURSE "${top}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rpm cannot read the package that rpmbuild made of the changelog")
endif()
list(JOIN shown "\n- " expected)
if(NOT read_back STREQUAL "${maintainer} - 1.2.3-1\n- ${expected}\n")
  message(FATAL_ERROR "The RPM's changelog reads\n${read_back}\ninstead of\n${maintainer} - 1.2.3-1\n- ${expected}")
endif()
if(EXISTS "${marker}")
  message(FATAL_ERROR "A changelog line ran a command: ${marker} was made")
endif()
