// The FTP window "FTP Configuration": server, login, remote names of the four
// pictures and the upload interval. Its controls hold these settings while
// the program runs. The transfer itself is not part of this window yet.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "radio_group.h"

namespace kestrova::publish {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* EdtFtpHost;
  QLabel* Label2;
  QLineEdit* edtFtpUser;
  QLabel* Label3;
  QLineEdit* edtFtpPassword;
  QPushButton* Button1;
  QLabel* Label4;
  QLineEdit* Edit1;  // server directory
  QLabel* Label5;
  QLabel* FTPstatusPanel;
  QCheckBox* CheckBox1;
  QLineEdit* Edit2;  // remote name of the pressure graph
  QCheckBox* CheckBox2;
  QLineEdit* Edit3;  // temperature graph
  QCheckBox* CheckBox3;
  QLineEdit* Edit4;  // barometer picture
  QCheckBox* CheckBox4;
  QLineEdit* Edit5;  // thermometer picture
  widgets::RadioGroup* RadioGroup1;  // upload interval
};

}  // namespace kestrova::publish
