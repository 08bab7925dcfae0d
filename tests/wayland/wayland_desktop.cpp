#include "wayland_desktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <string>

#include "test_support.h"

namespace zentaline::test {

QImage WaylandShot() {
  const TempDir dir;
  const std::string file = dir.File("shot.ppm");
  const RunResult r = zentaline::test::Run({"grim", "-t", "ppm", file});
  if (r.exitCode != 0) return {};
  QImage image(QString::fromStdString(file));
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

namespace {

// Calls `visit` with every node of the compositor's tree.
void WalkTree(const std::function<void(const QJsonObject&)>& visit) {
  const RunResult r = zentaline::test::Run({"swaymsg", "-r", "-t", "get_tree"});
  if (r.exitCode != 0) return;
  const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
    visit(node);
    for (const char* children : {"nodes", "floating_nodes"}) {
      for (const QJsonValue& child : node.value(children).toArray()) walk(child.toObject());
    }
  };
  walk(QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object());
}

}  // namespace

std::vector<pid_t> WaylandTreePids() {
  std::vector<pid_t> pids;
  WalkTree([&](const QJsonObject& node) {
    if (node.contains("pid")) pids.push_back(static_cast<pid_t>(node.value("pid").toInt()));
  });
  return pids;
}

std::vector<QRect> WaylandOutputs() {
  const RunResult r = zentaline::test::Run({"swaymsg", "-r", "-t", "get_outputs"});
  std::vector<QRect> outputs;
  if (r.exitCode != 0) return outputs;
  for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array()) {
    const QJsonObject output = value.toObject();
    if (!output.value("active").toBool()) continue;
    const QJsonObject rect = output.value("rect").toObject();
    outputs.emplace_back(rect.value("x").toInt(), rect.value("y").toInt(),
                         rect.value("width").toInt(), rect.value("height").toInt());
  }
  return outputs;
}

std::optional<QRect> WaylandTreeRect(const std::string& title) {
  std::optional<QRect> found;
  WalkTree([&](const QJsonObject& node) {
    if (node.value("name").toString().toStdString() != title) return;
    const QJsonObject rect = node.value("rect").toObject();
    found = QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                  rect.value("height").toInt());
  });
  return found;
}

std::optional<QRect> PixelBox(const QImage& image, const QRect& within, bool (*keep)(QRgb)) {
  QRect box;
  const QRect area = within.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (keep(image.pixel(x, y) | 0xFF000000u)) box |= QRect(x, y, 1, 1);
    }
  }
  if (box.isNull()) return std::nullopt;
  return box;
}

int CountColor(const QImage& image, const QRect& within, QRgb color) {
  int count = 0;
  const QRect area = within.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) | 0xFF000000u) == (color | 0xFF000000u)) ++count;
    }
  }
  return count;
}

}  // namespace zentaline::test
