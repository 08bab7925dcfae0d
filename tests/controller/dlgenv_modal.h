#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

namespace zentaline::test {

// Acts on the next modal dialog of type T once code under test has opened it with exec()
// (a chooser, a message box). Create it before the call that opens the dialog; `act` must
// end the dialog. The test fails when no such dialog opened by the time this object goes
// away; a dialog of another type that stays open while it waits is rejected after about
// ten seconds, so that the test cannot hang.
template <class T>
class OnModal {
 public:
  explicit OnModal(std::function<void(T*)> act) : m_act(std::move(act)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  OnModal(const OnModal&) = delete;
  OnModal& operator=(const OnModal&) = delete;
  ~OnModal() { EXPECT_TRUE(m_done) << "no modal " << T::staticMetaObject.className() << " opened"; }

  bool Done() const { return m_done; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (T* dialog = qobject_cast<T*>(modal)) {
      m_done = true;
      m_timer.stop();
      m_act(dialog);
      return;
    }
    if (++m_polls > 2000 && modal) {
      ADD_FAILURE() << "unexpected modal " << modal->metaObject()->className() << " left open";
      QMetaObject::invokeMethod(modal, "reject");
    }
  }

  std::function<void(T*)> m_act;
  QTimer m_timer;
  bool m_done = false;
  int m_polls = 0;
};

}  // namespace zentaline::test
