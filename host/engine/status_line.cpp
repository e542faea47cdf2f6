// Which text the status line shows.
#include "host/engine/status_line.h"

namespace trovix::engine {

StatusLine::StatusLine() : clock_([] { return std::chrono::steady_clock::now(); }) {}

void StatusLine::message(const std::string& text) {
    text_ = text;
    showsDetail_ = false;
    // An empty message protects nothing: the next detail shows at once.
    hadMessage_ = !text.empty();
    messageAt_ = clock_();
}

bool StatusLine::withdraw(const std::string& text) {
    if (showsDetail_ || !hadMessage_ || text_ != text)
        return false;
    text_.clear();
    hadMessage_ = false;
    return true;
}

bool StatusLine::detail(const std::string& text) {
    // A message shown at 0 s turns details away at 4.9 s and lets them in from 5 s on. A detail
    // turned away is not kept for later.
    if (!showsDetail_ && hadMessage_ && clock_() - messageAt_ < kFresh)
        return false;
    if (text.empty()) {
        if (!showsDetail_)
            return false;
        text_.clear();
        showsDetail_ = false;
        return true;
    }
    text_ = text;
    showsDetail_ = true;
    return true;
}

}  // namespace trovix::engine
