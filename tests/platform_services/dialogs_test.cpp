#include "platform/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace kestrova::platform {
namespace {

TEST(RecordingDialogs, RecordsEveryCallAndAnswersFromTheQueue) {
  QWidget window;
  RecordingDialogs recorder;
  ScopedDialogs installed(&recorder);

  recorder.SetNextAnswer(MessageAnswer::Yes);
  recorder.SetNextAnswer(MessageAnswer::No);
  EXPECT_EQ(dialogs().MessageBox(&window, QStringLiteral("Pressure sensor not found!"), QStringLiteral("No sensor"),
                                 MessageIcon::Warning),
            MessageAnswer::Yes);
  EXPECT_EQ(dialogs().MessageBox(nullptr, QStringLiteral("Please fill all fields!"), QString(), MessageIcon::Error,
                                 MessageButtons::YesNo),
            MessageAnswer::No);
  // Queue empty: answered as a box closed with Escape.
  EXPECT_EQ(dialogs().MessageBox(&window, QStringLiteral("q"), QString(), MessageIcon::Question, MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_EQ(dialogs().MessageBox(&window, QStringLiteral("i"), QString(), MessageIcon::Information), MessageAnswer::Ok);

  ASSERT_EQ(recorder.Calls().size(), 4);
  const auto& first = recorder.Calls()[0];
  EXPECT_EQ(first.kind, RecordingDialogs::Kind::MessageBox);
  EXPECT_EQ(first.text, QStringLiteral("Pressure sensor not found!"));
  EXPECT_EQ(first.caption, QStringLiteral("No sensor"));
  EXPECT_EQ(first.icon, MessageIcon::Warning);
  EXPECT_EQ(first.buttons, MessageButtons::Ok);
  EXPECT_EQ(first.owner, &window);
  EXPECT_EQ(recorder.Calls()[1].owner, nullptr);
  EXPECT_EQ(recorder.Calls()[1].icon, MessageIcon::Error);

  SaveFileRequest request;
  request.title = QStringLiteral("Save List");
  request.folder = QStringLiteral("/home/u/lists/");
  request.filter = QStringLiteral("Text files (*.txt)|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  recorder.SetNextFileName(QStringLiteral("/home/u/lists/day.txt"));
  EXPECT_EQ(dialogs().SaveFileName(&window, request), QStringLiteral("/home/u/lists/day.txt"));
  EXPECT_EQ(dialogs().SaveFileName(&window, request), QString()) << "nothing queued: cancelled";
  const auto save = recorder.Calls()[4];
  EXPECT_EQ(save.kind, RecordingDialogs::Kind::SaveFile);
  EXPECT_EQ(save.caption, QStringLiteral("Save List"));
  EXPECT_EQ(save.saveRequest.filter, request.filter);
  EXPECT_EQ(save.saveRequest.folder, request.folder);
  EXPECT_EQ(save.saveRequest.defaultExtension, QStringLiteral("txt"));

  recorder.SetNextColor(QColor(Qt::red));
  EXPECT_EQ(dialogs().ChooseColor(&window, QColor(Qt::blue)), QColor(Qt::red));
  EXPECT_FALSE(dialogs().ChooseColor(&window, QColor(Qt::blue)).isValid());
  EXPECT_EQ(recorder.LastCall().initialColor, QColor(Qt::blue));

  dialogs().About(&window, QStringLiteral("About Kestrova"), QStringLiteral("Kestrova 1.0"));
  EXPECT_EQ(recorder.LastCall().kind, RecordingDialogs::Kind::About);
  EXPECT_EQ(recorder.LastCall().caption, QStringLiteral("About Kestrova"));
  EXPECT_EQ(recorder.Calls().size(), 9);
}

TEST(RecordingDialogs, ScopedInstallPutsThePreviousBack) {
  RecordingDialogs outer;
  RecordingDialogs inner;
  {
    ScopedDialogs a(&outer);
    {
      ScopedDialogs b(&inner);
      EXPECT_EQ(&dialogs(), &inner);
    }
    EXPECT_EQ(&dialogs(), &outer);
  }
  EXPECT_NE(dynamic_cast<QtDialogs*>(&dialogs()), nullptr);
  setDialogs(&outer);
  EXPECT_EQ(&dialogs(), &outer);
  setDialogs(nullptr);
  EXPECT_NE(dynamic_cast<QtDialogs*>(&dialogs()), nullptr);
}

TEST(Dialogs, PipeFiltersBecomeNameFilters) {
  const struct {
    const char* pipe;
    QStringList filters;
  } cases[] = {
      {"Text files (*.txt)|*.txt", {"Text files (*.txt)"}},
      {"PNG bestanden (*.png)|*.png", {"PNG bestanden (*.png)"}},
      {"Pictures|*.png;*.jpg", {"Pictures (*.png *.jpg)"}},
      {"Text files (*.txt)|*.txt|All files (*.*)|*.*", {"Text files (*.txt)", "All files (*.*)"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    EXPECT_EQ(NameFiltersFromPipeText(QString::fromLatin1(c.pipe)), c.filters);
  }
}

// The real box, answered by a click from a timer.
TEST(QtDialogsTest, MessageBoxGivesTheButtonPressed) {
  QWidget window;
  QtDialogs qt;
  QString seenCaption;
  QString seenText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenCaption = box->windowTitle();
    seenText = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(qt.MessageBox(&window, QStringLiteral("Overwrite?"), QStringLiteral("Kestrova"), MessageIcon::Question,
                          MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_EQ(seenCaption, QStringLiteral("Kestrova"));
  EXPECT_EQ(seenText, QStringLiteral("Overwrite?"));
}

// The real save dialog: filter, default extension, and a start in the folder
// of the last save when no folder is given.
TEST(QtDialogsTest, SaveDialogAddsTheExtensionAndRemembersTheFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QtDialogs qt;
  SaveFileRequest request;
  request.title = QStringLiteral("Save List");
  request.folder = dir.path();
  request.filter = QStringLiteral("Text files (*.txt)|*.txt");
  request.defaultExtension = QStringLiteral("txt");

  QStringList seenFilters;
  QString seenTitle;
  QString seenFolder;
  auto answerWith = [&](const QString& name) {
    QTimer::singleShot(0, [&, name] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seenFilters = dialog->nameFilters();
      seenTitle = dialog->windowTitle();
      seenFolder = dialog->directory().absolutePath();
      dialog->selectFile(name);
      QMetaObject::invokeMethod(dialog, "accept");
    });
  };

  answerWith(QStringLiteral("day"));
  EXPECT_EQ(qt.SaveFileName(nullptr, request), dir.filePath(QStringLiteral("day.txt")));
  EXPECT_EQ(seenFilters, QStringList{QStringLiteral("Text files (*.txt)")});
  EXPECT_EQ(seenTitle, QStringLiteral("Save List"));
  EXPECT_EQ(seenFolder, dir.path());

  request.folder.clear();
  answerWith(QStringLiteral("other.csv"));
  EXPECT_EQ(qt.SaveFileName(nullptr, request), dir.filePath(QStringLiteral("other.csv")));
  EXPECT_EQ(seenFolder, dir.path());
}

}  // namespace
}  // namespace kestrova::platform
