// The record's names for people: the one line, and a version as text.
#include <algorithm>
#include <iterator>

#include <zorvik/Machine.h>
#include <zorvik/rtl/SysUtils.h>

namespace zorvik {
namespace {

// "10.0".
std::string MajorMinor(const TWinVersion& v) {
  return rtl::IntToStr(v.Major) + "." + rtl::IntToStr(v.Minor);
}

struct ProductName {
  TWinRelease release;
  const char* edition;  // nullptr: any
  const char* name;
};

// Where the release's name already says the edition, the products' own names.
constexpr ProductName kProductNames[] = {
    {wrWinNT4Workstation, "Workstation 4.0", "Windows NT 4.0 Workstation"},
    {wrWinNT4Workstation, "WorkStation 4.0", "Windows NT 4.0 Workstation"},
    {wrWinNT4Server, "Server 4.0", "Windows NT 4.0 Server"},
    {wrWinNT4Server, "Server 4.0, Enterprise Edition", "Windows NT 4.0 Server, Enterprise Edition"},
    {wrWinNT4Server, "Advanced Server 4.0", "Windows NT 4.0 Server, Enterprise Edition"},
    {wrWin2000Professional, "Professional", "Windows 2000 Professional"},
    {wrWin2000Server, "Standard Edition", "Windows 2000 Server"},
    {wrWin2000Server, "Advanced Server", "Windows 2000 Advanced Server"},
    {wrWin2000Server, "Datacenter Server", "Windows 2000 Datacenter Server"},
    {wrWinHomeServer, nullptr, "Windows Home Server"},
};

}  // namespace

// Appended a piece at a time: the DLL stays small.
std::string DisplayNameOf(const TMachine& m) {
  const TWinVersion& v = m.Version;
  const std::string& edition = m.Edition.Name;
  const auto product =
      std::find_if(std::begin(kProductNames), std::end(kProductNames), [&](const ProductName& row) {
        return row.release == m.Release && (row.edition == nullptr || edition == row.edition);
      });
  std::string name;
  if (product != std::end(kProductNames)) {
    name = product->name;
  } else {
    name = WinReleaseNames[m.Release];
    if (m.Release == wrWindows || m.Release == wrWindowsServer || m.Release == wrUnknown) {
      name += ' ';
      name += MajorMinor(v);
    }
    if (!edition.empty()) {
      name += ' ';
      name += edition;
    }
  }
  if (!m.FeatureUpdate.empty()) {
    name += ", version ";
    name += m.FeatureUpdate;
  }
  // 95 OSR2 and 98 SE are named by theirs already.
  if (!m.ServicePack.empty()) {
    name += ", ";
    name += m.ServicePack;
  }
  if (v.Major >= 10) {
    name += " (OS build ";
    name += rtl::IntToStr(v.Build);
    if (m.UpdateBuildRevision != 0) {
      name += '.';
      name += rtl::IntToStr(m.UpdateBuildRevision);
    }
    name += ')';
  } else if (v.Build != 0) {
    // 0: a layer hides it and the registry is another release's.
    name += " (build ";
    name += rtl::IntToStr(v.Build);
    name += ')';
  }
  name += ", ";
  name += ArchitectureNames[m.ProcessArchitecture];
  name += " program on ";
  name += ArchitectureNames[m.NativeArchitecture];
  name += " Windows";
  const TWineInfo& wine = m.Wine;
  if (!wine.Version.empty()) {
    name += ", on Wine ";
    name += wine.Version;
    if (!wine.HostSystem.empty() || !wine.HostRelease.empty()) {
      name += " (";
      name += wine.HostSystem;
      if (!wine.HostSystem.empty() && !wine.HostRelease.empty()) name += ' ';
      name += wine.HostRelease;
      name += ')';
    }
  }
  if (m.CompatibilityLayer.Present) {
    name += ", told ";
    name += WinReleaseNames[m.CompatibilityLayer.Release];
    name += " (";
    name += VersionText(m.CompatibilityLayer.Version);
    name += ") by a compatibility layer";
  }
  return name;
}

std::string VersionText(const TWinVersion& v) {
  return MajorMinor(v) + "." + rtl::IntToStr(v.Build);
}

std::string TWinInfo::DisplayName() { return DisplayNameOf(ReadMachine()); }

}  // namespace zorvik
