// Text made to fit its place on the screen: at most a screen's worth of any
// text is measured or drawn, and what is too long is shortened in the
// middle, the way its object's fit says. Values themselves stay whole.
#pragma once

#include <QString>
#include <string_view>

#include "host/engine/formdef.h"

class QFontMetrics;

namespace trovix::qt {

// Bytes kept from each end of a longer text: more than any screen shows.
inline constexpr std::size_t kScreenBytes = 2048;

// The text for the screen: whole when short, else its first and last
// kScreenBytes (cut between characters) around an ellipsis. Names are
// bytes; only the screen sees this lossy form.
QString screenText(std::string_view utf8);

// `text` shortened to fit `width` pixels in `metrics`; itself when it fits.
QString fitText(const QString& text, const engine::TextFit& fit, const QFontMetrics& metrics,
                int width);

}  // namespace trovix::qt
