// The editions: GetProductInfo's PRODUCT_ values, their names, servicing channels and server
// kinds, as one table. Every value in MinGW's winnt.h that names an edition, then later ones from
// Microsoft's documentation of GetProductInfo; PRODUCT_UNDEFINED and PRODUCT_UNLICENSED name
// none.
#include "facts/Editions.h"

#include <cstring>

namespace zorvik {
namespace {

// A row's traits: Windows 10 and 11's servicing channel in the low four bits, then the kinds.
constexpr std::uint8_t kHomePro = scHomePro;
constexpr std::uint8_t kEnterpriseEducation = scEnterpriseEducation;
constexpr std::uint8_t kLtsc = scLtsc;
constexpr std::uint8_t kIotLtsc = scIotLtsc;
constexpr std::uint8_t kIotCore = scIotCore;
constexpr std::uint8_t kChannelBits = 0x0F;
constexpr std::uint8_t kCore = 0x10;        // a Server Core installation
constexpr std::uint8_t kSemiAnnual = 0x20;  // the semi-annual channel's Server Core
static_assert(scChannelCount <= kChannelBits + 1, "a channel fits in four bits");

// The rows' values and traits, and below them the names, in one order: three lists rather than a
// table of pointers, so that no row holds a pointer, or a relocation, or padding.
constexpr std::uint16_t kEditionProducts[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06,  0x07,  0x08,  0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15,  0x16,  0x17,  0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
    0x1F, 0x20, 0x21, 0x22, 0x23, 0x24,  0x25,  0x26,  0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
    0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33,  0x34,  0x35,  0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,  0x43,  0x44,  0x45, 0x46, 0x47, 0x48, 0x4C, 0x4D, 0x4F,
    0x50, 0x54, 0x55, 0x56, 0x57, 0x58,  0x59,  0x5A,  0x5B, 0x5C, 0x5F, 0x60, 0x61, 0x62, 0x63,
    0x64, 0x65, 0x67, 0x68, 0x69, 0x6A,  0x6B,  0x6C,  0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79,  0x7A,  0x7B,  0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82,
    0x85, 0x83, 0x87, 0x8A, 0x8B, 0x8C,  0x8D,  0x8F,  0x90, 0x91, 0x92, 0x95, 0x9F, 0xA0, 0xA1,
    0xA2, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB,  0xAC,  0xAF,  0xB2, 0xB3, 0xB4, 0xB7, 0xB9, 0xBA, 0xBB,
    0xBC, 0xBD, 0xBF, 0xCA, 0xCB, 0x196, 0x197, 0x198,
};
constexpr std::uint8_t kEditionTraits[] = {
    0,                     // 0x01, Ultimate
    0,                     // 0x02, Home Basic
    0,                     // 0x03, Home Premium
    kEnterpriseEducation,  // 0x04, Enterprise
    0,                     // 0x05, Home Basic N
    0,                     // 0x06, Business
    0,                     // 0x07, Standard
    0,                     // 0x08, Datacenter
    0,                     // 0x09, Small Business Server
    0,                     // 0x0A, Enterprise
    0,                     // 0x0B, Starter
    kCore,                 // 0x0C, Datacenter (core installation)
    kCore,                 // 0x0D, Standard (core installation)
    kCore,                 // 0x0E, Enterprise (core installation)
    0,                     // 0x0F, Enterprise for Itanium-based Systems
    0,                     // 0x10, Business N
    0,                     // 0x11, Web Server
    0,                     // 0x12, HPC Edition
    0,                     // 0x13, Home Server
    0,                     // 0x14, Storage Server Express
    0,                     // 0x15, Storage Server Standard
    0,                     // 0x16, Storage Server Workgroup
    0,                     // 0x17, Storage Server Enterprise
    0,                     // 0x18, for Windows Essential Server Solutions
    0,                     // 0x19, Small Business Server Premium
    0,                     // 0x1A, Home Premium N
    kEnterpriseEducation,  // 0x1B, Enterprise N
    0,                     // 0x1C, Ultimate N
    kCore,                 // 0x1D, Web Server (core installation)
    0,                     // 0x1E, Essential Business Server Management Server
    0,                     // 0x1F, Essential Business Server Security Server
    0,                     // 0x20, Essential Business Server Messaging Server
    0,                     // 0x21, Foundation
    0,                     // 0x22, Home Server 2011
    0,                     // 0x23, without Hyper-V for Windows Essential Server Solutions
    0,                     // 0x24, Standard without Hyper-V
    0,                     // 0x25, Datacenter without Hyper-V
    0,                     // 0x26, Enterprise without Hyper-V
    kCore,                 // 0x27, Datacenter without Hyper-V (core installation)
    kCore,                 // 0x28, Standard without Hyper-V (core installation)
    kCore,                 // 0x29, Enterprise without Hyper-V (core installation)
    0,                     // 0x2A, Hyper-V Server
    kCore,                 // 0x2B, Storage Server Express (core installation)
    kCore,                 // 0x2C, Storage Server Standard (core installation)
    kCore,                 // 0x2D, Storage Server Workgroup (core installation)
    kCore,                 // 0x2E, Storage Server Enterprise (core installation)
    0,                     // 0x2F, Starter N
    kHomePro,              // 0x30, Pro
    kHomePro,              // 0x31, Pro N
    0,                     // 0x32, Small Business Server 2011 Essentials
    0,                     // 0x33, Server For SB Solutions
    0,                     // 0x34, Server Solutions Premium
    kCore,                 // 0x35, Server Solutions Premium (core installation)
    0,                     // 0x36, Server For SB Solutions EM
    0,                     // 0x37, Server For SB Solutions EM
    0,                     // 0x38, MultiPoint Server
    kCore,                 // 0x39, MultiPoint Server (core installation)
    0,                     // 0x3A, Professional Embedded
    0,                     // 0x3B, Essential Server Solution Management
    0,                     // 0x3C, Essential Server Solution Additional
    0,                     // 0x3D, Essential Server Solution Management SVC
    0,                     // 0x3E, Essential Server Solution Additional SVC
    kCore,                 // 0x3F, Small Business Server Premium (core installation)
    0,                     // 0x40, HPC Edition without Hyper-V
    0,                     // 0x41, Embedded
    0,                     // 0x42, Starter E
    0,                     // 0x43, Home Basic E
    0,                     // 0x44, Home Premium E
    0,                     // 0x45, Professional E
    kEnterpriseEducation,  // 0x46, Enterprise E
    0,                     // 0x47, Ultimate E
    kEnterpriseEducation,  // 0x48, Enterprise Evaluation
    0,                     // 0x4C, MultiPoint Server Standard
    0,                     // 0x4D, MultiPoint Server Premium
    0,                     // 0x4F, Standard Evaluation
    0,                     // 0x50, Datacenter Evaluation
    kEnterpriseEducation,  // 0x54, Enterprise N Evaluation
    0,                     // 0x55, Embedded Automotive
    0,                     // 0x56, Embedded Industry A
    0,                     // 0x57, Thin PC
    0,                     // 0x58, Embedded A
    0,                     // 0x59, Embedded Industry
    0,                     // 0x5A, Embedded E
    0,                     // 0x5B, Embedded Industry E
    0,                     // 0x5C, Embedded Industry A E
    0,                     // 0x5F, Storage Server Workgroup Evaluation
    0,                     // 0x60, Storage Server Standard Evaluation
    0,                     // 0x61, RT
    kHomePro,              // 0x62, Home N
    kHomePro,              // 0x63, Home China
    kHomePro,              // 0x64, Home Single Language
    kHomePro,              // 0x65, Home
    0,                     // 0x67, Pro with Media Center
    0,                     // 0x68, Mobile
    0,                     // 0x69, Embedded Industry Evaluation
    0,                     // 0x6A, Embedded Industry E Evaluation
    0,                     // 0x6B, Embedded Evaluation
    0,                     // 0x6C, Embedded E Evaluation
    0,                     // 0x6D, Nano Server
    0,                     // 0x6E, Cloud Storage Server
    0,                     // 0x6F, Home Connected
    0,                     // 0x70, Pro Student
    0,                     // 0x71, Home Connected N
    0,                     // 0x72, Pro Student N
    0,                     // 0x73, Home Connected Single Language
    0,                     // 0x74, Home Connected China
    0,                     // 0x75, Connected Car
    0,                     // 0x76, Industry Handheld
    0,                     // 0x77, Team
    0,                     // 0x78, ARM64 Server
    kEnterpriseEducation,  // 0x79, Education
    kEnterpriseEducation,  // 0x7A, Education N
    kIotCore,              // 0x7B, IoT Core
    0,                     // 0x7C, Cloud Host Infrastructure Server
    kLtsc,                 // 0x7D, Enterprise LTSC
    kLtsc,                 // 0x7E, Enterprise N LTSC
    0,                     // 0x7F, Pro LTSC
    0,                     // 0x80, Pro N LTSC
    kLtsc,                 // 0x81, Enterprise LTSC Evaluation
    kLtsc,                 // 0x82, Enterprise N LTSC Evaluation
    0,                     // 0x85, Mobile Enterprise
    kIotCore,              // 0x83, IoT Core Commercial
    0,                     // 0x87, Holographic
    kHomePro,              // 0x8A, Pro Single Language
    kHomePro,              // 0x8B, Pro China
    kEnterpriseEducation,  // 0x8C, Enterprise Subscription
    kEnterpriseEducation,  // 0x8D, Enterprise N Subscription
    0,                     // 0x8F, Datacenter Nano Server
    0,                     // 0x90, Standard Nano Server
    kCore | kSemiAnnual,   // 0x91, Datacenter (core installation)
    kCore | kSemiAnnual,   // 0x92, Standard (core installation)
    0,                     // 0x95, Utility VM
    kCore,                 // 0x9F, Datacenter Evaluation (core installation)
    kCore,                 // 0xA0, Standard Evaluation (core installation)
    kHomePro,              // 0xA1, Pro for Workstations
    kHomePro,              // 0xA2, Pro N for Workstations
    kHomePro,              // 0xA4, Pro Education
    kHomePro,              // 0xA5, Pro Education N
    kCore,                 // 0xA8, Azure Server (core installation)
    0,                     // 0xA9, Azure Nano Server
    kEnterpriseEducation,  // 0xAB, Enterprise G
    kEnterpriseEducation,  // 0xAC, Enterprise G N
    kEnterpriseEducation,  // 0xAF, Enterprise multi-session
    kHomePro,              // 0xB2, S
    kHomePro,              // 0xB3, S N
    0,                     // 0xB4, Team
    0,                     // 0xB7, Cloud E
    0,                     // 0xB9, IoT OS
    0,                     // 0xBA, Cloud E N
    0,                     // 0xBB, IoT Edge OS
    kEnterpriseEducation,  // 0xBC, IoT Enterprise
    0,                     // 0xBD, Lite
    kIotLtsc,              // 0xBF, IoT Enterprise LTSC
    0,                     // 0xCA, SE N
    0,                     // 0xCB, SE
    0,                     // 0x196, Azure Stack HCI
    0,                     // 0x197, Datacenter: Azure Edition
    kCore,                 // 0x198, Datacenter: Azure Edition (core installation)
};
static_assert(sizeof kEditionTraits == sizeof kEditionProducts / sizeof kEditionProducts[0],
              "traits for each value");

// The names of kEditionProducts' values, in the same order, each ended by a NUL; a Server Core
// edition's without the " (core installation)" that its kind adds.
constexpr char kEditionNames[] =
    "Ultimate\0"                                                // 0x01
    "Home Basic\0"                                              // 0x02
    "Home Premium\0"                                            // 0x03
    "Enterprise\0"                                              // 0x04
    "Home Basic N\0"                                            // 0x05
    "Business\0"                                                // 0x06
    "Standard\0"                                                // 0x07
    "Datacenter\0"                                              // 0x08
    "Small Business Server\0"                                   // 0x09
    "Enterprise\0"                                              // 0x0A
    "Starter\0"                                                 // 0x0B
    "Datacenter\0"                                              // 0x0C
    "Standard\0"                                                // 0x0D
    "Enterprise\0"                                              // 0x0E
    "Enterprise for Itanium-based Systems\0"                    // 0x0F
    "Business N\0"                                              // 0x10
    "Web Server\0"                                              // 0x11
    "HPC Edition\0"                                             // 0x12
    "Home Server\0"                                             // 0x13
    "Storage Server Express\0"                                  // 0x14
    "Storage Server Standard\0"                                 // 0x15
    "Storage Server Workgroup\0"                                // 0x16
    "Storage Server Enterprise\0"                               // 0x17
    "for Windows Essential Server Solutions\0"                  // 0x18
    "Small Business Server Premium\0"                           // 0x19
    "Home Premium N\0"                                          // 0x1A
    "Enterprise N\0"                                            // 0x1B
    "Ultimate N\0"                                              // 0x1C
    "Web Server\0"                                              // 0x1D
    "Essential Business Server Management Server\0"             // 0x1E
    "Essential Business Server Security Server\0"               // 0x1F
    "Essential Business Server Messaging Server\0"              // 0x20
    "Foundation\0"                                              // 0x21
    "Home Server 2011\0"                                        // 0x22
    "without Hyper-V for Windows Essential Server Solutions\0"  // 0x23
    "Standard without Hyper-V\0"                                // 0x24
    "Datacenter without Hyper-V\0"                              // 0x25
    "Enterprise without Hyper-V\0"                              // 0x26
    "Datacenter without Hyper-V\0"                              // 0x27
    "Standard without Hyper-V\0"                                // 0x28
    "Enterprise without Hyper-V\0"                              // 0x29
    "Hyper-V Server\0"                                          // 0x2A
    "Storage Server Express\0"                                  // 0x2B
    "Storage Server Standard\0"                                 // 0x2C
    "Storage Server Workgroup\0"                                // 0x2D
    "Storage Server Enterprise\0"                               // 0x2E
    "Starter N\0"                                               // 0x2F
    "Pro\0"                                                     // 0x30
    "Pro N\0"                                                   // 0x31
    "Small Business Server 2011 Essentials\0"                   // 0x32
    "Server For SB Solutions\0"                                 // 0x33
    "Server Solutions Premium\0"                                // 0x34
    "Server Solutions Premium\0"                                // 0x35
    "Server For SB Solutions EM\0"                              // 0x36
    "Server For SB Solutions EM\0"                              // 0x37
    "MultiPoint Server\0"                                       // 0x38
    "MultiPoint Server\0"                                       // 0x39
    "Professional Embedded\0"                                   // 0x3A
    "Essential Server Solution Management\0"                    // 0x3B
    "Essential Server Solution Additional\0"                    // 0x3C
    "Essential Server Solution Management SVC\0"                // 0x3D
    "Essential Server Solution Additional SVC\0"                // 0x3E
    "Small Business Server Premium\0"                           // 0x3F
    "HPC Edition without Hyper-V\0"                             // 0x40
    "Embedded\0"                                                // 0x41
    "Starter E\0"                                               // 0x42
    "Home Basic E\0"                                            // 0x43
    "Home Premium E\0"                                          // 0x44
    "Professional E\0"                                          // 0x45
    "Enterprise E\0"                                            // 0x46
    "Ultimate E\0"                                              // 0x47
    "Enterprise Evaluation\0"                                   // 0x48
    "MultiPoint Server Standard\0"                              // 0x4C
    "MultiPoint Server Premium\0"                               // 0x4D
    "Standard Evaluation\0"                                     // 0x4F
    "Datacenter Evaluation\0"                                   // 0x50
    "Enterprise N Evaluation\0"                                 // 0x54
    "Embedded Automotive\0"                                     // 0x55
    "Embedded Industry A\0"                                     // 0x56
    "Thin PC\0"                                                 // 0x57
    "Embedded A\0"                                              // 0x58
    "Embedded Industry\0"                                       // 0x59
    "Embedded E\0"                                              // 0x5A
    "Embedded Industry E\0"                                     // 0x5B
    "Embedded Industry A E\0"                                   // 0x5C
    "Storage Server Workgroup Evaluation\0"                     // 0x5F
    "Storage Server Standard Evaluation\0"                      // 0x60
    "RT\0"                                                      // 0x61
    "Home N\0"                                                  // 0x62
    "Home China\0"                                              // 0x63
    "Home Single Language\0"                                    // 0x64
    "Home\0"                                                    // 0x65
    "Pro with Media Center\0"                                   // 0x67
    "Mobile\0"                                                  // 0x68
    "Embedded Industry Evaluation\0"                            // 0x69
    "Embedded Industry E Evaluation\0"                          // 0x6A
    "Embedded Evaluation\0"                                     // 0x6B
    "Embedded E Evaluation\0"                                   // 0x6C
    "Nano Server\0"                                             // 0x6D
    "Cloud Storage Server\0"                                    // 0x6E
    "Home Connected\0"                                          // 0x6F
    "Pro Student\0"                                             // 0x70
    "Home Connected N\0"                                        // 0x71
    "Pro Student N\0"                                           // 0x72
    "Home Connected Single Language\0"                          // 0x73
    "Home Connected China\0"                                    // 0x74
    "Connected Car\0"                                           // 0x75
    "Industry Handheld\0"                                       // 0x76
    "Team\0"                                                    // 0x77
    "ARM64 Server\0"                                            // 0x78
    "Education\0"                                               // 0x79
    "Education N\0"                                             // 0x7A
    "IoT Core\0"                                                // 0x7B
    "Cloud Host Infrastructure Server\0"                        // 0x7C
    "Enterprise LTSC\0"                                         // 0x7D
    "Enterprise N LTSC\0"                                       // 0x7E
    "Pro LTSC\0"                                                // 0x7F
    "Pro N LTSC\0"                                              // 0x80
    "Enterprise LTSC Evaluation\0"                              // 0x81
    "Enterprise N LTSC Evaluation\0"                            // 0x82
    "Mobile Enterprise\0"                                       // 0x85
    "IoT Core Commercial\0"                                     // 0x83
    "Holographic\0"                                             // 0x87
    "Pro Single Language\0"                                     // 0x8A
    "Pro China\0"                                               // 0x8B
    "Enterprise Subscription\0"                                 // 0x8C
    "Enterprise N Subscription\0"                               // 0x8D
    "Datacenter Nano Server\0"                                  // 0x8F
    "Standard Nano Server\0"                                    // 0x90
    "Datacenter\0"                                              // 0x91
    "Standard\0"                                                // 0x92
    "Utility VM\0"                                              // 0x95
    "Datacenter Evaluation\0"                                   // 0x9F
    "Standard Evaluation\0"                                     // 0xA0
    "Pro for Workstations\0"                                    // 0xA1
    "Pro N for Workstations\0"                                  // 0xA2
    "Pro Education\0"                                           // 0xA4
    "Pro Education N\0"                                         // 0xA5
    "Azure Server\0"                                            // 0xA8
    "Azure Nano Server\0"                                       // 0xA9
    "Enterprise G\0"                                            // 0xAB
    "Enterprise G N\0"                                          // 0xAC
    "Enterprise multi-session\0"                                // 0xAF
    "S\0"                                                       // 0xB2
    "S N\0"                                                     // 0xB3
    "Team\0"                                                    // 0xB4
    "Cloud E\0"                                                 // 0xB7
    "IoT OS\0"                                                  // 0xB9
    "Cloud E N\0"                                               // 0xBA
    "IoT Edge OS\0"                                             // 0xBB
    "IoT Enterprise\0"                                          // 0xBC
    "Lite\0"                                                    // 0xBD
    "IoT Enterprise LTSC\0"                                     // 0xBF
    "SE N\0"                                                    // 0xCA
    "SE\0"                                                      // 0xCB
    "Azure Stack HCI\0"                                         // 0x196
    "Datacenter: Azure Edition\0"                               // 0x197
    "Datacenter: Azure Edition\0";                              // 0x198

// The NULs that end the names (the literal's own last one aside).
constexpr std::size_t NamesIn(const char* names, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < size; ++i) count += names[i] == '\0';
  return count;
}
static_assert(NamesIn(kEditionNames, sizeof kEditionNames) == sizeof kEditionTraits,
              "a name for each value, and a value for each name");

}  // namespace

TEdition detail::EditionOf(std::uint32_t product) {
  TEdition edition{product, std::string(), scNone, false, false};
  const char* name = kEditionNames;
  for (std::size_t i = 0; i < sizeof kEditionTraits; ++i) {
    if (kEditionProducts[i] == product) {
      const std::uint8_t traits = kEditionTraits[i];
      edition.Name = name;
      // A Server Core edition's name says so, from its kind: the names leave it out.
      if ((traits & kCore) != 0) edition.Name += " (core installation)";
      edition.Channel = static_cast<TServicingChannel>(traits & kChannelBits);
      edition.ServerCore = (traits & kCore) != 0;
      edition.SemiAnnual = (traits & kSemiAnnual) != 0;
      break;
    }
    name += std::strlen(name) + 1;
  }
  return edition;
}

}  // namespace zorvik
