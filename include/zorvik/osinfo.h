/* Which Windows this is, for any language or compiler: the C interface of
   zorvik-osinfo.dll. Valid C89 and C++; needs no other header but
   <zorvik/osinfo_version.h>, which it includes.

   Every function is exported by its plain name and uses Windows's own
   calling convention (__stdcall on x86), as kernel32's functions do. Each
   may be called from any number of threads at once, at any time after the
   DLL is loaded; there is nothing to set up or free, and no C++ exception
   leaves it.

   Text is UTF-8, ended by a NUL, written into the caller's buffer by one
   rule: a function returns the text's length in bytes without the NUL, and
   writes the text only when buffer is not NULL and size is more than that
   length; otherwise it writes nothing at all. Ask with NULL and 0 for the
   length, then again with a buffer of at least length + 1 bytes.

   The manifest of the program that loads the DLL decides what
   GetVersionEx tells it, and with it TOSInfo's answers and the report (the
   JSON's "productType", "server", "wow64" and "report"): to a program
   without a manifest that names Windows 8.1 and 10, 8.1 and later say they
   are Windows 8 (6.2, build 9200). The machine's answers (the JSON's
   "name", "release", "version", "build", "ubr", "featureUpdate" and
   "edition", and ZorvikOSInfoVersion, ZorvikOSInfoRelease and the
   architectures) are the system's own, whatever the manifest says and
   whatever a compatibility layer tells the process; what it is told then
   is in "compatibilityLayer" and ZorvikOSInfoCompatibilityLayer. */
#ifndef ZORVIK_OSINFO_H
#define ZORVIK_OSINFO_H

#if defined(_WIN32) && !defined(_WIN64)
#define ZORVIK_WINAPI __stdcall
#else
#define ZORVIK_WINAPI
#endif

/* ZORVIK_OSINFO_VERSION, the version of this header. */
#include "osinfo_version.h"

/* The releases that ZorvikOSInfoRelease tells apart. A number keeps its
   meaning for ever; new releases get new numbers after the last. */
#define ZORVIK_RELEASE_UNKNOWN 0 /* not a Windows of the 9x or NT family */
#define ZORVIK_RELEASE_WINDOWS 1 /* an NT workstation version not known, named by its version */
#define ZORVIK_RELEASE_WINDOWS_SERVER 2 /* an NT server version or build not known */
#define ZORVIK_RELEASE_WIN95 3
#define ZORVIK_RELEASE_WIN95_OSR2 4
#define ZORVIK_RELEASE_WIN98 5
#define ZORVIK_RELEASE_WIN98_SE 6
#define ZORVIK_RELEASE_WINME 7
#define ZORVIK_RELEASE_WINNT4_WORKSTATION 8
#define ZORVIK_RELEASE_WINNT4_SERVER 9
#define ZORVIK_RELEASE_WIN2000_PROFESSIONAL 10
#define ZORVIK_RELEASE_WIN2000_SERVER 11
#define ZORVIK_RELEASE_WINXP 12
#define ZORVIK_RELEASE_WINXP_X64 13
#define ZORVIK_RELEASE_WINSERVER2003 14
#define ZORVIK_RELEASE_WINSERVER2003_R2 15
#define ZORVIK_RELEASE_WINHOMESERVER 16
#define ZORVIK_RELEASE_WINVISTA 17
#define ZORVIK_RELEASE_WINSERVER2008 18
#define ZORVIK_RELEASE_WIN7 19
#define ZORVIK_RELEASE_WINSERVER2008_R2 20
#define ZORVIK_RELEASE_WIN8 21
#define ZORVIK_RELEASE_WINSERVER2012 22
#define ZORVIK_RELEASE_WIN81 23
#define ZORVIK_RELEASE_WINSERVER2012_R2 24
#define ZORVIK_RELEASE_WIN10 25
#define ZORVIK_RELEASE_WIN11 26
#define ZORVIK_RELEASE_WINSERVER2016 27
#define ZORVIK_RELEASE_WINSERVER2019 28
#define ZORVIK_RELEASE_WINSERVER2022 29
#define ZORVIK_RELEASE_WINSERVER2025 30
#define ZORVIK_RELEASE_WINSERVER_SEMIANNUAL 31 /* version 1709 to 20H2, and 23H2 */

