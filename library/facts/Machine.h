// The record for a program built for a given architecture: the library asks it for its own,
// tests for any.
#pragma once

#include <zorvik/Machine.h>

namespace zorvik::detail {

// The architecture this code was compiled for.
TArchitecture BuiltFor();
// ReadMachine() for a program built for builtFor.
TMachine ReadMachine(TArchitecture builtFor);
// The record's UpdateBuildRevision alone, asked as the record asks it.
int UpdateBuildRevision();

}  // namespace zorvik::detail
