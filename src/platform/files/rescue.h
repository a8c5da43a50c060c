// Keeping a changed text that the program must drop (it is told to end):
// written to a file of its own wherever one can be made, never over the
// original or an earlier rescue, or said to be lost.
#pragma once

#include <functional>
#include <string>

namespace dt {

struct Rescue {
    std::string saved_as;  // the file written, "" when none could be
    std::string lost;      // else one line: what was lost and why, place by place
};

// Writes the text of the file `name` (what `write` puts into the
// descriptor it is handed: 0, or an errno) as NAME.save, or NAME.save.1 ...
// .999 when that is taken, trying in turn: beside the file (with the name
// cut short when NAME.save is too long for the directory), the notes
// directory `notes` (made ready, and only when no one else may write it),
// and $TMPDIR (else /tmp). Each is created mode 600, never
// through a link, under a temporary name and then renamed, so even a
// SIGKILL leaves it whole or absent. Nothing that grows with the text is
// allocated here.
Rescue rescue_text(const std::string& name, const std::string& notes, const std::function<int(int fd)>& write);

}  // namespace dt
