#include <gtest/gtest.h>

#include <QtGlobal>

#include "application.h"

// The dialog tests run inside the programs' own application object, so that an exception
// leaving a handler reaches its error box as it does in the controller.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  zentaline::platform::Application app(argc, argv, QStringLiteral("Zentaline"));
  return RUN_ALL_TESTS();
}
