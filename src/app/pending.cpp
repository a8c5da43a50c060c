// Menu choices whose subsystems are still being built.
#include "include/globalfd.h"

namespace dt {
namespace {

void notYet(Runtime& rt) {
    rt.write_text("\n\nThis choice is not available yet. Press a key");
    rt.read_key();
}

}  // namespace

void pantry(Runtime& rt) { notYet(rt); }

}  // namespace dt
