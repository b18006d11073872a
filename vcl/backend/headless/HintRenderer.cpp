#include "vcl/backend/headless/HintRenderer.h"

namespace vcl {

void DrawHint(TFramebuffer&, const std::string&, TPoint) {}

}  // namespace vcl
