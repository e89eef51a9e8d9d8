// TWinInfo's questions, each answered from a record of the machine made for it: a program that
// asks for the whole record (the DLL does) does not link these.
#include <zorvik/Machine.h>

#include "facts/Editions.h"
#include "facts/Machine.h"

namespace zorvik {

TWinVersion TWinInfo::Version() { return ReadMachine().Version; }
TWinVersion TWinInfo::ToldVersion() { return ReadMachine().ToldVersion; }
TCompatibilityLayer TWinInfo::CompatibilityLayer() { return ReadMachine().CompatibilityLayer; }
int TWinInfo::UpdateBuildRevision() { return detail::UpdateBuildRevision(); }
TWinRelease TWinInfo::Release() { return ReadMachine().Release; }
std::string TWinInfo::FeatureUpdate() { return ReadMachine().FeatureUpdate; }
std::string TWinInfo::Edition() { return ReadMachine().Edition.Name; }
TArchitecture TWinInfo::ProcessArchitecture() { return ReadMachine().ProcessArchitecture; }
TArchitecture TWinInfo::NativeArchitecture() { return ReadMachine().NativeArchitecture; }
TWineInfo TWinInfo::Wine() { return ReadMachine().Wine; }
TSupport TWinInfo::Support() { return ReadMachine().Support; }

std::string TWinInfo::EditionOfProduct(std::uint32_t productType) {
  return detail::EditionOf(productType).Name;
}

}  // namespace zorvik
