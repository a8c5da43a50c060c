// The editor request of the benchmarks: a big note in the Pantry's frame.
#pragma once

#include <string>
#include <utility>

#include "platform/editor/editor.h"

inline dt::EditRequest big_note_request(std::string text, int start) {
    dt::EditRequest req;
    req.text = std::move(text);
    req.header = "/home/user/FOODS/BIGNOTES";
    req.status_line = "F1:Help F2:Goto F3:Search F5:Copy F6:Move F7:Delete F10:End & Save ESC:End Only";
    req.start_position = start;
    return req;
}