/* Processor architectures; numbers keep their meaning, as the releases'. */
#define ZORVIK_ARCH_UNKNOWN 0
#define ZORVIK_ARCH_X86 1
#define ZORVIK_ARCH_X64 2
#define ZORVIK_ARCH_ARM64 3
#define ZORVIK_ARCH_ARM 4

/* What ZorvikOSInfoWine tells; numbers keep their meaning, as the releases'. */
#define ZORVIK_WINE_VERSION 0      /* wine_get_version: "8.0", "10.0", "9.0-rc2" */
#define ZORVIK_WINE_BUILD_ID 1     /* wine_get_build_id: "wine-8.0 (Debian 8.0~repack-4)" */
#define ZORVIK_WINE_HOST_SYSTEM 2  /* the host's system: "Linux", "Darwin" */
#define ZORVIK_WINE_HOST_RELEASE 3 /* the host system's release: "6.1.0-28-amd64" */

/* What ZorvikOSInfoCompatibilityLayerText tells; numbers keep their meaning, as the releases'. */
#define ZORVIK_LAYER_VERSION 0 /* the told version: "5.1.2600" */
#define ZORVIK_LAYER_RELEASE 1 /* the told version's release on its own Windows: "Windows XP" */
#define ZORVIK_LAYER_SERVICE_PACK 2 /* the told service pack: "Service Pack 3"; "" where none */
#define ZORVIK_LAYER_NAMES 3        /* __COMPAT_LAYER as the process was started: "WINXPSP3" */

/* The states ZorvikOSInfoSupport answers; numbers keep their meaning, as the releases'. */
#define ZORVIK_SUPPORT_UNKNOWN 0   /* no date for this machine in the table, or no clock */
#define ZORVIK_SUPPORT_SUPPORTED 1 /* on or before the last day of security updates */
#define ZORVIK_SUPPORT_ENDED 2     /* after it, or a service pack older than the table's */

/* What ZorvikOSInfoSupportText tells; numbers keep their meaning, as the releases'. */
#define ZORVIK_SUPPORT_STATE 0 /* "supported", "ended" or "unknown" */
/* The servicing channel: "home-pro", "enterprise-education", "ltsc", "iot-ltsc", "iot-core",
   "server-ltsc", "server-semi-annual", "server-annual", "fixed"; "" when the edition tells none. */
#define ZORVIK_SUPPORT_CHANNEL 1
#define ZORVIK_SUPPORT_SECURITY_UPDATES_END 2          /* the last day: "2027-10-12"; "" */
#define ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES_END 3 /* of paid ESU: "2028-10-10"; "" */
#define ZORVIK_SUPPORT_SCOPE 4 /* what the date is for: "Home and Pro editions of version 24H2" */
#define ZORVIK_SUPPORT_TABLE_DATE 5 /* the month of the lifecycle table's facts: "2026-08" */
/* Why the state is unknown: "release-not-in-table", "build-newer-than-table",
   "build-not-in-table", "service-pack-not-in-table", "channel-not-in-table",
   "edition-names-no-channel" or "clock-unread"; "" when it is known. Since 1.3.0. */
#define ZORVIK_SUPPORT_REASON 6
/* Whether the machine installs paid Extended Security Updates, by its update: "installed" (its
   update holds security fixes released after its release's last day), "lapsed" (it does, and the
   ESU's last day has passed), "not-installed", "not-sold", or "unknown" (no date, or no update of
   its build known to hold them). Since 1.3.0. */
#define ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES 7

/* What waits for a restart: the bits of ZorvikOSInfoRestartPending's answer, each a sign that
   Windows keeps; numbers keep their meaning, as the releases'. Since 1.3.0. */
#define ZORVIK_RESTART_WINDOWS_UPDATE 1 /* Windows Update's Auto Update\RebootRequired key */
#define ZORVIK_RESTART_SERVICING 2 /* Component Based Servicing's RebootPending key, Vista on */
/* Files to replace at the next start: PendingFileRenameOperations on NT, WININIT.INI's [rename]
   on 95, 98 and Me. */
#define ZORVIK_RESTART_FILE_RENAMES 4

