// Password fields that show a '*' for every character, whatever the desktop
// style would draw (most draw a bullet).
#pragma once

class QLineEdit;

namespace kestrova::platform::widgets {

// Puts `edit` in password mode with '*' as the mask character. Holds for the
// life of the edit, also when a style sheet is set on it later.
void ShowPasswordAsStars(QLineEdit& edit);

}  // namespace kestrova::platform::widgets
