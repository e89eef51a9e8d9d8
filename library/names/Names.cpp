// The names that the answers are given by, indexed by their enumerators: one room for every
// face's names. Each table is defined by its entries alone, and held to its enumeration's count
// by the compiler: an entry too few or too many does not build.
#include <zorvik/Machine.h>
#include <zorvik/Report.h>

namespace {

template <typename T, std::size_t N>
constexpr std::size_t CountOf(T (&)[N]) {
  return N;
}

}  // namespace

const char* const BoolNames[] = {"False", "True"};
static_assert(CountOf(BoolNames) == 2, "a name for each truth");
const char* const ProductNames[] = {
    "osUnknown", "osWin95", "osWin98",         "osWinMe", "osWinNT4",
    "osWin2000", "osWinXP", "osWinServer2003", "osVista", "osSeven",
};
const char* const ProductTypeNames[] = {
    "ptNA",
    "ptUnknown",
    "ptNTWorkstation",
    "ptNTServer",
    "ptNTDomainController",
    "ptNTAdvancedServer",
};
static_assert(CountOf(ProductNames) == osSeven + 1, "a name for each product");
static_assert(CountOf(ProductTypeNames) == ptNTAdvancedServer + 1, "a name for each type");

namespace zorvik {

const char* const WinReleaseNames[] = {
    "unknown",
    "Windows",
    "Windows Server",
    "Windows 95",
    "Windows 95 OSR2",
    "Windows 98",
    "Windows 98 Second Edition",
    "Windows Me",
    "Windows NT 4.0 Workstation",
    "Windows NT 4.0 Server",
    "Windows 2000 Professional",
    "Windows 2000 Server",
    "Windows XP",
    "Windows XP Professional x64 Edition",
    "Windows Server 2003",
    "Windows Server 2003 R2",
    "Windows Home Server",
    "Windows Vista",
    "Windows Server 2008",
    "Windows 7",
    "Windows Server 2008 R2",
    "Windows 8",
    "Windows Server 2012",
    "Windows 8.1",
    "Windows Server 2012 R2",
    "Windows 10",
    "Windows 11",
    "Windows Server 2016",
    "Windows Server 2019",
    "Windows Server 2022",
    "Windows Server 2025",
    "Windows Server",
};

const char* const ArchitectureNames[] = {"unknown", "x86", "x64", "ARM64", "ARM"};

const char* const RestartReasonNames[] = {"windows-update", "servicing", "file-renames"};
static_assert(CountOf(WinReleaseNames) == wrReleaseCount, "a name for each release");
static_assert(CountOf(ArchitectureNames) == arARM + 1, "a name for each architecture");
static_assert(CountOf(RestartReasonNames) == kRestartReasonCount, "a name for each reason");

const char* const SupportStateNames[] = {"unknown", "supported", "ended"};

const char* const ExtendedSecurityUpdatesNames[] = {"unknown", "not-sold", "not-installed",
                                                    "installed", "lapsed"};
const char* const SupportReasonNames[] = {
    "",
    "release-not-in-table",
    "build-newer-than-table",
    "build-not-in-table",
    "service-pack-not-in-table",
    "channel-not-in-table",
    "edition-names-no-channel",
    "clock-unread",
};

const char* const ServicingChannelNames[] = {
    "",         "home-pro",    "enterprise-education", "ltsc",          "iot-ltsc",
    "iot-core", "server-ltsc", "server-semi-annual",   "server-annual", "fixed",
};
static_assert(CountOf(SupportStateNames) == ssEnded + 1, "a name for each state");
static_assert(CountOf(ExtendedSecurityUpdatesNames) == euLapsed + 1, "a name for each state");
static_assert(CountOf(SupportReasonNames) == srClockUnread + 1, "a name for each reason");
static_assert(CountOf(ServicingChannelNames) == scChannelCount, "a name for each channel");

}  // namespace zorvik