/* The values of Secure Boot and of the rollout of its 2023 certificates that
   ZorvikOSInfoSecureBoot tells, each as Windows keeps it under
   HKLM\SYSTEM\CurrentControlSet\Control (the JSON's "secureBoot"); numbers keep their meaning,
   as the releases'. Since 1.3.0. */
/* 1 BIOS, 2 UEFI: GetFirmwareType's FIRMWARE_TYPE (Windows 8 on), else PEFirmwareType. */
#define ZORVIK_SECURE_BOOT_FIRMWARE_TYPE 0
#define ZORVIK_SECURE_BOOT_ENABLED 1 /* SecureBoot\State's UEFISecureBootEnabled: 1 on, 0 off */
/* SecureBoot\Servicing's UEFICA2023Error: the 2023 certificates' update's error code. */
#define ZORVIK_SECURE_BOOT_CERTIFICATES_ERROR 2
/* SecureBoot\Servicing's WindowsUEFICA2023Capable: 1 when the Windows UEFI CA 2023 is in the DB,
   2 when the machine also starts from the boot manager that it signs. */
#define ZORVIK_SECURE_BOOT_CERTIFICATES_CAPABLE 3
/* SecureBoot's AvailableUpdates: the bits of the Secure Boot updates still to apply. */
#define ZORVIK_SECURE_BOOT_AVAILABLE_UPDATES 4

