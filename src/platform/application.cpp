#include "application.h"

#include <QMessageBox>

#include "text_decode.h"

#include <exception>
#include <string>

namespace zentaline::platform {

Application::Application(int& argc, char** argv, QString title)
    : QApplication(argc, argv), m_title(std::move(title)) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(m_title);
    return false;
  }
}

QString ErrorText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return DecodeText(text);
}

void ShowError(const QString& title, std::string_view message) {
  QMessageBox box(QMessageBox::Critical, title, ErrorText(message), QMessageBox::Ok);
  box.exec();
}

void ShowCurrentException(const QString& title) {
  try {
    throw;
  } catch (const std::exception& error) {
    ShowError(title, error.what());
  } catch (...) {
    ShowError(title, "Unknown exception");
  }
}

}  // namespace zentaline::platform
