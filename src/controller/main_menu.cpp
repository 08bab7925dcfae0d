#include "main_menu.h"

#include <memory>

#include "settings.h"

namespace zentaline::controller {

std::vector<int> LaunchChildren(const IniFile& iniFile, TProcessList& list,
                                const StartFunction& start) {
  std::vector<int> started;
  const IniFile::Load load(iniFile);
  const int childCount =
      settings::Read(iniFile, settings::kSystemSection, settings::sys::childcount);
  const std::string exeName =
      settings::Read(iniFile, settings::kSystemSection, settings::sys::exename);
  // Without a program word the command line would be the window number alone, which
  // names no caption program.
  if (exeName.find_first_not_of(" \t") == std::string::npos) return started;
  for (int i = 0; i < childCount; ++i) {
    auto record = std::make_unique<TProcessInfo>();
    record->SetCommandLine(exeName + " " + std::to_string(i));
    if (start(*record) != 0) continue;
    list.AddProcess(std::move(record));
    started.push_back(i);
  }
  return started;
}

std::string EnvMenuCaption(int windowNumber) {
  return "ウィンドウ(&" + std::to_string(windowNumber) + ")の設定";
}

std::vector<MenuItem> MainMenuLayout(const std::vector<int>& startedWindows) {
  std::vector<MenuItem> items = {
      {MenuItem::Separator, "", -1},
      {MenuItem::About, "バージョン情報(&A)", -1},
      {MenuItem::Separator, "", -1},
      {MenuItem::Exit, "終了(&X)", -1},
  };
  for (int i : startedWindows)
    items.insert(items.begin(), MenuItem{MenuItem::Env, EnvMenuCaption(i), i});
  return items;
}

}  // namespace zentaline::controller
