// The status line's two ranks of text: messages (reports, failures, hints),
// and details of the item just selected, which never hide a fresh message.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace trovix::engine {

class StatusLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // A message is fresh this long after it was shown.
    static constexpr std::chrono::seconds kFresh{5};

    StatusLine();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    void message(const std::string& text);
    // Shows the detail unless a fresh message stands; "" takes away a
    // detail shown, never a message. True when the line changed.
    bool detail(const std::string& text);
    // A message that no longer holds goes, if the line still shows it.
    // True when the line changed.
    bool withdraw(const std::string& text);
    const std::string& text() const { return text_; }

private:
    Clock clock_;
    std::string text_;
    bool showsDetail_ = false;
    std::chrono::steady_clock::time_point messageAt_{};
    bool hadMessage_ = false;
};

}  // namespace trovix::engine
