#include "app/entry.h"

#include <string>

#include "app/shell.h"
#include "platform/files/errors.h"
#include "platform/files/messages.h"

namespace dt {

int runProgram(Terminal& terminal, Clock& clock, std::string* saved_as, std::string* lost) {
    Runtime rt(terminal, clock);
    rt.load_settings(kSettingsFile);
    try {
        runApplication(rt);
    } catch (const ExitRequest& e) {
        rt.refresh();
        return e.status;
    } catch (const Terminated& t) {
        if (saved_as != nullptr) *saved_as = t.saved_as;
        if (lost != nullptr) *lost = t.lost;
        return 128 + t.signal;
    } catch (const RuntimeError& e) {
        // No trap of the program was left to catch it: the facility's own
        // report, at the cursor of whatever is on the screen.
        rt.write_to(Device::screen);
        rt.write_text("\nRun-time error " + error_text(rt.program_file(kMessageFile), e.number).message);
        rt.write_text("\nProgram terminated with fail");
        rt.refresh();
        return 1;
    }
    return 0;
}

}  // namespace dt
