#pragma once

#include <QApplication>
#include <QString>

#include <string_view>

namespace zentaline::platform {

// The application object of a Zentaline program. It carries the program's title and is the
// default handler for exceptions: an exception that leaves any event handler is caught in
// notify(), shown in a message box with the title, and the program runs on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv, QString title);

  const QString& Title() const { return m_title; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString m_title;
};

// The message text of an error box: ErrorBoxText of `message` (a "." after its first line
// when that line's last byte sorts after "."), decoded for display.
QString ErrorText(std::string_view message);

// The error box of the default handler: critical icon, one OK button, `title`. Its text
// also goes to standard error, as there is no log file.
void ShowError(const QString& title, std::string_view message);

// The title of the running Application's error boxes; the application's name without one.
QString ApplicationTitle();

// Shows the current exception (call only inside a catch block) with ShowError.
void ShowCurrentException(const QString& title);

}  // namespace zentaline::platform
