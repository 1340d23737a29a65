#include "platform/widgets/password_edit.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace kestrova::platform::widgets {

namespace {

// The widget's style with one hint changed: the password character.
class StarPasswordStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return u'*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void ShowPasswordAsStars(QLineEdit& edit) {
  // A proxy without a base style follows the application's style; the edit
  // owns it, as a widget does not own the style it is given.
  auto* style = new StarPasswordStyle();
  style->setParent(&edit);
  edit.setStyle(style);
  edit.setEchoMode(QLineEdit::Password);
}

}  // namespace kestrova::platform::widgets
