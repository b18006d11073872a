// Built where the ATK bridge's headers are missing: the window has no accessibility interface.
#include "backends/x11/X11Accessible.h"

namespace vcl {

std::unique_ptr<TX11Accessible> TX11Accessible::Start(Display*, TAccessibleTree&, TSize, bool,
                                                      std::function<TPoint()>,
                                                      std::function<bool()>) {
  return nullptr;
}

}  // namespace vcl
