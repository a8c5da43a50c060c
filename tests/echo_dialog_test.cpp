#include "platform/console/echo_dialog.h"

#include <gtest/gtest.h>

#include "support/harness.h"
#include "support/screen_region.h"

namespace dt {
namespace {

using test::Harness;

// The dialog as Alt-P opens it wherever the keyboard is read, here over
// window 7 (text area at screen row 1, column 2, 5 x 37).
TEST(EchoDialog, SwitchesTheLogAndPutsTheScreenBack) {
    Harness h;
    h.rt.open_window(7, 0x1F, 0, "", 1, 2, 5, 37);
    h.rt.write_text("before");
    const Grid before = h.screen();
    h.term.keys({key::alt('p')});
    // What the terminal shows while the dialog waits; the choice stands out.
    h.term.then([&] {
        test::expect_text(h.term, 9, 12, "PRINTER LOG    F10/Esc:Continue    Return:Change status", 0x70);
        test::expect_text(h.term, 10, 11, "Printer   off", 0x07);
        test::expect_text(h.term, 11, 11, "LOG file  off", 0x70);
    });
    h.term.keys({key::kDown, key::kEnter});
    h.term.then([&] {
        test::expect_text(h.term, 10, 11, "Printer   off", 0x70);
        test::expect_text(h.term, 11, 11, "LOG file  on ", 0x07);
    });
    h.term.keys({key::kEsc, 'k'});
    EXPECT_EQ(h.rt.read_key(), Key{'k'});
    EXPECT_EQ(h.screen(), before);
    EXPECT_TRUE(h.rt.echo().log_on());
    h.rt.write_text(" echoed");
    h.rt.new_line();
    h.rt.echo().set_log(false);
    EXPECT_EQ(h.dir.read("orvane.log"), " echoed\n");
}

}  // namespace
}  // namespace dt
