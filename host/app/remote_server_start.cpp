// Stands in for the remote web server's start until the server is part of
// the program: the options' apply step already calls it.
#include "system_options.h"

namespace vxh {

int StartRemoteServer() { return 0; }

}  // namespace vxh
