// Option panels not drawn yet: placeholder so the frame routine links while the
// flat controls are being written.
#include "ui/screens.h"

namespace kv {
void DrawPanels(UiContext&, FlatUi&) {}
}  // namespace kv
