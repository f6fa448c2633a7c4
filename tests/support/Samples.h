// The samples the tests read.
#pragma once

#include <QString>

namespace kvtest {

// The samples as git holds them, copied by the build: a test's fixture is what was committed,
// never a sample file the program may have saved over in the source tree.
QString SamplesDir();
// The folder the build copies them to (a generated source, beside the other folders it names).
QString DefaultSamplesDir();

} // namespace kvtest
