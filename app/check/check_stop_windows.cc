// SPDX-License-Identifier: MIT
// brendlum-check ended by a signal, on Windows: Ctrl-C ends the program as it
// always does (check_stop.h).
#include "check_stop.h"

void stop_cleanly_on_signals(mend_list* /*list*/, progress_state* /*progress*/, const progress_terminal* /*terminal*/) {
}

stop_held::stop_held() = default;
stop_held::~stop_held() = default;
