#include "application.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "fixed_dialog.h"
#include "text.h"
#include "text_decode.h"
#include "x_display.h"

namespace zentaline::platform {

Application::Application(int& argc, char** argv, QString title)
    : QApplication(argc, argv), m_title(std::move(title)) {
  // A write to a socket whose peer has gone (the X server, the session bus) fails with
  // EPIPE and the connection reports its end, instead of the signal ending the program
  // without a word. Children start with every signal at its default.
  std::signal(SIGPIPE, SIG_IGN);
  ReportConnectionLossInOneLine();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(m_title);
    return false;
  }
}

QString ErrorText(std::string_view message) { return DecodeText(ErrorBoxText(message)); }

void ShowError(const QString& title, std::string_view message) {
  std::fprintf(stderr, "%s\n", ErrorBoxText(message).c_str());
  std::fflush(stderr);
  QMessageBox box(QMessageBox::Critical, title, ErrorText(message), QMessageBox::Ok);
  KeepUnminimized(&box);
  KeepAboveCaptions(&box);
  // A box sizes itself to its text alone, and the window manager cuts a title wider than
  // the frame. The title bar's font is the window manager's own: the box's font in bold
  // stands in for it, with room for the frame's icon and buttons.
  constexpr int kTitleBarRoom = 140;
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarRoom;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

QString ApplicationTitle() {
  const auto* application = dynamic_cast<const Application*>(QCoreApplication::instance());
  return application ? application->Title() : QCoreApplication::applicationName();
}

void ShowCurrentException(const QString& title) { ShowError(title, CurrentExceptionMessage()); }

}  // namespace zentaline::platform
