/* The version of zorvik-osinfo: of its C interface, its DLL and its library. Valid C89 and
   C++; needs no other header. */
#ifndef ZORVIK_OSINFO_VERSION_H
#define ZORVIK_OSINFO_VERSION_H

/* (major << 16) | (minor << 8) | patch, as ZorvikOSInfoDllVersion gives the DLL's. */
#define ZORVIK_OSINFO_VERSION 0x010300

#endif
