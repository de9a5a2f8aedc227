#include "tools/mardel_host/commands.h"

namespace mardel_host {

int RunScan(const CommonOptions&, const std::vector<std::string>&, std::ostream& out,
            std::ostream&) {
  out << "scan: not built yet\n";
  return kExitNotBuilt;
}

}  // namespace mardel_host
