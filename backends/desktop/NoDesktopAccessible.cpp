// Built where the ATK bridge's headers are missing: the window has no accessibility interface.
#include "backends/desktop/DesktopAccessible.h"

namespace vcl {

std::unique_ptr<TDesktopAccessible> TDesktopAccessible::Start(TAccessibleTree&, bool,
                                                              std::function<TWindowPlace()>,
                                                              std::function<bool()>,
                                                              std::function<std::string()>) {
  return nullptr;
}

}  // namespace vcl