#ifdef __cplusplus
extern "C" {
#endif

/* The DLL's own version, in the form of ZORVIK_OSINFO_VERSION. */
int ZORVIK_WINAPI ZorvikOSInfoDllVersion(void);

/* The JSON object that osinfo --json prints, by the buffer rule; -1 when no answer can be made
   (out of memory), with nothing written. */
int ZORVIK_WINAPI ZorvikOSInfoJson(char* buffer, int size);

/* The one line for people ("Windows 11 Pro, version 24H2 (OS build 26100.2605), x86 program on
   x64 Windows"), the JSON's "name", by the buffer rule; -1 when no answer can be made. */
int ZORVIK_WINAPI ZorvikOSInfoName(char* buffer, int size);

/* The messages of the questions that fail now, each followed by a newline ("" when none does),
   by the buffer rule; a failing question's key is missing from ZorvikOSInfoJson; -1 when no
   answer can be made. */
int ZORVIK_WINAPI ZorvikOSInfoErrors(char* buffer, int size);

/* Stores the true version and update build revision (the 2605 of 26100.2605, 0 where absent)
   through each pointer that is not NULL. */
void ZORVIK_WINAPI ZorvikOSInfoVersion(int* major, int* minor, int* build, int* ubr);

/* The release, one of the ZORVIK_RELEASE_ numbers. */
int ZORVIK_WINAPI ZorvikOSInfoRelease(void);

/* The name of a ZORVIK_RELEASE_ number ("Windows 11"; "unknown" for ZORVIK_RELEASE_UNKNOWN), the
   JSON's "release", by the buffer rule; -1 for a number it does not know, with nothing written. */
int ZORVIK_WINAPI ZorvikOSInfoReleaseName(int release, char* buffer, int size);

/* The feature update ("22H2", "24H2"; "" where none), the JSON's "featureUpdate", by the buffer
   rule; -1 when no answer can be made. */
int ZORVIK_WINAPI ZorvikOSInfoFeatureUpdate(char* buffer, int size);

/* The edition ("Pro", "Enterprise", "Datacenter"; "" where none is known), the JSON's "edition",
   by the buffer rule; -1 when no answer can be made. */
int ZORVIK_WINAPI ZorvikOSInfoEdition(char* buffer, int size);

/* The architecture this process runs as, one of the ZORVIK_ARCH_ numbers. */
int ZORVIK_WINAPI ZorvikOSInfoProcessArchitecture(void);

/* The machine's architecture, one of the ZORVIK_ARCH_ numbers. */
int ZORVIK_WINAPI ZorvikOSInfoNativeArchitecture(void);

/* The name of a ZORVIK_ARCH_ number ("x86", "x64", "ARM64", "ARM", "unknown"), by the buffer
   rule; -1 for a number it does not know, with nothing written. */
int ZORVIK_WINAPI ZorvikOSInfoArchitectureName(int architecture, char* buffer, int size);

/* 1 when this is a 32-bit process on 64-bit Windows (WOW64), 0 when not, -1 when the question
   fails (its message in ZorvikOSInfoErrors). */
int ZORVIK_WINAPI ZorvikOSInfoWow64(void);

/* 1 when the system is a server or domain controller, 0 when not, -1 when the question fails
   (its message in ZorvikOSInfoErrors). */
int ZORVIK_WINAPI ZorvikOSInfoServer(void);

/* One of the ZORVIK_WINE_ answers when this is Wine rather than Windows, "" off Wine or where
   Wine lacks it (the JSON's "wine"), by the buffer rule; -1 for a number it does not know, with
   nothing written. */
int ZORVIK_WINAPI ZorvikOSInfoWine(int what, char* buffer, int size);

/* 1 when this process is told another Windows than the machine runs (a compatibility layer, the
   JSON's "compatibilityLayer"), 0 when not, -1 when no answer can be made; stores the told
   version and the ZORVIK_RELEASE_ number of its release through each pointer that is not NULL,
   the machine's own when the answer is 0. Since 1.1.0. */
int ZORVIK_WINAPI ZorvikOSInfoCompatibilityLayer(int* major, int* minor, int* build, int* release);

/* One of the ZORVIK_LAYER_ answers under a compatibility layer, "" when there is none, by the
   buffer rule; -1 for a number it does not know, with nothing written. Since 1.1.0. */
int ZORVIK_WINAPI ZorvikOSInfoCompatibilityLayerText(int what, char* buffer, int size);

/* The answers in Prometheus's text exposition format 0.0.4, as osinfo --prometheus prints it (LF
   line ends), by the buffer rule; -1 when no answer can be made. An agent in any language can
   serve it or push it. Since 1.1.0. */
int ZORVIK_WINAPI ZorvikOSInfoPrometheus(char* buffer, int size);

/* Whether the machine's own Windows still gets security updates, by the lifecycle table of the
   DLL's day (a newer build is unknown, never guessed): one of the ZORVIK_SUPPORT_ states, -1 when
   no answer can be made; stores the last day of security updates and of paid Extended Security
   Updates as YYYYMMDD numbers (20271012), 0 where there is none, through each pointer that is
   not NULL. Since 1.2.0. */
int ZORVIK_WINAPI ZorvikOSInfoSupport(int* securityUpdatesEnd, int* extendedSecurityUpdatesEnd);

/* One of the ZORVIK_SUPPORT_ texts (the JSON's "support"), by the buffer rule; -1 for a number it
   does not know (a DLL before 1.3.0 knows neither ZORVIK_SUPPORT_REASON nor
   ZORVIK_SUPPORT_EXTENDED_SECURITY_UPDATES), with nothing written. Since 1.2.0. */
int ZORVIK_WINAPI ZorvikOSInfoSupportText(int what, char* buffer, int size);

/* The ZORVIK_RESTART_ bits of what waits for a restart, 0 when nothing does (the JSON's
   "restart"), -1 when the question fails (its message in ZorvikOSInfoErrors); stores the bits
   whose sign this Windows keeps (Windows Update's from 2000 on, servicing's from Vista on) through
   kept when it is not NULL, 0 on failure. Since 1.3.0. */
int ZORVIK_WINAPI ZorvikOSInfoRestartPending(int* kept);

/* 1 when this Windows keeps the ZORVIK_SECURE_BOOT_ value what, storing it through value when
   that is not NULL; 0 when it keeps none, which is never "off"; -1 for a number it does not know
   or when the question fails (its message in ZorvikOSInfoErrors); when it answers 0 or -1, 0 is
   stored through value (when not NULL). Since 1.3.0. */
int ZORVIK_WINAPI ZorvikOSInfoSecureBoot(int what, unsigned int* value);

/* The 2023 certificates' status, SecureBoot\Servicing's UEFICA2023Status as Windows writes it
   ("NotStarted", "InProgress", "Updated"; "" where not kept), by the buffer rule; -1 when the
   question fails (its message in ZorvikOSInfoErrors) or no answer can be made. Since 1.3.0. */
int ZORVIK_WINAPI ZorvikOSInfoSecureBootStatus(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif /* ZORVIK_OSINFO_H */
