# The MSIs that roll osinfo out to a fleet, ZorvikOSInfo-<version>-win32.msi and -win64.msi:
# Debian's wixl (msitools) builds one from msi/osinfo.wxs beside each build's ZIPs.
find_program(ZORVIK_WIXL wixl)
find_program(ZORVIK_MSIBUILD msibuild)
if(NOT ZORVIK_WIXL OR NOT ZORVIK_MSIBUILD)
  message(STATUS "No MSI: wixl and msibuild, of Debian's wixl and msitools, are missing")
  return()
endif()
# The folder's component: Permanent (16), beside msidbComponentAttributes64bit (256).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(arch x86)
  set(win64 no)
  set(folder_attributes 16)
else()
  set(arch x64)
  set(win64 yes)
  set(folder_attributes 272)
endif()
# wixl finds a file's source in the folder it runs in.
set(stage ${CMAKE_CURRENT_BINARY_DIR}/msi)
file(MAKE_DIRECTORY ${stage})
set(msi ${CMAKE_BINARY_DIR}/ZorvikOSInfo-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}.msi)
set(rules ${PROJECT_SOURCE_DIR}/prometheus/zorvik_osinfo.rules.yml
    ${PROJECT_SOURCE_DIR}/prometheus/zorvik_lifecycle.rules.yml
    ${PROJECT_SOURCE_DIR}/prometheus/zorvik_updates.rules.yml
    ${PROJECT_SOURCE_DIR}/prometheus/zorvik_secure_boot.rules.yml
    ${PROJECT_SOURCE_DIR}/prometheus/zorvik_osinfo.global.rules.yml)
# Both architectures' MSIs, every version: one product on a machine, one task.
set(upgrade_code "{DCF96F9E-8F82-4307-AA15-7CF31A828A5C}")
# What wixl cannot write, made so after it: the two rollback actions, which it writes as
# deferred (msidbCustomActionTypeRollback | InScript | NoImpersonate | Continue, on an installed
# exe), the collector's folder kept at the removal (Permanent), the upgrade of this version
# itself (VersionMaxInclusive), so that the other architecture's MSI of this version replaces it
# as a newer one does, and the collector's folder locked (LockPermissions, which every Windows
# Installer knows): the task that writes there runs as SYSTEM, so only SYSTEM and the
# Administrators may change it (GENERIC_ALL), and Users only read it (GENERIC_READ |
# GENERIC_EXECUTE, as a signed 32-bit number).
set(fixes
  "UPDATE `CustomAction` SET `Type` = 3410 WHERE `Action` = 'ScheduleOnRollback'"
  "UPDATE `CustomAction` SET `Type` = 3410 WHERE `Action` = 'UnscheduleOnRollback'"
  "UPDATE `Component` SET `Attributes` = ${folder_attributes} WHERE `Component` = 'TextfileFolder'"
  "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
  "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '0.0.0', '${PROJECT_VERSION}', 768, 'WIX_UPGRADE_DETECTED')"
  "CREATE TABLE `LockPermissions` (`LockObject` CHAR(72) NOT NULL, `Table` CHAR(32) NOT NULL, `Domain` CHAR(255), `User` CHAR(255) NOT NULL, `Permission` LONG PRIMARY KEY `LockObject`, `Table`, `Domain`, `User`)"
  "INSERT INTO `LockPermissions` (`LockObject`, `Table`, `User`, `Permission`) VALUES ('TEXTFILE_DIR', 'CreateFolder', 'SYSTEM', 268435456)"
  "INSERT INTO `LockPermissions` (`LockObject`, `Table`, `User`, `Permission`) VALUES ('TEXTFILE_DIR', 'CreateFolder', 'Administrators', 268435456)"
  "INSERT INTO `LockPermissions` (`LockObject`, `Table`, `User`, `Permission`) VALUES ('TEXTFILE_DIR', 'CreateFolder', 'Users', -1610612736)")
set(fix_commands)
foreach(fix IN LISTS fixes)
  list(APPEND fix_commands COMMAND ${ZORVIK_MSIBUILD} ${msi}.tmp -q "${fix}")
endforeach()
add_custom_command(OUTPUT ${msi}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:osinfo> ${rules} ${stage}
  COMMAND ${ZORVIK_WIXL} -a ${arch} -D Version=${PROJECT_VERSION} -D Win64=${win64}
          -D UpgradeCode=${upgrade_code}
          -o ${msi}.tmp ${PROJECT_SOURCE_DIR}/msi/osinfo.wxs
  ${fix_commands}
  COMMAND ${CMAKE_COMMAND} -E rename ${msi}.tmp ${msi}
  WORKING_DIRECTORY ${stage}
  DEPENDS osinfo ${PROJECT_SOURCE_DIR}/msi/osinfo.wxs ${rules}
  COMMENT "Building ${msi}"
  VERBATIM)
add_custom_target(zorvik_msi ALL DEPENDS ${msi})
