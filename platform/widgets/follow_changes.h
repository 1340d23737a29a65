// A settings window as the station's own windows are: each change takes
// effect as the user makes it, not when the window closes.
#pragma once

#include <functional>

class QWidget;

namespace kestrova::platform::widgets {

// Calls `changed` after each change the user makes in a control of `window`:
// a box ticked, a button chosen, an item picked, a number stepped or typed,
// a field left or ended with Enter. Changes made from code (a window filled
// from its settings) call nothing.
void FollowUserChanges(QWidget* window, const std::function<void()>& changed);

}  // namespace kestrova::platform::widgets
